// The statement test and the column listing against the test servers: on a large table they read one row at
// most while the window goes on handling its events, and they refuse what a source statement may not call.
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "datasources/ConsultaOrigem.h"
#include "sources/Connection.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::AdminSession;
using testing_support::Server;

TEST(ConsultaOrigemServer, TheTestAndTheListingReadOneRowAndLeaveTheWindowResponsive)
{
    LUMETRA_NEED_SERVER("PG");
    const Server server = Server::named(QStringLiteral("PG"));
    AdminSession admin(server);
    const QString table = admin.table(QStringLiteral("grande"));
    admin.exec(QStringLiteral("CREATE TABLE %1 AS SELECT g, 'loja ' || (g % 50) AS loja FROM generate_series(1, 1000000) g").arg(table));
    // The second row of the table fails as soon as it is computed: a read of more than one row reports it.
    const QString statement = QStringLiteral("SELECT loja, g, 1 / (g - 2) AS q FROM %1").arg(table);

    for (const auto& [how, text] : testing_support::connectionTexts(server, server.password)) {
        SCOPED_TRACE(how.toStdString());
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);

        sources::Connection conexao;
        conexao.setCommandTimeout(ConsultaOrigem::Espera);
        EXPECT_NO_THROW(ConsultaOrigem::Testar(conexao, text, statement));
        ConsultaOrigem::Campos campos;
        EXPECT_NO_THROW(campos = ConsultaOrigem::ListarCampos(conexao, text, statement + QStringLiteral(";")));
        EXPECT_EQ(campos.dimensoes, QStringList{QStringLiteral("loja")});
        EXPECT_EQ(campos.medidas, (QStringList{QStringLiteral("g"), QStringLiteral("q")}));
        // A count over the whole table reads every row on the server and still gives one row.
        EXPECT_NO_THROW(ConsultaOrigem::Testar(conexao, text, QStringLiteral("SELECT count(*) AS n FROM %1 a").arg(table)));
        EXPECT_GT(ticks, 0) << "the window's events waited for the reads";

        // A read of every row meets the failing one.
        conexao.open(text);
        EXPECT_THROW(conexao.execute(statement)->readAll(), platform::RuntimeError);
        conexao.close();
    }
}

// The statement test and the column listing, as the designer and the variable-load editor run them, refuse what a
// source statement may not call: functions that run SQL text or read a relation by name, functions made beforehand
// in the database, and a reading the server prints with quotes in doubt. Each is a fault of the statement (text 326).
TEST(ConsultaOrigemServer, TheTestAndTheListingRefuseWhatMayNotRun)
{
    const struct {
        const char* server;
        const char* made;  // a function made beforehand, %1 its name
        const char* drop;
        QStringList statements;  // %1 the function
    } cases[] = {
        {"PG", "CREATE FUNCTION %1() RETURNS text LANGUAGE sql AS $$SELECT pg_read_file('/etc/hostname')$$",
         "DROP FUNCTION IF EXISTS %1()",
         {QStringLiteral("SELECT %1() AS a"),
          QStringLiteral("SELECT r FROM crosstab('SELECT ''a''::text, ''b''::text, pg_read_file(''/etc/hostname'')') AS t(r text, c text)"),
          QStringLiteral("SELECT table_to_xml('pg_catalog.pg_hba_file_rules'::regclass, true, false, '')::text AS a;")}},
        {"MARIADB", "CREATE FUNCTION %1() RETURNS TEXT READS SQL DATA RETURN LOAD_FILE('/etc/hostname')", "DROP FUNCTION IF EXISTS %1",
         {QStringLiteral("SELECT %1() AS a"),
          QStringLiteral("SELECT _latin1'''' AS q /*!99999 /* x */ /* y */ ' */, LOAD_FILE('/etc/hostname') AS a, _latin1'''' AS r /* ' */")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        LUMETRA_NEED_SERVER(c.server);
        const Server server = Server::named(QString::fromLatin1(c.server));
        AdminSession admin(server);
        const QString function = QStringLiteral("lumetra_reads_%1").arg(QCoreApplication::applicationPid());
        admin.exec(QString::fromUtf8(c.made).arg(function));
        for (const auto& [how, text] : testing_support::connectionTexts(server, server.password)) {
            for (const QString& statement : c.statements) {
                const QString sql = statement.contains(QLatin1String("%1")) ? statement.arg(function) : statement;
                SCOPED_TRACE((how + QStringLiteral(": ") + sql).toStdString());
                sources::Connection conexao;
                conexao.setCommandTimeout(ConsultaOrigem::Espera);
                EXPECT_EQ(ConsultaOrigem::TestarInstrucao(sql, [&](const QString& s) { ConsultaOrigem::Testar(conexao, text, s); }),
                          Texto::TesteVerifiqueInstrucaoSQL);
                try {
                    ConsultaOrigem::ListarCampos(conexao, text, sql);
                    ADD_FAILURE() << "listed";
                } catch (const platform::RuntimeError& e) {
                    EXPECT_TRUE(ConsultaOrigem::ErroDaInstrucao(e)) << e.description().toStdString();
                }
            }
        }
        admin.exec(QString::fromUtf8(c.drop).arg(function));
    }
}

// Dates, times and timestamps are dimensions on both servers, and so are JSON and a text of a binary collation,
// which MariaDB flags as binary although their character set is not; numbers and true binaries stay measures.
TEST(ConsultaOrigemServer, DatesTimesAndJsonAreDimensions)
{
    const struct {
        const char* server;
        const char* create;  // %1 the table
        const char* insert;
        QStringList dimensoes;
        QStringList medidas;
    } cases[] = {
        {"PG", "CREATE TABLE %1 (d date, t time, ts timestamp, tz timestamptz, j json, n numeric(10,2), i integer, b bytea)",
         "INSERT INTO %1 VALUES ('2024-05-06', '07:08:09', '2024-05-06 07:08:09', '2024-05-06 07:08:09+00', '{\"a\": 1}', "
         "1.5, 2, '\\x00ff')",
         {QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("ts"), QStringLiteral("tz"), QStringLiteral("j")},
         {QStringLiteral("n"), QStringLiteral("i"), QStringLiteral("b")}},
        {"MARIADB",
         "CREATE TABLE %1 (d DATE, t TIME, dt DATETIME, ts TIMESTAMP NULL, j JSON, "
         "s VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin, n DECIMAL(10,2), i INT, b BLOB, vb VARBINARY(10))",
         "INSERT INTO %1 VALUES ('2024-05-06', '07:08:09', '2024-05-06 07:08:09', '2024-05-06 07:08:09', '{\"a\": 1}', "
         "'Centro', 1.5, 2, x'00ff', x'00ff')",
         {QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("dt"), QStringLiteral("ts"), QStringLiteral("j"),
          QStringLiteral("s")},
         {QStringLiteral("n"), QStringLiteral("i"), QStringLiteral("b"), QStringLiteral("vb")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        LUMETRA_NEED_SERVER(c.server);
        const Server server = Server::named(QString::fromLatin1(c.server));
        AdminSession admin(server);
        const QString table = admin.table(QStringLiteral("tipos"));
        admin.exec(QString::fromUtf8(c.create).arg(table));
        admin.exec(QString::fromUtf8(c.insert).arg(table));
        for (const auto& [how, text] : testing_support::connectionTexts(server, server.password)) {
            SCOPED_TRACE(how.toStdString());
            sources::Connection conexao;
            conexao.setCommandTimeout(ConsultaOrigem::Espera);
            const ConsultaOrigem::Campos campos =
                ConsultaOrigem::ListarCampos(conexao, text, QStringLiteral("SELECT * FROM %1").arg(table));
            EXPECT_EQ(campos.dimensoes, c.dimensoes);
            EXPECT_EQ(campos.medidas, c.medidas);
        }
    }
}
