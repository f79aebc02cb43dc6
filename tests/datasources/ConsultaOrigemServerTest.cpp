// The statement test and the column listing on a large table of the PostgreSQL test server: they read one
// row at most, and the window goes on handling its events while they run.
#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "datasources/ConsultaOrigem.h"
#include "platform/oledb/Connection.h"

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

        platform::oledb::Connection conexao;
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
