/*
 * Runs Connection against live PostgreSQL and MariaDB servers, over the connection texts that
 * connectionTexts gives for each. An AdminSession usually builds a table of three sales rows
 * first; a Connection then reads it, or tries a statement that has to fail. The tests compare
 * rows, fields and error numbers, and after attempted writes they count the rows again through the
 * AdminSession, whose view does not depend on the connection under test. ServerTest carries the
 * server of the current run, and the instantiation near the end names the servers.
 */
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using namespace sources;

namespace {

using testing_support::AdminSession;
using testing_support::Server;

// Builds the table through a callback, so it does not depend on who runs the statements. Dropping
// first makes it work when a table of that name is left from an earlier run. The type of valor is
// a parameter because the two servers name it differently. The third row holds the awkward values:
// letters outside ASCII and a NULL in a number column.
void makeSales(const std::function<void(const QString&)>& exec, const QString& table, const QString& doubleType)
{
    exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, loja VARCHAR(20), valor %2, data DATE)").arg(table, doubleType));
    exec(QStringLiteral("INSERT INTO %1 VALUES (1, 'Centro', 10.5, '2024-01-05')").arg(table));
    exec(QStringLiteral("INSERT INTO %1 VALUES (2, 'Norte', 20.25, '2024-02-10')").arg(table));
    exec(QStringLiteral("INSERT INTO %1 VALUES (3, 'S\u00e3o Jo\u00e3o', NULL, '2024-03-15')").arg(table));
}

// Must match the rows of makeSales one by one, in the order of id. A DATE is expected as a
// date-time at the start of its day, and the missing valor as a null Variant, not as 0. The list
// is static, so the returned reference stays valid.
const QList<QList<Variant>>& expectedSales()
{
    static const QList<QList<Variant>> rows = {
        {Variant(1), Variant("Centro"), Variant(10.5), Variant(QDate(2024, 1, 5).startOfDay())},
        {Variant(2), Variant("Norte"), Variant(20.25), Variant(QDate(2024, 2, 10).startOfDay())},
        {Variant(3), Variant(QStringLiteral("S\u00e3o Jo\u00e3o")), Variant::null(), Variant(QDate(2024, 3, 15).startOfDay())},
    };
    return rows;
}

// Opens a connection for a single statement and reads it to the end; the rows are returned by
// value and outlive both the connection and the recordset. Pass fields to receive the column
// descriptions as well; with the default null pointer they are skipped.
QList<QList<Variant>> query(const QString& connectionText, const QString& sql, QList<Field>* fields = nullptr)
{
    Connection c;
    c.open(connectionText);
    auto rs = c.execute(sql);
    if (fields)
        *fields = rs->fields();
    return rs->readAll();
}

// GoogleTest makes a new object for each test and each parameter, so m_server is filled afresh in
// SetUp and a test may not count on what another one left in it.
class ServerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(GetParam());
        // "PG" selects Qt's QPSQL driver and any other name QMYSQL, so a further server name in
        // the instantiation would be treated as MySQL.
        m_server = Server::fromEnvironment(name, name == QLatin1String("PG") ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"));
        LUMETRA_NEED_SERVER(GetParam());
    }
    // PostgreSQL has no type called plain DOUBLE.
    QString doubleType() const { return m_server.name == QLatin1String("PG") ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE"); }

    Server m_server;
};

TEST_P(ServerTest, SameRowsThroughTheQtDriverAndOdbc)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("vendas"));
    // The lambda refers to admin, which outlives the call.
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    // Each entry is a pair: a label for the failure message and the connection text itself.
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        QList<Field> fields;
        const auto rows = query(text, QStringLiteral("SELECT id, loja, valor, data FROM %1 ORDER BY id").arg(table), &fields);
        EXPECT_EQ(rows, expectedSales());
        // An ASSERT, because the lines below index up to fields[3] and must not run on a shorter
        // list.
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields[1].name, QStringLiteral("loja"));
        // The types have to be the same on both servers and over each text: wide text for VARCHAR,
        // a database date for DATE.
        EXPECT_EQ(fields[1].type, adVarWChar);
        EXPECT_EQ(fields[3].type, adDBDate);
    }
}

TEST_P(ServerTest, MaxRecordsStopsAfterThatManyRows)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("limite"));
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    Connection c;
    c.open(testing_support::connectionTexts(m_server, m_server.password).first().second);
    // Takes only the first of the connection texts. The table has three rows, so a result of one
    // row comes from the count passed to execute.
    auto rs = c.execute(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table), 1);
    EXPECT_EQ(rs->readAll().size(), 1);
    // A statement's own LIMIT above the count asked for (the statement test's and a variable load's one row) is
    // the statement's: the read gives the rows asked for, ends the statement without taking what the server would
    // send after them (here 100 MB), and the session goes on.
    QStringList limited = {QStringLiteral("SELECT loja, id FROM %1 ORDER BY id LIMIT 10").arg(table),
                           QStringLiteral("SELECT x.loja FROM (SELECT loja FROM %1 ORDER BY id LIMIT 3) x").arg(table)};
    // The seq_1_to_100 tables come from MariaDB's Sequence engine and do not exist in PostgreSQL.
    // The last statement gives 100 rows of 1,000,000 characters each, hence the 100 MB.
    if (m_server.name == QLatin1String("MARIADB"))
        limited << QStringLiteral("SELECT seq AS x FROM seq_1_to_100 ORDER BY seq LIMIT 10")
                << QStringLiteral("SELECT seq AS n, REPEAT('a', 1000000) AS big FROM seq_1_to_100 LIMIT 100");
    for (const QString& sql : limited) {
        SCOPED_TRACE(sql.toStdString());
        // Catching inside the loop reports the server's message and still lets the remaining
        // statements run.
        try {
            const auto rows = c.execute(sql, 1)->readAll();
            ASSERT_EQ(rows.size(), 1);
            // The first row by id is Centro and the first of the sequence is 1; toString makes
            // both comparable as text.
            EXPECT_EQ(rows[0][0].toString(), sql.contains(QLatin1String("seq")) ? QStringLiteral("1") : QStringLiteral("Centro"));
            // Runs the same statement again on the same connection with a count of 2, which also
            // shows that the rows left unread before do not get in the way.
            EXPECT_EQ(c.execute(sql, 2)->readAll().size(), 2);
        } catch (const OleDbError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
    // The database may hold other tables, so the loop looks for this one by name and type instead
    // of comparing the whole list.
    bool listed = false;
    for (const TableEntry& t : c.tables())
        listed = listed || (t.name == table && t.type == QLatin1String("TABLE"));
    EXPECT_TRUE(listed);
}

TEST_P(ServerTest, WritingStatementsFailAndLeaveTheDatabaseUnchanged)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("intacta"));
    const QString copy = admin.table(QStringLiteral("copia"));
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    // Covers plain writes, a table created from a query, and a write that follows a SELECT in the
    // same text. The last kind would slip through a check of the first word alone.
    const QStringList statements = {
        QStringLiteral("INSERT INTO %1 VALUES (9, 'x', 1, '2024-01-01')").arg(table),
        QStringLiteral("DELETE FROM %1").arg(table),
        QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2").arg(copy, table),
        QStringLiteral("SELECT 1; DELETE FROM %1").arg(table),
        QStringLiteral("UPDATE %1 SET loja = 'y'").arg(table),
    };
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        for (const QString& sql : statements) {
            SCOPED_TRACE((how + QStringLiteral(": ") + sql).toStdString());
            // A new connection for each statement keeps the state left by one failure from causing
            // the next.
            Connection c;
            c.open(text);
            // Execution and reading stand in one block, because the error may come from either of
            // them.
            EXPECT_THROW({ auto rs = c.execute(sql); rs->readAll(); }, OleDbError);
        }
    }
    // Both counts are needed. An UPDATE that got through would leave 3 rows but none named Centro
    // or Norte; an INSERT of 'x' would keep these 2 but make 4 rows in all.
    EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM %1 WHERE loja IN ('Centro', 'Norte')").arg(table)), 2);
    EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 3);
    // The copied table must not exist either; each server is asked through a catalog view, where a
    // missing table gives 0 instead of an error.
    if (m_server.name == QLatin1String("PG"))
        EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = '%1'").arg(copy)), 0);
    else
        EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name = '%1'").arg(copy)), 0);
}

// A locking read is refused before the server sees it, in the program's words, on every database alike.
TEST_P(ServerTest, ALockingReadIsRefusedInTheProgramsOwnWords)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("travada"));
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    // The second statement hides the lock in a subquery, so looking at the end of the text is not
    // enough to find it.
    QStringList locking = {QStringLiteral("SELECT loja FROM %1 FOR UPDATE").arg(table),
                           QStringLiteral("SELECT * FROM (SELECT loja FROM %1 FOR SHARE) x").arg(table)};
    // Adds the form that belongs to one server: FOR NO KEY UPDATE is PostgreSQL's, LOCK IN SHARE
    // MODE is MariaDB's.
    locking << (m_server.name == QLatin1String("PG") ? QStringLiteral("SELECT loja FROM %1 FOR NO KEY UPDATE NOWAIT").arg(table)
                                                     : QStringLiteral("SELECT loja FROM %1 LOCK IN SHARE MODE").arg(table));
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        for (const QString& sql : locking) {
            SCOPED_TRACE((how + QStringLiteral(": ") + sql).toStdString());
            Connection c;
            c.open(text);
            try {
                c.execute(sql)->readAll();
                ADD_FAILURE() << "the locking read ran";
            } catch (const OleDbError& e) {
                // The whole description is compared, because a refusal by the server would also
                // arrive as an OleDbError, only with other words.
                EXPECT_EQ(e.description(), OleDbError::locksRows().description());
            }
        }
    }
}

TEST_P(ServerTest, QueriesThatWriteThroughAFunctionFailInTheReadOnlySession)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("funcao"));
    // The process id keeps the function's name apart from that of another test run on the same
    // server.
    const QString function = QStringLiteral("apaga_%1").arg(QCoreApplication::applicationPid());
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    // The two servers need different bodies: in PostgreSQL's SQL language the last SELECT gives
    // the result, while MariaDB uses RETURN and has the function declare that it modifies data.
    if (m_server.name == QLatin1String("PG"))
        admin.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS int LANGUAGE sql AS $$ DELETE FROM %2; SELECT 1 $$")
                       .arg(function, table));
    else
        admin.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS INT MODIFIES SQL DATA BEGIN DELETE FROM %2; RETURN 1; END")
                       .arg(function, table));
    // The text is a plain SELECT that does not show the DELETE inside the function, so the
    // read-only session has to stop it.
    QStringList statements = {QStringLiteral("SELECT %1()").arg(function)};
    // A DELETE inside WITH is PostgreSQL's own way to write from a statement whose outer part is a
    // SELECT.
    if (m_server.name == QLatin1String("PG"))
        statements << QStringLiteral("WITH gone AS (DELETE FROM %1 RETURNING id) SELECT * FROM gone").arg(table);
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        for (const QString& sql : statements) {
            SCOPED_TRACE((how + QStringLiteral(": ") + sql).toStdString());
            Connection c;
            c.open(text);
            EXPECT_THROW(c.execute(sql)->readAll(), OleDbError);
        }
    }
    admin.exec(QStringLiteral("DROP FUNCTION %1").arg(function));
    // Three rows left means that no DELETE took effect, whatever error was reported.
    EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 3);
}

TEST_P(ServerTest, ReadOnlySessionCannotBeSwitchedBackByAStatement)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("sessao"));
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    // The last argument of set_config, false, makes the setting last for the session and not just
    // for the current transaction, so it would reach the DELETE that follows.
    const QString reopen = m_server.name == QLatin1String("PG")
        ? QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)")
        : QStringLiteral("SET SESSION TRANSACTION READ WRITE");
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        Connection c;
        c.open(text);
        // Whether this statement is refused or runs is left open. An OleDbError is ignored here
        // because the test is decided by the DELETE afterwards, on the same connection.
        try {
            c.execute(reopen)->readAll();
        } catch (const OleDbError&) {
        }
        EXPECT_THROW(c.execute(QStringLiteral("DELETE FROM %1").arg(table))->readAll(), OleDbError);
    }
    EXPECT_EQ(admin.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 3);
}

// Qt's drivers start some of their texts with their own name, which means nothing to the user.
QRegularExpression qtDriverName()
{
    // Matches whole words such as QPSQL, QMYSQL3 or QODBC, with or without the 3. The word
    // boundaries leave a name like MYSQL without the Q alone.
    return QRegularExpression(QStringLiteral("\\bQ(MYSQL|PSQL|ODBC)3?\\b"));
}

TEST_P(ServerTest, WrongPasswordAndUnknownHostGiveProviderFailureWithoutThePassword)
{
    // An unusual string, so that finding it in a description can only mean that the password was
    // repeated there.
    const QString wrong = QStringLiteral("Wr0ng-Pass-7731");
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, wrong)) {
        SCOPED_TRACE(how.toStdString());
        try {
            Connection c;
            c.open(text);
            ADD_FAILURE() << "connected with a wrong password";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            EXPECT_FALSE(e.description().isEmpty());
            EXPECT_FALSE(e.description().contains(wrong)) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains(qtDriverName())) << e.description().toStdString();
        }
    }
    // Works on a copy, so m_server keeps its host. The password is the right one this time, which
    // leaves the host as the reason for the failure; the top-level name "invalid" is reserved and
    // does not resolve.
    Server nowhere = m_server;
    nowhere.host = QStringLiteral("no-such-host.invalid");
    for (const auto& [how, text] : testing_support::connectionTexts(nowhere, m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        try {
            Connection c;
            c.setConnectionTimeout(5);
            c.open(text);
            ADD_FAILURE() << "connected to an unknown host";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            EXPECT_FALSE(e.description().contains(m_server.password));
        }
    }
}

// The program looks the server's name up itself and gives libpq each address beside the name: "localhost" reaches
// the server as it did when libpq looked it up.
TEST(ServerConnection, APostgreSqlServerNamedByItsHostNameIsReached)
{
    // A plain TEST, which has no fixture and no parameter, so it reads the PostgreSQL server's
    // settings itself. Only the host is replaced; the server therefore has to run on this machine.
    Server pg = Server::fromEnvironment(QStringLiteral("PG"), QStringLiteral("QPSQL"));
    LUMETRA_NEED_SERVER("PG");
    pg.host = QStringLiteral("localhost");
    const QString text = testing_support::connectionTexts(pg, pg.password).constFirst().second;
    EXPECT_EQ(query(text, QStringLiteral("SELECT 1")).size(), 1);
}

TEST_P(ServerTest, FaultyStatementsGiveTheStatementErrorNumbers)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("erros"));
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        // One connection serves all three faulty statements, so the second and third also run
        // after a failure.
        Connection c;
        c.open(text);
        // The misspelled SELEC is not taken for a query at all. An unknown column counts as a
        // missing parameter, as in Microsoft's Access engine, which takes a name it does not know
        // for a parameter. An unknown table is an error in the command.
        const QList<QPair<QString, OleDbError::Number>> faulty = {
            {QStringLiteral("SELEC * FROM %1").arg(table), OleDbError::NotAQuery},
            {QStringLiteral("SELECT nenhuma FROM %1").arg(table), OleDbError::ParameterMissing},
            {QStringLiteral("SELECT * FROM tabela_que_nao_existe"), OleDbError::ErrorsInCommand},
        };
        for (const auto& [sql, number] : faulty) {
            SCOPED_TRACE(sql.toStdString());
            try {
                c.execute(sql)->readAll();
                ADD_FAILURE() << "ran";
            } catch (const OleDbError& e) {
                EXPECT_EQ(e.number(), number) << e.description().toStdString();
                EXPECT_FALSE(e.description().contains(qtDriverName())) << e.description().toStdString();
            }
        }
        // The connection stays usable after a failed statement.
        EXPECT_EQ(c.execute(QStringLiteral("SELECT count(*) FROM %1").arg(table))->readAll().size(), 1);
    }
}

// Each value is the parameter of one run and, through the lambda, the end of the test's name, as
// in Servers/ServerTest.MaxRecordsStopsAfterThatManyRows/PG.
INSTANTIATE_TEST_SUITE_P(Servers, ServerTest, ::testing::Values("PG", "MARIADB"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Without this the names would end in 0 and 1. GoogleTest accepts
                             // only letters, digits and underscores here, and the names must
                             // differ.
                             return std::string(info.param);
                         });

} // namespace

namespace {

// Stands below the instantiation and still runs for both servers, because GoogleTest combines
// tests and parameters when the program starts, not at the macro.
TEST_P(ServerTest, TwoRecordsetsOfOneConnectionCanBeWalkedTogether)
{
    AdminSession admin(m_server);
    const QString table = admin.table(QStringLiteral("duas"));
    makeSales([&](const QString& sql) { admin.exec(sql); }, table, doubleType());
    for (const auto& [how, text] : testing_support::connectionTexts(m_server, m_server.password)) {
        SCOPED_TRACE(how.toStdString());
        Connection c;
        c.open(text);
        auto first = c.execute(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table));
        // Takes one row before the second recordset is opened, so the first is halfway through
        // when the connection gets another statement.
        ASSERT_TRUE(first->next());
        {
            // The inner block ends the second recordset before the first one moves on; its end
            // must not close or reset the first.
            auto second = c.execute(QStringLiteral("SELECT count(*) FROM %1").arg(table));
            EXPECT_EQ(second->readAll().size(), 1);
        }
        // Starts with the row already fetched, id 1, since the loop calls next before it reads;
        // the loop then adds 2 and 3. A lost or repeated row would change the list.
        QList<Variant> ids{first->value(0)};
        while (first->next())
            ids.append(first->value(0));
        EXPECT_EQ(ids, (QList<Variant>{Variant(1), Variant(2), Variant(3)}));
    }
}

} // namespace
