/*
 * Checks the row stream that a Connection gives for a MariaDB statement, against a real server.
 * The first test fills a table from the type cases, reads it once through the Qt driver as the
 * reference and once through the stream, and compares the two cell by cell. The others read the
 * server's generated seq_1_to_N tables, to see a value past the signed range, a long read, a read
 * left early, a killed session and a statement that fails midway. A failed read must surface as an
 * OleDbError thrown from next(), since a plain false there means that the rows ran out.
 */
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "sources/ColumnTypes.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace sources;

namespace {

using testing_support::AdminSession;
using testing_support::Server;

// Takes the first of the connection texts offered for the server, so the list must not be empty.
QString connectionText(const Server& server)
{
    return testing_support::connectionTexts(server, server.password).first().second;
}

// Reads every row; the failure that ended the read, or nothing when it ran to its end.
std::optional<OleDbError> failureOfRead(RowStream& rs, qint64& rows)
{
    // Adds to the caller's count and does not reset it, so a caller that has already taken a row
    // starts it at 1. After a failure the count still holds the rows that arrived before it.
    try {
        while (rs.next())
            ++rows;
    } catch (const OleDbError& e) {
        return e;
    }
    return std::nullopt;
}

// A column type, the values of its rows (SQL literals; the last row is NULL in every column), and how a bulk
// reader sees its values in place.
struct TypeCase {
    const char* type;
    // Borrowed pointers: whatever they point to must live as long as the case does. The first test
    // reads indexes 0 to 2 unchecked, so a new case needs three values.
    std::vector<const char*> values;
    RowStream::Cell cell;
};

// Texts longer than a value's first buffer, growing from row to row, and one short between them.
const QString longText = QString(3000, QChar(0x00e9)) + QStringLiteral("end");
// In UTF-8 the first text's repeated character takes two bytes and this one's three, so the texts
// are 6003 and 27003 bytes long, though they count 3003 and 9003 characters.
const QString longerText = QString(9000, QChar(0x4e2d)) + QStringLiteral("end");

// A case's position is its column number in the test table: TEXT stands at 17, which the first
// test names by number at its end. A case inserted before it moves that number.
const std::vector<TypeCase>& typeCases()
{
    // Static, and built before the cases, because the cases keep the c_str() pointers of these two
    // strings for the rest of the run.
    static const std::string longLiteral = "'" + longText.toStdString() + "'";
    static const std::string longerLiteral = "'" + longerText.toStdString() + "'";
    static const std::vector<TypeCase> cases = {
        {"TINYINT", {"-128", "127", "0"}, RowStream::Cell::Integer},
        {"TINYINT UNSIGNED", {"255", "0", "1"}, RowStream::Cell::Integer},
        {"SMALLINT", {"-32768", "32767", "5"}, RowStream::Cell::Integer},
        {"SMALLINT UNSIGNED", {"65535", "0", "7"}, RowStream::Cell::Integer},
        {"MEDIUMINT", {"-8388608", "8388607", "9"}, RowStream::Cell::Integer},
        {"INT", {"-2147483648", "2147483647", "11"}, RowStream::Cell::Integer},
        {"INT UNSIGNED", {"4294967295", "0", "13"}, RowStream::Cell::Integer},
        {"BIGINT", {"-9223372036854775808", "9223372036854775807", "15"}, RowStream::Cell::Integer},
        {"BIGINT UNSIGNED", {"9223372036854775807", "0", "17"}, RowStream::Cell::Integer},
        {"YEAR", {"2024", "1901", "2155"}, RowStream::Cell::Integer},
        {"DOUBLE", {"0.1", "-2.5e300", "-0"}, RowStream::Cell::Real},
        {"FLOAT", {"1.1", "-3.25", "100000000"}, RowStream::Cell::Real},
        {"DECIMAL(30,5)", {"123.45", "-99999999999999999999.99999", "0"}, RowStream::Cell::Real},
        {"DECIMAL(15,5)", {"1234567890.12345", "-0.00001", "9999999999.99999"}, RowStream::Cell::Real},
        {"DECIMAL(20,18)", {"0.123456789012345678", "-1.000000000000000001", "0.3"}, RowStream::Cell::Real},
        {"VARCHAR(20)", {"'S\u00e3o Jo\u00e3o'", "''", "'x;y'"}, RowStream::Cell::Text},
        {"CHAR(4)", {"'ab'", "'abcd'", "''"}, RowStream::Cell::Text},
        {"TEXT", {longLiteral.c_str(), "'short'", longerLiteral.c_str()}, RowStream::Cell::Text},
        {"TIME(2)", {"'12:34:56.78'", "'-838:59:59'", "'00:00:00'"}, RowStream::Cell::Text},
        {"ENUM('a','b')", {"'a'", "'b'", "'a'"}, RowStream::Cell::Text},
        {"SET('x','y')", {"'x,y'", "''", "'y'"}, RowStream::Cell::Text},
        {"VARBINARY(10)", {"x'00ff41'", "''", "'abc'"}, RowStream::Cell::Other},
        {"BLOB", {"x'0001'", longLiteral.c_str(), "''"}, RowStream::Cell::Other},
        {"DATE", {"'2024-02-29'", "'1000-01-01'", "'9999-12-31'"}, RowStream::Cell::Other},
        {"DATETIME(3)", {"'2024-02-29 13:14:15.678'", "'1000-01-01 00:00:00'", "'9999-12-31 23:59:59.999'"},
         RowStream::Cell::Other},
        {"TIMESTAMP NULL", {"'2024-02-29 13:14:15'", "'1999-12-31 23:59:59'", "'2038-01-19 03:14:07'"},
         RowStream::Cell::Other},
        {"BIT(10)", {"b'1000000001'", "b'0'", "b'1111111111'"}, RowStream::Cell::Text},
        {"BOOLEAN", {"TRUE", "FALSE", "TRUE"}, RowStream::Cell::Integer},
    };
    return cases;
}

// Puts type name, nullness and the start of the value into one string. QVariant's own comparison
// can find numbers of different types equal, so comparing these strings is what catches a changed
// type; the cut at 40 characters keeps failures on the long texts readable.
std::string shown(const QVariant& v)
{
    return std::string(v.typeName() ? v.typeName() : "invalid") + (v.isNull() ? " null " : " ") + v.toString().left(40).toStdString();
}

// The values the Qt driver gives for the statement's rows, as a bulk read gave them before it read in place.
QList<QList<QVariant>> throughQtDriver(const Server& server, const QString& statement)
{
    QList<QList<QVariant>> rows;
    {
        // The inner block destroys the query and the database object before removeDatabase, which
        // needs the connection to be out of use.
        QSqlDatabase db = server.open(QStringLiteral("qt-reference"));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Has DECIMAL values come as doubles, to match the Real cells of the stream. It must be
        // set before exec to apply to this result.
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        // An ASSERT cannot be used in a function that returns a value. If the statement fails, the
        // loop finds no rows, and the caller's check for 4 rows stops the test.
        EXPECT_TRUE(q.prepare(statement) && q.exec()) << q.lastError().text().toStdString();
        while (q.next()) {
            QList<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row << columntypes::typed(q.value(i), columntypes::ofMeta(q.record().field(i).metaType()));
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("qt-reference"));
    return rows;
}

// Every column type reads the same in place as through the Qt driver: the same type, nullness and value, and
// the in-place forms agree with it. Texts longer than their buffer arrive whole.
TEST(MariaDbStream, ValuesReadTheSameAsThroughTheQtDriver)
{
    const Server server = Server::named(QStringLiteral("MARIADB"));
    LUMETRA_NEED_SERVER("MARIADB");
    AdminSession admin(server);
    const QString table = admin.table(QStringLiteral("stream_types"));
    QStringList columns, names;
    for (std::size_t i = 0; i < typeCases().size(); ++i) {
        columns << QStringLiteral("c%1 %2").arg(i).arg(QString::fromUtf8(typeCases()[i].type));
        names << QStringLiteral("c%1").arg(i);
    }
    admin.exec(QStringLiteral("CREATE TABLE %1 (k INT PRIMARY KEY, %2) CHARACTER SET utf8mb4").arg(table, columns.join(QStringLiteral(", "))));
    // Rows 0 to 2 take the cases' values and row 3 is NULL in all columns but the key.
    for (int row = 0; row < 4; ++row) {
        QStringList values;
        for (const TypeCase& c : typeCases())
            values << (row < 3 ? QString::fromUtf8(c.values[std::size_t(row)]) : QStringLiteral("NULL"));
        admin.exec(QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(table).arg(row).arg(values.join(QStringLiteral(", "))));
    }
    // The key orders both reads alike but is not selected, so result column i is case i.
    const QString statement = QStringLiteral("SELECT %1 FROM %2 ORDER BY k").arg(names.join(QStringLiteral(", ")), table);
    const QList<QList<QVariant>> expected = throughQtDriver(server, statement);
    ASSERT_EQ(expected.size(), 4);

    Connection c;
    c.open(connectionText(server));
    auto rs = c.stream(statement);
    ASSERT_EQ(rs->fields().size(), qsizetype(typeCases().size()));
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(rs->next());
        for (std::size_t i = 0; i < typeCases().size(); ++i) {
            const TypeCase& want = typeCases()[i];
            SCOPED_TRACE(want.type);
            const int column = int(i);
            const QVariant got = rs->value(column);
            const QVariant& qt = expected[row][column];
            // The strings compare type and nullness; the next check compares the whole value, also
            // past the 40 characters shown.
            EXPECT_EQ(shown(got), shown(qt));
            EXPECT_EQ(got, qt);
            const RowStream::Cell cell = rs->cell(column);
            EXPECT_EQ(cell, row == 3 ? RowStream::Cell::Null : want.cell);
            switch (cell) {
            case RowStream::Cell::Integer: EXPECT_EQ(rs->integer(column), qt.toLongLong()); break;
            case RowStream::Cell::Real:
                EXPECT_EQ(rs->real(column), qt.toDouble());
                // Equality treats -0.0 and 0.0 as the same, so the sign is compared separately.
                EXPECT_EQ(std::signbit(rs->real(column)), std::signbit(qt.toDouble()));
                break;
            case RowStream::Cell::Text: EXPECT_EQ(QString::fromUtf8(rs->utf8(column)), qt.toString()); break;
            default: break;
            }
        }
    }
    EXPECT_FALSE(rs->next());
    // Agreement with the Qt driver would not show a text that both reads cut short, so the
    // reference itself is held against the text that was inserted.
    EXPECT_EQ(expected[0][17].toString(), longText);
    EXPECT_EQ(expected[2][17].toString(), longerText);
}

// An unsigned number beyond the signed range is no in-place integer: it keeps its type and value.
TEST(MariaDbStream, AnUnsignedNumberBeyondTheSignedRangeKeepsItsValue)
{
    const Server server = Server::named(QStringLiteral("MARIADB"));
    LUMETRA_NEED_SERVER("MARIADB");
    Connection c;
    c.open(connectionText(server));
    auto rs = c.stream(QStringLiteral("SELECT CAST(18446744073709551615 AS UNSIGNED) AS u"));
    ASSERT_TRUE(rs->next());
    // 18446744073709551615 is 2^64 - 1, while a qint64 ends at 2^63 - 1: as an in-place integer it
    // would turn into -1.
    EXPECT_EQ(rs->cell(0), RowStream::Cell::Other);
    EXPECT_EQ(rs->value(0), QVariant(qulonglong(18446744073709551615ULL)));
}

// The rows of a long read arrive whole and in order; a read left early leaves the session ready for the next
// statement.
TEST(MariaDbStream, EveryRowArrivesInOrderAndAReadLeftEarlyLeavesTheSessionUsable)
{
    const Server server = Server::named(QStringLiteral("MARIADB"));
    LUMETRA_NEED_SERVER("MARIADB");
    const qint64 rows = 150000;
    Connection c;
    c.open(connectionText(server));
    {
        // QString::arg replaces %1 alone; the "% 7" with its space is no place marker and reaches
        // the server as the modulo. Row 8 gives 8, 4.0 and "k1". Halves are exact in a double, so
        // they can be compared with ==.
        auto rs = c.stream(QStringLiteral("SELECT seq AS i, seq / 2 AS h, CONCAT('k', seq % 7) AS t FROM seq_1_to_%1").arg(rows));
        qint64 n = 0;
        bool inOrder = true;
        while (rs->next()) {
            ++n;
            inOrder = inOrder && rs->integer(0) == n && rs->real(1) == double(n) / 2
                && QString::fromUtf8(rs->utf8(2)) == QStringLiteral("k%1").arg(n % 7);
        }
        EXPECT_EQ(n, rows);
        EXPECT_TRUE(inOrder);
    }
    {
        // Stops after 5000 of the 150000 rows; the stream is destroyed at the end of the block
        // with the rest unread, before the session's next statement.
        auto early = c.stream(QStringLiteral("SELECT seq AS i FROM seq_1_to_%1").arg(rows));
        for (int i = 0; i < 5000 && early->next(); ++i) {
        }
    }
    auto after = c.execute(QStringLiteral("SELECT COUNT(*) AS n FROM seq_1_to_10"));
    ASSERT_TRUE(after->next());
    EXPECT_EQ(after->value(0).toInt(), 10);
    auto again = c.stream(QStringLiteral("SELECT seq AS i FROM seq_1_to_3"));
    qint64 sum = 0;
    while (again->next())
        sum += again->integer(0);
    EXPECT_EQ(sum, 6);
}

// A session killed from another while its rows stream ends the read with the server's failure, not with a
// short result.
TEST(MariaDbStream, ASessionKilledMidReadFails)
{
    const Server server = Server::named(QStringLiteral("MARIADB"));
    LUMETRA_NEED_SERVER("MARIADB");
    AdminSession admin(server);
    Connection c;
    c.open(connectionText(server));
    // So many rows that the server is still sending when the kill arrives. The session's own id
    // travels in the row, so the other session knows which one to kill.
    auto rs = c.stream(QStringLiteral("SELECT seq AS i, CONNECTION_ID() AS session FROM seq_1_to_50000000"));
    ASSERT_TRUE(rs->next());
    admin.exec(QStringLiteral("KILL CONNECTION %1").arg(rs->integer(1)));
    // Starts at 1 for the row already taken above.
    qint64 n = 1;
    const std::optional<OleDbError> failure = failureOfRead(*rs, n);
    ASSERT_TRUE(failure.has_value()) << "the read ended without a failure after " << n << " rows";
    EXPECT_EQ(failure->number(), OleDbError::ProviderFailure) << failure->description().toStdString();
    EXPECT_FALSE(failure->description().isEmpty());
    EXPECT_LT(n, 50000000);
}

// A value that fails after rows were sent ends the read with the server's message, not with a short result, and
// the session runs its next statement.
TEST(MariaDbStream, AValueFailingMidReadEndsItWithTheServersMessage)
{
    const Server server = Server::named(QStringLiteral("MARIADB"));
    LUMETRA_NEED_SERVER("MARIADB");
    Connection c;
    c.open(connectionText(server));
    {
        // Up to 50000 the inner WHERE is false and x is NULL. From 50001 it holds for both rows of
        // t, and a scalar subquery with two rows is an error, raised after the read has begun.
        auto rs = c.stream(QStringLiteral("SELECT s.seq AS i, (SELECT t.seq FROM seq_1_to_2 t WHERE s.seq > 50000) AS x "
                                          "FROM seq_1_to_100000 s"));
        qint64 n = 0;
        const std::optional<OleDbError> failure = failureOfRead(*rs, n);
        ASSERT_TRUE(failure.has_value()) << "the read ended without a failure after " << n << " rows";
        EXPECT_EQ(failure->number(), OleDbError::ErrorsInCommand);
        EXPECT_TRUE(failure->description().contains(QStringLiteral("Subquery returns more than 1 row")))
            << failure->description().toStdString();
        // Row 50001 is the first to fail, so no more than 50000 can have arrived.
        EXPECT_LE(n, 50000);
    }
    auto after = c.stream(QStringLiteral("SELECT seq AS i FROM seq_1_to_2"));
    EXPECT_TRUE(after->next());
}

} // namespace
