// Hidden-item rewrites as a view stores them after a filter: delete every row of the view, then
// insert one row per hidden item, all inside one transaction scope on the working copy.
// Target: 2000 rows well under one second.

#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/TransactionScope.h"
#include "repository/modADO.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a fresh repository file from the schema script, then opens it as the shared modADO
// connection that the benchmark writes through.
void setUpRepository(const QTemporaryDir& dir)
{
    QFile schema(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/repository.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw std::runtime_error("resources/repository.sql not found");
    const QString path = dir.filePath(QStringLiteral("Repository.dat"));
    {
        // The inner block ends this setup connection's scope before modADO opens the same file.
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options options;
        options.create = true;
        c->open(path, options);
        c->executeScript(QString::fromUtf8(schema.readAll()));
        // In the new database these rows are the first of their tables, so the object gets ID 1,
        // the one the benchmark deletes and inserts under.
        c->executeScript(QStringLiteral(
            "INSERT INTO Paineis (Nome, ID_Categoria) VALUES ('P', 1);"
            "INSERT INTO Paineis_Objetos (ID_Painel, Nome, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base) VALUES (1, 'cubCubo', 1, 1, 0);"));
    }
    // The connection string has to be set before the open call, which takes no path of its own.
    modADO::StringConexao = QStringLiteral("Data Source=") + path;
    modADO::Abre_Conexao_ADO();
}

void HiddenItemsRewrite(benchmark::State& state)
{
    QTemporaryDir dir;
    setUpRepository(dir);
    const int rows = static_cast<int>(state.range(0));
    const QString insert = QStringLiteral(
        "INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) VALUES (?, ?, ?, ?)");
    for (auto _ : state) {
        platform::ado::TransactionScope scope(*modADO::Conexao);
        // The first iteration finds nothing to delete; each later one removes the rows its
        // predecessor committed, so the table holds 2000 rows after every pass instead of growing.
        modADO::ExecutaGravacao(QStringLiteral("DELETE FROM Itens_Selecionados WHERE ID_Painel_Objeto = ?"),
                                {platform::Variant(1)});
        for (int i = 0; i < rows; ++i)
            modADO::ExecutaGravacao(insert, {platform::Variant(1), platform::Variant("ID12_Regiao"),
                                             platform::Variant(QStringLiteral("Item %1").arg(i)), platform::Variant(false)});
        // Committing inside the loop puts its cost in the measured time.
        scope.commit();
    }
    // Counts inserted rows only, not the deleted ones.
    state.SetItemsProcessed(state.iterations() * rows);
    // Closed here because dir removes the folder with the database when the function returns.
    modADO::Fecha_Conexao_ADO();
}
BENCHMARK(HiddenItemsRewrite)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
