#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"
#include "sources/postgresql/PgWire.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include <gtest/gtest.h>

using namespace sources;

namespace {

using testing_support::Server;

// A PostgreSQL value of a type, what it reads as, and how a bulk reader sees it in place.
struct ValueCase {
    const char* expression;
    QVariant value;
    RowStream::Cell cell;
};

const std::vector<ValueCase>& valueCases()
{
    static const std::vector<ValueCase> cases = {
        {"(-32768)::int2", QVariant(-32768), RowStream::Cell::Integer},
        {"32767::int2", QVariant(32767), RowStream::Cell::Integer},
        {"(-2147483648)::int4", QVariant(int(-2147483647 - 1)), RowStream::Cell::Integer},
        {"(-9223372036854775807)::int8", QVariant(qlonglong(-9223372036854775807LL)), RowStream::Cell::Integer},
        {"4294967296::int8", QVariant(qlonglong(4294967296LL)), RowStream::Cell::Integer},
        {"0.1::float8", QVariant(0.1), RowStream::Cell::Real},
        {"(-2.5e300)::float8", QVariant(-2.5e300), RowStream::Cell::Real},
        {"'-0'::float8", QVariant(-0.0), RowStream::Cell::Real},
        {"'S\u00e3o Jo\u00e3o'::text", QVariant(QStringLiteral("S\u00e3o Jo\u00e3o")), RowStream::Cell::Text},
        {"'ab'::char(4)", QVariant(QStringLiteral("ab  ")), RowStream::Cell::Text},
        {"'x;y'::varchar(5)", QVariant(QStringLiteral("x;y")), RowStream::Cell::Text},
        {"12.5::numeric", QVariant(12.5), RowStream::Cell::Real},
        {"(-0.0010)::numeric(10,4)", QVariant(-0.001), RowStream::Cell::Real},
        {"123456789012.000100::numeric", QVariant(123456789012.0001), RowStream::Cell::Real},
        {"100000000::numeric", QVariant(1e8), RowStream::Cell::Real},
        {"0.000::numeric", QVariant(0.0), RowStream::Cell::Real},
        {"1.5e-30::numeric", QVariant(1.5e-30), RowStream::Cell::Real},
        {"(-2)::numeric ^ 101", QVariant(-std::ldexp(1.0, 101)), RowStream::Cell::Real},
        {"true", QVariant(true), RowStream::Cell::Keyed},
        {"false", QVariant(false), RowStream::Cell::Keyed},
        {"NULL::int4", QVariant(QMetaType::fromType<int>()), RowStream::Cell::Null},
        {"NULL::text", QVariant(QMetaType::fromType<QString>()), RowStream::Cell::Null},
    };
    return cases;
}

Connection& opened(Connection& c, const Server& server)
{
    c.open(testing_support::connectionTexts(server, server.password).first().second);
    return c;
}

// Every kind of value reads the same whether its row travels in binary (every column of a type read in place:
// a bulk read copies them) or as text (a column of another type beside them), through value() and in place, and
// the same as a cursor's read of the same statement.
TEST(PgRowStream, ValuesReadTheSameInBinaryAndAsText)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    QStringList items;
    for (std::size_t i = 0; i < valueCases().size(); ++i)
        items << QStringLiteral("%1 AS c%2").arg(QString::fromUtf8(valueCases()[i].expression)).arg(i);
    const QString binary = QStringLiteral("SELECT ") + items.join(QStringLiteral(", "));
    const QString text = binary + QStringLiteral(", DATE '2024-02-29' AS d, 12.5::numeric AS n, INTERVAL '1 day' AS k");
    for (const QString& statement : {binary, text}) {
        SCOPED_TRACE(statement.toStdString());
        Connection c;
        c.open(testing_support::connectionTexts(server, server.password).first().second);
        auto rs = c.stream(statement);
        ASSERT_TRUE(rs->next());
        for (std::size_t i = 0; i < valueCases().size(); ++i) {
            const ValueCase& want = valueCases()[i];
            SCOPED_TRACE(want.expression);
            const int column = int(i);
            const QVariant got = rs->value(column);
            EXPECT_EQ(got.metaType(), want.value.metaType());
            EXPECT_EQ(got.isNull(), want.value.isNull());
            EXPECT_EQ(got, want.value);
            // Beside an interval, which has no binary form read here, the row travels as text: numerics, dates and
            // booleans are then read through value() only.
            const bool numeric = QByteArray(want.expression).contains("numeric");
            const bool asText = statement == text && (want.cell == RowStream::Cell::Keyed || numeric);
            ASSERT_EQ(rs->cell(column), asText ? RowStream::Cell::Other : want.cell);
            switch (rs->cell(column)) {
            case RowStream::Cell::Integer: EXPECT_EQ(rs->integer(column), want.value.toLongLong()); break;
            case RowStream::Cell::Real: {
                const double d = rs->real(column);
                EXPECT_EQ(d, want.value.toDouble());
                EXPECT_EQ(std::signbit(d), std::signbit(want.value.toDouble()));
                break;
            }
            case RowStream::Cell::Text: EXPECT_EQ(QString::fromUtf8(rs->utf8(column)), want.value.toString()); break;
            default: break;
            }
        }
        if (statement == text) {
            EXPECT_EQ(rs->value(int(valueCases().size())).toDate(), QDate(2024, 2, 29));
            EXPECT_EQ(rs->value(int(valueCases().size()) + 1).toDouble(), 12.5);
        }
        QVariantList streamed;
        for (int i = 0; i < rs->fields().size(); ++i)
            streamed << rs->value(i);
        const QList<Field> fields = rs->fields();
        EXPECT_FALSE(rs->next());
        rs.reset();
        auto cursor = c.execute(statement);
        ASSERT_TRUE(cursor->next());
        ASSERT_EQ(cursor->fields().size(), fields.size());
        for (int i = 0; i < int(valueCases().size()); ++i) {
            EXPECT_EQ(cursor->fields()[i].name, fields[i].name);
            EXPECT_EQ(cursor->fields()[i].type, fields[i].type);
            const QVariant read = cursor->value(i).toQVariant();
            EXPECT_EQ(read.isNull(), streamed[i].isNull()) << "column " << i;
            if (!read.isNull()) {
                EXPECT_EQ(read, streamed[i]) << "column " << i;
            }
        }
    }
}

// The rows of a long read arrive whole and in order across the cursor's batches, in either form.
TEST(PgRowStream, EveryRowOfALongReadArrivesInOrder)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    const qint64 rows = 150000;
    for (const QString& extra : {QString(), QStringLiteral(", g::numeric AS n")}) {
        SCOPED_TRACE(extra.toStdString());
        Connection c;
        c.open(testing_support::connectionTexts(server, server.password).first().second);
        auto rs = c.stream(QStringLiteral("SELECT g AS i, g * 0.5::float8 AS h, 'k' || (g % 7) AS t%1 FROM generate_series(1, %2) g")
                               .arg(extra)
                               .arg(rows));
        qint64 n = 0;
        bool inOrder = true;
        while (rs->next()) {
            ++n;
            inOrder = inOrder && rs->integer(0) == n && rs->real(1) == double(n) * 0.5
                && QString::fromUtf8(rs->utf8(2)) == QStringLiteral("k%1").arg(n % 7);
        }
        EXPECT_EQ(n, rows);
        EXPECT_TRUE(inOrder);

        // A read left early, with the next batch already asked for, leaves the connection ready for the next one.
        {
            auto early = c.stream(QStringLiteral("SELECT g AS i FROM generate_series(1, %1) g").arg(rows));
            for (int i = 0; i < 5000 && early->next(); ++i) {
            }
        }
        auto after = c.execute(QStringLiteral("SELECT count(*) AS n FROM generate_series(1, 10) g"));
        ASSERT_TRUE(after->next());
        EXPECT_EQ(after->value(0).toInt(), 10);
    }
}

// A bulk read runs the statement's bare text inside a binary copy, whatever blanks, comments and semicolons
// surround it.
TEST(PgRowStream, ABulkReadCopiesTheBareStatement)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    const QString bare = QStringLiteral("SELECT current_query() AS q, 'a -- b;' AS t");
    const QString copied = QStringLiteral("COPY (%1\n) TO STDOUT (FORMAT binary)").arg(bare);
    const struct {
        QString statement;
    } cases[] = {
        {bare},
        {bare + QStringLiteral(";")},
        {bare + QStringLiteral(" ;; \n")},
        {bare + QStringLiteral(" -- the last line")},
        {QStringLiteral(" /* before */ ") + bare + QStringLiteral("\n/* after */;")},
    };
    Connection c;
    opened(c, server);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.statement.toStdString());
        auto rs = c.stream(test.statement);
        ASSERT_TRUE(rs->next());
        EXPECT_EQ(rs->value(0).toString(), copied);
        EXPECT_EQ(rs->value(1).toString(), QStringLiteral("a -- b;"));
        EXPECT_FALSE(rs->next());
    }
}

// A text that would close the copy's parenthesis itself does not parse alone, so it is refused before any of it
// runs, and the session reads on.
TEST(PgRowStream, ATextThatWouldLeaveTheCopyIsRefused)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    const QString escapes[] = {
        QStringLiteral("SELECT 1 AS a) TO STDOUT (FORMAT binary); SELECT (1"),
        QStringLiteral("SELECT 1 AS a) TO STDOUT --"),
        QStringLiteral("SELECT 1 AS a\n) TO STDOUT WITH (FORMAT text) --"),
    };
    Connection c;
    opened(c, server);
    for (const QString& statement : escapes) {
        SCOPED_TRACE(statement.toStdString());
        try {
            c.stream(statement);
            ADD_FAILURE() << "the text was read";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
        }
        auto after = c.stream(QStringLiteral("SELECT 7 AS n"));
        ASSERT_TRUE(after->next());
        EXPECT_EQ(after->integer(0), 7);
    }
}

// A statement failing at row N ends the read with the server's message after the rows before it; a read left
// early, even of rows without end, is cancelled, and a statement of the session still open reads on. Either way
// the session runs the next statement.
TEST(PgRowStream, AFailedOrLeftCopyLeavesTheSessionUsable)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    Connection c;
    opened(c, server);
    {
        auto rs = c.stream(QStringLiteral("SELECT g AS i, 1 / (g - 70000) AS x FROM generate_series(1, 100000) g"));
        qint64 n = 0;
        try {
            while (rs->next())
                ++n;
            ADD_FAILURE() << "the read ended without its error";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
            EXPECT_TRUE(e.description().contains(QStringLiteral("division by zero"))) << e.description().toStdString();
        }
        EXPECT_LT(n, 70000);
    }
    auto open = c.execute(QStringLiteral("SELECT g AS i FROM generate_series(1, 3) g"));
    for (const int read : {0, 1, 20000}) {
        SCOPED_TRACE(read);
        {
            auto endless = c.stream(QStringLiteral("SELECT generate_series(1, 9223372036854775807) AS i, 'x' AS t"));
            for (int i = 0; i < read; ++i) {
                ASSERT_TRUE(endless->next());
                ASSERT_EQ(endless->integer(0), i + 1);
            }
        }
        auto after = c.stream(QStringLiteral("SELECT g AS i FROM generate_series(1, 3) g"));
        qint64 sum = 0;
        while (after->next())
            sum += after->integer(0);
        EXPECT_EQ(sum, 6);
        ASSERT_TRUE(open->next());
        EXPECT_EQ(open->value(0).toQVariant().toLongLong(), read == 0 ? 1 : read == 1 ? 2 : 3);
    }
}

// Reads a statement whole, through a bulk stream or a recordset; the rows it read.
qint64 readWhole(Connection& c, const QString& statement, bool stream)
{
    qint64 n = 0;
    if (stream) {
        auto rs = c.stream(statement);
        while (rs->next())
            ++n;
    } else {
        auto rs = c.execute(statement);
        while (rs->next())
            ++n;
    }
    return n;
}

// The three ways rows come: a bulk read's binary copy, a cursor's binary batches (a recordset), a cursor's text
// batches (a column without binary form beside them).
const struct ReadWay {
    const char* name;
    bool stream;
    const char* extra;
} readWays[] = {
    {"copy", true, ""},
    {"binary cursor", false, ""},
    {"text cursor", true, ", INTERVAL '1 day' AS k"},
    {"text recordset", false, ", INTERVAL '1 day' AS k"},
};

// A numeric that no double holds, beyond the largest or so near 0 that it would read as 0, refuses the read with
// its column named, whichever way its rows come (a cube would otherwise hold an infinity or a false 0); the session
// reads on.
TEST(PgRowStream, ANumberNoDoubleHoldsRefusesTheReadNamingItsColumn)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    const char* values[] = {"1e400", "-2e308", "1e-400", "-1e-330", "9e131071", "10::numeric ^ 309"};
    Connection c;
    opened(c, server);
    for (const ReadWay& way : readWays) {
        for (const char* value : values) {
            SCOPED_TRACE(std::string(way.name) + " " + value);
            const QString statement = QStringLiteral("SELECT g AS n, CASE WHEN g = 3 THEN %1 ELSE g END AS big_amount%2 "
                                                     "FROM generate_series(1, 5) g")
                                          .arg(QString::fromLatin1(value), QString::fromLatin1(way.extra));
            try {
                readWhole(c, statement, way.stream);
                ADD_FAILURE() << "the read ended without an error";
            } catch (const OleDbError& e) {
                EXPECT_TRUE(e.description().contains(QStringLiteral("\"big_amount\""))) << e.description().toStdString();
            }
            EXPECT_EQ(readWhole(c, QStringLiteral("SELECT 1.5::numeric AS v%1").arg(QString::fromLatin1(way.extra)), way.stream), 1);
        }
    }
}

// Rows that cannot all be kept for want of memory fail the read as the program's lack of memory, never as fewer
// rows; with the memory, the same read is whole.
TEST(PgRowStream, RowsLeftUnkeptForWantOfMemoryFailTheRead)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    struct Limit {
        explicit Limit(qint64 bytes) { postgresql::PgWire::setGatheredBytesLimit(bytes); }
        ~Limit() { postgresql::PgWire::setGatheredBytesLimit(std::numeric_limits<qint64>::max()); }
    };
    Connection c;
    opened(c, server);
    for (const ReadWay& way : readWays) {
        // A copy is read row by row, with nothing gathered.
        if (QByteArray(way.name) == "copy")
            continue;
        SCOPED_TRACE(way.name);
        const QString statement = QStringLiteral("SELECT g AS i, repeat('x', 200) AS t%1 FROM generate_series(1, 50) g")
                                      .arg(QString::fromLatin1(way.extra));
        {
            Limit limit(4096);
            EXPECT_THROW(readWhole(c, statement, way.stream), std::bad_alloc);
        }
        EXPECT_EQ(readWhole(c, statement, way.stream), 50);
    }
}

} // namespace

namespace {

// Equal to the bit: the type, nullness and, for a double, its bits (NaN and -0 included); a date-time its instant
// and its kind of time.
void expectSameBits(const QVariant& binary, const QVariant& text)
{
    ASSERT_EQ(binary.metaType(), text.metaType());
    ASSERT_EQ(binary.isNull(), text.isNull());
    switch (binary.typeId()) {
    case QMetaType::Double: {
        const double a = binary.toDouble(), b = text.toDouble();
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << a << " " << b;
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime a = binary.toDateTime(), b = text.toDateTime();
        EXPECT_EQ(a.isValid(), b.isValid());
        EXPECT_EQ(a.timeSpec(), b.timeSpec());
        EXPECT_EQ(a, b) << a.toString(Qt::ISODateWithMs).toStdString() << " " << b.toString(Qt::ISODateWithMs).toStdString();
        break;
    }
    default: EXPECT_EQ(binary, text) << binary.toString().toStdString() << " " << text.toString().toStdString();
    }
}

// Local time zones the process reads date-times in; each holds for the scope.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
        : m_before(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_before;
    bool m_had;
};

} // namespace

// A value's binary form reads as its text does, bit for bit, for the edges of each type read in binary: numerics of
// large weight, many decimals and negative scale, zeros, NaN and the infinities, the extremes of float4, dates and
// times before 2000 and after 2038, infinite ones, fractions that round up into the next day, in local time zones
// with and without summer time. The text is read beside an interval, which keeps the whole row in text.
TEST(PgRowStream, BinaryValuesReadAsTheirTextsBitForBit)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    const struct {
        const char* type;
        std::vector<const char*> values;
    } columns[] = {
        {"numeric",
         {"0", "-0", "0.000", "-0.000", "1", "-1", "12.34", "0.1", "0.3", "123456789.123456789", "9007199254740993",
          "9007199254740992.5", "1e22", "1e23", "-123e300", "1.7976931348623157e308", "1e-300", "4.9406564584124654e-324", "1e-320",
          "5e-324", "0.000000000000000000000000000001", "3.14159265358979323846264338327950288",
          "NaN", "Infinity", "-Infinity", "99999999999999999999999999999999999999.99"}},
        {"numeric(12,2)", {"0", "-0.005", "1234567890.12", "-9999999999.99", "0.01", "0.005", "17.995"}},
        {"numeric(5,-2)", {"12345", "-99949", "50"}},
        {"numeric(20,18)", {"1.000000000000000001", "-0.123456789012345678"}},
        {"float4", {"0", "-0", "1.1", "3.4028235e38", "-3.4028235e38", "1.17549435e-38", "0.1", "16777217",
                    "NaN", "Infinity", "-Infinity", "123.456"}},
        {"date", {"2000-01-01", "1999-12-31", "1900-02-28", "1582-10-15", "0001-01-01", "2038-01-19", "2038-01-20",
                  "9999-12-31", "infinity", "-infinity"}},
        {"time", {"00:00:00", "12:34:56.123456", "12:00:00.0005", "12:00:00.000499", "23:59:59.999999",
                  "23:59:59.9995", "24:00:00"}},
        {"timestamp", {"2000-01-01 00:00:00", "1999-12-31 23:59:59.9995", "1969-12-31 23:59:59.999999",
                       "1900-01-01 12:00:00", "2038-01-19 03:14:08", "2100-06-30 12:00:00.123456",
                       "2024-03-10 02:30:00", "2024-10-06 00:30:00", "2024-11-03 01:30:00", "9999-12-31 23:59:59.9999",
                       "infinity", "-infinity"}},
        {"timestamptz", {"2000-01-01 00:00:00+00", "1999-12-31 23:59:59.9995+00", "1969-12-31 21:00:00-03",
                         "2038-01-19 03:14:08+00", "2100-06-30 12:00:00.123456+05:30", "2024-03-10 07:30:00+00",
                         "2024-11-03 05:30:00.5+00", "1950-06-15 12:00:00-04", "infinity", "-infinity"}},
        {"bool", {"true", "false"}},
    };
    for (const char* zone : {"UTC", "America/Sao_Paulo", "America/New_York"}) {
        LocalZone local(zone);
        for (const auto& column : columns) {
            SCOPED_TRACE(std::string(zone) + " " + column.type);
            QStringList rows;
            for (const char* v : column.values)
                rows << QStringLiteral("(%1, '%2')").arg(rows.size()).arg(QString::fromLatin1(v));
            rows << QStringLiteral("(%1, NULL)").arg(rows.size());
            const QString from = QStringLiteral(" FROM (VALUES %1) AS t(n, v) ORDER BY n").arg(rows.join(QStringLiteral(", ")));
            const QString cast = QStringLiteral("SELECT v::%1 AS v").arg(QString::fromLatin1(column.type));
            Connection c;
            opened(c, server);
            QVariantList inPlace, asText;
            {
                auto copied = c.stream(cast + from);
                while (copied->next()) {
                    const QVariant value = copied->value(0);
                    asText << value;
                    // Read in place, a number is the value's double.
                    inPlace << (copied->cell(0) == RowStream::Cell::Real ? QVariant(copied->real(0)) : value);
                }
            }
            auto texts = c.stream(cast + QStringLiteral(", INTERVAL '1 day' AS k") + from);
            for (std::size_t row = 0; row <= column.values.size(); ++row) {
                SCOPED_TRACE(row < column.values.size() ? column.values[row] : "NULL");
                ASSERT_TRUE(texts->next());
                ASSERT_EQ(texts->cell(0), row < column.values.size() ? RowStream::Cell::Other : RowStream::Cell::Null);
                ASSERT_LT(row, std::size_t(asText.size()));
                expectSameBits(asText[qsizetype(row)], texts->value(0));
                expectSameBits(inPlace[qsizetype(row)], texts->value(0));
            }
            EXPECT_FALSE(texts->next());
            EXPECT_EQ(asText.size(), qsizetype(column.values.size() + 1));
        }
    }
}

// Dates the text form does not carry into Qt (before the first year, after 9999) read as themselves in binary.
TEST(PgRowStream, BinaryDatesKeepTheirEraAndYear)
{
    const Server server = Server::named(QStringLiteral("PG"));
    LUMETRA_NEED_SERVER("PG");
    const struct {
        const char* literal;
        QVariant value;
    } cases[] = {
        {"DATE '0044-03-15 BC'", QVariant(QDate(-44, 3, 15))},
        {"DATE '0001-12-31 BC'", QVariant(QDate(-1, 12, 31))},
        {"DATE '10000-01-01'", QVariant(QDate(10000, 1, 1))},
        {"TIMESTAMP '0044-03-15 12:00:00 BC'", QVariant(QDateTime(QDate(-44, 3, 15), QTime(12, 0)))},
        {"TIMESTAMP '12345-06-07 08:09:10.011'", QVariant(QDateTime(QDate(12345, 6, 7), QTime(8, 9, 10, 11)))},
    };
    Connection c;
    opened(c, server);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.literal);
        auto rs = c.stream(QStringLiteral("SELECT %1 AS v").arg(QString::fromLatin1(test.literal)));
        ASSERT_TRUE(rs->next());
        EXPECT_EQ(rs->value(0), test.value);
    }
}
