/*
 * Runs SQL through modADO against the repository that the fixture opens, then checks what comes
 * back, which message boxes were shown and whether the program goes on, closes the package or
 * ends. The tests share global state: modADO's connection and command time limit, the current
 * package path and language in modSistema, and the hooks of ArquivoPacote, so a test that changes
 * a hook or the limit puts it back. The fixture's services record boxes and the exit code and
 * supply queued answers. Closing a failed package is deferred to the event loop, so tests look at
 * the state before and after processEvents.
 */
#include "core/ValorCampo.h"
#include "core/modSistema.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/Field.h"
#include "repository/ArquivoPacote.h"
#include "repository/RepositoryFixture.h"
#include "repository/clsErro.h"
#include "repository/clsPacotes.h"
#include "repository/modADO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

using namespace platform;
using namespace platform::ado;

namespace {
// Message texts separate their paragraphs with a lone carriage return, so the expected texts are
// built the same way.
const QString CR = QStringLiteral("\r");

QString texto(int n)
{
    return modSistema::ObterTexto(n);
}

// Replaces the repository file under the open connection, as when the folder is emptied or
// restored behind the program's back.
void replaceFileUnderConnection(const QString& path)
{
    // The copy is renamed over the original, not written into it: the open connection keeps the
    // old file while the path now names another one. An ASSERT that fails here leaves only this
    // helper, not the calling test.
    const QString copy = path + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(path, copy));
    // QFile::rename does not overwrite an existing file, hence the C function, which replaces the
    // target in one step.
    ASSERT_EQ(::rename(copy.toUtf8().constData(), path.toUtf8().constData()), 0);
}
} // namespace

TEST(ValorCampo, NullsReadAsZeroForNumericTypesAndEmptyForOthers)
{
    struct Case {
        int type;
        bool zero;
    };
    // Types given as bare numbers are checked like the named ones. Among the named types adSingle
    // and adBoolean read as empty, not as 0.
    const Case cases[] = {{adSmallInt, true}, {adInteger, true}, {adDouble, true},  {adCurrency, true},
                          {14, true},         {16, true},        {17, true},        {18, true},
                          {19, true},         {adBigInt, true},  {21, true},        {128, true},
                          {131, true},        {139, true},       {adSingle, false}, {adDate, false},
                          {adBoolean, false}, {adVarChar, false}, {adVarWChar, false}, {adVariant, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Variant v = modSistema::ValorCampo(Field{QStringLiteral("F"), c.type, Variant::null()});
        if (c.zero) {
            // Checking the type as well keeps an empty variant from passing, whatever it converts
            // to.
            EXPECT_EQ(v.type(), Variant::Type::Int32);
            EXPECT_EQ(v.toInt(), 0);
        } else {
            EXPECT_TRUE(v.isEmpty());
        }
    }
    const Field filled{QStringLiteral("F"), adVarWChar, Variant("x")};
    EXPECT_EQ(modSistema::ValorCampo(filled).toString(), QStringLiteral("x"));
}

TEST_F(RepositoryTest, ValorCampoOnNullColumnsOfTheRepository)
{
    // The null name is also what the next query finds this row by.
    modADO::ExecutaComando(QStringLiteral("INSERT INTO Fonte_Dados (Nome) VALUES (NULL)"));
    auto rs = modADO::ExecutaComando(
        QStringLiteral("SELECT Nome, Fonte_Dados_Origem, Importar_Dados, Atualizacao FROM Fonte_Dados WHERE Nome IS NULL"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(modSistema::ValorCampo(rs->field(QStringLiteral("Nome"))).isEmpty());
    // A null value tells nothing of its type, so the Int32 zero here depends on the type the field
    // reports for its column.
    EXPECT_EQ(modSistema::ValorCampo(rs->field(QStringLiteral("Fonte_Dados_Origem"))).type(), Variant::Type::Int32);
    EXPECT_TRUE(modSistema::ValorCampo(rs->field(QStringLiteral("Importar_Dados"))).isEmpty());
    EXPECT_TRUE(modSistema::ValorCampo(rs->field(QStringLiteral("Atualizacao"))).isEmpty());
    // MAX over an empty table reads as 0 through ValorCampo.
    auto max = modADO::ExecutaComando(QStringLiteral("SELECT MAX(ID_Painel) AS ID_Painel FROM Paineis"));
    // The aggregate still returns one row, holding null. It reads as 0, so a next key computed as
    // maximum plus one starts at 0 + 1 = 1.
    EXPECT_EQ(modSistema::ValorCampo(max->field(QStringLiteral("ID_Painel"))).toInt() + 1, 1);
}

TEST_F(RepositoryTest, IdentityAfterAnInsertIsTheNewKey)
{
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("INSERT INTO Categorias (Nome) VALUES (?)"), {Variant("Vendas")}));
    // The key is 2 because key 1 of Categorias is already used in the fixture's repository.
    EXPECT_EQ(modADO::ObterUltimoID(), 2);
    // A boolean parameter is typed as adDouble, not adBoolean.
    EXPECT_EQ(modADO::TipoParametro(Variant(true)), adDouble);
}

TEST_F(RepositoryTest, IntegrityRefusalShowsItsMessageAndTheWriteReturnsFalse)
{
    const QString insert = QStringLiteral("INSERT INTO Variaveis (Nome, Valor) VALUES (?, ?)");
    ASSERT_TRUE(modADO::ExecutaGravacao(insert, {Variant("Ano"), Variant("2024")}));
    // "ANO" differs from "Ano" only in case, and the unique rule on Nome ignores case, so this
    // second insert is refused.
    EXPECT_FALSE(modADO::ExecutaGravacao(insert, {Variant("ANO"), Variant("2025")}));
    // The write reports the refusal by returning false and leaves no error recorded behind it.
    EXPECT_EQ(clsErro::instance().UltimoErro(), 0);
    ASSERT_EQ(boxes().size(), 1);
    const auto box = boxes().first();
    // The fixed texts come first, in the order 352, 353, 351; what follows them includes the
    // database's own message, recognised below by the word UNIQUE.
    EXPECT_TRUE(box.text.startsWith(texto(352) + CR + CR + texto(353) + CR + CR + CR + texto(351) + CR + CR));
    EXPECT_TRUE(box.text.contains(QStringLiteral("UNIQUE")));
    EXPECT_EQ(box.title, texto(266));
    EXPECT_EQ(box.style, vbCritical);
    EXPECT_FALSE(services->exitCode.has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 1);
}

// A failure of the open package's repository closes that package once the events waiting now have
// run, and the program goes on; until then further failures of that repository show nothing.
TEST_F(RepositoryTest, UnknownFailureNamesNumberAndLocationAndClosesThePackage)
{
    int paineisFechados = 0;
    // The hook is global and the lambda refers to a local counter, so it must be cleared before
    // this test returns.
    ArquivoPacote::FecharPaineis = [&] { ++paineisFechados; };
    modSistema::ArquivoAtual = QStringLiteral("/pacotes/x.lum");
    // Language 2 gives the English title and text expected below.
    modSistema::Idioma = 2;
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral("SELEC * FROM Paineis")), nullptr);
    ASSERT_EQ(boxes().size(), 1);
    const auto box = boxes().first();
    EXPECT_EQ(box.title, QStringLiteral("Error -2147217900 (ExecutaComando)"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("An unknown error occurred.") + CR + CR));
    // Text 488 ends the message when only the package closes; where the program ends, text 356
    // stands in its place.
    EXPECT_TRUE(box.text.endsWith(CR + CR + texto(488)));
    EXPECT_TRUE(box.text.contains(QStringLiteral("syntax error")));
    EXPECT_FALSE(services->exitCode.has_value());

    EXPECT_TRUE(ArquivoPacote::FechamentoPendente());
    // The close is pending but has not run: a second failure returns null without another box, and
    // the connection is still open.
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral("SELEC 2")), nullptr);
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(modADO::ConexaoAberta());
    // The deferred close runs here. It closes the connection, clears the current path, calls
    // FecharPaineis once and resets the pending flag.
    QCoreApplication::processEvents();
    EXPECT_FALSE(modADO::ConexaoAberta());
    EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
    EXPECT_EQ(paineisFechados, 1);
    EXPECT_FALSE(ArquivoPacote::FechamentoPendente());
    EXPECT_FALSE(services->exitCode.has_value());
    ArquivoPacote::FecharPaineis = nullptr;
}

// The close waits while a window is at work on the package, and leaves alone a package that took the
// failed one's place meanwhile.
TEST_F(RepositoryTest, TheCloseOfAFailedPackageWaitsForBusyWindowsAndSparesItsSuccessor)
{
    bool ocupadas = true;
    ArquivoPacote::JanelasOcupadas = [&] { return ocupadas; };
    modSistema::ArquivoAtual = QStringLiteral("/pacotes/x.lum");
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral("SELEC 1")), nullptr);
    // The close gets its chance to run, finds a window busy and stays pending, with the connection
    // untouched.
    QCoreApplication::processEvents();
    EXPECT_TRUE(modADO::ConexaoAberta());
    EXPECT_TRUE(ArquivoPacote::FechamentoPendente());
    ocupadas = false;
    QElapsedTimer relogio;
    relogio.start();
    // The close comes by itself some time after the windows are free, so events are processed
    // until it does. The limit of 10,000 ms turns a close that never comes into a failed check
    // instead of an endless loop.
    while (modADO::ConexaoAberta() && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(modADO::ConexaoAberta());
    EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());

    modADO::Abre_Conexao_ADO();
    modSistema::ArquivoAtual = QStringLiteral("/pacotes/y.lum");
    // This failure schedules a close for the connection just opened, which is replaced before any
    // event is processed.
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral("SELEC 2")), nullptr);
    modADO::Abre_Conexao_ADO(); // another package's connection
    QCoreApplication::processEvents();
    EXPECT_TRUE(modADO::ConexaoAberta());
    // The path was y.lum both before and after the connection was replaced, so the path cannot be
    // what tells the failed package from its successor.
    EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("/pacotes/y.lum"));
    EXPECT_FALSE(ArquivoPacote::FechamentoPendente());
    // One box for each of the two bad statements; dropping the second close shows nothing.
    EXPECT_EQ(boxes().size(), 2);
    EXPECT_FALSE(services->exitCode.has_value());
    ArquivoPacote::JanelasOcupadas = nullptr;
    modSistema::ArquivoAtual.clear();
}

// In the middle of a change of several statements the program still ends: going on would commit part of it.
TEST_F(RepositoryTest, AFailureInTheMiddleOfAChangeEndsTheProgram)
{
    // The open transaction is the only difference from the earlier bad statements, and it turns
    // closing the package into ending the program.
    modADO::Conexao->beginTransaction();
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral("SELEC 1")), nullptr);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.endsWith(CR + CR + texto(356)));
    EXPECT_TRUE(services->exitCode.has_value());
    EXPECT_FALSE(ArquivoPacote::FechamentoPendente());
    // The exit code is only recorded here, so the test runs on with the transaction still open and
    // has to undo it.
    modADO::Conexao->rollbackTransaction();
}

TEST_F(RepositoryTest, StatementWithoutAConnectionIsReportedAndNothingCrashes)
{
    modADO::Fecha_Conexao_ADO();
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_FALSE(modADO::ExecutaGravacao(QStringLiteral("DELETE FROM Paineis"), {}));
    // With no result to signal failure by, ObterUltimoID throws, whereas ExecutaComando returns
    // null and ExecutaGravacao returns false.
    EXPECT_THROW(modADO::ObterUltimoID(), RuntimeError);
    // The two failed statements share one box, named after the first, and the exception adds none.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().title.endsWith(QStringLiteral("(ExecutaComando)")));
    EXPECT_FALSE(services->exitCode.has_value());
    // Runs any close the failure has queued, so that it does not reach a later test.
    QCoreApplication::processEvents();
}

TEST_F(RepositoryTest, NotADatabaseIsTheWrongPasswordAndClosesThePackage)
{
    modADO::Fecha_Conexao_ADO();
    QFile f(repositoryPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These bytes do not begin with SQLite's file header, so the file is refused as not a
    // database, which is also how an encrypted database looks when opened with the wrong key.
    f.write(QByteArray(2048, '\x7f'));
    f.close();
    modADO::Abre_Conexao_ADO();
    EXPECT_FALSE(modADO::ConexaoAberta());
    ASSERT_EQ(boxes().size(), 1);
    // The cause and the notice that the package closes come in a single box.
    EXPECT_EQ(boxes().first().text, texto(355) + CR + CR + texto(488));
    EXPECT_EQ(boxes().first().title, texto(266));
    EXPECT_FALSE(services->exitCode.has_value());
    QCoreApplication::processEvents();
}

// The system database is the program's own file: a failure there still ends the program.
TEST_F(RepositoryTest, AFailureOfTheSystemDatabaseEndsTheProgram)
{
    auto& pacotes = clsPacotes::instance();
    const auto antes = pacotes.Conexao;
    pacotes.Conexao = modADO::Conexao; // a database without the system tables
    EXPECT_EQ(pacotes.Listar(), nullptr);
    // Put back before the first ASSERT, which could leave the test early: the clsPacotes instance
    // outlives it.
    pacotes.Conexao = antes;
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().title.endsWith(QStringLiteral("(clsPacotes.Listar)")));
    // The failing connection is the repository's own, yet the program ends: what counts is that
    // the statement was run by clsPacotes.
    EXPECT_TRUE(boxes().first().text.endsWith(CR + CR + texto(356)));
    EXPECT_TRUE(services->exitCode.has_value());
    EXPECT_FALSE(ArquivoPacote::FechamentoPendente());
}

TEST_F(RepositoryTest, LostConnectionOffersToReconnectAndTheInterruptedWriteFails)
{
    replaceFileUnderConnection(repositoryPath());
    // Answers are used in the order of the boxes: OK to the notice of the loss, then Yes to the
    // offer to reconnect.
    services->messageBoxAnswers << vbOK << vbYes;
    const QString insert = QStringLiteral("INSERT INTO Categorias (Nome) VALUES (?)");
    // The write returns false even though reconnecting succeeds, because it is not repeated on the
    // new connection. The caller has to run it again, and the counts below confirm that "Perdida"
    // was not stored.
    EXPECT_FALSE(modADO::ExecutaGravacao(insert, {Variant("Perdida")}));
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes()[0].text, texto(334) + CR + CR + texto(354));
    EXPECT_EQ(boxes()[0].title, texto(266));
    EXPECT_EQ(boxes()[1].text, texto(340));
    EXPECT_EQ(boxes()[1].title, texto(341));
    EXPECT_EQ(boxes()[1].style, vbYesNo | vbQuestion | vbDefaultButton1);
    EXPECT_FALSE(services->exitCode.has_value());

    ASSERT_TRUE(modADO::ConexaoAberta());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Categorias WHERE Nome = 'Perdida'")), 0);
    EXPECT_TRUE(modADO::ExecutaGravacao(insert, {Variant("Depois")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Categorias WHERE Nome = 'Depois'")), 1);
}

TEST_F(RepositoryTest, LostConnectionAnsweredNoClosesThePackage)
{
    replaceFileUnderConnection(repositoryPath());
    services->messageBoxAnswers << vbOK << vbNo;
    EXPECT_FALSE(modADO::ExecutaGravacao(QStringLiteral("INSERT INTO Categorias (Nome) VALUES ('x')"), {}));
    // The notice, the question and, after No, the message that the package closes.
    ASSERT_EQ(boxes().size(), 3);
    EXPECT_EQ(boxes()[2].text, texto(488));
    EXPECT_EQ(boxes()[2].title, texto(267));
    EXPECT_FALSE(services->exitCode.has_value());
    // As with other failures, the connection is closed only once events are processed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(modADO::ConexaoAberta());
}

TEST_F(RepositoryTest, ARefusalDuringAReadDoesNotFailTheNextGoodWrite)
{
    modADO::ExecutaGravacao(QStringLiteral("INSERT INTO Variaveis (Nome) VALUES ('A')"), {});
    // A statement outside the write rule leaves the refusal recorded.
    modADO::ExecutaComando(QStringLiteral("INSERT INTO Variaveis (Nome) VALUES ('a')"));
    // The 'a' above clashes with 'A', and ExecutaComando, unlike ExecutaGravacao, leaves that
    // error recorded.
    EXPECT_NE(clsErro::instance().UltimoErro(), 0);
    // The write must be judged by its own statement alone; judged by the error still recorded,
    // this good insert would return false.
    EXPECT_TRUE(modADO::ExecutaGravacao(QStringLiteral("INSERT INTO Variaveis (Nome) VALUES ('B')"), {}));
}

TEST_F(RepositoryTest, UpdatableRecordsetRetriesOnceThenThrows)
{
    services->messageBoxAnswers << vbOK;
    auto rs = modADO::ExecutaComandoRS(QStringLiteral("SELECT ID_Variavel, Nome, Valor FROM Variaveis"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(boxes().isEmpty());
    // The column Nada does not exist. The caller gets an exception instead of the null that
    // ExecutaComando returns, and the user sees a single box.
    EXPECT_THROW(modADO::ExecutaComandoRS(QStringLiteral("SELECT Nada FROM Variaveis")), RuntimeError);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().title.endsWith(QStringLiteral("(ExecutaComandoRS)")));
}

TEST_F(RepositoryTest, WorkingCopyConnectionSettings)
{
    // SQLite keeps this setting per connection, not in the file, so it has to be made again at
    // each opening.
    EXPECT_EQ(count(QStringLiteral("PRAGMA foreign_keys")), 1);
    // 0 is OFF: commits do not wait for the data to reach the disk.
    EXPECT_EQ(count(QStringLiteral("PRAGMA synchronous")), 0);
    // A rollback journal that is deleted after each transaction leaves no -wal or -shm file beside
    // the repository.
    EXPECT_EQ(modADO::Conexao->execute(QStringLiteral("PRAGMA journal_mode"))->value(0).toString(), QStringLiteral("delete"));
    modADO::Abre_Conexao_ADO(); // reopening closes the old connection first
    EXPECT_TRUE(modADO::ConexaoAberta());
    modADO::Fecha_Conexao_ADO();
    modADO::Fecha_Conexao_ADO(); // closing twice does nothing
    EXPECT_FALSE(modADO::ConexaoAberta());
}

TEST_F(RepositoryTest, AStatementThatRunsPastTheCommandTimeOutIsStoppedAndReported)
{
    EXPECT_EQ(modADO::TempoLimiteComando, 30000);
    // The limit is global; a destructor restores it even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { modADO::TempoLimiteComando = 30000; }
    } restore;
    modADO::TempoLimiteComando = 300;
    // Reopened after the change so that the connection is made with the shorter limit.
    modADO::Abre_Conexao_ADO();
    modSistema::Idioma = 2;
    // The recursion has no end condition and COUNT(*) gives no row before it ends, so only the
    // time limit can stop this statement.
    EXPECT_EQ(modADO::ExecutaComando(QStringLiteral(
                  "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r")),
              nullptr);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().title, QStringLiteral("Error %1 (ExecutaComando)").arg(ErrorNumbers::Timeout));
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("timeout")));
    EXPECT_FALSE(services->exitCode.has_value());
    // A time-out is treated like other failures of the repository: the program goes on and the
    // package closes.
    QCoreApplication::processEvents();
    EXPECT_FALSE(modADO::ConexaoAberta());
}

TEST_F(RepositoryTest, TheTemplatesTriggersRunAsTheConnectionsOwn)
{
    // The repository's own copy does not run; the program's, made from the template it carries, does.
    modADO::Conexao->execute(QStringLiteral("INSERT INTO Carga_Variaveis (ID_Carga_Variavel, Descricao) VALUES (5, 'x')"));
    modADO::Conexao->execute(QStringLiteral("INSERT INTO Carga_Variaveis_Detalhe (ID_Carga_Variavel, Instrucao_SQL) VALUES (5, 'SELECT 1')"));
    // This table lists only temporary objects, which belong to the connection and are never
    // written to the repository file.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_schema WHERE type = 'trigger'")), 1);
    modADO::Conexao->execute(QStringLiteral("DELETE FROM Carga_Variaveis WHERE ID_Carga_Variavel = 5"));
    // No statement here deletes the detail row directly; it has to go with its parent.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis_Detalhe")), 0);
    EXPECT_TRUE(boxes().isEmpty());
}
