/*
 * Drives the source designer window and its statement helpers against a real SQLite file, and
 * against database servers when they are configured, checking lists, editor text and recorded
 * message boxes. Tests set the connection text first, because the table listing, Test and the
 * column listing read it when they run. Message boxes are not shown but collected in the fixture's
 * services, so a test that loops over cases clears those requests before each pass and then counts
 * only its own. Handlers are reached by direct call, by an emitted signal or by a tab change,
 * whichever the step needs.
 */
#include "datasources/DesignerFixture.h"

#include "common/RequiredServer.h"
#include "common/TestServers.h"
#include "common/TextoMostrado.h"

#include "datasources/ConsultaOrigem.h"
#include "datasources/EditorSql.h"
#include "datasources/ListaCampos.h"
#include "datasources/RotuloLigacao.h"
#include "datasources/frmFonteDados.h"
#include "datasources/modCubo.h"
#include "platform/ado/Connection.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using testing_support::Server;

namespace {

// The expected SELECT texts break lines with a lone carriage return, so a line feed or a CR LF
// pair in the generated statement would fail the comparison.
const QChar CR(13);

} // namespace

// Extends the designer fixture with a way to put extra tables into the source file before a window
// lists it.
class StatementTabTest : public DesignerTest {
protected:
    // Opens its own connection to the source file and closes it again, so the tables exist before
    // the window connects. The script may hold several statements separated by ";". Call it before
    // the listing, which reads the tables at that moment.
    void addTable(const QString& sql) const
    {
        auto c = platform::ado::Connection::create();
        c->open(sourceFile);
        c->executeScript(sql);
        c->close();
    }
};

TEST_F(StatementTabTest, TheListingShowsEachUserTableAndViewOnce)
{
    frmFonteDados janela;
    // An empty box lists nothing and says nothing.
    janela.txtTextoConexao()->setText(QStringLiteral("   "));
    // Emitting the label's signal takes the same path as a user's click, including the connection
    // made in the window's constructor.
    emit janela.lblCarregarLista()->clicado();
    EXPECT_EQ(janela.lstTabelas()->count(), 0);

    // The blank text above left the list at zero, so the two names found next can only come from
    // this second listing.
    janela.txtTextoConexao()->setText(connectionText);
    emit janela.lblCarregarLista()->clicado();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(items(janela.lstTabelas()), (QStringList{QStringLiteral("Vendas"), QStringLiteral("vw")}));
    // Selecting the statement tab empties it again.
    janela.tabOpcoes()->setCurrentIndex(1);
    // The list was just shown to hold two names, so a count of zero proves the tab change emptied
    // it.
    EXPECT_EQ(janela.lstTabelas()->count(), 0);

    // A nullptr becomes a null QString below, so the filter is also tried with a name or a type
    // the source did not supply.
    struct Caso {
        const char* nome;
        const char* tipo;
        bool listada;
    };
    // The pairs fix the edges of the filter. Type matching respects case: "SYSTEM TABLE" is
    // dropped but "system table" is kept. So does the name test: "MSysObjects" is dropped but
    // "msysX" stays. A "$" excludes a name at its end ("Folha1$") but not inside it ("Folha$1"),
    // and a missing name or type excludes the entry.
    const Caso casos[] = {
        {"Vendas", "TABLE", true},          {"vw", "VIEW", true},
        {"sqlite_master", "SYSTEM TABLE", false}, {"x", "SYSTEM VIEW", false},
        {"x", "ACCESS TABLE", false},       {"MSysObjects", "TABLE", false},
        {"msysX", "TABLE", true},           {"Folha1$", "TABLE", false},
        {"Folha$1", "TABLE", true},         {"x", "system table", true},
        {nullptr, "TABLE", false},          {"x", nullptr, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.nome ? c.nome : "(null)") + "/" + (c.tipo ? c.tipo : "(null)"));
        const sources::TableEntry t{c.nome ? QString::fromUtf8(c.nome) : QString(),
                                            c.tipo ? QString::fromUtf8(c.tipo) : QString()};
        EXPECT_EQ(ConsultaOrigem::TabelaListavel(t), c.listada);
    }
}

// Two failures are told apart: a provider that does not exist gives a critical box, while a known
// provider whose file is missing gives an exclamation. Both leave Test disabled.
TEST_F(StatementTabTest, AListingThatCannotConnectSaysWhyAndDisablesTest)
{
    struct Caso {
        QString conexao;
        int texto;
        int titulo;
        int icone;
    };
    const Caso casos[] = {
        {QStringLiteral("Provider=Nenhum.1;Data Source=x"), 317, 266, platform::vbCritical},
        {QStringLiteral("Provider=QSQLITE;Data Source=/nao/existe.db"), 318, 267, platform::vbExclamation},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // The recorded requests outlive the window of one pass; without this the second pass would
        // count two boxes and fail the size check.
        services->requests.clear();
        frmFonteDados janela;
        // A statement enables Test first, so finding it disabled at the end shows that the failed
        // listing did it and not an empty editor.
        janela.txtInstrucaoSQL()->setText(QStringLiteral("SELECT 1"));
        EXPECT_TRUE(janela.cmdTestarInstrucaoSQL()->isEnabled());
        janela.txtTextoConexao()->setText(c.conexao);
        janela.ListarTabelas();
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas.first().text, texto(c.texto));
        EXPECT_EQ(caixas.first().title, texto(c.titulo));
        EXPECT_EQ(caixas.first().style, platform::vbOKOnly | c.icone);
        EXPECT_FALSE(janela.cmdTestarInstrucaoSQL()->isEnabled());
    }
}

// Follows a table name from the list through the double click into the editor, including a name
// that must be escaped.
TEST_F(StatementTabTest, DoubleClickingATableWritesTheSelectOfAllItsColumns)
{
    // Names that sort alike by code and by the user's collation, which ignores case and punctuation.
    addTable(QStringLiteral("CREATE TABLE \"x\"\"b]\" (X INTEGER); CREATE TABLE Um (Data DATETIME);"));
    frmFonteDados janela;
    janela.txtTextoConexao()->setText(connectionText);
    janela.ListarTabelas();
    EXPECT_EQ(items(janela.lstTabelas()),
              (QStringList{QStringLiteral("Um"), QStringLiteral("Vendas"), QStringLiteral("vw"), QStringLiteral("x\"b]")}));

    struct Caso {
        QString tabela;
        QString esperado;
    };
    // Columns after the first start under it, behind seven spaces, and a space precedes each line
    // break. A quote inside a name is doubled: the table x"b] is written as "x""b]".
    const Caso casos[] = {
        {QStringLiteral("Vendas"), QStringLiteral("SELECT \"Data\", ") + CR + QStringLiteral("       \"Loja\", ") + CR
                                       + QStringLiteral("       \"Valor\", ") + CR + QStringLiteral("       \"Qtd\" ") + CR
                                       + QStringLiteral("  FROM \"Vendas\"")},
        {QStringLiteral("Um"), QStringLiteral("SELECT \"Data\" ") + CR + QStringLiteral("  FROM \"Um\"")},
        {QStringLiteral("x\"b]"), QStringLiteral("SELECT \"X\" ") + CR + QStringLiteral("  FROM \"x\"\"b]\"")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela.toStdString());
        // The old text and the disabled button are set on purpose, so each pass proves that the
        // double click replaced the statement and enabled Test again.
        janela.txtInstrucaoSQL()->setText(QStringLiteral("antes"));
        janela.cmdTestarInstrucaoSQL()->setEnabled(false);
        select(janela.lstTabelas(), c.tabela);
        janela.lstTabelas_DblClick();
        EXPECT_EQ(janela.txtInstrucaoSQL()->text(), c.esperado);
        EXPECT_TRUE(janela.cmdTestarInstrucaoSQL()->isEnabled());
    }
    // No box has been recorded up to here, so the two counted further down belong to the failing
    // double clicks alone.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();

    // A table that cannot be read, quoted or bare, and no selection at all: text 330, an empty editor.
    janela.lstTabelas()->addItem(QStringLiteral("Sumiu"));
    // The name exists only as a list item, with no table behind it, so reading its columns has to
    // fail.
    select(janela.lstTabelas(), QStringLiteral("Sumiu"));
    janela.lstTabelas_DblClick();
    janela.lstTabelas()->clearSelection();
    janela.lstTabelas_DblClick();
    // One box comes from the unreadable table and one from the double click without a selection.
    EXPECT_EQ(boxTexts(), (QStringList{texto(330), texto(330)}));
    EXPECT_TRUE(janela.txtInstrucaoSQL()->text().isEmpty());
    const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
    EXPECT_EQ(caixas.first().title, texto(266));
    EXPECT_EQ(caixas.first().style, platform::vbOKOnly | platform::vbCritical);
}

TEST_F(StatementTabTest, ATableNameDroppedOnTheEditorGoesInAtTheCaret)
{
    frmFonteDados janela;
    janela.txtTextoConexao()->setText(connectionText);
    janela.ListarTabelas();
    janela.txtInstrucaoSQL()->setText(QStringLiteral("SELECT * FROM  x"));
    // Position 14 lies between the two blanks after FROM, so inserting "vw" there gives "SELECT *
    // FROM vw x". The name goes in bare, without quotes or added blanks.
    janela.txtInstrucaoSQL()->setCursorPosition(0, 14);
    // With nothing selected, or from any other list, a drop does nothing.
    janela.txtInstrucaoSQL_DragDrop(QStringLiteral("lstTabelas"));
    select(janela.lstTabelas(), QStringLiteral("vw"));
    // A table is already selected here, so only the name of the list the drop came from can be the
    // reason nothing is inserted.
    janela.txtInstrucaoSQL_DragDrop(QStringLiteral("lstDimensoes"));
    EXPECT_EQ(janela.txtInstrucaoSQL()->text(), QStringLiteral("SELECT * FROM  x"));
    janela.txtInstrucaoSQL_DragDrop(QStringLiteral("lstTabelas"));
    EXPECT_EQ(janela.txtInstrucaoSQL()->text(), QStringLiteral("SELECT * FROM vw x"));

    // The edit notice keeps Test enabled exactly while there is a statement.
    janela.txtInstrucaoSQL()->setText(QStringLiteral(" \t "));
    // Blanks and tabs alone do not count as a statement.
    EXPECT_FALSE(janela.cmdTestarInstrucaoSQL()->isEnabled());
    janela.txtInstrucaoSQL()->setText(QStringLiteral("x"));
    EXPECT_TRUE(janela.cmdTestarInstrucaoSQL()->isEnabled());
}

// Runs Test over good, refused and failing statements and checks text, title, icon and whether a
// reason is attached.
TEST_F(StatementTabTest, TestSaysWhetherTheStatementRuns)
{
    struct Caso {
        const char* instrucao;
        bool conexaoBoa;
        int texto;
        int titulo;
        int icone;
        bool motivo;  // the source refused it: its reason follows text 449
    };
    // Text 443 appears both ways: the UPDATE is refused without a reason, while the WITH that ends
    // in a DELETE gets its refusal from the source and carries one. A ";" before or after a SELECT
    // is tolerated.
    const Caso casos[] = {
        {"  ", true, 324, 267, platform::vbExclamation, false},
        {"UPDATE Vendas SET Qtd = 0", true, 443, 267, platform::vbExclamation, false},
        // The source says whether a WITH is a selection query.
        {"WITH x AS (SELECT 1) DELETE FROM Vendas", true, 443, 267, platform::vbExclamation, true},
        {"WITH x AS (SELECT Loja FROM Vendas) SELECT * FROM x", true, 325, 268, platform::vbInformation, false},
        // Blanks, line breaks and comments before it are no reason to refuse.
        {" \r\n\t-- the shops\n SELECT Loja FROM Vendas", true, 325, 268, platform::vbInformation, false},
        {"SELECT Nada FROM Vendas", true, 326, 267, platform::vbExclamation, true},
        {"SELECT Loja FROM", true, 326, 267, platform::vbExclamation, true},
        {"SELECT Loja FROM Vendas", false, 327, 267, platform::vbExclamation, true},
        {"SELECT Loja FROM Vendas", true, 325, 268, platform::vbInformation, false},
        {";select Loja FROM Vendas;", true, 325, 268, platform::vbInformation, false},
    };
    frmFonteDados janela;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.instrucao);
        services->requests.clear();
        // One window serves all the cases, so both texts are written in every pass; otherwise the
        // bad connection of one case would carry over into the next.
        janela.txtTextoConexao()->setText(c.conexaoBoa ? connectionText : QStringLiteral("Provider=QSQLITE;Data Source=/nao/ha.db"));
        janela.txtInstrucaoSQL()->setText(QString::fromUtf8(c.instrucao));
        janela.cmdTestarInstrucaoSQL_Click();
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        if (c.motivo) {
            // Only the beginning is compared, because the wording after text 449 comes from the
            // source. Where no reason is expected the whole text must match, so a stray reason
            // would fail.
            EXPECT_TRUE(caixas.first().text.startsWith(texto(c.texto) + QStringLiteral("\r\r") + texto(449)))
                << caixas.first().text.toStdString();
        } else {
            EXPECT_EQ(caixas.first().text, texto(c.texto));
        }
        EXPECT_EQ(caixas.first().title, texto(c.titulo));
        EXPECT_EQ(caixas.first().style, platform::vbOKOnly | c.icone);
    }
}

// Test and Save give one reason for the same connection text and statement: a login without its user, server or
// password, a function off the list, a second statement after a ";", a column the source lacks, a file that is not
// there. Test's message begins with its own text. A statement Test refuses Save refuses with the same message,
// before it stores anything; a source Save cannot reach is saved, and its build's message gives the same reason
// after text 449, word for word.
TEST_F(StatementTabTest, TestGivesTheReasonSaveWouldGive)
{
    struct Caso {
        QString conexao;
        QString instrucao;
        int texto;
    };
    QList<Caso> casos = {
        {connectionText, QStringLiteral("SELECT Loja FROM Vendas; SELECT 1"), 326},
        {connectionText, QStringLiteral("SELECT load_extension('x') AS a FROM Vendas"), 326},
        {connectionText, QStringLiteral("SELECT Nada FROM Vendas"), 326},
        {QStringLiteral("Provider=QSQLITE;Data Source=/nao/ha.db"), QStringLiteral("SELECT Loja FROM Vendas"), 327},
    };
    // A server that is not configured is skipped, leaving the SQLite cases to run, unless the run
    // demands servers; then its absence is a failure. Either way the loop goes on to the next
    // name.
    for (const char* nome : {"PG", "MARIADB"}) {
        const std::string falta = testing_support::missingServer(nome);
        if (!falta.empty()) {
            if (testing_support::serversRequired())
                ADD_FAILURE() << falta;
            continue;
        }
        const Server s = Server::named(QString::fromLatin1(nome));
        const QString provedor = QStringLiteral("Provider=%1;").arg(s.qtDriver);
        const QString servidor = QStringLiteral("Server=%1;Port=%2;").arg(s.host).arg(s.port);
        const QString banco = QStringLiteral("Database=%1;").arg(s.database);
        const QString usuario = QStringLiteral("User ID=%1;").arg(s.user);
        const QString senha = QStringLiteral("Password=%1").arg(s.password);
        // Each server gets a file-reading function of its own dialect.
        const QString fora = s.name == QLatin1String("PG") ? QStringLiteral("SELECT pg_read_file('/etc/hostname') AS a")
                                                           : QStringLiteral("SELECT LOAD_FILE('/etc/hostname') AS a");
        // The first three connection texts each leave out one part: the user, then the server with
        // its port, then the password. The fourth is complete, so its refusal must come from the
        // function in the statement, hence 326 and not 327.
        casos << Caso{provedor + servidor + banco + senha, QStringLiteral("SELECT 1 AS a"), 327}
              << Caso{provedor + banco + usuario + senha, QStringLiteral("SELECT 1 AS a"), 327}
              << Caso{provedor + servidor + banco + usuario, QStringLiteral("SELECT 1 AS a"), 327}
              << Caso{provedor + servidor + banco + usuario + senha, fora, 326};
    }
    // Returns what follows text 449 and its two carriage returns, or an empty string when the
    // marker is absent. Callers therefore check that Test's reason is not empty before comparing,
    // since two messages without a reason would otherwise look alike.
    const auto motivo = [](const QString& mensagem) {
        const QString marca = texto(449) + QStringLiteral("\r\r");
        const qsizetype i = mensagem.indexOf(marca);
        return i < 0 ? QString() : mensagem.mid(i + marca.size());
    };
    frmFonteDados janela;
    // The stored source is selected once; each pass then overwrites its connection and statement
    // in the window before pressing the buttons.
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(janela.cboFonteDadosMultidimensional()->findData(vendas));
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.conexao + QStringLiteral(" | ") + c.instrucao).toStdString());
        services->requests.clear();
        janela.txtTextoConexao()->setText(c.conexao);
        janela.txtInstrucaoSQL()->setText(c.instrucao);
        // Test runs before Save, so box 0 is Test's and box 1 is Save's. The checks below rely on
        // that order.
        janela.cmdTestarInstrucaoSQL_Click();
        janela.cmdSalvar()->click();
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 2);
        EXPECT_TRUE(caixas[0].text.startsWith(texto(c.texto) + QStringLiteral("\r\r"))) << caixas[0].text.toStdString();
        EXPECT_EQ(caixas[0].title, texto(267));
        EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbExclamation);
        EXPECT_FALSE(motivo(caixas[0].text).isEmpty());
        // A refused statement (326) ends in the same message from both buttons. For an unreachable
        // source (327) Save opens with text 328 instead, so only the reasons are compared.
        if (c.texto == 326) {
            EXPECT_EQ(caixas[1].text, caixas[0].text);
            continue;
        }
        EXPECT_TRUE(caixas[1].text.startsWith(texto(328))) << caixas[1].text.toStdString();
        // Save's box goes on to say that the source was saved, without a cube yet.
        EXPECT_EQ(motivo(caixas[0].text) + QStringLiteral("\r\r") + modCubo::TextoNaoGerado(false), motivo(caixas[1].text));
    }
}

// The check both statement editors run: what is refused before the source is asked, and how the source's
// failures are told.
TEST(StatementCheck, RefusesBeforeRunningAndNamesTheSourcesFailure)
{
    using sources::OleDbError;
    // Zero marks a run that throws nothing; the lambda below tests for it before throwing.
    constexpr int Nenhum = 0;
    struct Caso {
        const char* instrucao;
        int erro;       // what the run throws; Nenhum: it runs
        bool executa;   // whether the source is asked at all
        Texto texto;
    };
    // The same answer can come from two places: DELETE is turned away before the run, while a
    // SELECT the source reports as NotAQuery is turned away after it. The "executa" column tells
    // the two apart.
    const Caso casos[] = {
        {"", Nenhum, false, Texto::InformeInstrucaoSQL},
        {" \t\r\n", Nenhum, false, Texto::InformeInstrucaoSQL},
        {"DELETE FROM Vendas", Nenhum, false, Texto::SomenteConsultasSelecao},
        {"SELECT Loja FROM Vendas", Nenhum, true, Texto::InstrucaoSQLExecutadaCorretamente},
        {"SELECT Loja FROM Vendas", OleDbError::NotAQuery, true, Texto::SomenteConsultasSelecao},
        {"SELECT Nada FROM Vendas", OleDbError::ParameterMissing, true, Texto::TesteVerifiqueInstrucaoSQL},
        {"SELECT Loja FROM", OleDbError::ErrorsInCommand, true, Texto::TesteVerifiqueInstrucaoSQL},
        {"SELECT Loja FROM Vendas", OleDbError::ProviderFailure, true, Texto::TesteVerifiqueConexaoEInstrucaoSQL},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.instrucao);
        QStringList executadas;
        // Starts with old text so that an expected empty reason proves the check clears it, even
        // when the source is never asked.
        QString motivo = QStringLiteral("de antes");
        const Texto texto = ConsultaOrigem::TestarInstrucao(
            QString::fromUtf8(c.instrucao),
            [&](const QString& instrucao) {
                // Recorded before the throw, so a run that fails still counts as having asked the
                // source.
                executadas << instrucao;
                if (c.erro != Nenhum)
                    throw platform::RuntimeError(c.erro, QStringLiteral("recusada"));
            },
            &motivo);
        EXPECT_EQ(texto, c.texto);
        // The statement must reach the source once and unchanged.
        EXPECT_EQ(executadas, c.executa ? QStringList{QString::fromUtf8(c.instrucao)} : QStringList{});
        // The source's own reason, when it gave one.
        EXPECT_EQ(motivo, c.erro != Nenhum ? QStringLiteral("recusada") : QString());
    }
}

// Selecting the third tab runs the statement and splits its columns by type; cases that cannot be
// listed must leave both lists empty.
TEST_F(StatementTabTest, TheThirdTabSortsTheResultColumnsIntoDimensionsAndMeasures)
{
    frmFonteDados janela;
    janela.txtTextoConexao()->setText(connectionText);
    // The trailing ";" must not keep the columns from being listed.
    janela.txtInstrucaoSQL()->setText(statement + QStringLiteral(";"));
    janela.tabOpcoes()->setCurrentIndex(2);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(items(janela.lstDimensoes()), (QStringList{QStringLiteral("Data"), QStringLiteral("Loja")}));
    EXPECT_EQ(items(janela.lstMedidas()),
              (QStringList{QStringLiteral("<Campo Calculado>"), QStringLiteral("Qtd"), QStringLiteral("Valor")}));
    // The first measure is not a column of the result; its user data of -1 marks it as the
    // calculated field entry.
    EXPECT_EQ(janela.lstMedidas()->item(0)->data(Qt::UserRole).toInt(), -1);

    struct Caso {
        const char* instrucao;
        bool conexaoBoa;
        int texto;  // 0: no message
    };
    // An empty statement and one that is not a selection query give no message here, although Test
    // reports both. Only a failing statement (315) and a failing connection (316) do.
    const Caso casos[] = {
        {"", true, 0},
        {"WITH x AS (SELECT 1) DELETE FROM Vendas", true, 0},
        {"SELECT Nada FROM Vendas", true, 315},
        {"SELECT Loja FROM Vendas", false, 316},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.instrucao);
        services->requests.clear();
        // Leaving the tab first is necessary: QTabWidget signals a change only when the index
        // differs, so setting 2 while on 2 would list nothing anew.
        janela.tabOpcoes()->setCurrentIndex(0);
        janela.txtTextoConexao()->setText(c.conexaoBoa ? connectionText : QStringLiteral("Provider=QSQLITE;Data Source=/nao/ha.db"));
        janela.txtInstrucaoSQL()->setText(QString::fromUtf8(c.instrucao));
        janela.tabOpcoes()->setCurrentIndex(2);
        EXPECT_EQ(janela.lstDimensoes()->count(), 0);
        // Zero also means that the calculated field entry is gone, not just the source's columns.
        EXPECT_EQ(janela.lstMedidas()->count(), 0);
        EXPECT_EQ(boxTexts(), c.texto ? QStringList{texto(c.texto)} : QStringList{});
    }

    services->requests.clear();
    janela.tabOpcoes()->setCurrentIndex(0);
    janela.txtTextoConexao()->setText(connectionText);
    // A line break and a comment ahead of WITH must not hide that this is a selection query.
    janela.txtInstrucaoSQL()->setText(QStringLiteral("\n  /* shops */ WITH x AS (SELECT Loja FROM Vendas) SELECT * FROM x"));
    janela.tabOpcoes()->setCurrentIndex(2);
    EXPECT_EQ(items(janela.lstDimensoes()), QStringList{QStringLiteral("Loja")});
    EXPECT_TRUE(boxTexts().isEmpty());

    struct Tipo {
        int codigo;
        bool dimensao;
    };
    // Dates, times and timestamps of every kind are dimensions.
    const Tipo tipos[] = {{7, true},   {11, true},  {129, true},  {133, true}, {134, true}, {135, true},
                          {200, true}, {201, true}, {202, true},  {203, true}, {130, false}, {72, false},
                          {5, false},  {3, false},  {131, false}, {205, false}};
    // The loop has no trace of its own, so the code is added to the failure message to show which
    // type was misjudged.
    for (const Tipo& t : tipos)
        EXPECT_EQ(ConsultaOrigem::EhDimensao(t.codigo), t.dimensao) << t.codigo;
}

// Moves the pointer over list items and checks the tip, then the empty area, then a name that
// looks like markup.
TEST_F(StatementTabTest, TheAvailableListsNameTheItemUnderThePointer)
{
    frmFonteDados janela;
    // The window is shown because the pointer positions below are taken from the items' rectangles
    // on screen.
    janela.show();
    janela.txtTextoConexao()->setText(connectionText);
    janela.txtInstrucaoSQL()->setText(statement);
    janela.tabOpcoes()->setCurrentIndex(2);
    // Row 2 is "Valor": the calculated field entry holds row 0 and "Qtd" row 1.
    janela.lstOrigem_MouseMove(janela.lstMedidas(), pointOf(janela.lstMedidas(), 2));
    EXPECT_EQ(janela.lstMedidas()->viewport()->toolTip(), QStringLiteral("Valor"));
    const QRect ultimo = janela.lstMedidas()->visualItemRect(janela.lstMedidas()->item(2));
    // Ten pixels below the last item there is nothing to name, so the tip set a moment ago must be
    // cleared rather than linger.
    janela.lstOrigem_MouseMove(janela.lstMedidas(), QPoint(ultimo.center().x(), ultimo.bottom() + 10));
    EXPECT_TRUE(janela.lstMedidas()->viewport()->toolTip().isEmpty());
    EXPECT_EQ(frmFonteDados::ItemSobCursor(janela.lstDimensoes(), pointOf(janela.lstDimensoes(), 1)), 1);
    // With no item at the point the lookup gives -1, which is never a valid row.
    EXPECT_EQ(frmFonteDados::ItemSobCursor(janela.lstFiltros(), QPoint(5, 5)), -1);

    // A column's name comes from the source: its tip shows it as it stands.
    const QString marcacao = QStringLiteral("<img src=\"/nonexistent/coluna.png\"><a href=\"x\">Valor</a>");
    // Passing the list as parent inserts the item and hands it to the list, so it needs no delete
    // and row() can find it.
    const auto* coluna = new QListWidgetItem(marcacao, janela.lstMedidas());
    janela.lstOrigem_MouseMove(janela.lstMedidas(), pointOf(janela.lstMedidas(), janela.lstMedidas()->row(coluna)));
    // Qt tooltips render text that looks like HTML, so an unescaped name would show an image and a
    // link instead of its characters. The comparison is made on the tip as displayed, not on the
    // raw string.
    EXPECT_EQ(testing_support::dica(janela.lstMedidas()->viewport()->toolTip()), testing_support::literal(marcacao));
}
