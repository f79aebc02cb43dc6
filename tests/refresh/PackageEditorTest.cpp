/*
 * Drives the package editor form and its grid model against a real system database, with message
 * boxes and file dialogs answered by scripted services. A test usually inserts packages through
 * banco, opens the form, edits through its widgets or model, and then checks three places: what
 * the form shows, which boxes appeared and what the tables hold. Answers to dialogs must be queued
 * before the action that opens them. The last test uses the grid model without the form, to cover
 * rows held back until their package has a key.
 */
#include "refresh/RefreshFixture.h"

#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "platform/ado/Connection.h"
#include "refresh/ModeloRecordset.h"
#include "refresh/frmPacote.h"
#include "refresh/modBancoSistema.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::Variant;

namespace {

// banco reads the tables directly, past the form, so a check sees what was really stored and not
// just what the grid shows.
class PackageEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<platform::ScriptedServices>();
        modSistema::Idioma = 1;
        modSistema::PastaLocal = QStringLiteral("/dados/local");
        // Tests count whole tables, so each one relies on starting from a freshly built database
        // with no packages in it.
        construirBancoSistema();
        banco = modBancoSistema::AbrirBancoSistema();
    }
    void TearDown() override
    {
        // There is no null or closed check here, so a test that closes banco itself has to open it
        // again before it ends.
        banco->close();
        services.reset();
    }

    qint32 pacote(const QString& descricao, const QList<std::tuple<int, QString, QString>>& arquivos = {})
    {
        banco->execute(QStringLiteral("INSERT INTO Pacotes (Descricao) VALUES (?)"), {Variant(descricao)});
        // Read before the file rows are inserted, because each of those inserts changes
        // lastInsertId.
        const qint32 id = static_cast<qint32>(banco->lastInsertId());
        for (const auto& [ordem, origem, destino] : arquivos)
            banco->execute(QStringLiteral("INSERT INTO Pacotes_Arquivos (ID_Pacote, Ordem, Arquivo_Origem, Arquivo_Destino) "
                                          "VALUES (?, ?, ?, ?)"),
                           {Variant(id), Variant(ordem), Variant(origem), Variant(destino)});
        return id;
    }
    int contar(const QString& sql) { return banco->execute(sql)->value(0).toInt(); }
    // The list includes the <Adicionar> entry, so its size is the number of packages plus one.
    QStringList lista(const frmPacote& f)
    {
        QStringList itens;
        for (int i = 0; i < f.cboPacote()->count(); ++i)
            itens << f.cboPacote()->itemText(i);
        return itens;
    }
    // Reads the model and not the view, so hidden columns and edits not yet written can be checked
    // as well.
    QString celula(const frmPacote& f, int linha, const QString& coluna)
    {
        return f.modeloArquivos()->Valor(linha, coluna).toString();
    }
    // Edits through setData, the path a grid editor uses. The value stays in the row in edit and
    // reaches the table only when that row is left, confirmed or saved. A failed ASSERT ends this
    // helper but not the test.
    void escrever(frmPacote& f, int linha, const QString& coluna, const QString& texto)
    {
        auto* m = f.modeloArquivos();
        ASSERT_TRUE(m->setData(m->index(linha, m->Coluna(coluna)), texto));
    }
    // The requests pile up over a whole test, so a second box is found at index 1 unless the test
    // clears the list in between.
    QList<platform::ScriptedServices::Request> caixas() const { return services->requestsOf(QStringLiteral("messageBox")); }

    std::unique_ptr<platform::ScriptedServices> services;
    std::shared_ptr<platform::ado::Connection> banco;
};

TEST_F(PackageEditorTest, OpensOnTheNewEntryWithPackagesSortedByDescription)
{
    // Inserted out of order and in mixed case on purpose. A plain byte comparison would give
    // Diário, Mensal, anual, so the expected list proves that the sort ignores case.
    pacote(QStringLiteral("Mensal"));
    pacote(QStringLiteral("anual"));
    pacote(QStringLiteral("Diário"));
    frmPacote f;
    ASSERT_TRUE(f.Carregado());
    EXPECT_EQ(lista(f), (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("anual"), QStringLiteral("Diário"),
                                     QStringLiteral("Mensal")}));
    // Entry 0 carries the key 0 and stands for a package not stored yet, which is why there is
    // nothing to delete.
    EXPECT_EQ(f.cboPacote()->currentIndex(), 0);
    EXPECT_EQ(f.cboPacote()->itemData(0).toInt(), 0);
    EXPECT_FALSE(f.cmdExcluir()->isEnabled());
    EXPECT_TRUE(f.txtDescricao()->text().isEmpty());
    EXPECT_EQ(f.modeloArquivos()->rowCount(), 0);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Pacotes para Processamento"));

    // The grid shows order, source and destination under their captions and hides the keys.
    auto* m = f.modeloArquivos();
    const QList<std::pair<QString, QString>> visiveis = {{QStringLiteral("Ordem"), QStringLiteral("Ordem")},
                                                         {QStringLiteral("Arquivo_Origem"), QStringLiteral("Arquivo de Origem")},
                                                         {QStringLiteral("Arquivo_Destino"), QStringLiteral("Arquivo de Destino")}};
    for (const auto& [coluna, titulo] : visiveis) {
        EXPECT_FALSE(f.grdArquivos()->isColumnHidden(m->Coluna(coluna))) << coluna.toStdString();
        EXPECT_EQ(m->headerData(m->Coluna(coluna), Qt::Horizontal).toString(), titulo);
    }
    // The key columns are hidden but stay in the model, where they can still be found by name.
    EXPECT_TRUE(f.grdArquivos()->isColumnHidden(m->Coluna(QStringLiteral("ID_Arquivo"))));
    EXPECT_TRUE(f.grdArquivos()->isColumnHidden(m->Coluna(QStringLiteral("ID_Pacote"))));
    EXPECT_TRUE(caixas().isEmpty());
}

TEST_F(PackageEditorTest, NewPackageWritesItsRowsOnlyOnSaveUnderItsNewKey)
{
    // A second package with one row gives the counts a baseline: 1 row before the save and 1 + 3 =
    // 4 after it. It also shows that the save leaves other packages alone.
    const qint32 outro = pacote(QStringLiteral("Outro"), {{1, QStringLiteral("/x.lum"), QStringLiteral("/y.lum")}});
    frmPacote f;
    f.txtDescricao()->setText(QStringLiteral("  Noite  "));
    for (int i = 0; i < 3; ++i) {
        f.grdArquivos_AdicionarLinha();
        escrever(f, i, QStringLiteral("Arquivo_Origem"), QStringLiteral("/o/%1.lum").arg(i));
        escrever(f, i, QStringLiteral("Arquivo_Destino"), QStringLiteral("/d/%1.lum").arg(i));
    }
    // New rows number themselves: the third row, at index 2, gets order 3 without being typed.
    EXPECT_EQ(celula(f, 2, QStringLiteral("Ordem")), QStringLiteral("3"));
    // Nothing reaches the database before the package exists.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 1);

    f.cmdSalvar_Click();
    EXPECT_TRUE(caixas().isEmpty());
    auto novo = banco->execute(QStringLiteral("SELECT ID_Pacote, Descricao FROM Pacotes WHERE ID_Pacote <> ?"), {Variant(outro)});
    ASSERT_EQ(novo->RecordCount(), 1);
    // The description is stored with its outer blanks. They matter only to the test for an empty
    // description, which refuses text made of white space alone.
    EXPECT_EQ(novo->value(1).toString(), QStringLiteral("  Noite  "));
    const qint32 id = novo->value(0).toInt();
    auto pares = banco->execute(QStringLiteral("SELECT Ordem, Arquivo_Origem, Arquivo_Destino FROM Pacotes_Arquivos "
                                               "WHERE ID_Pacote = ? ORDER BY Ordem"),
                                {Variant(id)});
    ASSERT_EQ(pares->RecordCount(), 3);
    // The recordset moves along with the index, so row i must hold order i + 1 and the files
    // numbered i.
    for (int i = 0; i < 3; ++i, pares->MoveNext()) {
        EXPECT_EQ(pares->value(0).toInt(), i + 1);
        EXPECT_EQ(pares->value(1).toString(), QStringLiteral("/o/%1.lum").arg(i));
        EXPECT_EQ(pares->value(2).toString(), QStringLiteral("/d/%1.lum").arg(i));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 4);

    // The saved package stays on show with its rows; the list holds it.
    EXPECT_EQ(f.cboPacote()->currentData().toInt(), id);
    EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("  Noite  "));
    EXPECT_EQ(f.modeloArquivos()->rowCount(), 3);
    // Three entries: <Adicionar>, Outro and the package just saved.
    EXPECT_EQ(lista(f).size(), 3);
}

TEST_F(PackageEditorTest, BlankDescriptionIsRefused)
{
    // An empty text, spaces and a tab all count as no description. Each round uses a new form, so
    // nothing carries over from the one before.
    for (const QString& descricao : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
        frmPacote f;
        f.txtDescricao()->setText(descricao);
        // The added row shows that a refused save writes neither the package nor its rows.
        f.grdArquivos_AdicionarLinha();
        f.cmdSalvar_Click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, QStringLiteral("Por favor, informe a descrição do pacote."));
        EXPECT_EQ(caixas().first().style, platform::vbExclamation);
        EXPECT_EQ(caixas().first().title, QStringLiteral("Atenção"));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 0);
        // Cleared so that the next round again expects exactly one box.
        services->requests.clear();
    }
}

TEST_F(PackageEditorTest, ExistingPackageShowsItsRowsBySourceAndWritesEdits)
{
    // Sources run against the order numbers, so the two sorts can be told apart: by source the
    // grid shows /a, /b, /c, which are orders 2, 3 and 1.
    const qint32 id = pacote(QStringLiteral("P"), {{1, QStringLiteral("/c.lum"), QStringLiteral("/1.lum")},
                                                 {2, QStringLiteral("/a.lum"), QStringLiteral("/2.lum")},
                                                 {3, QStringLiteral("/b.lum"), QStringLiteral("/3.lum")}});
    pacote(QStringLiteral("Q"), {{1, QStringLiteral("/q.lum"), QStringLiteral("/q2.lum")}});
    frmPacote f;
    // Index 0 is <Adicionar>, so P, the first by description, is at 1 and Q at 2.
    f.cboPacote()->setCurrentIndex(1);
    EXPECT_TRUE(f.cmdExcluir()->isEnabled());
    EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("P"));
    ASSERT_EQ(f.modeloArquivos()->rowCount(), 3);
    EXPECT_EQ(celula(f, 0, QStringLiteral("Arquivo_Origem")), QStringLiteral("/a.lum"));
    EXPECT_EQ(celula(f, 2, QStringLiteral("Arquivo_Origem")), QStringLiteral("/c.lum"));

    // Editing one row, then another, writes the first when it is left.
    escrever(f, 0, QStringLiteral("Arquivo_Destino"), QStringLiteral("/novo.lum"));
    escrever(f, 1, QStringLiteral("Arquivo_Destino"), QStringLiteral("/outro.lum"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE Arquivo_Destino = '/novo.lum'")), 1);
    // A new row takes the package's key; Save writes the row in edit and the description.
    f.grdArquivos_AdicionarLinha();
    // The highest order of this package is 3, so the new row gets 4. The row of Q has no part in
    // it.
    EXPECT_EQ(celula(f, 3, QStringLiteral("Ordem")), QStringLiteral("4"));
    escrever(f, 3, QStringLiteral("Arquivo_Origem"), QStringLiteral("/d.lum"));
    f.txtDescricao()->setText(QStringLiteral("P2"));
    f.cmdSalvar_Click();
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE ID_Pacote = %1").arg(id)), 4);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE Arquivo_Destino = '/outro.lum'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes WHERE Descricao = 'P2'")), 1);
    // Four rows of P and the untouched one of Q.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 5);
    // Still on show after its Save, as saved.
    EXPECT_EQ(f.cboPacote()->currentData().toInt(), id);
    EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("P2"));
    EXPECT_EQ(f.modeloArquivos()->rowCount(), 4);
}

// An order number may occur only once in a package. The collision shows when the row is written,
// not while it is typed: setData accepts the value and ConfirmarLinha returns false.
TEST_F(PackageEditorTest, RepeatedOrderIsRefusedAndTheRowEditCancelled)
{
    const qint32 id = pacote(QStringLiteral("P"), {{1, QStringLiteral("/a.lum"), QStringLiteral("/1.lum")},
                                                 {2, QStringLiteral("/b.lum"), QStringLiteral("/2.lum")}});
    frmPacote f;
    f.cboPacote()->setCurrentIndex(1);
    // A stored row gets its stored values back.
    escrever(f, 1, QStringLiteral("Ordem"), QStringLiteral("1"));
    EXPECT_FALSE(f.modeloArquivos()->ConfirmarLinha());
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, QStringLiteral("Por favor, verifique se os números do campo 'Ordem' estão repetidos."));
    EXPECT_EQ(caixas().first().title, QStringLiteral("Atenção"));
    EXPECT_EQ(celula(f, 1, QStringLiteral("Ordem")), QStringLiteral("2"));
    // A new row goes.
    f.grdArquivos_AdicionarLinha();
    // The new row would be numbered 3 by itself; typing 2 makes it collide with the stored second
    // row.
    escrever(f, 2, QStringLiteral("Ordem"), QStringLiteral("2"));
    escrever(f, 2, QStringLiteral("Arquivo_Origem"), QStringLiteral("/c.lum"));
    f.txtDescricao()->setText(QStringLiteral("P"));
    f.cmdSalvar_Click();
    // One box from the refused edit above and one from this save.
    EXPECT_EQ(caixas().size(), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE ID_Pacote = %1").arg(id)), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE Arquivo_Origem = '/c.lum'")), 0);
}

TEST_F(PackageEditorTest, CellButtonsPickFilesThroughTheDialogs)
{
    frmPacote f;
    f.grdArquivos_AdicionarLinha();
    auto* m = f.modeloArquivos();
    const QModelIndex origem = m->index(0, m->Coluna(QStringLiteral("Arquivo_Origem")));
    const QModelIndex destino = m->index(0, m->Coluna(QStringLiteral("Arquivo_Destino")));

    // Cancelled: the cell stays as it was.
    escrever(f, 0, QStringLiteral("Arquivo_Origem"), QStringLiteral("/antes.lum"));
    // An empty answer stands for a cancelled dialog.
    services->fileAnswers.enqueue(QString());
    f.grdArquivos_ClickCellButton(origem);
    EXPECT_EQ(celula(f, 0, QStringLiteral("Arquivo_Origem")), QStringLiteral("/antes.lum"));

    services->fileAnswers.enqueue(QStringLiteral("/dados/local/vendas.lum"));
    f.grdArquivos_ClickCellButton(origem);
    EXPECT_EQ(celula(f, 0, QStringLiteral("Arquivo_Origem")), QStringLiteral("/dados/local/vendas.lum"));
    services->fileAnswers.enqueue(QStringLiteral("/saida/vendas.lum"));
    f.grdArquivos_ClickCellButton(destino);
    EXPECT_EQ(celula(f, 0, QStringLiteral("Arquivo_Destino")), QStringLiteral("/saida/vendas.lum"));
    // Other columns open nothing.
    f.grdArquivos_ClickCellButton(m->index(0, m->Coluna(QStringLiteral("Ordem"))));

    const auto abrir = services->requestsOf(QStringLiteral("openFileName"));
    // Two requests, because the cancelled dialog was opened too.
    ASSERT_EQ(abrir.size(), 2);
    EXPECT_EQ(abrir[0].fileDialog.title, QStringLiteral("Abrir arquivo com Painéis de Bordo"));
    EXPECT_EQ(abrir[0].fileDialog.folder, QStringLiteral("/dados/local"));
    EXPECT_EQ(abrir[0].fileDialog.filter, QStringLiteral("Arquivo com Painéis de Bordo do Lumetra (*.lum)"));
    const auto salvar = services->requestsOf(QStringLiteral("saveFileName"));
    ASSERT_EQ(salvar.size(), 1);
    EXPECT_EQ(salvar[0].fileDialog.title, QStringLiteral("Salvar arquivo com Painéis de Bordo"));
    // The Save dialog starts where the dialog was used last.
    EXPECT_EQ(salvar[0].fileDialog.folder, QStringLiteral("/dados/local"));
}

TEST_F(PackageEditorTest, TypingInTheGridAndItsCellButtonReachTheDatabase)
{
    const qint32 id = pacote(QStringLiteral("P"), {{1, QStringLiteral("/a.lum"), QStringLiteral("/1.lum")}});
    frmPacote f;
    f.show();
    f.cboPacote()->setCurrentIndex(1);
    auto* m = f.modeloArquivos();
    const QModelIndex destino = m->index(0, m->Coluna(QStringLiteral("Arquivo_Destino")));
    f.grdArquivos()->setCurrentIndex(destino);
    f.grdArquivos()->edit(destino);
    // While a cell is being edited, indexWidget returns its editor, which holds both the text
    // field and the button.
    QWidget* editor = f.grdArquivos()->indexWidget(destino);
    ASSERT_NE(editor, nullptr);
    auto* botao = editor->findChild<QToolButton*>();
    ASSERT_NE(botao, nullptr);
    services->fileAnswers.enqueue(QStringLiteral("/saida/escolhido.lum"));
    botao->click();
    // The chosen name is so far only in the editor's text field, not in the table, so the save has
    // to commit the editor first.
    EXPECT_EQ(editor->findChild<QLineEdit*>()->text(), QStringLiteral("/saida/escolhido.lum"));
    // Save closes the editor, which writes its text, and then the row.
    f.txtDescricao()->setText(QStringLiteral("P"));
    // Clicks the real button instead of calling the handler, so the signal connection is tested as
    // well.
    f.cmdSalvar()->click();
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE ID_Pacote = %1 "
                                    "AND Arquivo_Destino = '/saida/escolhido.lum'")
                         .arg(id)),
              1);
}

TEST_F(PackageEditorTest, DeletingRowsAsksNothingDeletingThePackageAsks)
{
    const qint32 id = pacote(QStringLiteral("P"), {{1, QStringLiteral("/a.lum"), QStringLiteral("/1.lum")},
                                                 {2, QStringLiteral("/b.lum"), QStringLiteral("/2.lum")}});
    frmPacote f;
    f.cboPacote()->setCurrentIndex(1);
    // The grid is sorted by source, so row 0 is /a.lum with order 1.
    f.grdArquivos()->selectRow(0);
    f.grdArquivos_ExcluirLinhas();
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE Arquivo_Origem = '/b.lum'")), 1);
    EXPECT_EQ(f.modeloArquivos()->rowCount(), 1);
    // A row added now is numbered after the one left, not after the count of rows.
    f.grdArquivos_AdicionarLinha();
    // The row left has order 2, so the next is 3. Counting rows would give 1 + 1 = 2 and collide
    // with it.
    EXPECT_EQ(celula(f, 1, QStringLiteral("Ordem")), QStringLiteral("3"));
    escrever(f, 1, QStringLiteral("Arquivo_Origem"), QStringLiteral("/c.lum"));
    EXPECT_TRUE(f.modeloArquivos()->ConfirmarLinha());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 2);

    // Answering No must leave the package in place; the same click with Yes further down removes
    // it.
    services->messageBoxAnswers.enqueue(platform::vbNo);
    f.cmdExcluir_Click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].text, QStringLiteral("Você realmente deseja excluir este pacote?"));
    EXPECT_EQ(caixas()[0].title, QStringLiteral("Confirmação de Exclusão"));
    // The second button is the default, so pressing Enter by accident answers No.
    EXPECT_EQ(caixas()[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes")), 1);

    services->messageBoxAnswers.enqueue(platform::vbYes);
    f.cmdExcluir_Click();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes WHERE ID_Pacote = %1").arg(id)), 0);
    // Deleting the package takes its file rows along, both the stored one and the one added in
    // this test.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 0);
    EXPECT_EQ(lista(f), QStringList{QStringLiteral("<Adicionar>")});
    EXPECT_FALSE(f.cmdExcluir()->isEnabled());
}

TEST_F(PackageEditorTest, PackageNamedByAProcessingIsKept)
{
    const qint32 id = pacote(QStringLiteral("P"));
    // The detail row is enough to hold the package; no Processamento row is added for it here.
    banco->execute(QStringLiteral("INSERT INTO Processamento_Detalhe (ID_Processamento, ID_Pacote, Ordem) VALUES (1, ?, 1)"),
                   {Variant(id)});
    frmPacote f;
    f.cboPacote()->setCurrentIndex(1);
    services->messageBoxAnswers.enqueue(platform::vbYes);
    f.cmdExcluir_Click();
    // The first box asks for confirmation and the second reports that the delete was refused.
    ASSERT_EQ(caixas().size(), 2);
    EXPECT_TRUE(caixas()[1].text.startsWith(QStringLiteral("Pode já existir um registro")));
    EXPECT_EQ(caixas()[1].style, platform::vbCritical);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes")), 1);
    // <Adicionar> and P: the refused package stays in the list.
    EXPECT_EQ(lista(f).size(), 2);
}

TEST_F(PackageEditorTest, ChoosingAnotherPackageDropsAnUnsavedDescription)
{
    pacote(QStringLiteral("A"));
    pacote(QStringLiteral("B"));
    frmPacote f;
    f.cboPacote()->setCurrentIndex(1);
    f.txtDescricao()->setText(QStringLiteral("mudado"));
    // Changing the selection reloads the description from the chosen package, without a question
    // and without saving. Going back to A then shows its stored text.
    f.cboPacote()->setCurrentIndex(2);
    EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("B"));
    f.cboPacote()->setCurrentIndex(1);
    EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("A"));
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes WHERE Descricao = 'mudado'")), 0);
}

TEST_F(PackageEditorTest, ClosingDropsOnlyTheRowInEdit)
{
    pacote(QStringLiteral("P"), {{1, QStringLiteral("/a.lum"), QStringLiteral("/1.lum")}});
    {
        frmPacote f;
        f.cboPacote()->setCurrentIndex(1);
        escrever(f, 0, QStringLiteral("Arquivo_Destino"), QStringLiteral("/perdido.lum"));
        f.cmdFechar_Click();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE Arquivo_Destino = '/1.lum'")), 1);
}

TEST_F(PackageEditorTest, MissingDatabaseIsReportedAndNothingIsCreated)
{
    // The connection is closed before its file is removed.
    banco->close();
    QFile::remove(modBancoSistema::CaminhoBancoSistema());
    frmPacote f;
    EXPECT_FALSE(f.Carregado());
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_TRUE(caixas()[0].text.contains(QStringLiteral("Lumetra.dat")));
    EXPECT_EQ(caixas()[0].style, platform::vbCritical);
    EXPECT_FALSE(f.cmdSalvar()->isEnabled());
    // SQLite by default creates a missing file when it is opened, so this checks that the form's
    // attempt did not leave an empty database behind.
    EXPECT_FALSE(QFile::exists(modBancoSistema::CaminhoBancoSistema()));
    // Rebuilt and opened again because TearDown closes banco.
    construirBancoSistema();
    banco = modBancoSistema::AbrirBancoSistema();
}

// The rows of a package that does not exist yet: kept until the owner writes them all.
TEST_F(PackageEditorTest, DeferredRowsAreWrittenTogetherAndARefusedOneDoesNotStopTheRest)
{
    const qint32 id = pacote(QStringLiteral("P"));
    ModeloRecordset m;
    // No package has the key 0, so the recordset starts empty and only supplies the columns for
    // new rows.
    m.DefinirRecordset(banco->openUpdatable(QStringLiteral("SELECT * FROM Pacotes_Arquivos WHERE ID_Pacote = 0")), true);
    QStringList erros;
    // The signal comes for a row just before it is written, which lets the owner fill in a key
    // that was unknown when the row was typed.
    QObject::connect(&m, &ModeloRecordset::antesDeGravar, &m,
                     [&](int linha) { m.DefinirValor(linha, QStringLiteral("ID_Pacote"), Variant(id)); });
    QObject::connect(&m, &ModeloRecordset::erroGravacao, &m, [&](int codigo, const QString&) {
        erros << QString::number(codigo);
    });
    // Traced through the test: four rows with orders 1, 1, 2, 3; /c is removed unwritten, the
    // second 1 is refused, and /a and /b are stored.
    const QList<std::pair<int, QString>> linhas = {{1, QStringLiteral("/a")}, {1, QStringLiteral("/repetida")},
                                                   {2, QStringLiteral("/b")}, {3, QStringLiteral("/c")}};
    for (const auto& [ordem, origem] : linhas) {
        const int linha = m.AdicionarLinha();
        m.setData(m.index(linha, m.Coluna(QStringLiteral("Ordem"))), ordem);
        m.setData(m.index(linha, m.Coluna(QStringLiteral("Arquivo_Origem"))), origem);
    }
    // An unwritten row just goes.
    m.removeRows(3, 1);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 0);

    // False means that at least one row was refused, not that nothing was written.
    EXPECT_FALSE(m.ConfirmarTodas());
    EXPECT_EQ(erros, QStringList{QStringLiteral("3617")});
    // The refused row leaves the model as well, so /b moves up from row 2 to row 1.
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE ID_Pacote = %1").arg(id)), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE Arquivo_Origem = '/repetida'")), 0);
    // The written rows carry their new keys, so they can be deleted again.
    EXPECT_GT(m.Valor(1, QStringLiteral("ID_Arquivo")).toInt(), 0);
    // Unlike the removal before the write, this one deletes the stored rows from the table.
    EXPECT_TRUE(m.removeRows(0, 2));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 0);
}

} // namespace
