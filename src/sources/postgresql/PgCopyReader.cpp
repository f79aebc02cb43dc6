#include "sources/postgresql/PgCopyReader.h"

#include "sources/SqlTokenizer.h"
#include "sources/postgresql/PgBinaryValue.h"
#include "sources/postgresql/PgExtendedResult.h"
#include "sources/postgresql/PgProvider.h"
#include "sources/postgresql/PgWire.h"

#include <QtEndian>

#include <libpq-fe.h>

#include <cstring>

namespace sources::postgresql {

namespace {

// The first bytes of every binary copy.
constexpr char Signature[] = "PGCOPY\n\377\r\n";
constexpr int SignatureLength = 11;
// Header flag: every row carries its object number first (a table copied WITH OIDS), which a query's copy never has.
constexpr quint32 WithOids = 1u << 16;

const QString CopyFailure = QStringLiteral("Unable to fetch row");

// The point of the read's transaction before the copy, to which a cancelled copy returns.
constexpr char SetSavepoint[] = "SAVEPOINT lumetra_copy";
constexpr char BackToSavepoint[] = "ROLLBACK TO SAVEPOINT lumetra_copy";

} // namespace

PgCopyReader::PgCopyReader(pg_conn* connection)
    : m_conn(connection)
    , m_wire(PgWire::of(connection))
{
}

PgCopyReader::~PgCopyReader()
{
    if (m_running)
        cancel();
    PQfreemem(m_message);
}

QString PgCopyReader::bare(const QString& statement)
{
    const QList<SqlToken> tokens = SqlTokenizer::tokenize(statement, PgProvider::sqlDialect());
    qsizetype last = tokens.size() - 1;
    while (last >= 0 && tokens[last].is(QLatin1Char(';')))
        --last;
    if (last < 0)
        return QString();
    const qsizetype from = tokens.first().position;
    return statement.mid(from, tokens[last].position + tokens[last].length - from);
}

bool PgCopyReader::start(const QString& statement, const QList<PgStatementCheck::Column>& columns)
{
    m_columns = columns;
    m_fields = QList<FieldView>(columns.size());
    if (!m_wire) {
        m_error = QSqlError(QStringLiteral("Unable to create query"), QStringLiteral("No connection."), QSqlError::ConnectionError);
        return false;
    }
    // The statement was checked as it is here: the server parsed it alone as one query, so every quote, comment and
    // parenthesis it opens it also closes, and the parenthesis after it closes the one before it. The line feed
    // ends a line comment at its end, which would otherwise swallow that parenthesis.
    const QByteArray sql = "COPY (" + statement.toUtf8() + "\n) TO STDOUT (FORMAT binary)";
    PGresult* savepoint = PgWire::execParams(m_conn, SetSavepoint, 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool saved = savepoint && PQresultStatus(savepoint) == PGRES_COMMAND_OK;
    if (!saved) {
        m_error = PgExtendedResult::errorOf(m_conn, QStringLiteral("Unable to create query"), savepoint);
        PQclear(savepoint);
        return false;
    }
    PQclear(savepoint);
    if (!m_wire->send(sql))
        return fail(QString());
    m_running = true;
    PGresult* r = m_wire->result();
    const bool copying = r && PQresultStatus(r) == PGRES_COPY_OUT;
    if (!copying) {
        m_error = PgExtendedResult::errorOf(m_conn, QStringLiteral("Unable to create query"), r);
        PQclear(r);
        if (!m_wire->isCutOff())
            m_wire->discardResults();
        m_running = false;
        return false;
    }
    const int copied = PQnfields(r);
    const bool binary = PQbinaryTuples(r) == 1;
    PQclear(r);
    if (copied != m_columns.size() || !binary)
        return fail(QStringLiteral("The server's copy of the statement has %1 columns where its description has %2.")
                        .arg(copied)
                        .arg(m_columns.size()));
    return true;
}

bool PgCopyReader::next()
{
    while (m_running) {
        if (m_at == m_end && !receive())
            return false;
        if (!m_headerRead) {
            if (!readHeader())
                return false;
            continue;
        }
        return readRow();
    }
    return false;
}

// The next copy message (one row each, the header before the first); at the end of the copy, its outcome.
bool PgCopyReader::receive()
{
    PQfreemem(m_message);
    m_message = nullptr;
    m_at = m_end = nullptr;
    const int length = m_wire->copyData(&m_message);
    if (length > 0) {
        m_at = m_message;
        m_end = m_message + length;
        return true;
    }
    if (length == -1)
        return finish();
    return fail(QString());
}

bool PgCopyReader::readHeader()
{
    if (m_end - m_at < SignatureLength + 8 || std::memcmp(m_at, Signature, SignatureLength) != 0)
        return fail(QStringLiteral("The server's copy of the statement does not begin as a binary copy does."));
    const quint32 flags = qFromBigEndian<quint32>(m_at + SignatureLength);
    const quint32 extension = qFromBigEndian<quint32>(m_at + SignatureLength + 4);
    m_at += SignatureLength + 8;
    if ((flags & WithOids) || extension > quint32(m_end - m_at))
        return fail(QStringLiteral("The server's copy of the statement has a header this reader does not know."));
    m_at += extension;
    m_headerRead = true;
    return true;
}

// One row: its field count (-1 ends the copy), then each field's length (-1 for NULL) and bytes.
bool PgCopyReader::readRow()
{
    const QString malformed = QStringLiteral("The server's copy of the statement has a malformed row.");
    if (m_end - m_at < 2)
        return fail(malformed);
    const qint16 count = qFromBigEndian<qint16>(m_at);
    m_at += 2;
    if (count == -1) {
        m_at = m_end;
        return next();
    }
    if (count != m_columns.size())
        return fail(QStringLiteral("The server's copy of the statement has rows of %1 values where its description has %2 columns.")
                        .arg(count)
                        .arg(m_columns.size()));
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_end - m_at < 4)
            return fail(malformed);
        const qint32 length = qFromBigEndian<qint32>(m_at);
        m_at += 4;
        if (length > m_end - m_at || length < -1)
            return fail(malformed);
        const unsigned int type = m_columns[i].type;
        if (length >= 0 && !PgBinaryValue::fits(type, m_at, length))
            return fail(QStringLiteral("The server's copy of the statement has a value of column %1 that does not fit "
                                       "its described type.")
                            .arg(i + 1));
        if (length >= 0 && type == PgBinaryValue::Numeric && !PgBinaryValue::numericFitsDouble(m_at))
            return fail(PgExtendedResult::numberBeyondDouble(m_columns[i].name));
        m_fields[i] = FieldView{m_at, length};
        if (length > 0)
            m_at += length;
    }
    if (m_at != m_end)
        return fail(malformed);
    return true;
}

// The copy has ended: its result says whether the statement ran to its end.
bool PgCopyReader::finish()
{
    PGresult* r = m_wire->result();
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
        m_error = PgExtendedResult::errorOf(m_conn, CopyFailure, r);
    PQclear(r);
    if (!m_wire->isCutOff())
        m_wire->discardResults();
    m_running = false;
    return false;
}

// A failure: the server's own message when `text` is empty, else ours. A copy still running is stopped.
bool PgCopyReader::fail(const QString& text)
{
    if (text.isEmpty())
        m_error = PgExtendedResult::errorOf(m_conn, CopyFailure, nullptr);
    else
        m_error = QSqlError(CopyFailure, text, QSqlError::StatementError);
    if (m_running)
        cancel();
    return false;
}

// Asks the server to stop the statement, unless what has arrived already holds the copy's end, then reads what
// it sent until then: the connection takes no other statement before the copy's results are all read. A cancel
// that arrives once the copy has ended finds the session idle, where the server ignores it. Each step waits a
// bounded time for a server that may not answer (PgWire), and one that does not is cut off instead.
void PgCopyReader::cancel()
{
    m_running = false;
    if (m_wire->isCutOff())
        return;
    PQconsumeInput(m_conn);
    bool ended = false;
    for (;;) {
        char* rest = nullptr;
        const int length = PQgetCopyData(m_conn, &rest, 1);
        PQfreemem(rest);
        ended = length < 0;
        if (length <= 0)
            break;
    }
    if (!ended && PQstatus(m_conn) == CONNECTION_OK)
        m_wire->cancel();
    if (m_wire->isCutOff() || !m_wire->discardResults())
        return;
    // The cancel failed the transaction, which other statements of the session may still be reading in.
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        PQclear(PgWire::execParams(m_conn, BackToSavepoint, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

} // namespace sources::postgresql
