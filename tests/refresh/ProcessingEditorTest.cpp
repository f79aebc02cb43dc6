/*
 * Drives the batch processing window frmProcessamento without a user and compares what it shows
 * with what it stores. A typical test stores packages and processings through the fixture, opens
 * the window, drops, drags or deletes entries, calls Save, and then reads the detail rows back
 * through the fixture's own connection banco. That second connection separates edits that were
 * saved from those pending in the window. Message boxes and file openings go through the scripted
 * services, so answers have to be queued before the click that asks for them. The last tests cover
 * the waiting state, the log link and a system database that can't be opened.
 */
#include "refresh/LoteFixture.h"
#include "refresh/RefreshFixture.h"

#include "core/modSistema.h"
#include "datasources/RotuloLigacao.h"
#include "platform/ProgramFolder.h"
#include "refresh/frmProcessamento.h"
#include "refresh/modBancoSistema.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using platform::Variant;

namespace {

// Packages A to D in the system database; the window opens on them.
class ProcessingEditorTest : public LoteTest {
protected:
    // The packages are stored in the order D, B, A, C, so a list that reads A to D proves the
    // window sorts by name and does not follow insertion order.
    void SetUp() override
    {
        LoteTest::SetUp();
        for (const char* nome : {"D", "B", "A", "C"})
            ids.insert(QString::fromLatin1(nome), pacote(QString::fromLatin1(nome)));
    }

    static QStringList textos(const QListWidget* lista)
    {
        QStringList t;
        for (int i = 0; i < lista->count(); ++i)
            t << lista->item(i)->text();
        return t;
    }
    static QStringList textos(const QComboBox* combo)
    {
        QStringList t;
        for (int i = 0; i < combo->count(); ++i)
            t << combo->itemText(i);
        return t;
    }
    // Selects the named entries of lstPacotes (the current one last) and drops them.
    static void soltar(frmProcessamento& f, const QStringList& nomes)
    {
        // Clearing the selection first keeps entries of an earlier drop out. The order of nomes
        // has no effect, because the loop walks the list from top to bottom.
        QListWidget* l = f.lstPacotes();
        l->clearSelection();
        for (int i = 0; i < l->count(); ++i)
            if (nomes.contains(l->item(i)->text())) {
                // Select adds the row to the selection where the default command would replace it,
                // so several rows stay selected together. The last match becomes the current
                // entry, which the drop handler needs.
                l->setCurrentRow(i, QItemSelectionModel::Select);
            }
        f.lstPacotesSelecionados_DragDrop(l);
    }
    // The point is in the coordinates of alvo, so list tests pass the viewport, not the list
    // itself. sendEvent delivers at once, and the effect can be checked on the next line.
    void mouse(QWidget* alvo, QEvent::Type tipo, QPoint ponto, Qt::MouseButton botao = Qt::LeftButton)
    {
        // Qt separates the button that caused the event from the buttons held during it. A move
        // has no causing button but reports botao as held; a release names botao and reports none
        // held.
        QMouseEvent e(tipo, QPointF(ponto), alvo->mapToGlobal(QPointF(ponto)), tipo == QEvent::MouseMove ? Qt::NoButton : botao,
                      tipo == QEvent::MouseButtonRelease ? Qt::NoButton : botao, Qt::NoModifier);
        QApplication::sendEvent(alvo, &e);
    }
    static void tecla(QWidget* alvo, int codigo, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, codigo, modificadores);
        QApplication::sendEvent(alvo, &e);
    }
    // visualItemRect answers in viewport coordinates, which matches the widget that mouse() gets.
    // Rows are looked up at call time, so after a swap the same number means another entry.
    static QPoint centroDaLinha(QListWidget* l, int linha) { return l->visualItemRect(l->item(linha)).center(); }

    // Package name to its ID_Pacote, filled by SetUp for A to D. A package that a test adds
    // itself, such as E, is not in here.
    QMap<QString, qint32> ids;
};

// The Ordem of every detail row of one processing id, read on a second connection (committed rows only).
QList<int> ordensGravadas(platform::ado::Connection& c, qint32 idProcessamento)
{
    QList<int> o;
    // Rows with equal Ordem are expected in some tests, so the detail id breaks the tie. The
    // result holds the numbers alone; which package has which number is checked through the
    // window's list.
    for (auto rs = c.execute(QStringLiteral("SELECT Ordem FROM Processamento_Detalhe WHERE ID_Processamento = ? "
                                            "ORDER BY Ordem, ID_Processamento_Detalhe"),
                             {Variant(idProcessamento)});
         !rs->isEOF(); rs->MoveNext())
        o << rs->value(0).toInt();
    return o;
}

TEST_F(ProcessingEditorTest, OpensOnTheNewEntryWithEveryPackageAvailable)
{
    processamento(QStringLiteral("Semanal"), {ids[QStringLiteral("A")]});
    // Stored after Semanal but expected before it: the order ignores case. Compared by character
    // code, the capital S would come before the small d.
    processamento(QStringLiteral("diário"), {});
    frmProcessamento f;
    ASSERT_TRUE(f.Carregado());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Processamento em Lote"));
    EXPECT_EQ(f.size(), QSize(690, 584));
    EXPECT_EQ(textos(f.cboProcessamento()),
              (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("diário"), QStringLiteral("Semanal")}));
    EXPECT_EQ(f.cboProcessamento()->currentIndex(), 0);
    // The <Adicionar> entry carries processing id 1, a real row that holds the drops of a
    // processing not yet saved. Queries elsewhere leave it out with ID_Processamento <> 1.
    EXPECT_EQ(f.cboProcessamento()->currentData().toInt(), 1);
    EXPECT_FALSE(f.cmdExcluir()->isEnabled());
    EXPECT_TRUE(f.txtDescricao()->text().isEmpty());
    EXPECT_EQ(textos(f.lstPacotes()), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(f.lstPacotesSelecionados()->count(), 0);
    EXPECT_EQ(f.txtData()->dateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("14/12/2024 11:30"));
    EXPECT_EQ(f.txtData()->displayFormat(), QStringLiteral("dd/MM/yyyy HH:mm"));
    // The interval is set from the start, but the timer runs only once cmdIniciar has put the
    // window into the waiting state.
    EXPECT_FALSE(f.tmrProcessamento()->isActive());
    EXPECT_EQ(f.tmrProcessamento()->interval(), 1000);
    EXPECT_FALSE(f.cmdParar()->isEnabled());
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    // No developer password: the warning sign shows.
    EXPECT_FALSE(f.picExclamacao1()->isHidden());
    EXPECT_EQ(f.picExclamacao1()->toolTip(), QStringLiteral("O texto de conexão está desprotegido"));
    EXPECT_EQ(f.lblAbrir()->text(), QStringLiteral("Abrir arquivo de registros"));

    // A stored processing shows its description and its packages; the others stay available.
    f.cboProcessamento()->setCurrentIndex(2);
    EXPECT_TRUE(f.cmdExcluir()->isEnabled());
    EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("Semanal"));
    EXPECT_EQ(textos(f.lstPacotesSelecionados()), QStringList{"A"});
    EXPECT_EQ(textos(f.lstPacotes()), (QStringList{"B", "C", "D"}));

    // The password is a global that outlives the test, so it is cleared again below. Only EXPECT
    // checks stand in between, because a failing ASSERT would return early and leave it set for
    // later tests.
    modSistema::SenhaDesenvolvedor = QStringLiteral("dev");
    frmProcessamento g;
    EXPECT_TRUE(g.picExclamacao1()->isHidden());
    modSistema::SenhaDesenvolvedor.clear();
}

TEST_F(ProcessingEditorTest, ThreeDroppedOnTwoTakeNumberThreeAndAnyClickNumbersThemOneToFive)
{
    const qint32 e = pacote(QStringLiteral("E"));
    const qint32 id = processamento(QStringLiteral("Noite"), {ids[QStringLiteral("D")], e});
    frmProcessamento f;
    f.cboProcessamento()->setCurrentIndex(1);
    ASSERT_EQ(textos(f.lstPacotesSelecionados()), (QStringList{"D", "E"}));
    // The names are given as C, A, B on purpose: the result must follow the available list, not
    // the call.
    soltar(f, {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")});
    // In drop order, which is the order of the available list.
    EXPECT_EQ(textos(f.lstPacotesSelecionados()), (QStringList{"D", "E", "A", "B", "C"}));
    f.cmdSalvar_Click();
    // Two entries were there before the drop, so all three new ones get 2 + 1 = 3. Equal numbers
    // are a valid stored state until something renumbers the list.
    EXPECT_EQ(ordensGravadas(*banco, id), (QList<int>{1, 2, 3, 3, 3}));

    f.cboProcessamento()->setCurrentIndex(1);
    QWidget* area = f.lstPacotesSelecionados()->viewport();
    // Press and release on the same row, with no move in between, swap nothing. The click alone
    // makes the window number the list by position, which turns 1, 2, 3, 3, 3 into 1 to 5.
    mouse(area, QEvent::MouseButtonPress, centroDaLinha(f.lstPacotesSelecionados(), 3));
    mouse(area, QEvent::MouseButtonRelease, centroDaLinha(f.lstPacotesSelecionados(), 3));
    f.cmdSalvar_Click();
    EXPECT_EQ(ordensGravadas(*banco, id), (QList<int>{1, 2, 3, 4, 5}));
    f.cboProcessamento()->setCurrentIndex(1);
    EXPECT_EQ(textos(f.lstPacotesSelecionados()), (QStringList{"D", "E", "A", "B", "C"}));
}

TEST_F(ProcessingEditorTest, DraggingAnEntryMovesItOnePlacePerSwapAndStoresTheNewOrder)
{
    const qint32 id = processamento(QStringLiteral("Noite"), {ids[QStringLiteral("A")], ids[QStringLiteral("B")],
                                                              ids[QStringLiteral("C")], ids[QStringLiteral("D")]});
    frmProcessamento f;
    f.cboProcessamento()->setCurrentIndex(1);
    QListWidget* l = f.lstPacotesSelecionados();
    QWidget* area = l->viewport();
    // A goes down past B and C.
    mouse(area, QEvent::MouseButtonPress, centroDaLinha(l, 0));
    // The pointer enters row 1, so A changes places with B and now sits in row 1 itself.
    mouse(area, QEvent::MouseMove, centroDaLinha(l, 1));
    EXPECT_EQ(textos(l), (QStringList{"B", "A", "C", "D"}));
    // The pointer is still over row 1, where the dragged A already is, so this move must not swap
    // it back. The next move to row 2 swaps A with C.
    mouse(area, QEvent::MouseMove, centroDaLinha(l, 1));
    mouse(area, QEvent::MouseMove, centroDaLinha(l, 2));
    EXPECT_EQ(textos(l), (QStringList{"B", "C", "A", "D"}));
    // The release ends the drag. The helper still reports the left button as held in the move that
    // follows, so the unchanged order shows that a new press is needed before entries move again.
    mouse(area, QEvent::MouseButtonRelease, centroDaLinha(l, 2));
    // Moving without the button does nothing.
    mouse(area, QEvent::MouseMove, centroDaLinha(l, 0));
    EXPECT_EQ(textos(l), (QStringList{"B", "C", "A", "D"}));
    f.cmdSalvar_Click();
    f.cboProcessamento()->setCurrentIndex(1);
    EXPECT_EQ(textos(f.lstPacotesSelecionados()), (QStringList{"B", "C", "A", "D"}));
    // The four numbers stay 1 to 4 without gaps; the new order shows in the list read above, since
    // this query tells nothing about the packages.
    EXPECT_EQ(ordensGravadas(*banco, id), (QList<int>{1, 2, 3, 4}));

    // The item under a point, in twips: -1 below the last item and outside.
    const QPoint sob = centroDaLinha(l, 3);
    // ItemSobCursor takes twips, at 15 to the pixel, so the pixel position is multiplied. Adding
    // 200 pixels to the centre of the last row gives a point below the list's content.
    EXPECT_EQ(f.ItemSobCursor(l, sob.x() * 15, sob.y() * 15), 3);
    EXPECT_EQ(f.ItemSobCursor(l, sob.x() * 15, (sob.y() + 200) * 15), -1);
    EXPECT_EQ(f.ItemSobCursor(l, -300, -300), -1);
}

TEST_F(ProcessingEditorTest, DeleteKeyRemovesTheSelectedAndLeavesTheGaps)
{
    const qint32 id = processamento(QStringLiteral("Noite"), {ids[QStringLiteral("A")], ids[QStringLiteral("B")],
                                                              ids[QStringLiteral("C")]});
    frmProcessamento f;
    f.cboProcessamento()->setCurrentIndex(1);
    QListWidget* l = f.lstPacotesSelecionados();
    // A key without a current item does nothing.
    tecla(l, Qt::Key_Delete);
    EXPECT_EQ(l->count(), 3);
    l->setCurrentRow(1);
    // Backspace is sent with a current and selected entry, so the unchanged count shows that the
    // key itself is ignored.
    tecla(l, Qt::Key_Backspace);
    EXPECT_EQ(l->count(), 3);
    tecla(l, Qt::Key_Delete);
    EXPECT_EQ(textos(l), (QStringList{"A", "C"}));
    // A removed package goes back to the available list in its sorted place: B stands before D,
    // which was never part of this processing.
    EXPECT_EQ(textos(f.lstPacotes()), (QStringList{"B", "D"}));
    f.cmdSalvar_Click();
    // Removing B, number 2 of 1, 2, 3, leaves 1 and 3. Unlike a mouse click, the key does not
    // renumber what remains.
    EXPECT_EQ(ordensGravadas(*banco, id), (QList<int>{1, 3}));

    // The keypad's decimal key removes as well, several at once.
    f.cboProcessamento()->setCurrentIndex(1);
    l->selectAll();
    // Makes row 0 current without dropping the selection of the other row, so that the key finds a
    // current entry and removes both.
    l->setCurrentRow(0, QItemSelectionModel::Select);
    // On keyboards whose keypad has a comma as decimal key, Qt reports Key_Comma with
    // KeypadModifier and not Key_Delete.
    tecla(l, Qt::Key_Comma, Qt::KeypadModifier);
    EXPECT_EQ(l->count(), 0);
    // And on an empty list nothing happens.
    tecla(l, Qt::Key_Delete);
    f.cmdSalvar_Click();
    EXPECT_TRUE(ordensGravadas(*banco, id).isEmpty());
}

TEST_F(ProcessingEditorTest, ASavedNewProcessingOwnsItsDropsAndCloseWithoutSaveDropsThem)
{
    {
        frmProcessamento f;
        // Dropped while the processing has no description or id of its own, so the two rows belong
        // to the temporary entry until Save hands them over.
        soltar(f, {QStringLiteral("A"), QStringLiteral("C")});
        // The blanks around the name are kept on purpose: they must come back unchanged in the
        // combo, in the text field and in the query below.
        f.txtDescricao()->setText(QStringLiteral("  Noite  "));
        f.cmdSalvar_Click();
        // The saved processing stays on show with its packages.
        EXPECT_EQ(f.cboProcessamento()->currentIndex(), 1);
        EXPECT_EQ(textos(f.cboProcessamento()), (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("  Noite  ")}));
        EXPECT_EQ(f.txtDescricao()->text(), QStringLiteral("  Noite  "));
        EXPECT_EQ(textos(f.lstPacotesSelecionados()), (QStringList{"A", "C"}));
        EXPECT_TRUE(f.cmdExcluir()->isEnabled());
        // Dropped again on the new entry and on the saved one, then closed without saving.
        f.cboProcessamento()->setCurrentIndex(0);
        EXPECT_EQ(f.lstPacotesSelecionados()->count(), 0);
        // B goes to the temporary processing and D to the saved one. Closing has to discard both,
        // not just the drop on the entry in view.
        soltar(f, {QStringLiteral("B")});
        f.cboProcessamento()->setCurrentIndex(1);
        soltar(f, {QStringLiteral("D")});
        f.cmdFechar_Click();
        EXPECT_FALSE(f.isVisible());
    }
    // contar returns the number a query yields, so it serves here to fetch an id as well as to
    // count rows.
    const qint32 noite = contar(QStringLiteral("SELECT ID_Processamento FROM Processamento WHERE Descricao = '  Noite  '"));
    // Both packages fell together on an empty list, so both took 0 + 1 = 1.
    EXPECT_EQ(ordensGravadas(*banco, noite), (QList<int>{1, 1}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento_Detalhe")), 2);
    EXPECT_EQ(coluna(QStringLiteral("SELECT p.Descricao FROM Processamento_Detalhe pd JOIN Pacotes p "
                                    "ON p.ID_Pacote = pd.ID_Pacote ORDER BY p.Descricao")),
              (QList<Variant>{Variant(QStringLiteral("A")), Variant(QStringLiteral("C"))}));
}

TEST_F(ProcessingEditorTest, LeftoversOfTheTemporaryProcessingGoWhenTheNewEntryIsChosen)
{
    // Drops on a new processing that was then left for another one, and committed by its Save.
    const qint32 outro = processamento(QStringLiteral("Outro"), {ids[QStringLiteral("D")]});
    // Puts A under id 1 directly, as a row left by an earlier session. It must neither show in the
    // new entry nor pass to the next processing saved from it.
    banco->execute(QStringLiteral("INSERT INTO Processamento_Detalhe (ID_Processamento, ID_Pacote, Ordem) VALUES (1, ?, 1)"),
                   {Variant(ids[QStringLiteral("A")])});
    frmProcessamento f;
    EXPECT_EQ(f.lstPacotesSelecionados()->count(), 0);
    soltar(f, {QStringLiteral("B")});
    f.txtDescricao()->setText(QStringLiteral("Novo"));
    f.cmdSalvar_Click();
    const qint32 novo = contar(QStringLiteral("SELECT ID_Processamento FROM Processamento WHERE Descricao = 'Novo'"));
    // B alone belongs to the new processing. Had the leftover survived, Save would have handed A
    // over with it.
    EXPECT_EQ(coluna(QStringLiteral("SELECT ID_Pacote FROM Processamento_Detalhe WHERE ID_Processamento = %1").arg(novo)),
              QList<Variant>{Variant(ids[QStringLiteral("B")])});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento_Detalhe WHERE ID_Processamento = 1")), 0);
    EXPECT_EQ(ordensGravadas(*banco, outro), QList<int>{1});

    // Drops on the new entry, then another processing is saved: the new entry still starts empty.
    EXPECT_EQ(f.cboProcessamento()->currentText(), QStringLiteral("Novo"));
    f.cboProcessamento()->setCurrentIndex(0);
    soltar(f, {QStringLiteral("C")});
    // The entries are now <Adicionar>, Novo and Outro, so index 2 is Outro. The drop of C on the
    // new entry is still unsaved at this point.
    f.cboProcessamento()->setCurrentIndex(2);
    ASSERT_EQ(f.txtDescricao()->text(), QStringLiteral("Outro"));
    f.cmdSalvar_Click();
    EXPECT_EQ(f.cboProcessamento()->currentText(), QStringLiteral("Outro"));
    EXPECT_EQ(textos(f.lstPacotesSelecionados()), QStringList{"D"});
    f.cboProcessamento()->setCurrentIndex(0);
    EXPECT_EQ(f.lstPacotesSelecionados()->count(), 0);
    f.txtDescricao()->setText(QStringLiteral("Terceiro"));
    f.cmdSalvar_Click();
    const qint32 terceiro = contar(QStringLiteral("SELECT ID_Processamento FROM Processamento WHERE Descricao = 'Terceiro'"));
    // Checks the stored rows as well as the list: C must be gone from the database, not just
    // hidden, or Terceiro would own it now.
    EXPECT_TRUE(ordensGravadas(*banco, terceiro).isEmpty());
}

TEST_F(ProcessingEditorTest, BlankDescriptionsAreRefusedAndSavingRenamesAStoredOne)
{
    processamento(QStringLiteral("Velho"), {});
    frmProcessamento f;
    for (const QString& texto : {QString(), QStringLiteral("  ")}) {
        // Empties the record of requests so that the size of 1 counts the box of this pass alone.
        services->requests.clear();
        f.txtDescricao()->setText(texto);
        f.cmdSalvar_Click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas()[0].text, QStringLiteral("Por favor, informe a descrição do processamento."));
        EXPECT_EQ(caixas()[0].title, QStringLiteral("Atenção"));
        EXPECT_EQ(caixas()[0].style, platform::vbOKOnly | platform::vbExclamation);
    }
    // The two rows are Velho and the temporary processing with id 1, so the refused saves added
    // nothing.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento")), 2);

    f.cboProcessamento()->setCurrentIndex(1);
    f.txtDescricao()->setText(QStringLiteral("Antigo"));
    f.cmdSalvar_Click();
    // A single row besides the temporary one shows that Save updated Velho in place and did not
    // add a second processing.
    EXPECT_EQ(coluna(QStringLiteral("SELECT Descricao FROM Processamento WHERE ID_Processamento <> 1")),
              QList<Variant>{Variant(QStringLiteral("Antigo"))});
}

TEST_F(ProcessingEditorTest, DeleteAsksWithNoAsDefaultAndTakesTheDetailRowsAlong)
{
    const qint32 id = processamento(QStringLiteral("Noite"), {ids[QStringLiteral("A")], ids[QStringLiteral("B")]});
    processamento(QStringLiteral("Outro"), {ids[QStringLiteral("A")]});
    frmProcessamento f;
    f.cboProcessamento()->setCurrentIndex(1);
    ASSERT_EQ(f.txtDescricao()->text(), QStringLiteral("Noite"));
    // The script answers the box during the click, so the answer must be queued first.
    services->messageBoxAnswers.enqueue(platform::vbNo);
    f.cmdExcluir()->click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].text, QStringLiteral("Você realmente deseja excluir este processamento?"));
    EXPECT_EQ(caixas()[0].title, QStringLiteral("Confirmação de Exclusão"));
    EXPECT_EQ(caixas()[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    // Two rows of Noite and one of Outro: answering No leaves all three.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento_Detalhe")), 3);

    services->messageBoxAnswers.enqueue(platform::vbYes);
    f.cmdExcluir()->click();
    EXPECT_EQ(f.cboProcessamento()->currentIndex(), 0);
    EXPECT_EQ(textos(f.cboProcessamento()), (QStringList{QStringLiteral("<Adicionar>"), QStringLiteral("Outro")}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento WHERE ID_Processamento = %1").arg(id)), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento_Detalhe WHERE ID_Processamento = %1").arg(id)), 0);
    // The remaining row belongs to Outro. It uses package A too, so the deletion must go by
    // processing and not by package.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento_Detalhe")), 1);
}

TEST_F(ProcessingEditorTest, DropsFromElsewhereOrWithoutACurrentEntryAreIgnored)
{
    frmProcessamento f;
    f.lstPacotes()->clearSelection();
    // Clearing the selection leaves the current entry in place in Qt, so it has to be unset
    // separately.
    f.lstPacotes()->setCurrentItem(nullptr);
    f.lstPacotesSelecionados_DragDrop(f.lstPacotes());
    EXPECT_EQ(f.lstPacotesSelecionados()->count(), 0);
    f.lstPacotes()->setCurrentRow(0);
    // The available list has a current entry now, so the source widget is the sole reason for
    // refusing these two drops. The same call with the list as source succeeds below.
    f.lstPacotesSelecionados_DragDrop(f.txtDescricao());
    f.lstPacotesSelecionados_DragDrop(nullptr);
    EXPECT_EQ(f.lstPacotesSelecionados()->count(), 0);
    f.lstPacotesSelecionados_DragDrop(f.lstPacotes());
    EXPECT_EQ(textos(f.lstPacotesSelecionados()), QStringList{"A"});
}

TEST_F(ProcessingEditorTest, WhileWaitingEscapeAndCloseAreRefusedAndStopEditsAgain)
{
    frmProcessamento f;
    f.show();
    soltar(f, {QStringLiteral("A")});
    f.cmdIniciar()->click();
    // The scheduled time equals the one the window opened with, yet the state stays at waiting:
    // the test runs no event loop, so the timer does not fire.
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Aguardando);
    EXPECT_TRUE(f.tmrProcessamento()->isActive());
    EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Aguardando..."));
    EXPECT_EQ(f.HoraAgendada().toString(QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("14/12/2024 11:30"));
    for (QWidget* w : std::initializer_list<QWidget*>{f.cboProcessamento(), f.cmdExcluir(), f.lstPacotesSelecionados(),
                                                      f.txtData(), f.cmdIniciar(), f.cmdSalvar(), f.cmdFechar()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.cmdParar()->isEnabled());

    tecla(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    // close() returns false when the window rejects its close event.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());

    f.cmdParar()->click();
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_TRUE(f.lblAndamento()->text().isEmpty());
    // 30 December 1899 is day zero of the OLE date type, so stopping resets the scheduled time to
    // a zero date.
    EXPECT_EQ(f.HoraAgendada().date(), QDate(1899, 12, 30));
    EXPECT_TRUE(f.cmdFechar()->isEnabled());
    // Stop restores the state that suits the current entry and does not simply enable everything:
    // <Adicionar> is still chosen, and it can't be deleted.
    EXPECT_FALSE(f.cmdExcluir()->isEnabled());
    EXPECT_FALSE(f.cmdParar()->isEnabled());
    tecla(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(ProcessingEditorTest, TheLogLinkOpensAnExistingLogOnly)
{
    frmProcessamento f;
    // No log exists in the program folder yet, which is why the file is removed again at the end
    // of the test.
    f.lblAbrir_Click();
    EXPECT_TRUE(services->requestsOf(QStringLiteral("openFile")).isEmpty());
    const QString log = platform::ProgramFolder::filePath(QStringLiteral("Log.csv"));
    gravar(log, "x\r\n");
    // Goes through the label's signal, so it also covers the connection to the handler that was
    // called directly above.
    emit f.lblAbrir()->clicado();
    ASSERT_EQ(services->requestsOf(QStringLiteral("openFile")).size(), 1);
    EXPECT_EQ(services->requestsOf(QStringLiteral("openFile"))[0].text, log);
    QFile::remove(log);
}

TEST_F(ProcessingEditorTest, ADatabaseThatDoesNotOpenLeavesOnlyClose)
{
    // The fixture's own connection is closed before its file is deleted, and opened again at the
    // end.
    banco->close();
    QFile::remove(modBancoSistema::CaminhoBancoSistema());
    frmProcessamento f;
    EXPECT_FALSE(f.Carregado());
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_TRUE(caixas()[0].text.contains(QStringLiteral("Lumetra.dat")));
    EXPECT_EQ(caixas()[0].style, platform::vbOKOnly | platform::vbCritical);
    for (QWidget* w : std::initializer_list<QWidget*>{f.cboProcessamento(), f.lstPacotesSelecionados(), f.cmdIniciar(),
                                                      f.cmdSalvar(), f.cmdExcluir()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.cmdFechar()->isEnabled());
    // A timer tick without a database must not fail, and must not bring the file back: SQLite
    // creates a missing file by default when it opens one.
    f.tmrProcessamento_Timer();
    EXPECT_FALSE(QFile::exists(modBancoSistema::CaminhoBancoSistema()));
    f.cmdFechar_Click();
    // Builds the deleted file anew before reconnecting, so that banco is usable again when the
    // test ends.
    construirBancoSistema();
    banco = modBancoSistema::AbrirBancoSistema();
}

} // namespace
