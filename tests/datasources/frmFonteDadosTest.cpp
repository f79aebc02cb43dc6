/*
 * Works the data source designer frmFonteDados as a user would and checks its boxes, the recorded
 * messages, the repository tables and the cube files. The window opens a transaction on the shared
 * connection when it is built: drops, dialog changes and deletions stay inside it, Save commits it
 * and opens a new one, and Close rolls it back. Files cannot be rolled back, so a deleted source's
 * cube goes only after a commit. Further tests cover the statement editor, the link label and the
 * display of the source's file path. Settings held in modSistema must be in place before a window
 * is built.
 */
#include "datasources/DesignerFixture.h"

#include "common/TestMain.h"
#include "datasources/EditorSql.h"
#include "datasources/ListaCampos.h"
#include "datasources/RotuloLigacao.h"
#include "datasources/frmFonteDados.h"
#include "datasources/frmFonteDadosConfig.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"
#include "shell/modSistema.h"
#include "sources/ConnectionKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <Qsci/qscilexersql.h>

using platform::Variant;

namespace {

// Keeps the display order, so comparing the result also checks how the list is sorted.
QStringList entries(const QComboBox* combo)
{
    QStringList t;
    for (int i = 0; i < combo->count(); ++i)
        t << combo->itemText(i);
    return t;
}

// The cube of a source is named by its id: source 7 would have Temp/7.cub under the program
// folder.
QString cubeOf(qint32 id)
{
    return QDir(testing_support::programFolder()).filePath(QStringLiteral("Temp/%1.cub").arg(id));
}

// Returns nothing because a fatal assertion needs a void function; a failure ends this helper but
// not the test that called it. The file is closed when f goes out of scope.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("cube");
}

// What a committed transaction left in the file, read through a connection of its own.
int countCommitted(const QString& sql)
{
    // The shared connection would see its own uncommitted rows; a separate one sees only what was
    // committed.
    auto c = platform::ado::Connection::create();
    c->open(QDir(testing_support::programFolder()).filePath(QStringLiteral("Temp/Repository.dat")));
    // Reads the first row without testing for the end, so pass a query that gives a row, such as a
    // COUNT(*).
    const int n = c->execute(sql)->value(0).toInt();
    c->close();
    return n;
}

} // namespace

// Adds two helpers to DesignerTest; the sources vendas and estoque, the connection text and the
// statement come from that base.
class frmFonteDadosTest : public DesignerTest {
protected:
    // Every field row and source, for before-and-after comparisons.
    QStringList snapshot() const
    {
        QStringList rows;
        // Each row becomes one text joined by bars. ORDER BY 1 sorts that text, so id 10 comes
        // before id 9, which does no harm as both snapshots sort alike. A null column would turn
        // its whole row into null.
        auto rs = modADO::Conexao->execute(QStringLiteral(
            "SELECT ID_Fonte_Dados_Campo || '|' || ID_Fonte_Dados || '|' || Posicao || '|' || Ordem || '|' || Caption "
            "FROM Fonte_Dados_Campos ORDER BY 1"));
        for (; !rs->isEOF(); rs->MoveNext())
            rows << rs->value(0).toString();
        auto fontes = modADO::Conexao->execute(QStringLiteral("SELECT ID_Fonte_Dados || '|' || Nome FROM Fonte_Dados ORDER BY 1"));
        for (; !fontes->isEOF(); fontes->MoveNext())
            rows << fontes->value(0).toString();
        return rows;
    }
    // Fills the boxes of a new source.
    void fillNew(frmFonteDados& janela, const QString& nome) const
    {
        // Leaves the kind, the description and both check boxes as the window set them.
        janela.txtNome()->setText(nome);
        janela.txtTextoConexao()->setText(connectionText);
        janela.txtInstrucaoSQL()->setText(statement);
    }
};

// The first window runs with a developer password and the second without one, which is the only
// difference between them.
TEST_F(frmFonteDadosTest, OpensOnTheNewSourceWithTheStoredSourcesByName)
{
    {
        // The inner scope destroys this window before the password is changed and the next one is
        // built.
        frmFonteDados janela;
        EXPECT_EQ(entries(janela.cboFonteDadosMultidimensional()),
                  (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("Estoque"), QStringLiteral("Vendas")}));
        // Entry 0, <Adicionar>, stands for a source not yet stored, which is why there is nothing
        // to delete.
        EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentIndex(), 0);
        EXPECT_FALSE(janela.cmdExcluir()->isEnabled());
        EXPECT_TRUE(janela.txtNome()->text().isEmpty());
        EXPECT_TRUE(janela.txtDescricao()->toPlainText().isEmpty());
        EXPECT_TRUE(janela.chkImportar()->isChecked());
        EXPECT_TRUE(janela.chkAtivo()->isChecked());
        EXPECT_TRUE(janela.chkAtivo()->isEnabled());
        EXPECT_EQ(janela.cboFonteDadosOrigem()->currentText(), QStringLiteral("<Outros>"));
        // The first kind's hint landed in the box and was cleared again.
        EXPECT_TRUE(janela.txtTextoConexao()->text().isEmpty());
        EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(janela.txtInstrucaoSQL()->text().isEmpty());
        EXPECT_TRUE(janela.lblAtualizacao()->text().isEmpty());
        EXPECT_EQ(janela.tabOpcoes()->currentIndex(), 0);
        EXPECT_FALSE(janela.tabOpcoes()->isTabVisible(3));
        EXPECT_EQ(janela.tabOpcoes()->tabText(2), QStringLiteral("Dimensões e medidas"));
        // The test never begins a transaction itself; the window did it on opening.
        EXPECT_TRUE(modADO::Conexao->inTransaction());
        // The developer password "abc" protects what this run saves: no warning.
        EXPECT_TRUE(janela.picExclamacao1()->isHidden());
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    }

    // Must come before the next window is built, as that is where the missing password is noticed.
    modSistema::SenhaDesenvolvedor.clear();
    services->requests.clear();
    frmFonteDados semSenha;
    // The missing password raises no message box, only the icon with its hint.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(semSenha.picExclamacao1()->isHidden());
    EXPECT_EQ(semSenha.picExclamacao1()->toolTip(), texto(408));
}

// Selects both stored sources, one that imports and one that does not, and checks the tie between
// the import box and the active box.
TEST_F(frmFonteDadosTest, AStoredSourceFillsTheBoxesAndTheImportRuleHolds)
{
    frmFonteDados janela;
    // Entries are sorted by name after <Adicionar>, so 1 is Estoque and 2 is Vendas.
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(2);
    EXPECT_TRUE(janela.cmdExcluir()->isEnabled());
    EXPECT_EQ(janela.txtNome()->text(), QStringLiteral("Vendas"));
    EXPECT_EQ(janela.txtDescricao()->toPlainText(), QStringLiteral("Vendas por loja"));
    EXPECT_EQ(janela.cboFonteDadosOrigem()->currentText(), QStringLiteral("Microsoft SQL Server 2000"));
    // The stored text, not the kind's template.
    EXPECT_EQ(janela.txtTextoConexao()->text(), connectionText);
    EXPECT_EQ(janela.txtInstrucaoSQL()->text(), statement);
    EXPECT_EQ(janela.lblAtualizacao()->text(), QStringLiteral("Atualização: 04/03/2024 05:06:07"));

    // A source that does not import is always active.
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(1);
    EXPECT_FALSE(janela.chkImportar()->isChecked());
    EXPECT_TRUE(janela.chkAtivo()->isChecked());
    EXPECT_FALSE(janela.chkAtivo()->isEnabled());
    // A source with no update date shows a dash.
    EXPECT_EQ(janela.lblAtualizacao()->text(), QStringLiteral("Atualização: -"));
    // Turning import on only frees the active box and leaves it checked.
    janela.chkImportar()->setChecked(true);
    EXPECT_TRUE(janela.chkAtivo()->isEnabled());
    EXPECT_TRUE(janela.chkAtivo()->isChecked());
    // Unchecked first, so that the check mark seen after import goes off can only come from the
    // rule.
    janela.chkAtivo()->setChecked(false);
    janela.chkImportar()->setChecked(false);
    EXPECT_TRUE(janela.chkAtivo()->isChecked());
    EXPECT_FALSE(janela.chkAtivo()->isEnabled());

    // The show box unmasks the text and is kept across sources.
    janela.chkExibirTextoConexao()->setChecked(true);
    EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Normal);
    // Moving to another entry refills the boxes but must not mask the text again while the show
    // box is checked.
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(0);
    EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Normal);
    janela.chkExibirTextoConexao()->setChecked(false);
    EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Password);
}

// Plays two runs with different developer passwords over the same stored texts: abc, under which
// the fixture's texts can be read, and xyz, under which they cannot.
TEST_F(frmFonteDadosTest, AConnectionTextIsReadOnlyUnderItsPasswordAndSaveKeepsAnUnreadOne)
{
    // The stored form is kept for comparison, since the window cannot show the plain text under
    // the other password.
    const QString stored = scalar(QStringLiteral("SELECT Texto_Conexao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString();
    modSistema::SenhaDesenvolvedor = QStringLiteral("xyz");
    {
        frmFonteDados janela;
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(2);
        // The box holds a notice in place of the text that could not be deciphered.
        EXPECT_EQ(janela.txtTextoConexao()->text(), texto(442));
        janela.txtDescricao()->setPlainText(QStringLiteral("outra"));
        // The notice is still in the box during this save. The description must change while the
        // stored connection text stays the same to the last character, or the notice would replace
        // a working connection.
        janela.cmdSalvar()->click();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Descricao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString(),
                  QStringLiteral("outra"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT Texto_Conexao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString(),
                  stored);

        // A text typed over the notice is the new connection text, under this run's password.
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(2);
        janela.txtTextoConexao()->setText(QStringLiteral("Provider=QSQLITE;Data Source=/outra.db"));
        janela.cmdSalvar()->click();
    }
    const QString novo = scalar(QStringLiteral("SELECT Texto_Conexao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString();
    // Deciphered while xyz is still the password; the result is an optional, so a text that cannot
    // be read comes back as nullopt and not as an empty string.
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(novo), std::optional<QString>(QStringLiteral("Provider=QSQLITE;Data Source=/outra.db")));
    // Back under abc the new text is the unreadable one.
    modSistema::SenhaDesenvolvedor = QStringLiteral("abc");
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(novo), std::nullopt);
    frmFonteDados janela;
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(1);
    // Estoque was not saved during the run under xyz, so its text still opens with abc.
    EXPECT_EQ(janela.txtTextoConexao()->text(), QStringLiteral("Provider=QSQLITE;Data Source=/nada.db"));
}

// Calls Validar() directly with one box wrong at a time and checks the message, the tab brought
// forward and the box given the focus.
TEST_F(frmFonteDadosTest, ValidarNamesTheFirstEmptyBoxAndItsTab)
{
    // texto 0 marks a case that passes; its tab of -1 and null focus name are placeholders that
    // the loop skips.
    struct Caso {
        const char* nome;
        const char* conexao;
        const char* instrucao;
        int texto;
        int aba;
        const char* foco;
    };
    const Caso casos[] = {
        {"   ", "x", "SELECT 1", 322, 0, "txtNome"},
        {"Nome", "", "SELECT 1", 323, 0, "txtTextoConexao"},
        {"Nome", "  ", "SELECT 1", 323, 0, "txtTextoConexao"},
        {"Nome", "x", " ", 324, 1, "txtInstrucaoSQL"},
        // Only the column listing and Test apply the SELECT-only rule.
        {"Nome", "x", "DELETE FROM T", 0, -1, nullptr},
    };
    frmFonteDados janela;
    janela.show();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Starts each case on a tab other than the expected one, so that only Validar() can have
        // brought the right one forward: 0 when tab 1 is expected, otherwise 1.
        janela.tabOpcoes()->setCurrentIndex(c.aba == 1 ? 0 : 1);
        // Without this, messages of earlier cases would be counted too.
        services->requests.clear();
        janela.txtNome()->setText(QString::fromUtf8(c.nome));
        janela.txtTextoConexao()->setText(QString::fromUtf8(c.conexao));
        janela.txtInstrucaoSQL()->setText(QString::fromUtf8(c.instrucao));
        EXPECT_EQ(janela.Validar(), c.texto == 0);
        if (c.texto == 0) {
            EXPECT_TRUE(boxTexts().isEmpty());
            continue;
        }
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas.first().text, texto(c.texto));
        EXPECT_EQ(caixas.first().title, texto(267));
        EXPECT_EQ(caixas.first().style, platform::vbOKOnly | platform::vbExclamation);
        EXPECT_EQ(janela.tabOpcoes()->currentIndex(), c.aba);
        // On a window, focusWidget() gives the child that would hold the focus once the window is
        // active, so the check does not depend on the desktop activating it. The assertion guards
        // the pointer used next.
        ASSERT_TRUE(janela.focusWidget());
        EXPECT_EQ(janela.focusWidget()->objectName(), QString::fromUtf8(c.foco));
    }
    // A refused Save writes nothing and keeps the transaction.
    const int antes = count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados"));
    // The other boxes still hold the last case, which passed, so the empty name is the only reason
    // to refuse.
    janela.txtNome()->clear();
    janela.cmdSalvar()->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados")), antes);
    EXPECT_TRUE(modADO::Conexao->inTransaction());
}

// Takes a new source from empty boxes to a committed row, including fields dropped before the
// source has an id of its own, and then saves it a second time.
TEST_F(frmFonteDadosTest, SavingANewSourceWritesOneRowGivesItTheTemporaryFieldsAndCommits)
{
    frmFonteDados janela;
    fillNew(janela, QStringLiteral("Compras"));
    janela.txtDescricao()->setPlainText(QStringLiteral("d"));
    // Possible only because import is on; a source that does not import would be forced active.
    janela.chkAtivo()->setChecked(false);
    // Two fields dropped for the new source wait under the temporary source.
    janela.tabOpcoes()->setCurrentIndex(2);
    // The drop takes what is selected in the list named by its second argument, so the selection
    // must come first.
    select(janela.lstDimensoes(), QStringLiteral("Loja"));
    janela.lstLayout_DragDrop(janela.lstLinhas(), QStringLiteral("lstDimensoes"));
    select(janela.lstMedidas(), QStringLiteral("Valor"));
    janela.lstLayout_DragDrop(janela.lstDados(), QStringLiteral("lstMedidas"));
    // Id 1 is the temporary source that holds these fields until Save gives them the new id.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = 1")), 2);
    // The added spaces and semicolon show that the statement is stored as typed, with no trimming.
    janela.txtInstrucaoSQL()->setText(QStringLiteral("  ") + statement + QStringLiteral(";"));

    const QDateTime agora(QDate(2024, 7, 8), QTime(9, 10, 11));
    // Fixes the program's clock so that the stamp left by the build can be compared exactly.
    services->clock = agora;
    janela.cmdSalvar()->click();
    // The only message is the build's report.
    EXPECT_EQ(boxTexts(), QStringList{texto(320) + QStringLiteral("\r\r") + texto(321) + QStringLiteral(" 00:00:00")});
    // Fatal, because the next line reads the id through count(), which takes just the first value
    // it finds.
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados WHERE Nome = 'Compras'")), 1);
    const qint32 id = count(QStringLiteral("SELECT ID_Fonte_Dados FROM Fonte_Dados WHERE Nome = 'Compras'"));
    auto row = modADO::Conexao->execute(
        QStringLiteral("SELECT Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, Importar_Dados, Atualizacao, Ativo "
                       "FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"),
        {Variant(id)});
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("d"));
    EXPECT_EQ(row->value(1).toInt(), 1);
    // The file path is part of the connection text, so finding it in the stored column would mean
    // the text was not enciphered.
    EXPECT_FALSE(row->value(2).toString().contains(sourceFile)) << "stored in the clear";
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(row->value(2).toString()), std::optional<QString>(connectionText));
    EXPECT_EQ(row->value(3).toString(), QStringLiteral("  ") + statement + QStringLiteral(";"));
    EXPECT_TRUE(row->value(4).toBool());
    // Written with the zero date, then stamped by the build that followed.
    EXPECT_EQ(row->value(5).toDateTime(), agora);
    EXPECT_FALSE(row->value(6).toBool());
    // Both rows changed owner: two under the new id and none left under 1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = ?"), {Variant(id)}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = 1")), 0);

    // Listed in name order; the saved source stays selected on the first tab, with its fields and its stamp.
    EXPECT_EQ(entries(janela.cboFonteDadosMultidimensional()),
              (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("Compras"), QStringLiteral("Estoque"),
                           QStringLiteral("Vendas")}));
    EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentText(), QStringLiteral("Compras"));
    EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentData().toInt(), id);
    EXPECT_EQ(janela.tabOpcoes()->currentIndex(), 0);
    EXPECT_EQ(janela.txtNome()->text(), QStringLiteral("Compras"));
    EXPECT_EQ(janela.txtInstrucaoSQL()->text(), QStringLiteral("  ") + statement + QStringLiteral(";"));
    EXPECT_EQ(items(janela.lstLinhas()), QStringList{QStringLiteral("Loja (Loja)")});
    EXPECT_TRUE(janela.cmdExcluir()->isEnabled());
    // Day comes before month: 8 July 2024 reads 08/07/2024.
    EXPECT_EQ(janela.lblAtualizacao()->text(), texto(241) + QStringLiteral(": 08/07/2024 09:10:11"));
    // Committed: another connection sees it; a new transaction is open.
    EXPECT_EQ(countCommitted(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = %1").arg(id)), 2);
    EXPECT_TRUE(modADO::Conexao->inTransaction());

    // Saving again changes that source, not a new one.
    services->requests.clear();
    janela.txtDescricao()->setPlainText(QStringLiteral("e"));
    janela.cmdSalvar()->click();
    EXPECT_EQ(boxTexts(), QStringList{texto(320) + QStringLiteral("\r\r") + texto(321) + QStringLiteral(" 00:00:00")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados WHERE Nome = 'Compras'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descricao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(id)}).toString(),
              QStringLiteral("e"));
    // The same id as after the first save, so the row was updated in place.
    EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentData().toInt(), id);
}

// Save refuses, before storing anything, what the statement test refuses, in the test's words: no selection query
// (a bare pragma, seen here; a second statement after the first, seen by the source) and a fault of the statement,
// with the source's reason. What the test takes, Save stores and builds; a source that cannot be reached now is
// still saved, and its build says why.
TEST_F(frmFonteDadosTest, SaveRefusesWhatTheStatementTestRefusesBeforeStoringIt)
{
    const struct {
        const char* caso;
        const char* instrucao;
        int texto; // 0: saved and built
        bool motivo;
    } casos[] = {
        {"a bare pragma", "PRAGMA table_info(Vendas)", 443, false},
        {"a write after the query", "SELECT Loja FROM Vendas; DELETE FROM Vendas", 326, true},
        {"an unknown table", "SELECT Loja FROM Inexistente", 326, true},
        {"a pragma read as a table", "SELECT name AS Loja FROM pragma_table_info('Vendas')", 0, false},
        {"the stored statement", "SELECT Data, Loja, Valor, Qtd FROM Vendas", 0, false},
    };
    // The lambda is called at once, which lets the value be const. Refused cases compare the table
    // with it, so they must stand before the accepted ones: an accepted save overwrites the stored
    // statement and this copy would no longer match.
    const QString guardada = [&] {
        return scalar(QStringLiteral("SELECT Instrucao_SQL FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString();
    }();
    addField(vendas, QStringLiteral("Loja"), QStringLiteral("1L"), 1);
    frmFonteDados janela;
    janela.show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(janela.cboFonteDadosMultidimensional()->findData(vendas));
        const QString instrucao = QString::fromUtf8(c.instrucao);
        janela.txtInstrucaoSQL()->setText(instrucao);
        // What the statement test says of it.
        services->requests.clear();
        janela.cmdTestarInstrucaoSQL()->click();
        // Fatal, because first() on an empty list is not allowed.
        ASSERT_EQ(boxTexts().size(), 1);
        const QString teste = boxTexts().first();
        // Text 325 opens the success report; a refusal opens with the text of its case. Only the
        // start is compared, since more may follow.
        EXPECT_TRUE(teste.startsWith(texto(c.texto == 0 ? 325 : c.texto))) << teste.toStdString();

        services->requests.clear();
        janela.cmdSalvar()->click();
        const QString depois =
            scalar(QStringLiteral("SELECT Instrucao_SQL FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString();
        if (c.texto == 0) {
            EXPECT_EQ(depois, instrucao);
            // For an accepted statement the only message is the build's report, so Save adds none
            // of its own.
            EXPECT_EQ(boxTexts(), QStringList{texto(320) + QStringLiteral("\r\r") + texto(321) + QStringLiteral(" 00:00:00")});
            continue;
        }
        EXPECT_EQ(depois, guardada);
        ASSERT_EQ(boxTexts().size(), 1);
        const QString caixa = boxTexts().first();
        // The message is laid out as refusal, blank line, text 449, blank line, reason. The
        // reason's wording belongs to the source, so the test only asks that something follows
        // this prefix.
        const QString comMotivo = texto(c.texto) + QStringLiteral("\r\r") + texto(449) + QStringLiteral("\r\r");
        if (c.motivo)
            EXPECT_TRUE(caixa.startsWith(comMotivo) && caixa.size() > comMotivo.size()) << caixa.toStdString();
        else
            EXPECT_EQ(caixa, texto(c.texto));
        // Save was clicked after the statement test, and the user is left on the statement tab
        // with the editor ready for correction.
        EXPECT_EQ(janela.tabOpcoes()->currentIndex(), 1);
        EXPECT_EQ(janela.focusWidget(), janela.txtInstrucaoSQL());
        // A refused save neither commits nor rolls back, so earlier changes in the window are
        // still pending.
        EXPECT_TRUE(modADO::Conexao->inTransaction());
    }

    // A source that cannot be reached now is saved; its build then says why it built nothing.
    services->requests.clear();
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(janela.cboFonteDadosMultidimensional()->findData(vendas));
    // The suffix makes a path where no database is expected, which stands for a source out of
    // reach.
    janela.txtTextoConexao()->setText(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(sourceFile + QStringLiteral(".ausente")));
    janela.txtInstrucaoSQL()->setText(QStringLiteral("SELECT Loja FROM Vendas"));
    janela.cmdSalvar()->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Instrucao_SQL FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString(),
              QStringLiteral("SELECT Loja FROM Vendas"));
    ASSERT_EQ(boxTexts().size(), 1);
    // Only the end is compared: the reason given by the build comes before this fixed text.
    EXPECT_TRUE(boxTexts().first().endsWith(modCubo::TextoNaoGerado(true))) << boxTexts().first().toStdString();
}

// Makes one change of each kind in a single window, closes it without saving, and compares the
// tables with a snapshot taken before.
TEST_F(frmFonteDadosTest, CloseUndoesDropsReordersFieldChangesAndDeletionsButKeepsCubeFiles)
{
    // Added before the window exists and so outside its transaction; the rollback has to leave
    // these rows alone.
    const qint32 loja = addField(vendas, QStringLiteral("Loja"), QStringLiteral("1L"), 1);
    addField(vendas, QStringLiteral("Data"), QStringLiteral("1L"), 2);
    const qint32 valor = addField(vendas, QStringLiteral("Valor"), QStringLiteral("4D"), 1);
    addField(estoque, QStringLiteral("Item"), QStringLiteral("1L"), 1);
    touch(cubeOf(estoque));
    // Taken before the window opens, it is the state that Close must restore.
    const QStringList antes = snapshot();
    {
        frmFonteDados janela;
        janela.show();
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(2);
        EXPECT_EQ(items(janela.lstLinhas()), (QStringList{QStringLiteral("Loja (Loja)"), QStringLiteral("Data (Data)")}));
        janela.tabOpcoes()->setCurrentIndex(2);
        select(janela.lstMedidas(), QStringLiteral("Qtd"));
        janela.lstLayout_DragDrop(janela.lstDados(), QStringLiteral("lstMedidas"));
        // Drags the first row of the list onto the second. Press, move and release must come in
        // this order to form one drag, which takes Loja from place 1 to place 2.
        janela.lstLayout_MouseDown(janela.lstLinhas(), pointOf(janela.lstLinhas(), 0));
        janela.lstLayout_MouseMove(janela.lstLinhas(), pointOf(janela.lstLinhas(), 1));
        janela.lstLayout_MouseUp(janela.lstLinhas());
        {
            // The dialog writes through the same connection, so even its accepted OK is part of
            // the window's transaction and is undone with it.
            frmFonteDadosConfig dialogo(valor, vendas, &janela);
            dialogo.txtTituloCampo()->setText(QStringLiteral("Receita"));
            dialogo.cmdOK()->click();
        }
        EXPECT_EQ(count(QStringLiteral("SELECT Ordem FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados_Campo = ?"), {Variant(loja)}), 2);
        // Makes sure something did change; without it the equality at the end could pass on a
        // window that did nothing.
        EXPECT_NE(snapshot(), antes);
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(1);
        // The answer has to be queued before the click, because the question is asked and answered
        // inside it.
        services->messageBoxAnswers.enqueue(platform::vbYes);
        janela.cmdExcluir()->click();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = ?"), {Variant(estoque)}), 0);
        EXPECT_EQ(entries(janela.cboFonteDadosMultidimensional()),
                  (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("Vendas")}));
        // Close ends the transaction without opening another, unlike Save.
        janela.cmdFechar()->click();
        EXPECT_FALSE(modADO::Conexao->inTransaction());
    }
    EXPECT_EQ(snapshot(), antes);
    // The file was never touched by the deletion. Had it been removed at once, the restored source
    // would be left without its cube.
    EXPECT_TRUE(QFile::exists(cubeOf(estoque)));
}

// Deletes a source, first declining and then confirming, and follows its cube file up to the
// commit.
TEST_F(frmFonteDadosTest, ADeletedSourcesCubeFileGoesOnlyWhenTheNextSaveCommits)
{
    // Both sources get a file, so that the test can also see that the other one's is left alone.
    touch(cubeOf(estoque));
    touch(cubeOf(vendas));
    frmFonteDados janela;
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(1);
    // No keeps everything.
    services->messageBoxAnswers.enqueue(platform::vbNo);
    janela.cmdExcluir()->click();
    auto perguntas = services->requestsOf(QStringLiteral("messageBox"));
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas.first().text, texto(319));
    EXPECT_EQ(perguntas.first().title, texto(273));
    // The second button, No, is the default, so pressing Enter by reflex deletes nothing.
    EXPECT_EQ(perguntas.first().style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(estoque)}), 1);
    // Declining also leaves the source selected and its boxes filled.
    EXPECT_EQ(janela.txtNome()->text(), QStringLiteral("Estoque"));

    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdExcluir()->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(estoque)}), 0);
    EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentIndex(), 0);
    // The row is gone inside the transaction, but that can still be undone, so the file stays for
    // now.
    EXPECT_TRUE(QFile::exists(cubeOf(estoque)));

    fillNew(janela, QStringLiteral("Compras"));
    // Saving an unrelated new source is enough: it commits the whole transaction, and the files of
    // sources deleted in it go then.
    janela.cmdSalvar()->click();
    EXPECT_FALSE(QFile::exists(cubeOf(estoque)));
    EXPECT_TRUE(QFile::exists(cubeOf(vendas)));
    // Read through a separate connection, so the deletion itself is known to be committed.
    EXPECT_EQ(countCommitted(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados WHERE ID_Fonte_Dados = %1").arg(estoque)), 0);
}

// Checks which kinds are offered and that choosing one overwrites the connection box with that
// kind's template or hint.
TEST_F(frmFonteDadosTest, KindsListTheOfferedEntriesAndPutTheirTemplates)
{
    frmFonteDados janela;
    QComboBox* tipos = janela.cboFonteDadosOrigem();
    QList<int> codigos;
    for (int i = 0; i < tipos->count(); ++i)
        codigos << tipos->itemData(i).toInt();
    // The codes are not continuous: 11 is not offered, so an entry's position cannot stand in for
    // its code.
    EXPECT_EQ(codigos, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(tipos->itemText(1), texto(246));

    struct Caso {
        int codigo;
        QString esperado;
    };
    // The order matters. A new source already stands on code 1, and a combo set to its current
    // entry signals nothing, so code 1 is tried only after 5 has moved it away.
    const Caso casos[] = {
        {5, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=SET_DATA_SOURCE;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\"")},
        {1, texto(247) + QStringLiteral(": ") + sources::ConnectionKinds::referenceAddress()},
        {12, QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=SET_DATABASE;User Id=SET_USER;Password=SET_PASSWORD")},
        {2, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=SET_TXT_FILE_FOLDER;Extended Properties=\"text;HDR=Yes;FMT=Delimited\"")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Typed text is there each time to show that the choice replaces it.
        janela.txtTextoConexao()->setText(QStringLiteral("digitado"));
        tipos->setCurrentIndex(tipos->findData(c.codigo));
        EXPECT_EQ(janela.txtTextoConexao()->text(), c.esperado);
    }
    // Nothing else changes.
    EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentIndex(), 0);
    EXPECT_TRUE(janela.txtNome()->text().isEmpty());
}

// The hints of Delete and of the import box speak the program's language.
TEST_F(frmFonteDadosTest, TheHintsOfDeleteAndImportFollowTheLanguage)
{
    const struct {
        int idioma;
        const char* excluir;
        const char* importar;
    } casos[] = {
        {1, "Clique para excluir a Fonte de Dados selecionada", "Quando desmarcado, utiliza conexão dinâmica"},
        {2, "Click to delete the selected Data Source", "When unchecked, uses a dynamic connection"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        // Set before the window is built, since the hints are checked with no further step after
        // construction.
        modSistema::Idioma = c.idioma;
        frmFonteDados janela;
        EXPECT_EQ(janela.cmdExcluir()->toolTip(), QString::fromUtf8(c.excluir));
        EXPECT_EQ(janela.chkImportar()->toolTip(), QString::fromUtf8(c.importar));
    }
    // The language is global and outlives this test, so it goes back to 1 for the tests that
    // follow.
    modSistema::Idioma = 1;
}

// Reads the editor once with a settings file and once without, and inserts text in between.
TEST_F(frmFonteDadosTest, TheStatementEditorTakesItsColoursFromTheSettingsFileAndInsertsAtTheCaret)
{
    const QString skins = QDir(testing_support::programFolder()).filePath(QStringLiteral("Skins"));
    QDir().mkpath(skins);
    QFile ini(QDir(skins).filePath(QStringLiteral("SyntaxEdit.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // 255 is red in the &HBBGGRR form; a key that is no number keeps the built-in colour.
    ini.write("[SQL]\nKeyword=255\nComment=verde\n");
    // Closing flushes the text to disk before the editor reads the file.
    ini.close();
    {
        EditorSql editor(QStringLiteral("e"), ini.fileName(), nullptr);
        // Style 5 of the SQL lexer is the keyword and style 1 the comment. The keyword takes its
        // colour from the file, and the comment keeps its built-in green because verde is no
        // number.
        EXPECT_EQ(editor.lexerSql()->color(5), QColor(255, 0, 0));
        EXPECT_EQ(editor.lexerSql()->color(1), QColor(0, 128, 0));
        editor.setText(QStringLiteral("SELECT * FROM "));
        editor.setCursorPosition(0, 14);
        editor.InserirTexto(QStringLiteral("Vendas"));
        // Lands after Vendas, so an insertion must leave the caret behind the text it added.
        editor.InserirTexto(QStringLiteral(" v"));
        EXPECT_EQ(editor.text(), QStringLiteral("SELECT * FROM Vendas v"));
    }
    // The second editor is given the same path with nothing there, and falls back to the built-in
    // colours and font.
    QFile::remove(ini.fileName());
    EditorSql padrao(QStringLiteral("e"), ini.fileName(), nullptr);
    EXPECT_EQ(padrao.lexerSql()->color(5), QColor(0, 0, 255));
    QStringList familias = padrao.lexerSql()->font(0).families();
    EXPECT_EQ(familias.value(0), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(padrao.lexerSql()->font(0).pointSizeF(), 9.75);
}

// The same press can become a click or a drag of the whole window; the test sends both sequences
// and counts the clicks.
TEST_F(frmFonteDadosTest, ALinkClicksOnReleaseAndMovesItsWindowWhenDragged)
{
    QWidget janela;
    janela.setGeometry(100, 100, 300, 200);
    auto* link = new RotuloLigacao(QStringLiteral("lnk"), &janela);
    link->setGeometry(10, 10, 150, 20);
    janela.show();
    int cliques = 0;
    QObject::connect(link, &RotuloLigacao::clicado, [&] { ++cliques; });
    // Sends the event straight to the label and synchronously. The global position is worked out
    // at each call from where the label is then, which matters because a drag moves its window.
    const auto mouse = [&](QEvent::Type tipo, QPoint ponto, Qt::MouseButtons botoes) {
        QMouseEvent e(tipo, QPointF(ponto), QPointF(link->mapToGlobal(ponto)), Qt::LeftButton, botoes, Qt::NoModifier);
        QApplication::sendEvent(link, &e);
    };
    mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // One pixel away from the press, and still a click: a slight tremor of the hand must not count
    // as a drag.
    mouse(QEvent::MouseButtonRelease, QPoint(6, 5), Qt::NoButton);
    EXPECT_EQ(cliques, 1);

    const QPoint antes = janela.pos();
    mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(45, 25), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(45, 25), Qt::NoButton);
    EXPECT_EQ(cliques, 1);
    // The window moves by the pointer's travel, (45, 25) minus (5, 5), which is (40, 20), and the
    // release at the end adds no click.
    EXPECT_EQ(janela.pos(), antes + QPoint(40, 20));
}

// Under the connection text the designer shows the file or folder a source reads (a SQLite database, a folder of
// text files, a workbook), by its full path: a relative path is read against the open package's folder, and a text
// of a server, or one with nothing to read a relative path against, shows nothing.
TEST_F(frmFonteDadosTest, ShowsTheFullPathOfTheFileASourceReads)
{
    // The current package is global, so it is kept here and put back at the end.
    const QString antes = modSistema::ArquivoAtual;
    const QString pasta = QDir(testing_support::programFolder()).filePath(QStringLiteral("pacotes"));
    modSistema::ArquivoAtual = QDir(pasta).filePath(QStringLiteral("vendas.lum"));
    frmFonteDados janela;
    // An empty second value means that nothing is shown. The first case also has its path tidied:
    // dados/../base.db becomes base.db in the package's folder. The absolute path is shown
    // unchanged, and .aws is kept whole although it begins with a dot.
    const struct {
        QString texto;
        QString mostrado;
    } casos[] = {
        {QStringLiteral("Provider=QSQLITE;Data Source=dados/../base.db"),
         QStringLiteral("Arquivo ou pasta da fonte de dados: ") + QDir(pasta).filePath(QStringLiteral("base.db"))},
        {QStringLiteral("Driver={SQLite3};Database=/srv/base.db"),
         QStringLiteral("Arquivo ou pasta da fonte de dados: /srv/base.db")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.aws;Extended Properties=\"text;HDR=Yes\""),
         QStringLiteral("Arquivo ou pasta da fonte de dados: ") + QDir(pasta).filePath(QStringLiteral(".aws"))},
        {QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=planilhas/vendas.xlsx;Extended Properties=\"Excel 12.0 Xml\""),
         QStringLiteral("Arquivo ou pasta da fonte de dados: ") + QDir(pasta).filePath(QStringLiteral("planilhas/vendas.xlsx"))},
        {QStringLiteral("Provider=QPSQL;Server=h;User ID=u"), QString()},
        {QStringLiteral("Provider=QSQLITE"), QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString());
        // Setting the text is enough to refresh the label; no button or change of focus is needed.
        janela.txtTextoConexao()->setText(caso.texto);
        EXPECT_EQ(janela.lblArquivoBanco()->text(), caso.mostrado);
    }
    // Plain text keeps a path that contains markup characters from being drawn as rich text.
    EXPECT_EQ(janela.lblArquivoBanco()->textFormat(), Qt::PlainText);
    // NOVO carries no folder, so the relative path that follows has nothing to be read against and
    // the label must go empty. The text is set after it because the label is refreshed by that
    // change.
    modSistema::ArquivoAtual = QStringLiteral("NOVO");
    janela.txtTextoConexao()->setText(QStringLiteral("Provider=QSQLITE;Data Source=base.db"));
    EXPECT_EQ(janela.lblArquivoBanco()->text(), QString());
    modSistema::ArquivoAtual = antes;
}
