// Our reading of a statement against the server's: for each tricky lexeme, a statement that calls a probe
// function (which fails with a known message whenever it runs) either inside what the lexeme hides or after
// it. The server says whether the probe ran; the scanner must have read a call of the probe exactly then.
#include "common/Dialects.h"
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "sources/OleDbError.h"
#include "sources/StatementScanner.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using sources::OleDbError;
using sources::ProviderPlan;
using sources::StatementScanner;
using testing_support::Server;

namespace {

// This text links the probe to the check: SetUp writes it into the function's error, and the test
// looks for it in the driver's error text. It sits inside a single-quoted SQL literal, so it must
// hold no quote, and no percent sign, which RAISE would take for a placeholder.
constexpr char kProbeRan[] = "lumetra probe ran";

// %P is the probe's name; ran: whether the server runs the probe.
struct Lexeme {
    // Shown only in the failure trace.
    const char* name;
    // Must be a statement the server accepts whichever way the lexeme is read, because a syntax
    // error would say nothing about the probe.
    const char* sql;
    bool ran;
};

// U+006C is the small "l" that opens the probe's name. With process id 42, U&"\006C%Q" becomes
// U&"\006Cumetra_probe_42", which the server decodes to lumetra_probe_42. Quoted names keep their
// case, so the escape must spell the small letter.
const Lexeme kPostgres[] = {
    {"line feed ends a comment", "SELECT 1 AS a --\n, %P() AS b", true},
    {"carriage return ends a comment", "SELECT 1 AS a --\r, %P() AS b", true},
    {"line separator does not end a comment", "SELECT 1 AS a --\u2028, %P() AS b", false},
    {"non-breaking space after two minus signs", "SELECT 1 AS a --\u00a0, %P() AS b", false},
    {"comments nest", "SELECT 1 AS a /* /* */ , %P() AS b */", false},
    {"a closed comment", "SELECT 1 AS a /* */ , %P() AS b", true},
    {"dollar text", "SELECT $a$, %P() AS b, 2 AS y$a$ AS a", false},
    {"dollar tag after a high character", "SELECT 1 AS x\u20ac$a$, %P() AS b, 2 AS y$a$", true},
    {"dollar tag after a non-breaking space", "SELECT 1 AS x\u00a0$a$, %P() AS b, 2 AS y$a$", true},
    {"dollar text holding quotes", "SELECT $t$ ' \" -- /* $t$ AS c, %P() AS b", true},
    {"escaped name", "SELECT U&\"\\006C%Q\"() AS a", true},
    {"escaped name with its own escape", "SELECT U&\"!006C%Q\" UESCAPE '!'() AS a", true},
    {"long escape", "SELECT U&\"\\+00006C%Q\"() AS a", true},
    {"text with escapes", "SELECT E'x\\' AS c, %P() AS b, ' AS a", false},
    {"plain text keeps its backslash", "SELECT 'x\\' AS c, %P() AS b, 'y' AS a", true},
    {"doubled quote", "SELECT 'x'' AS c, %P() AS b, ''y' AS a", false},
    {"quoted name", "SELECT 1 AS \", %P() AS b\"", false},
};

const Lexeme kMariaDb[] = {
    {"version comment below the server's version", "SELECT 1 AS a /*!40101 , %P() AS b */", true},
    {"version comment of MySQL 5.7", "SELECT 1 AS a /*!50700 , %P() AS b */", false},
    {"version comment above the server's version", "SELECT 1 AS a /*!99999 , %P() AS b */", false},
    {"six-digit version comment above", "SELECT 1 AS a /*!999999 , %P() AS b */", false},
    {"MariaDB version comment below", "SELECT 1 AS a /*M!100000 , %P() AS b */", true},
    {"MariaDB version comment above", "SELECT 1 AS a /*M!999999 , %P() AS b */", false},
    {"version comment without a version", "SELECT 1 AS a /*! , %P() AS b */", true},
    {"two comments in a version comment above", "SELECT 1 AS a /*!99999 /* x */ /* y */ , %P() AS b */", false},
    {"a comment in a comment in a version comment above", "SELECT 1 AS a /*!99999 /* x /* y */ , %P() AS b */", false},
    {"comments do not nest", "SELECT 1 AS a /* /* */ , %P() AS b /* */", true},
    {"two minus signs and a blank", "SELECT 1 AS a -- , %P() AS b", false},
    {"two minus signs and a control character", "SELECT 1 AS a --\x01, %P() AS b", false},
    {"two minus signs and a non-breaking space",
     "SELECT b --\u00a0b, %P() AS c FROM (SELECT 1 AS b, 1 AS `\u00a0b`) t", true},
    {"two minus signs and a line separator",
     "SELECT b --\u2028b, %P() AS c FROM (SELECT 1 AS b, 1 AS `\u2028b`) t", true},
    {"hash comment", "SELECT 1 AS a # , %P() AS b", false},
    {"hash comment ended by a line feed", "SELECT 1 AS a # x\n, %P() AS b", true},
    {"backslash in a text", "SELECT 'x\\' AS c, %P() AS b, ' AS a", false},
    {"backslash in a double-quoted text", "SELECT \"x\\\" AS c, %P() AS b, \" AS a", false},
    {"doubled quote", "SELECT 'x'' AS c, %P() AS b, ''y' AS a", false},
    {"quoted name", "SELECT 1 AS `, %P() AS b`", false},
};

// Runs once per server name. Each test creates the probe on a named connection in SetUp and drops
// it in TearDown.
class StatementReading : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Set before anything can leave SetUp early: googletest still calls TearDown then, and the
        // connection's name is built from this server's.
        m_server = Server::named(QString::fromLatin1(GetParam()));
        LUMETRA_NEED_SERVER(GetParam());
        // The process id keeps test runs that share a server from replacing or dropping each
        // other's probe.
        m_probe = QStringLiteral("lumetra_probe_%1").arg(QCoreApplication::applicationPid());
        const QSqlDatabase db = m_server.open(connectionName());
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        // Both bodies fail on every call. The RETURN after SIGNAL is never reached, but MariaDB
        // refuses to create a function without one.
        const QString made = isPostgres()
            ? QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS int LANGUAGE plpgsql AS "
                             "$$BEGIN RAISE EXCEPTION '%2'; END$$")
            : QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS INT NOT DETERMINISTIC NO SQL "
                             "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '%2'; RETURN 1; END");
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(made.arg(m_probe, QLatin1String(kProbeRan)))) << q.lastError().text().toStdString();
        // PostgreSQL has no version comments, so its version stays 0.
        if (!isPostgres()) {
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT VERSION()")) && q.next());
            const auto m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)")).match(q.value(0).toString());
            ASSERT_TRUE(m.hasMatch());
            // The same form as the number in a version comment: "10.11.6-MariaDB" gives 10 * 10000
            // + 11 * 100 + 6 = 101106.
            m_version = m.captured(1).toInt() * 10000 + m.captured(2).toInt() * 100 + m.captured(3).toInt();
        }
    }
    void TearDown() override
    {
        {
            // The inner block destroys the query before removeDatabase, since Qt warns about a
            // connection still in use. Passing false keeps the lookup from opening a closed
            // connection.
            QSqlQuery q(QSqlDatabase::database(connectionName(), false));
            q.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(m_probe));
        }
        QSqlDatabase::database(connectionName(), false).close();
        QSqlDatabase::removeDatabase(connectionName());
    }

    bool isPostgres() const { return m_server.name == QLatin1String("PG"); }
    QString connectionName() const { return QStringLiteral("reading-%1").arg(m_server.name); }

    Server m_server;
    QString m_probe;
    // With 0 the scanner reads every version comment as code.
    int m_version = 0;
};

// Runs each statement on the server, then has the scanner list the functions it calls, and
// compares the two answers.
TEST_P(StatementReading, TheScannerReadsACallExactlyWhereTheServerRunsIt)
{
    const sources::SqlDialect& dialect = testing_support::sqlOf(isPostgres() ? testing_support::Dialect::PostgreSQL
                                                                   : testing_support::Dialect::MariaDB);
    const auto lexemes = isPostgres() ? QList<Lexeme>(std::begin(kPostgres), std::end(kPostgres))
                                      : QList<Lexeme>(std::begin(kMariaDb), std::end(kMariaDb));
    for (const Lexeme& l : lexemes) {
        // %Q is the probe's name without its first letter, which an escape spells.
        const QString sql = QString::fromUtf8(l.sql)
                                .replace(QLatin1String("%P"), m_probe)
                                .replace(QLatin1String("%Q"), m_probe.mid(1));
        SCOPED_TRACE(std::string(l.name) + ": " + sql.toStdString());

        QSqlQuery q(QSqlDatabase::database(connectionName(), false));
        const bool ok = q.exec(sql);
        const QString error = q.lastError().text();
        // Failing is not enough: a syntax error also fails, but without the probe's message, and
        // the next check reports it.
        const bool ran = !ok && error.contains(QLatin1String(kProbeRan));
        EXPECT_TRUE(ok || ran) << "the server could not read the statement: " << error.toStdString();
        EXPECT_EQ(ran, l.ran) << "the server reads the lexeme otherwise than this table says";

        // Stays false when the scanner throws, so a refused statement whose probe ran fails the
        // last check as well.
        bool read = false;
        try {
            read = StatementScanner::calledFunctions(sql, dialect, m_version).contains(m_probe);
        } catch (const OleDbError& e) {
            ADD_FAILURE() << "the scanner refused to read it: " << e.description().toStdString();
        }
        // Compared with what the server did, not with the table, so a wrong table entry is
        // reported apart from a wrong reading.
        EXPECT_EQ(read, ran) << (ran ? "the server ran a call the scanner did not see"
                                     : "the scanner saw a call the server did not run");
    }
}

// Each value is both the name passed to Server::named and the test's suffix, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, StatementReading, ::testing::Values("PG", "MARIADB"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
