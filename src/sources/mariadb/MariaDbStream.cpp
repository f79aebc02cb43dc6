#include "sources/mariadb/MariaDbStream.h"

#include "sources/ColumnTypes.h"
#include "sources/OleDbError.h"
#include "sources/ReadResult.h"
#include "sources/Session.h"
#include "sources/mariadb/MariaDbStatementCheck.h"
#include "sources/mariadb/MariaDbWire.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

namespace sources::mariadb {

namespace {

// The first room for a value read as bytes; a longer one is read again whole and its buffer grows to it.
constexpr unsigned long FirstRoom = 4096;

// The number a decimal or floating text spells, correctly rounded. A plain decimal of at most 15 digits takes one
// division of two exact doubles, which rounds correctly; any other text goes through the full conversion.
bool readNumber(const char* text, const char* end, double& out)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t digits = 0;
    int count = 0, scale = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + std::uint64_t(*p - '0');
            ++count;
            scale += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (p == end && count > 0 && count <= 15) {
        const double value = double(digits) / powers[scale];
        out = negative ? -value : value;
        return true;
    }
    const auto [at, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && at == end;
}

} // namespace

struct MariaDbStream::Column {
    Kind kind = Kind::Text;
    QMetaType type;
    std::unique_ptr<char[]> bytes;
    unsigned long room = 0;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
    qint64 integer = 0;
    double real = 0;
    bool realRead = false;   // the text of a number column is a number
    MYSQL_TIME time{};
};

// Qt's driver reads a bit column as text: its bytes. Only the binary character set (63) makes bytes: a text of a
// binary collation (utf8mb4_bin, a JSON column) is text.
QMetaType MariaDbStream::qtType(const MYSQL_FIELD& f)
{
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY: return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT: return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR: return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG: return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON: return QMetaType(f.charsetnr == 63 ? QMetaType::QByteArray : QMetaType::QString);
    default: return QMetaType(QMetaType::QString);
    }
}

MariaDbStream::MariaDbStream(const Session& session, st_mysql* mysql, const QString& statement, Budget budget, int rows)
    : m_session(session)
    , m_mysql(mysql)
    , m_wire(MariaDbWire::of(mysql))
    , m_budget(budget)
    , m_stmt(mysql_stmt_init(mysql))
{
    // The client library fails to make a statement only for want of memory.
    if (!m_stmt)
        m_session.fail(ReadResult::outOfMemory(QStringLiteral("Unable to prepare statement")), true);
    try {
        const QByteArray text = statement.toUtf8();
        if (m_wire)
            m_wire->awaitReply();
        if (mysql_stmt_prepare(m_stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
            fail("Unable to prepare statement");
        describe();
        // No store of the result: the rows are read as the server sends them, or a few through a cursor, whose rows
        // the server sends only as they are fetched (a statement's own LIMIT outranks the session's row limit).
        if (rows > 0) {
            const unsigned long cursor = CURSOR_TYPE_READ_ONLY;
            const unsigned long prefetch = static_cast<unsigned long>(rows);
            if (mysql_stmt_attr_set(m_stmt, STMT_ATTR_CURSOR_TYPE, &cursor) != 0
                || mysql_stmt_attr_set(m_stmt, STMT_ATTR_PREFETCH_ROWS, &prefetch) != 0)
                fail("Unable to open a cursor");
        }
        if (m_wire)
            m_wire->awaitRows();
        if (mysql_stmt_execute(m_stmt) != 0)
            fail("Unable to execute statement");
        if (!m_binds.empty() && mysql_stmt_bind_result(m_stmt, m_binds.data()) != 0)
            fail("Unable to bind outvalues");
    } catch (...) {
        mysql_stmt_close(m_stmt);
        throw;
    }
}

MariaDbStream::~MariaDbStream()
{
    // Closing reads whatever rows are left, so that the connection can run its next statement: no more than a
    // reply's bytes, within a reply's time. A cursor's are left on the server, which drops them.
    if (m_wire && !m_done)
        m_wire->awaitReply();
    mysql_stmt_close(m_stmt);
}

// Chooses each column's buffer from the prepared statement's description of its result.
void MariaDbStream::describe()
{
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> meta(mysql_stmt_result_metadata(m_stmt), &mysql_free_result);
    const unsigned count = meta ? mysql_num_fields(meta.get()) : 0;
    m_columns.resize(count);
    m_binds.assign(count, MYSQL_BIND{});
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD& f = *mysql_fetch_field_direct(meta.get(), i);
        Column& c = m_columns[i];
        MYSQL_BIND& b = m_binds[i];
        c.type = qtType(f);
        m_fields.append(Field{QString::fromUtf8(f.name), columntypes::ofMeta(c.type)});
        b.is_null = &c.isNull;
        b.length = &c.length;
        b.error = &c.error;
        b.is_unsigned = (f.flags & UNSIGNED_FLAG) ? 1 : 0;
        switch (c.type.id()) {
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            c.kind = Kind::Integer;
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &c.integer;
            b.buffer_length = sizeof c.integer;
            continue;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            c.kind = c.type.id() == QMetaType::QDate ? Kind::Date : Kind::DateTime;
            b.buffer_type = f.type;
            b.buffer = &c.time;
            b.buffer_length = sizeof c.time;
            continue;
        case QMetaType::Double: c.kind = Kind::Real; m_reals.push_back(int(i)); break;
        case QMetaType::QByteArray: c.kind = Kind::Bytes; break;
        default: c.kind = Kind::Text; break;
        }
        // Everything else travels as its text (decimals, times, enumerations, bits) or its bytes.
        c.room = std::clamp<unsigned long>(f.length + 1, 16, FirstRoom);
        c.bytes = std::make_unique<char[]>(c.room);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = c.bytes.get();
        b.buffer_length = c.room;
        m_variable.push_back(int(i));
    }
}

bool MariaDbStream::next()
{
    if (m_done)
        return false;
    if (m_wire && m_budget == Budget::EachRow)
        m_wire->nextRow();
    const int rc = mysql_stmt_fetch(m_stmt);
    if (rc == MYSQL_NO_DATA) {
        m_done = true;
        return false;
    }
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) {
        m_done = true;
        fail("Unable to fetch data");
    }
    for (const int i : m_variable)
        if (!m_columns[std::size_t(i)].isNull && m_columns[std::size_t(i)].length > m_columns[std::size_t(i)].room)
            completeTruncated(i);
    for (const int i : m_reals) {
        Column& c = m_columns[std::size_t(i)];
        if (c.isNull)
            continue;
        c.realRead = readNumber(c.bytes.get(), c.bytes.get() + c.length, c.real);
    }
    return true;
}

// Reads a value longer than its buffer again, whole, into a buffer grown to it; the later rows use that buffer.
void MariaDbStream::completeTruncated(int i)
{
    Column& c = m_columns[std::size_t(i)];
    MYSQL_BIND& b = m_binds[std::size_t(i)];
    c.room = std::max(c.length + 1, c.room * 2);
    c.bytes = std::make_unique<char[]>(c.room);
    b.buffer = c.bytes.get();
    b.buffer_length = c.room;
    if (mysql_stmt_fetch_column(m_stmt, &b, unsigned(i), 0) != 0 || mysql_stmt_bind_result(m_stmt, m_binds.data()) != 0) {
        m_done = true;
        fail("Unable to fetch data");
    }
}

MariaDbStream::Cell MariaDbStream::cell(int i) const
{
    const Column& c = m_columns[std::size_t(i)];
    if (c.isNull)
        return Cell::Null;
    switch (c.kind) {
    case Kind::Integer:
        // An unsigned number beyond the signed range keeps its own type through value().
        return c.type.id() == QMetaType::ULongLong && c.integer < 0 ? Cell::Other : Cell::Integer;
    case Kind::Real: return c.realRead ? Cell::Real : Cell::Other;
    case Kind::Text: return Cell::Text;
    default: return Cell::Other;
    }
}

QMetaType MariaDbStream::type(int i) const { return m_columns[std::size_t(i)].type; }

qint64 MariaDbStream::integer(int i) const { return m_columns[std::size_t(i)].integer; }

double MariaDbStream::real(int i) const { return m_columns[std::size_t(i)].real; }

QByteArrayView MariaDbStream::utf8(int i) const
{
    const Column& c = m_columns[std::size_t(i)];
    return QByteArrayView(c.bytes.get(), qsizetype(c.length));
}

QVariant MariaDbStream::value(int i) const
{
    const Column& c = m_columns[std::size_t(i)];
    if (c.isNull)
        return QVariant(c.type);
    switch (c.kind) {
    case Kind::Integer:
        switch (c.type.id()) {
        case QMetaType::Char:
        case QMetaType::Int: return QVariant(int(c.integer));
        case QMetaType::UChar:
        case QMetaType::UInt: return QVariant(uint(c.integer));
        case QMetaType::Short: return QVariant::fromValue(short(c.integer));
        case QMetaType::UShort: return QVariant::fromValue(ushort(c.integer));
        case QMetaType::ULongLong: return QVariant(qulonglong(c.integer));
        default: return QVariant(qlonglong(c.integer));
        }
    case Kind::Real: {
        if (c.realRead)
            return QVariant(c.real);
        bool ok = false;
        const double d = QString::fromUtf8(utf8(i)).toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case Kind::Text: return QVariant(QString::fromUtf8(utf8(i)));
    case Kind::Bytes: return QVariant(QByteArray(c.bytes.get(), qsizetype(c.length)));
    case Kind::Date: return QVariant(QDate(int(c.time.year), int(c.time.month), int(c.time.day)));
    case Kind::DateTime:
        return QVariant(QDateTime(QDate(int(c.time.year), int(c.time.month), int(c.time.day)),
                                  QTime(int(c.time.hour), int(c.time.minute), int(c.time.second), int(c.time.second_part / 1000))));
    }
    return QVariant();
}

void MariaDbStream::fail(const char* what) const
{
    // A failure of the connection under a streamed read is the connection's, not the statement's.
    const bool own = mysql_stmt_errno(m_stmt) != 0;
    const unsigned number = own ? mysql_stmt_errno(m_stmt) : mysql_errno(m_mysql);
    if (number == CR_OUT_OF_MEMORY)
        m_session.fail(ReadResult::outOfMemory(QString::fromLatin1(what)), true);
    m_session.fail(QSqlError(QString::fromLatin1(what), QString::fromUtf8(own ? mysql_stmt_error(m_stmt) : mysql_error(m_mysql)),
                             MariaDbStatementCheck::isLostConnection(number) ? QSqlError::ConnectionError : QSqlError::StatementError,
                             QString::number(number)),
                   true);
}

} // namespace sources::mariadb
