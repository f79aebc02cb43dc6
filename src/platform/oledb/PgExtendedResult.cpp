/*
 * Runs a query through a server-side cursor and hands its rows to Qt's result interface. reset()
 * declares the cursor and fetches a first batch, which also supplies the column names and types.
 * fetch() then walks the batch and has fetchBatch() replace it once it is used up, while data()
 * converts the text of the current row. The caller must have a transaction open before reset(),
 * because the cursor is declared without WITH HOLD and lives only inside one.
 */
#include "platform/oledb/PgExtendedResult.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include <libpq-fe.h>

#include <cstdlib>

namespace platform::oledb {

namespace {

// Type numbers of pg_type that get a value of their own; every other type reads as text.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
};

QMetaType metaTypeOf(Oid oid)
{
    switch (oid) {
    case BoolOid: return QMetaType::fromType<bool>();
    case ByteaOid: return QMetaType::fromType<QByteArray>();
    case Int8Oid:
    case OidOid: return QMetaType::fromType<qlonglong>();
    case Int2Oid:
    case Int4Oid: return QMetaType::fromType<int>();
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return QMetaType::fromType<double>();
    case DateOid: return QMetaType::fromType<QDate>();
    case TimeOid:
    case TimeTzOid: return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestampTzOid: return QMetaType::fromType<QDateTime>();
    default: return QMetaType::fromType<QString>();
    }
}

// "+05" and "-03:30" end a time with zone; Qt reads only the "+hh:mm" form.
QString withFullOffset(QString text)
{
    // The hyphens of a date lie at positions 4 and 7, so a sign past position 10 belongs to the
    // offset. "2024-05-01T10:00:00+05" has its sign at 19 and 22 characters: 22 - 19 = 3, so ":00"
    // is added. With "+05:30" the difference is 6 and the text stays.
    const qsizetype sign = qMax(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    if (sign > 10 && text.size() - sign == 3)
        text += QStringLiteral(":00");
    return text;
}

// strtod also reads "NaN" and "Infinity", the words the server sends for such values.
double toDouble(const char* text)
{
    return std::strtod(text, nullptr);
}

} // namespace

PgExtendedResult::PgExtendedResult(const QSqlDriver* driver, pg_conn* connection, int rowLimit)
    : QSqlResult(driver)
    , m_conn(connection)
    , m_rowLimit(qMax(0, rowLimit))
{
}

// May send CLOSE on the connection, so the connection must outlive a result whose cursor is still
// open.
PgExtendedResult::~PgExtendedResult() { cleanup(); }

pg_conn* PgExtendedResult::connectionOf(const QSqlDriver* driver)
{
    if (!driver)
        return nullptr;
    const QVariant h = driver->handle();
    // The driver's metatype may carry the typedef's name or the struct's.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a PGconn*, not of the
    // connection.
    return *static_cast<PGconn* const*>(h.constData());
}

void PgExtendedResult::cleanup()
{
    if (m_batch)
        PQclear(m_batch);
    m_batch = nullptr;
    // A failed transaction has closed its cursors; an open one gets its cursor closed, so that the
    // server computes no more of it.
    if (!m_cursor.isEmpty() && m_conn && PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
        PQclear(PQexecParams(m_conn, "CLOSE " + m_cursor, 0, nullptr, nullptr, nullptr, nullptr, 0));
    m_cursor.clear();
    m_row = -1;
    m_rowsAsked = 0;
    m_lastBatch = false;
    m_record.clear();
    m_types.clear();
    m_oids.clear();
    setAt(QSql::BeforeFirstRow);
}

void PgExtendedResult::fail(const QString& what, pg_result* result)
{
    // A result carries the error of its own statement; without one, the connection's message is
    // all there is.
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    // The SQLSTATE becomes the error's native code, so a caller can tell failures apart without
    // reading the text.
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    setLastError(QSqlError(what, text, QSqlError::StatementError, code));
}

// One statement through the extended protocol; null after a failure, which is the last error then.
pg_result* PgExtendedResult::run(const QByteArray& sql, const QString& what)
{
    // The final 0 asks for values in text form, which data() relies on when it parses them.
    PGresult* r = PQexecParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    // The caller owns the returned result and must release it with PQclear.
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return r;
    fail(what, r);
    PQclear(r);
    return nullptr;
}

bool PgExtendedResult::reset(const QString& query)
{
    cleanup();
    if (!m_conn) {
        setLastError(QSqlError(QStringLiteral("Unable to create query"), QStringLiteral("No connection."),
                               QSqlError::ConnectionError));
        return false;
    }
    // Shared by all results, so two cursors open on one connection never get the same name.
    static QAtomicInteger<quint64> counter;
    const QByteArray cursor = "lumetra_cursor_" + QByteArray::number(++counter);
    // A read of every row gets the plan that is quickest for all of them; a read of a few the one that
    // gives the first rows soonest (the server's default for cursors).
    if (m_rowLimit == 0) {
        // The last argument, true, limits the setting to the current transaction.
        PGresult* r = run("SELECT pg_catalog.set_config('cursor_tuple_fraction', '1', true)", QStringLiteral("Unable to create query"));
        if (!r)
            return false;
        PQclear(r);
    }
    // NO SCROLL leaves the server free to use plans that cannot run backwards, which suits
    // fetch(), as it only moves forward.
    PGresult* declared = run("DECLARE " + cursor + " NO SCROLL CURSOR FOR\n" + query.toUtf8(), QStringLiteral("Unable to create query"));
    if (!declared)
        return false;
    PQclear(declared);
    // Set only once DECLARE has succeeded, so that cleanup() never closes a cursor that was not
    // opened.
    m_cursor = cursor;
    // A limit of 50 asks for all 50 at once; without a limit the first batch asks for 1000.
    m_batchSize = m_rowLimit > 0 ? m_rowLimit : 1000;
    // Fetched here and not at the first fetch(), because the columns below are read from the
    // batch; a batch without rows describes them too.
    if (!fetchBatch())
        return false;
    const int columns = PQnfields(m_batch);
    for (int i = 0; i < columns; ++i) {
        const Oid oid = PQftype(m_batch, i);
        m_oids.append(oid);
        m_types.append(metaTypeOf(oid));
        m_record.append(QSqlField(QString::fromUtf8(PQfname(m_batch, i)), metaTypeOf(oid)));
    }
    setSelect(columns > 0);
    setActive(true);
    return true;
}

// The next rows of the cursor, in batches that grow while the reader keeps asking.
bool PgExtendedResult::fetchBatch()
{
    if (m_batch)
        PQclear(m_batch);
    m_batch = nullptr;
    m_row = -1;
    qint64 wanted = m_batchSize;
    // With a limit of 50, the second call gets min(200, 50 - 50) = 0 and ends the read without
    // asking the server. m_batch is null then, which fetch() checks.
    if (m_rowLimit > 0)
        wanted = qMin<qint64>(wanted, m_rowLimit - m_rowsAsked);
    if (wanted <= 0) {
        m_lastBatch = true;
        return true;
    }
    m_batch = run("FETCH FORWARD " + QByteArray::number(wanted) + " FROM " + m_cursor, QStringLiteral("Unable to fetch row"));
    if (!m_batch)
        return false;
    m_rowsAsked += wanted;
    // Fewer rows than asked means the cursor is at its end. For 2500 rows without a limit, 1000
    // come first, then 1500 of the 4000 asked, which sets the flag. A full batch leaves it false,
    // so the batch after it may be empty.
    m_lastBatch = PQntuples(m_batch) < wanted;
    // Without a limit the sizes run 1000, 4000, 16000, 64000 and then stay at 65536, which bounds
    // the memory one batch takes.
    m_batchSize = qMin(m_batchSize * 4, 64 * 1024);
    return true;
}

bool PgExtendedResult::fetch(int i)
{
    if (!isActive() || !isSelect() || !m_batch)
        return false;
    // Only the next row can be reached: earlier batches are already released and the cursor does
    // not go back.
    if (i != at() + 1 && !(at() == QSql::BeforeFirstRow && i == 0))
        return false;
    if (m_row + 1 >= PQntuples(m_batch)) {
        // The order of the tests matters. A known end asks the server nothing more, a failed fetch
        // leaves its error as the last error, and a null batch (row limit reached) must be ruled
        // out before its rows are counted.
        if (m_lastBatch || !fetchBatch() || !m_batch || PQntuples(m_batch) == 0) {
            setAt(QSql::AfterLastRow);
            return false;
        }
    }
    ++m_row;
    setAt(i);
    return true;
}

bool PgExtendedResult::fetchFirst()
{
    if (at() != QSql::BeforeFirstRow)
        return false;
    return fetch(0);
}

bool PgExtendedResult::fetchLast()
{
    return false;
}

int PgExtendedResult::size()
{
    // Tells Qt that the size is unknown, since rows are only counted as batches arrive.
    return -1;
}

int PgExtendedResult::numRowsAffected()
{
    return -1;
}

QSqlRecord PgExtendedResult::record() const
{
    return m_record;
}

bool PgExtendedResult::isNull(int i)
{
    // A position outside the batch, or no current row, counts as null.
    return !m_batch || m_row < 0 || i < 0 || i >= PQnfields(m_batch) || PQgetisnull(m_batch, m_row, i);
}

QVariant PgExtendedResult::data(int i)
{
    if (!m_batch || m_row < 0 || i < 0 || i >= PQnfields(m_batch))
        return QVariant();
    const QMetaType type = m_types[i];
    // A null keeps its column's type, unlike the invalid value returned above for a column that
    // does not exist.
    if (PQgetisnull(m_batch, m_row, i))
        return QVariant(type);
    const char* raw = PQgetvalue(m_batch, m_row, i);
    const QString text = QString::fromUtf8(raw);
    switch (m_oids[i]) {
    case BoolOid: return QVariant(raw[0] == 't');
    case ByteaOid: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &length);
        // Copies the bytes, so that libpq's own buffer can be freed right after.
        const QByteArray value(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return value;
    }
    case Int8Oid:
    case OidOid: return QVariant(text.toLongLong());
    case Int2Oid:
    case Int4Oid: return QVariant(text.toInt());
    case Float4Oid:
    case Float8Oid: return QVariant(toDouble(raw));
    case NumericOid:
        // The text keeps every decimal digit, where a double holds only about 15 to 17 of them.
        if (numericalPrecisionPolicy() == QSql::HighPrecision)
            return text;
        return QVariant(toDouble(raw));
    case DateOid: return QDate::fromString(text, Qt::ISODate);
    case TimeOid: return QTime::fromString(text, Qt::ISODateWithMs);
    // The offset is cut off and the clock time kept as sent: "10:20:30+02" gives 10:20:30.
    case TimeTzOid: {
        qsizetype end = text.indexOf(QLatin1Char('+'));
        if (end < 0)
            end = text.indexOf(QLatin1Char('-'));
        return QTime::fromString(end < 0 ? text : text.left(end), Qt::ISODateWithMs);
    }
    // The server puts a blank between date and time where ISO has a "T". This relies on the
    // server's ISO date style.
    case TimestampOid: return QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    case TimestampTzOid:
        // The offset fixes the moment; toLocalTime() then expresses that same moment in this
        // machine's time zone.
        return QDateTime::fromString(withFullOffset(QString(text).replace(QLatin1Char(' '), QLatin1Char('T'))), Qt::ISODateWithMs)
            .toLocalTime();
    default: return text;
    }
}

void PgExtendedResult::detachFromResultSet()
{
    cleanup();
}

QVariant PgExtendedResult::handle() const
{
    return QVariant();
}

} // namespace platform::oledb
