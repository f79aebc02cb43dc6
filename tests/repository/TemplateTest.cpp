/*
 * Runs the repository's schema and its stored rows against SQLite itself. The sqlite3 program runs
 * as a separate process, so the file is judged by its own engine and not by the application's
 * connection; one set of checks serves both a database built from the SQL script and the one in
 * the installed program folder. The fixture tests then write through modADO to find which
 * references the schema enforces and which it leaves free. In those tests each row inserted is the
 * one that later statements name by id, so their order matters.
 */
#include "common/TestPaths.h"
#include "repository/RepositoryFixture.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using platform::Variant;

namespace {

// Passes the statement as an argument and returns what the shell printed, trimmed of its final
// newline. Errors go to another channel and are not returned, so a failed statement shows up as a
// text that differs from the expected one.
QString shell(const QString& db, const QString& sql, const QString& input = QString())
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db, sql});
    if (!input.isEmpty()) {
        p.write(input.toUtf8());
    }
    // End of input: the shell must not sit waiting for more until the 30 seconds run out.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void checkTemplate(const QString& db)
{
    EXPECT_EQ(shell(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%';")),
              QStringLiteral("13"));
    EXPECT_EQ(shell(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(shell(db, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    struct Row {
        const char* sql;
        const char* expected;
    };
    // The whole output is compared, so "1" also says that there is a single row: a second one
    // would add a line. "1|" shows an empty name and not a NULL, because NULL joined with || makes
    // the whole result NULL and the "1|" would be gone.
    const Row rows[] = {
        {"SELECT ID_Categoria FROM Categorias;", "1"},
        {"SELECT ID_Fonte_Dados FROM Fonte_Dados;", "1"},
        {"SELECT ID_Marcador || '|' || Nome FROM Marcadores;", "1|"},
        {"SELECT ID_Meta || '|' || Valor FROM Metas;", "1|"},
        {"SELECT ID_Configuracao || '|' || Versao_Arquivo FROM Configuracoes;", "1|1.0.0"},
        {"SELECT COUNT(*) FROM Paineis;", "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shell(db, QString::fromUtf8(r.sql)), QString::fromUtf8(r.expected)) << r.sql;
}

} // namespace

TEST(RepositoryTemplate, TheShellBuildsAndChecksTheTemplate)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Repository.dat"));
    QFile schema(testing_support::sourcePath(QStringLiteral("resources/repository.sql")));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    QProcess p;
    // With no statement among the arguments the shell reads the script from its standard input.
    // "-bail" ends it at the first error with a nonzero exit code, which is checked below before
    // the tables are.
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    p.write(schema.readAll());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    checkTemplate(db);
}

TEST(RepositoryTemplate, TheInstalledProgramFolderTemplate)
{
    checkTemplate(QDir(testing_support::installedProgramFolder()).filePath(QStringLiteral("Repository.dat")));
}

// The reference from dashboard to area blocks the delete: the write returns false, one message box
// tells of it and the program is not asked to end. Once the dashboard is gone the same delete
// succeeds.
TEST_F(RepositoryTest, AnAreaWithDashboardsCannotBeDeleted)
{
    const QString insert = QStringLiteral("INSERT INTO Paineis (Nome, ID_Categoria) VALUES (?, ?)");
    ASSERT_TRUE(modADO::ExecutaGravacao(insert, {Variant("Painel 1"), Variant(1)}));
    EXPECT_FALSE(modADO::ExecutaGravacao(QStringLiteral("DELETE FROM Categorias WHERE ID_Categoria = ?"), {Variant(1)}));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_FALSE(services->exitCode.has_value());
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("DELETE FROM Paineis"), {}));
    EXPECT_TRUE(modADO::ExecutaGravacao(QStringLiteral("DELETE FROM Categorias WHERE ID_Categoria = ?"), {Variant(1)}));
}

TEST_F(RepositoryTest, ColumnsThatHoldZeroOrStaleIdsAreFree)
{
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("INSERT INTO Paineis (Nome, ID_Categoria) VALUES ('P', 1)"), {}));
    ASSERT_TRUE(modADO::ExecutaGravacao(
        QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, ID_Fonte_Dados, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base)"
                       " VALUES (1, 'cubCubo', 0, 1, 1, 0)"),
        {}));
    // 77 and 55 are ids that this test has given to nothing, yet the row is taken, as the zeros
    // above were.
    EXPECT_TRUE(modADO::ExecutaGravacao(
        QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, ID_Fonte_Dados, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base)"
                       " VALUES (1, 'crtGrafico', 77, 1, 1, 55)"),
        {}));
    EXPECT_TRUE(modADO::ExecutaGravacao(
        QStringLiteral("INSERT INTO Paineis_Objetos_Config (ID_Fonte_Dados_Campo, ID_Painel_Objeto, Posicao) VALUES (99, 1, '1L')"), {}));
    // A dashboard takes its objects and their rows with it.
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("DELETE FROM Paineis WHERE ID_Painel = 1"), {}));
    // The second count shows that the delete goes down two levels, from the dashboard to its
    // objects and from those to their settings rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Paineis_Objetos")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Paineis_Objetos_Config")), 0);
    EXPECT_TRUE(boxes().isEmpty());
}
