#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "platform/oledb/Connection.h"
#include "platform/oledb/OleDbError.h"

#include <QDate>
#include <QStringList>

#include <cmath>

#include <gtest/gtest.h>

using namespace platform::oledb;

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
        {"12.5::numeric", QVariant(12.5), RowStream::Cell::Other},
        {"(-0.0010)::numeric(10,4)", QVariant(-0.001), RowStream::Cell::Other},
        {"123456789012.000100::numeric", QVariant(123456789012.0001), RowStream::Cell::Other},
        {"100000000::numeric", QVariant(1e8), RowStream::Cell::Other},
        {"0.000::numeric", QVariant(0.0), RowStream::Cell::Other},
        {"1.5e-30::numeric", QVariant(1.5e-30), RowStream::Cell::Other},
        {"(-2)::numeric ^ 101", QVariant(-std::ldexp(1.0, 101)), RowStream::Cell::Other},
        {"true", QVariant(true), RowStream::Cell::Other},
        {"false", QVariant(false), RowStream::Cell::Other},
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
    const QString text = binary + QStringLiteral(", DATE '2024-02-29' AS d, 12.5::numeric AS n");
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
            ASSERT_EQ(rs->cell(column), want.cell);
            switch (want.cell) {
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

} // namespace
