#include "sources/postgresql/PgExtendedResult.h"

#include "sources/postgresql/PgBinaryValue.h"
#include "sources/postgresql/PgCopyReader.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sources::postgresql {

namespace {

// A read of every row asks first for a few, then for batches of about BatchBytes each, at most MaxBatch rows.
constexpr int FirstBatch = 100;
constexpr qint64 BatchBytes = qint64(16) << 20;
constexpr qint64 MaxBatch = 64 * 1024;

using V = PgBinaryValue;

// Types whose binary form is read here as their text form would read; every other type (intervals, bytes, arrays
// among them) comes as text.
bool readsInBinary(Oid oid)
{
    switch (oid) {
    case V::Numeric:
    case V::Bool:
    case V::Name:
    case V::Int8:
    case V::Int2:
    case V::Int4:
    case V::Text:
    case V::Oid:
    case V::Float4:
    case V::Float8:
    case V::Bpchar:
    case V::Varchar:
    case V::Date:
    case V::Time:
    case V::Timestamp:
    case V::TimestampTz: return true;
    default: return false;
    }
}

QMetaType metaTypeOf(Oid oid)
{
    switch (oid) {
    case V::Bool: return QMetaType::fromType<bool>();
    case V::Bytea: return QMetaType::fromType<QByteArray>();
    case V::Int8:
    case V::Oid: return QMetaType::fromType<qlonglong>();
    case V::Int2:
    case V::Int4: return QMetaType::fromType<int>();
    case V::Float4:
    case V::Float8:
    case V::Numeric: return QMetaType::fromType<double>();
    case V::Date: return QMetaType::fromType<QDate>();
    case V::Time:
    case V::TimeTz: return QMetaType::fromType<QTime>();
    case V::Timestamp:
    case V::TimestampTz: return QMetaType::fromType<QDateTime>();
    default: return QMetaType::fromType<QString>();
    }
}

// "+05" and "-03:30" end a time with zone; Qt reads only the "+hh:mm" form.
QString withFullOffset(QString text)
{
    const qsizetype sign = qMax(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    if (sign > 10 && text.size() - sign == 3)
        text += QStringLiteral(":00");
    return text;
}

double toDouble(const char* text) { return PgBinaryValue::decimal(text); }

} // namespace

PgExtendedResult::PgExtendedResult(const QSqlDriver* driver, pg_conn* connection, int rowLimit, bool readAhead,
                                   QList<PgStatementCheck::Column> described)
    : ReadResult(driver)
    , m_conn(connection)
    , m_wire(PgWire::of(connection))
    , m_rowLimit(qMax(0, rowLimit))
    , m_readAhead(readAhead)
    , m_described(std::move(described))
{
}

PgExtendedResult::~PgExtendedResult() { cleanup(); }

pg_conn* PgExtendedResult::connectionOf(const QSqlDriver* driver)
{
    if (!driver)
        return nullptr;
    const QVariant h = driver->handle();
    // The driver's metatype may carry the typedef's name or the struct's.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

QSqlError PgExtendedResult::errorOf(pg_conn* connection, const QString& what, const pg_result* result)
{
    if (const PgWire* wire = PgWire::of(connection); !result && wire && wire->outOfMemory())
        return outOfMemory(what);
    const QString text = PgWire::errorText(connection, result);
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    return QSqlError(what, text, QSqlError::StatementError, code);
}

void PgExtendedResult::cleanup()
{
    m_copy.reset();
    if (m_batch)
        PQclear(m_batch);
    m_batch = nullptr;
    // A batch asked ahead is taken and dropped: the connection runs nothing else before.
    if (m_asked) {
        m_wire->discardResults();
        m_asked = 0;
    }
    // A failed transaction has closed its cursors; an open one gets its cursor closed, so that the
    // server computes no more of it.
    if (!m_cursor.isEmpty() && m_conn && PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
        PQclear(PgWire::execParams(m_conn, "CLOSE " + m_cursor, 0, nullptr, nullptr, nullptr, nullptr, 0));
    m_cursor.clear();
    m_row = -1;
    m_rowsAsked = 0;
    m_lastBatch = false;
    m_binary = false;
    m_record.clear();
    m_types.clear();
    m_oids.clear();
    setAt(QSql::BeforeFirstRow);
}

void PgExtendedResult::fail(const QString& what, pg_result* result) { setLastError(errorOf(m_conn, what, result)); }

// One statement through the extended protocol; null after a failure, which is the last error then.
pg_result* PgExtendedResult::run(const QByteArray& sql, const QString& what)
{
    PGresult* r = PgWire::execParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return r;
    fail(what, r);
    PQclear(r);
    return nullptr;
}

bool PgExtendedResult::reset(const QString& query)
{
    cleanup();
    if (!m_conn || !m_wire) {
        setLastError(QSqlError(QStringLiteral("Unable to create query"), QStringLiteral("No connection."),
                               QSqlError::ConnectionError));
        return false;
    }
    const bool copied = m_readAhead && m_rowLimit == 0 && !m_described.isEmpty()
        && std::all_of(m_described.begin(), m_described.end(), [](const auto& c) { return readsInBinary(c.type); });
    if (copied)
        return startCopy(query);
    static QAtomicInteger<quint64> counter;
    const QByteArray cursor = "lumetra_cursor_" + QByteArray::number(++counter);
    // A read of every row gets the plan that is quickest for all of them; a read of a few the one that
    // gives the first rows soonest (the server's default for cursors).
    if (m_rowLimit == 0) {
        PGresult* r = run("SELECT pg_catalog.set_config('cursor_tuple_fraction', '1', true)", QStringLiteral("Unable to create query"));
        if (!r)
            return false;
        PQclear(r);
    }
    PGresult* declared = run("DECLARE " + cursor + " NO SCROLL CURSOR FOR\n" + query.toUtf8(), QStringLiteral("Unable to create query"));
    if (!declared)
        return false;
    PQclear(declared);
    m_cursor = cursor;
    // The rows travel in binary when every column's binary form reads as its text would: no digits to parse.
    PGresult* described = PgWire::describePortal(m_conn, cursor.constData());
    if (!described || PQresultStatus(described) != PGRES_COMMAND_OK) {
        fail(QStringLiteral("Unable to create query"), described);
        PQclear(described);
        return false;
    }
    m_binary = PQnfields(described) > 0;
    for (int i = 0; i < PQnfields(described); ++i)
        m_binary = m_binary && readsInBinary(PQftype(described, i));
    PQclear(described);
    m_batchSize = m_rowLimit > 0 ? m_rowLimit : FirstBatch;
    if (!fetchBatch())
        return false;
    QList<PgStatementCheck::Column> columns;
    for (int i = 0; i < PQnfields(m_batch); ++i)
        columns.append(PgStatementCheck::Column{QString::fromUtf8(PQfname(m_batch, i)), PQftype(m_batch, i)});
    describe(columns);
    return true;
}

// Every row through the server's binary copy: the columns are those the statement's check described, which the
// copy's rows must fit.
bool PgExtendedResult::startCopy(const QString& query)
{
    m_copy = std::make_unique<PgCopyReader>(m_conn);
    if (!m_copy->start(query, m_described)) {
        setLastError(m_copy->error());
        m_copy.reset();
        return false;
    }
    m_binary = true;
    describe(m_described);
    return true;
}

void PgExtendedResult::describe(const QList<PgStatementCheck::Column>& columns)
{
    for (const PgStatementCheck::Column& c : columns) {
        m_oids.append(c.type);
        m_types.append(metaTypeOf(c.type));
        m_record.append(QSqlField(c.name, metaTypeOf(c.type)));
    }
    setSelect(!columns.isEmpty());
    setActive(true);
}

// The next rows of the cursor, in batches that grow while the reader keeps asking. A read ahead asks the server
// for the following batch before the reader walks this one, so the server computes and sends it meanwhile.
bool PgExtendedResult::fetchBatch()
{
    if (m_batch)
        PQclear(m_batch);
    m_batch = nullptr;
    m_row = -1;
    if (!m_asked && !askNext())
        return false;
    if (m_asked == 0) {
        m_lastBatch = true;
        return true;
    }
    m_batch = receive(QStringLiteral("Unable to fetch row"));
    const qint64 wanted = m_asked;
    m_asked = 0;
    if (!m_batch)
        return false;
    m_lastBatch = PQntuples(m_batch) < wanted;
    // The next batch brings about BatchBytes, whatever a row weighs.
    const qint64 rowBytes = qMax<qint64>(1, m_wire->lastReplyBytes() / qMax(1, PQntuples(m_batch)));
    m_batchSize = int(qBound<qint64>(1, BatchBytes / rowBytes, MaxBatch));
    if (m_readAhead && !m_lastBatch && !askNext())
        return false;
    return true;
}

// Sends the FETCH of the next batch (m_asked: its rows, 0 when no more may be asked).
bool PgExtendedResult::askNext()
{
    qint64 wanted = m_batchSize;
    if (m_rowLimit > 0)
        wanted = qMin<qint64>(wanted, m_rowLimit - m_rowsAsked);
    if (wanted <= 0)
        return true;
    const QByteArray sql = "FETCH FORWARD " + QByteArray::number(wanted) + " FROM " + m_cursor;
    if (!m_wire->sendRows(sql, wanted, m_binary)) {
        fail(QStringLiteral("Unable to fetch row"), nullptr);
        return false;
    }
    m_asked = wanted;
    m_rowsAsked += wanted;
    return true;
}

// The rows of the fetch sent last, once they have arrived whole and fit the columns; null after a failure (the
// last error then).
pg_result* PgExtendedResult::receive(const QString& what)
{
    PGresult* r = m_wire->receiveRows();
    const bool rows = r && PQresultStatus(r) == PGRES_TUPLES_OK;
    if (rows && fitsColumns(r)) {
        const int beyond = columnBeyondDouble(r);
        if (beyond < 0)
            return r;
        setLastError(QSqlError(what, numberBeyondDouble(QString::fromUtf8(PQfname(r, beyond))), QSqlError::StatementError));
        PQclear(r);
        return nullptr;
    }
    if (rows)
        m_wire->cutOff(QStringLiteral("The server sent rows that do not fit the columns it described."));
    fail(what, r);
    PQclear(r);
    return nullptr;
}

// The first column of a batch with a numeric that no double holds, else -1.
int PgExtendedResult::columnBeyondDouble(const pg_result* batch) const
{
    for (int c = 0; c < PQnfields(batch); ++c) {
        if (PQftype(batch, c) != V::Numeric)
            continue;
        for (int r = 0; r < PQntuples(batch); ++r) {
            if (PQgetisnull(batch, r, c))
                continue;
            const char* value = PQgetvalue(batch, r, c);
            if (!(m_binary ? V::numericFitsDouble(value) : V::decimalFitsDouble(value)))
                return c;
        }
    }
    return -1;
}

QString PgExtendedResult::numberBeyondDouble(const QString& column)
{
    return QStringLiteral("Column \"%1\" holds a number that a cube's number cannot hold: beyond 1.8E+308, or "
                          "nearer to 0 than 4.9E-324 without being 0.")
        .arg(column);
}

// A batch has the columns of the first, in the form asked for, and every binary value the form of its type.
bool PgExtendedResult::fitsColumns(const pg_result* batch)
{
    const int columns = PQnfields(batch);
    if (!m_oids.isEmpty() && columns != m_oids.size())
        return false;
    for (int c = 0; c < columns; ++c) {
        if (PQfformat(batch, c) != (m_binary ? 1 : 0) || (!m_oids.isEmpty() && PQftype(batch, c) != m_oids[c]))
            return false;
        if (!m_binary)
            continue;
        for (int r = 0; r < PQntuples(batch); ++r)
            if (!PQgetisnull(batch, r, c) && !PgBinaryValue::fits(PQftype(batch, c), PQgetvalue(batch, r, c), PQgetlength(batch, r, c)))
                return false;
    }
    return true;
}

bool PgExtendedResult::fetch(int i)
{
    if (!isActive() || !isSelect() || (!m_batch && !m_copy))
        return false;
    if (i != at() + 1 && !(at() == QSql::BeforeFirstRow && i == 0))
        return false;
    if (m_copy) {
        if (!m_copy->next()) {
            if (m_copy->error().isValid())
                setLastError(m_copy->error());
            setAt(QSql::AfterLastRow);
            return false;
        }
        setAt(i);
        return true;
    }
    if (m_row + 1 >= PQntuples(m_batch)) {
        if (m_lastBatch || !fetchBatch() || !m_batch || PQntuples(m_batch) == 0) {
            setAt(QSql::AfterLastRow);
            return false;
        }
    }
    ++m_row;
    setAt(i);
    return true;
}

int PgExtendedResult::size()
{
    return -1;
}

// Whether value i of a current row can be read, from the copy or from the cursor's batch.
bool PgExtendedResult::onRow(int i) const
{
    if (i < 0 || i >= m_oids.size())
        return false;
    return m_copy ? at() >= 0 : m_batch && m_row >= 0;
}

bool PgExtendedResult::valueIsNull(int i) const
{
    return m_copy ? m_copy->isNull(i) : PQgetisnull(m_batch, m_row, i);
}

const char* PgExtendedResult::raw(int i) const
{
    return m_copy ? m_copy->value(i) : PQgetvalue(m_batch, m_row, i);
}

int PgExtendedResult::rawLength(int i) const
{
    return m_copy ? m_copy->length(i) : PQgetlength(m_batch, m_row, i);
}

bool PgExtendedResult::isNull(int i)
{
    return !onRow(i) || valueIsNull(i);
}

QVariant PgExtendedResult::data(int i)
{
    if (!onRow(i))
        return QVariant();
    const QMetaType type = m_types[i];
    if (valueIsNull(i))
        return QVariant(type);
    const char* raw = this->raw(i);
    if (m_binary) {
        switch (m_oids[i]) {
        case V::Bool: return QVariant(raw[0] != 0);
        case V::Int8: return QVariant(qlonglong(integer(i)));
        case V::Oid: return QVariant(qlonglong(quint32(integer(i))));
        case V::Int2:
        case V::Int4: return QVariant(int(integer(i)));
        case V::Float4: return QVariant(V::float4(raw));
        case V::Float8: return QVariant(real(i));
        case V::Numeric:
            if (numericalPrecisionPolicy() == QSql::HighPrecision)
                return QString::fromLatin1(V::numericText(raw));
            return QVariant(V::numeric(raw));
        case V::Date: return V::date(raw);
        case V::Time: return V::time(raw);
        case V::Timestamp: return V::timestamp(raw);
        case V::TimestampTz: return V::timestampTz(raw);
        default: return QString::fromUtf8(raw, rawLength(i));
        }
    }
    const QString text = QString::fromUtf8(raw);
    switch (m_oids[i]) {
    case V::Bool: return QVariant(raw[0] == 't');
    case V::Bytea: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &length);
        // libpq gives no bytes only for want of memory: the value is not empty.
        if (!bytes)
            throw std::bad_alloc();
        const QByteArray value(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return value;
    }
    case V::Int8:
    case V::Oid: return QVariant(text.toLongLong());
    case V::Int2:
    case V::Int4: return QVariant(text.toInt());
    case V::Float4:
    case V::Float8: return QVariant(toDouble(raw));
    case V::Numeric:
        if (numericalPrecisionPolicy() == QSql::HighPrecision)
            return text;
        return QVariant(toDouble(raw));
    case V::Date: return QDate::fromString(text, Qt::ISODate);
    case V::Time: return QTime::fromString(text, Qt::ISODateWithMs);
    case V::TimeTz: {
        qsizetype end = text.indexOf(QLatin1Char('+'));
        if (end < 0)
            end = text.indexOf(QLatin1Char('-'));
        return QTime::fromString(end < 0 ? text : text.left(end), Qt::ISODateWithMs);
    }
    case V::Timestamp: return QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    case V::TimestampTz:
        return QDateTime::fromString(withFullOffset(QString(text).replace(QLatin1Char(' '), QLatin1Char('T'))), Qt::ISODateWithMs)
            .toLocalTime();
    default: return text;
    }
}

PgExtendedResult::Cell PgExtendedResult::cell(int i) const
{
    if (!onRow(i))
        return Cell::Other;
    if (valueIsNull(i))
        return Cell::Null;
    switch (m_oids[i]) {
    case V::Int2:
    case V::Int4:
    case V::Int8: return Cell::Integer;
    case V::Float8: return Cell::Real;
    case V::Text:
    case V::Name:
    case V::Bpchar:
    case V::Varchar: return Cell::Text;
    default: break;
    }
    if (!m_binary)
        return Cell::Other;
    switch (m_oids[i]) {
    // NaN is no number: a measure takes it as empty, which its value tells.
    case V::Numeric: return V::isNumericNaN(raw(i)) ? Cell::Other : Cell::Real;
    case V::Bool:
    case V::Float4:
    case V::Date:
    case V::Time:
    case V::Timestamp:
    case V::TimestampTz: return Cell::Keyed;
    default: return Cell::Other;
    }
}

qint64 PgExtendedResult::integer(int i) const
{
    const char* raw = this->raw(i);
    return m_binary ? V::integer(raw, rawLength(i)) : std::strtoll(raw, nullptr, 10);
}

qint64 PgExtendedResult::key(int i) const { return V::integer(raw(i), rawLength(i)); }

double PgExtendedResult::real(int i) const
{
    const char* raw = this->raw(i);
    if (!m_binary)
        return toDouble(raw);
    return m_oids[i] == V::Numeric ? V::numeric(raw) : V::float8(raw);
}

QByteArrayView PgExtendedResult::utf8(int i) const
{
    return QByteArrayView(raw(i), rawLength(i));
}

void PgExtendedResult::detachFromResultSet()
{
    cleanup();
}

} // namespace sources::postgresql
