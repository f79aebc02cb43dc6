#include "platform/oledb/PgExtendedResult.h"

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
    const qsizetype sign = qMax(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    if (sign > 10 && text.size() - sign == 3)
        text += QStringLiteral(":00");
    return text;
}

double toDouble(const char* text)
{
    return std::strtod(text, nullptr);
}

} // namespace

PgExtendedResult::PgExtendedResult(const QSqlDriver* driver, pg_conn* connection)
    : QSqlResult(driver)
    , m_conn(connection)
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

void PgExtendedResult::cleanup()
{
    if (m_pending) {
        // Rows still on their way: ask the server to stop sending them, then read what remains.
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        m_pending = false;
    }
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_record.clear();
    m_types.clear();
    m_oids.clear();
    setAt(QSql::BeforeFirstRow);
}

void PgExtendedResult::fail(const QString& what, pg_result* result)
{
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    setLastError(QSqlError(what, text, QSqlError::StatementError, code));
}

bool PgExtendedResult::takeResult(pg_result* result)
{
    m_result = result;
    m_row = -1;
    m_record.clear();
    m_types.clear();
    m_oids.clear();
    const int columns = PQnfields(result);
    for (int i = 0; i < columns; ++i) {
        const Oid oid = PQftype(result, i);
        m_oids.append(oid);
        m_types.append(metaTypeOf(oid));
        m_record.append(QSqlField(QString::fromUtf8(PQfname(result, i)), metaTypeOf(oid)));
    }
    setSelect(columns > 0);
    setActive(true);
    return true;
}

bool PgExtendedResult::reset(const QString& query)
{
    cleanup();
    if (!m_conn) {
        setLastError(QSqlError(QStringLiteral("Unable to create query"), QStringLiteral("No connection."),
                               QSqlError::ConnectionError));
        return false;
    }
    const QByteArray text = query.toUtf8();
    m_streaming = isForwardOnly();
    if (!m_streaming) {
        PGresult* r = PQexecParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            fail(QStringLiteral("Unable to create query"), r);
            PQclear(r);
            return false;
        }
        return takeResult(r);
    }

    if (!PQsendQueryParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        fail(QStringLiteral("Unable to send query"), nullptr);
        return false;
    }
    m_pending = true;
    PQsetSingleRowMode(m_conn);
    PGresult* r = PQgetResult(m_conn);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_SINGLE_TUPLE)
        return takeResult(r);  // its row is the first one fetch hands out
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        takeResult(r);
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        m_pending = false;
        m_row = -1;
        PQclear(m_result);
        m_result = nullptr;
        return true;
    }
    fail(QStringLiteral("Unable to create query"), r);
    PQclear(r);
    cleanup();
    return false;
}

bool PgExtendedResult::nextStreamedRow()
{
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    if (!m_pending)
        return false;
    PGresult* r = PQgetResult(m_conn);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_SINGLE_TUPLE) {
        m_result = r;
        m_row = 0;
        return true;
    }
    if (status != PGRES_TUPLES_OK)
        fail(QStringLiteral("Unable to fetch row"), r);
    PQclear(r);
    while (PGresult* rest = PQgetResult(m_conn))
        PQclear(rest);
    m_pending = false;
    return false;
}

bool PgExtendedResult::fetch(int i)
{
    if (!isActive() || !isSelect())
        return false;
    if (!m_streaming) {
        if (!m_result || i < 0 || i >= PQntuples(m_result))
            return false;
        m_row = i;
        setAt(i);
        return true;
    }
    if (i != at() + 1 && !(at() == QSql::BeforeFirstRow && i == 0))
        return false;
    if (i == 0 && m_result && m_row == -1) {
        m_row = 0;  // the row that came with the first result
        setAt(0);
        return true;
    }
    if (!nextStreamedRow()) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(i);
    return true;
}

bool PgExtendedResult::fetchFirst()
{
    if (m_streaming && at() != QSql::BeforeFirstRow)
        return false;
    return fetch(0);
}

bool PgExtendedResult::fetchLast()
{
    if (m_streaming || !m_result)
        return false;
    return fetch(PQntuples(m_result) - 1);
}

int PgExtendedResult::size()
{
    return !m_streaming && m_result && isSelect() ? PQntuples(m_result) : -1;
}

int PgExtendedResult::numRowsAffected()
{
    return m_result ? std::atoi(PQcmdTuples(m_result)) : -1;
}

QSqlRecord PgExtendedResult::record() const
{
    return m_record;
}

bool PgExtendedResult::isNull(int i)
{
    return !m_result || m_row < 0 || i < 0 || i >= PQnfields(m_result) || PQgetisnull(m_result, m_row, i);
}

QVariant PgExtendedResult::data(int i)
{
    if (!m_result || m_row < 0 || i < 0 || i >= PQnfields(m_result))
        return QVariant();
    const QMetaType type = m_types[i];
    if (PQgetisnull(m_result, m_row, i))
        return QVariant(type);
    const char* raw = PQgetvalue(m_result, m_row, i);
    const QString text = QString::fromUtf8(raw);
    switch (m_oids[i]) {
    case BoolOid: return QVariant(raw[0] == 't');
    case ByteaOid: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &length);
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
        if (numericalPrecisionPolicy() == QSql::HighPrecision)
            return text;
        return QVariant(toDouble(raw));
    case DateOid: return QDate::fromString(text, Qt::ISODate);
    case TimeOid: return QTime::fromString(text, Qt::ISODateWithMs);
    case TimeTzOid: {
        qsizetype end = text.indexOf(QLatin1Char('+'));
        if (end < 0)
            end = text.indexOf(QLatin1Char('-'));
        return QTime::fromString(end < 0 ? text : text.left(end), Qt::ISODateWithMs);
    }
    case TimestampOid: return QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    case TimestampTzOid:
        return QDateTime::fromString(withFullOffset(QString(text).replace(QLatin1Char(' '), QLatin1Char('T'))), Qt::ISODateWithMs)
            .toLocalTime();
    default: return text;
    }
}

void PgExtendedResult::detachFromResultSet()
{
    if (m_pending || m_streaming)
        cleanup();
}

QVariant PgExtendedResult::handle() const
{
    return QVariant();
}

} // namespace platform::oledb
