/*
 * Drives the main window as a user would and checks what it does with packages, child windows,
 * panes, tabs, keyboard and skin. The tests build a package and a window through the fixture,
 * queue answers for message boxes and file dialogs, act, and then read the recorded requests, the
 * window registry and the program's globals. Answers must be queued before the action that
 * consumes them. Tests that open several windows in a loop close the connection and clear
 * ArquivoAtual between rounds, because both outlive the window.
 */
#include "shell/MainWindowFixture.h"

#include "common/ObservadorModal.h"
#include "common/PacotesHostis.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "platform/ProgramFolder.h"
#include "platform/ShownLine.h"
#include "platform/ShownText.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"
#include "shell/DockingPane.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmInicio.h"
#include "shell/frmMenu.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"
#include "views/frmFiltrosRapidos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using shell::WindowRegistry;

// Lists the kinds in the registry's own order and keeps duplicates, so callers can count how many
// windows of one kind are open.
QStringList tiposAbertos()
{
    QStringList tipos;
    for (QWidget* w : WindowRegistry::instance().windows())
        tipos << WindowRegistry::instance().kind(w);
    return tipos;
}

// Asks isHidden rather than isVisible because many tests never show the main window, and no child
// of an unshown window is visible. isHidden tells only whether the button itself was hidden.
QStringList botoesVisiveis(const frmPrincipal* j)
{
    QStringList nomes;
    for (QToolButton* b : {j->picConfiguracoes(), j->picNovo(), j->picAbrir(), j->picSalvar(), j->picSobre()}) {
        if (!b->isHidden())
            nomes << b->objectName();
    }
    return nomes;
}

// Gives one line per tree entry: its key, a space and its caption, with dashboards indented by two
// spaces below their area, as in "C1 Vendas" and "  P3 Margem". Collapsed areas are listed with
// their children too.
QStringList textosArvore()
{
    QStringList linhas;
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    for (int i = 0; i < arvore->topLevelItemCount(); ++i) {
        QTreeWidgetItem* area = arvore->topLevelItem(i);
        linhas << area->data(0, Qt::UserRole).toString() + QLatin1Char(' ') + area->text(0);
        for (int k = 0; k < area->childCount(); ++k)
            linhas << QStringLiteral("  ") + area->child(k)->data(0, Qt::UserRole).toString() + QLatin1Char(' ')
                          + area->child(k)->text(0);
    }
    return linhas;
}

// A stand-in for a dashboard window, as the main window sees one: a window of kind "frmPainel" with its
// caption and tag, shown in the client area.
QWidget* abrirPainelFalso(frmPrincipal* j, const QString& legenda, const QString& tag)
{
    auto* p = new QWidget();
    // Closing such a window destroys it, which is what lets the tests detect the closing through a
    // QPointer.
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->setWindowTitle(legenda);
    WindowRegistry::instance().add(p, QStringLiteral("frmPainel"));
    WindowRegistry::instance().setTag(p, tag);
    j->MostrarNaAreaCliente(p);
    return p;
}

// Closes the next modal window that opens and tells which one it was.
TEST_F(MainWindowTest, FirstActivationFollowsTheCommandLine)
{
    const QString bom = criarPacote();
    QFile ruim(QDir(pasta).filePath(QStringLiteral("ruim.lum")));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    ruim.write("this is not a package");
    ruim.close();

    // The rows are no argument, a literal "%1", a quoted path to a good package, a quoted path to
    // a file that isn't a package, and an empty pair of quotes. Only the good package may end up
    // open.
    const struct {
        QString linha;
        bool pacoteAberto;
    } casos[] = {
        {QString(), false},
        {QStringLiteral("%1"), false},
        {QLatin1Char('"') + bom + QLatin1Char('"'), true},
        {QLatin1Char('"') + ruim.fileName() + QLatin1Char('"'), false},
        {QStringLiteral("\"\""), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha.toStdString());
        // Each row gets a new window, since abrirJanela drops the previous one and runs the first
        // activation itself.
        frmPrincipal* j = abrirJanela(c.linha);
        if (c.pacoteAberto) {
            EXPECT_EQ(modSistema::ArquivoAtual, bom);
            EXPECT_TRUE(modADO::ConexaoAberta());
            EXPECT_FALSE(tiposAbertos().contains(QStringLiteral("frmInicio")));
            ASSERT_NE(j->painelEsquerdo(), nullptr);
            ASSERT_NE(j->painelDireito(), nullptr);
            EXPECT_EQ(modSistema::BarraLateralEsquerda, j->painelEsquerdo());
            EXPECT_EQ(modSistema::BarraLateralDireita, j->painelDireito());
            EXPECT_FALSE(j->painelEsquerdo()->isCollapsed());
            EXPECT_TRUE(j->painelDireito()->isCollapsed());
            EXPECT_EQ(j->painelEsquerdo()->title(), QStringLiteral("Painéis de Bordo"));
            EXPECT_EQ(j->painelDireito()->title(), QStringLiteral("Filtros Rápidos"));
            // The panes must hold the loaded instances themselves, because other code reaches the
            // tree and the quick filters through those instances and not through the panes.
            EXPECT_EQ(j->painelEsquerdo()->content(), frmBarraLateral::InstanciaCarregada());
            EXPECT_EQ(j->painelDireito()->content(), frmFiltrosRapidos::InstanciaCarregada());
            EXPECT_EQ(botoesVisiveis(j), (QStringList{QStringLiteral("picConfiguracoes"), QStringLiteral("picNovo"),
                                                      QStringLiteral("picAbrir"), QStringLiteral("picSalvar"),
                                                      QStringLiteral("picSobre")}));
            // Areas by name, the first one expanded and selected; dashboards blue with their description.
            EXPECT_EQ(textosArvore(),
                      (QStringList{QStringLiteral("C2 Compras"), QStringLiteral("C1 Vendas"), QStringLiteral("  P3 Margem"),
                                   QStringLiteral("  P1 Painel 1"), QStringLiteral("  P2 Resultado")}));
            QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
            EXPECT_TRUE(arvore->topLevelItem(0)->isExpanded());
            EXPECT_FALSE(arvore->topLevelItem(1)->isExpanded());
            EXPECT_EQ(arvore->currentItem(), arvore->topLevelItem(0));
            // Child 2 is "P2 Resultado": the dashboards are sorted by name, so it follows "Margem"
            // and "Painel 1" although its number is lower than that of "Margem".
            QTreeWidgetItem* resultado = arvore->topLevelItem(1)->child(2);
            EXPECT_EQ(resultado->foreground(0).color(), QColor(0, 0, 255));
            EXPECT_EQ(resultado->toolTip(0), QStringLiteral("Mensal"));
            // The blue marks dashboards only, so an area must have some other colour.
            EXPECT_NE(arvore->topLevelItem(1)->foreground(0).color(), QColor(0, 0, 255));
        } else {
            EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
            // Exactly one start page is expected. A refused package must not leave a second one
            // behind.
            EXPECT_EQ(tiposAbertos().count(QStringLiteral("frmInicio")), 1);
            EXPECT_EQ(j->painelEsquerdo(), nullptr);
            EXPECT_EQ(j->painelDireito(), nullptr);
            EXPECT_EQ(botoesVisiveis(j), QStringList{QStringLiteral("picSobre")});
        }
        // A quoted path never reaches the dialog; only a bare "" could have asked for a file.
        EXPECT_TRUE(services->requestsOf(QStringLiteral("openFileName")).isEmpty());

        // A later activation changes nothing.
        const QStringList antes = tiposAbertos();
        j->Form_Activate();
        EXPECT_EQ(tiposAbertos(), antes);
        EXPECT_TRUE(j->InicioTratado());
        // Closes the package by hand so that the next row starts with none open.
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
    }
}

// Tags are matched whole and with case. "P3" therefore reaches both windows that carry it, but
// neither "P30" nor "p3", and the main window's own title stays as it was.
TEST_F(MainWindowTest, WindowManagementByTagAndKindAndUnloadOrder)
{
    frmPrincipal* j = abrirJanela(criarPacote());
    auto* p3 = abrirPainelFalso(j, QStringLiteral("Resultado"), QStringLiteral("P3"));
    auto* p3b = abrirPainelFalso(j, QStringLiteral("Resultado (2)"), QStringLiteral("P3"));
    auto* p30 = abrirPainelFalso(j, QStringLiteral("Trinta"), QStringLiteral("P30"));
    auto* p3minusculo = abrirPainelFalso(j, QStringLiteral("Minúsculo"), QStringLiteral("p3"));
    // The plain pointers dangle once their windows are closed. These copies turn null instead and
    // can still be asked.
    QPointer<QWidget> v3 = p3, v3b = p3b, v30 = p30, vMin = p3minusculo;

    j->AlterarTituloJanela(QStringLiteral("P3"), QStringLiteral("Novo nome"));
    EXPECT_EQ(p3->windowTitle(), QStringLiteral("Novo nome"));
    EXPECT_EQ(p3b->windowTitle(), QStringLiteral("Novo nome"));
    EXPECT_EQ(p30->windowTitle(), QStringLiteral("Trinta"));
    EXPECT_EQ(p3minusculo->windowTitle(), QStringLiteral("Minúsculo"));
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Lumetra Dorodado Zarodoriruzo"));

    j->FecharJanela(QStringLiteral("P3"));
    EXPECT_TRUE(v3.isNull());
    EXPECT_TRUE(v3b.isNull());
    EXPECT_FALSE(v30.isNull());
    EXPECT_FALSE(vMin.isNull());
    // Four dashboards were opened and the two tagged "P3" are gone.
    EXPECT_EQ(j->mdiArea()->subWindowList().size(), 2);

    // FecharPaineis keeps the tree, the quick filters and the start page, and unloads the rest.
    frmProcessando::Carregar(j)->show();
    j->MostrarNaAreaCliente(new frmInicio());
    j->FecharPaineis();
    QStringList tipos = tiposAbertos();
    // Sorted because only the set of remaining windows matters here. The order is checked further
    // down, at the exit.
    tipos.sort();
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("frmBarraLateral"), QStringLiteral("frmFiltrosRapidos"),
                                  QStringLiteral("frmInicio"), QStringLiteral("frmPrincipal")}));
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
    // Only the start page is left in the client area. The tree and the quick filters live in the
    // side panes, so they don't count as subwindows.
    EXPECT_EQ(j->mdiArea()->subWindowList().size(), 1);

    // The exit unloads every other window, the one loaded last first.
    abrirPainelFalso(j, QStringLiteral("A"), QStringLiteral("P7"));
    abrirPainelFalso(j, QStringLiteral("B"), QStringLiteral("P8"));
    QStringList esperado;
    QStringList descarregados;
    const QList<QWidget*> janelas = WindowRegistry::instance().windows();
    for (QWidget* w : janelas) {
        if (w == j)
            continue;
        const QString nome = WindowRegistry::instance().kind(w) + QLatin1Char(':') + w->windowTitle();
        // Prepending turns the registry's load order into the expected unload order, with the
        // newest window first.
        esperado.prepend(nome);
        // The name is copied into the handler because destroyed is emitted when the QWidget part
        // of the object is already gone, so its title can no longer be read.
        QObject::connect(w, &QObject::destroyed, [&descarregados, nome] { descarregados << nome; });
    }
    // Skips the exit question, so close() goes straight to unloading.
    modSistema::SairSemConfirmar = true;
    EXPECT_TRUE(j->close());
    EXPECT_EQ(descarregados, esperado);
    // The tree, the quick filters, the start page and the dashboards A and B. The fixed count
    // keeps the comparison above from passing on two empty or shortened lists.
    EXPECT_EQ(esperado.size(), 5);
}

// Puts entries in both lists and enables the Apply button, so that a later check can tell whether
// the quick filters were emptied or left alone.
void encherFiltrosRapidos()
{
    frmFiltrosRapidos* f = frmFiltrosRapidos::Instancia();
    f->cboDimensao()->addItems({QStringLiteral("Região"), QStringLiteral("Produto")});
    f->lstItens()->addItems({QStringLiteral("Norte"), QStringLiteral("Sul")});
    f->cmdAplicar()->setEnabled(true);
}

// Emptied means all three at once: no dimensions, no items and a disabled Apply button.
bool filtrosRapidosVazios()
{
    frmFiltrosRapidos* f = frmFiltrosRapidos::Instancia();
    return f->cboDimensao()->count() == 0 && f->lstItens()->count() == 0 && !f->cmdAplicar()->isEnabled();
}

// Runs the same click with both answers. No must leave the package, the dashboard, the quick
// filters and the editing flag as they were; Yes must replace the package, close the dashboard and
// open the data source window.
TEST_F(MainWindowTest, HeaderNewAsksWhileAPackageIsOpen)
{
    const QString bom = criarPacote();
    for (const int resposta : {int(platform::vbNo), int(platform::vbYes)}) {
        SCOPED_TRACE(resposta);
        frmPrincipal* j = abrirJanela(bom);
        QPointer<QWidget> painel = abrirPainelFalso(j, QStringLiteral("Resultado"), QStringLiteral("P1"));
        encherFiltrosRapidos();
        // Drops whatever opening the window recorded, so the single box counted below is the
        // question itself.
        services->requests.clear();
        services->messageBoxAnswers.enqueue(resposta);
        // Has to exist before the click, because a modal window opens and ends inside it. Its
        // visto stays empty when no such window appeared.
        testing_support::ObservadorModal observador;

        j->picNovo()->click();
        QApplication::processEvents();

        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas()[0].text, QStringLiteral("No momento um arquivo está aberto. Deseja prosseguir?"));
        EXPECT_EQ(caixas()[0].title, QStringLiteral("Novo Arquivo"));
        // vbDefaultButton2 makes No the default, so pressing Enter by habit doesn't give up the
        // open package.
        EXPECT_EQ(caixas()[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
        if (resposta == platform::vbNo) {
            EXPECT_EQ(modSistema::ArquivoAtual, bom);
            EXPECT_FALSE(painel.isNull());
            EXPECT_FALSE(filtrosRapidosVazios());
            EXPECT_TRUE(observador.visto.isEmpty());
            EXPECT_FALSE(modSistema::EdicaoNovoArquivo);
            EXPECT_TRUE(modADO::ConexaoAberta());
        } else {
            // A package made by New has no path yet and is marked with this word instead.
            EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
            EXPECT_TRUE(painel.isNull());
            EXPECT_TRUE(filtrosRapidosVazios());
            EXPECT_EQ(observador.visto, QStringLiteral("frmFonteDados"));
            EXPECT_TRUE(modSistema::EdicaoNovoArquivo);
            EXPECT_TRUE(modADO::ConexaoAberta());
            // The tree shows the new package: area 1 of the template with its first dashboard.
            EXPECT_EQ(textosArvore(), (QStringList{QStringLiteral("C1 Área de negócio 1"),
                                                   QStringLiteral("  P1 Painel 1")}));
        }
        // The connection and both globals would otherwise carry over from the No round into the
        // Yes round.
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        modSistema::EdicaoNovoArquivo = false;
    }
}

// Takes Open through its three outcomes on one window: question declined, question accepted but
// dialog cancelled, and package chosen. The first two must leave everything as it was, so they can
// share the state prepared here.
TEST_F(MainWindowTest, HeaderOpenAsksAndACancelledDialogChangesNothing)
{
    const QString bom = criarPacote();
    const QString outro = criarPacote(QStringLiteral("outro.lum"));
    frmPrincipal* j = abrirJanela(bom);
    // Set by hand so the test can see that a cancelled Open keeps the flag and a completed one
    // clears it.
    modSistema::EdicaoNovoArquivo = true;
    QPointer<QWidget> painel = abrirPainelFalso(j, QStringLiteral("Resultado"), QStringLiteral("P1"));
    encherFiltrosRapidos();

    // No (the default): no dialog, nothing changes.
    services->requests.clear();
    // No answer is queued, so the scripted box gives the default one, which is No.
    j->picAbrir_Click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].title, QStringLiteral("Abrir Arquivo"));
    EXPECT_TRUE(services->requestsOf(QStringLiteral("openFileName")).isEmpty());
    // Yes, then the dialog is cancelled: nothing changes either.
    services->messageBoxAnswers.enqueue(platform::vbYes);
    j->picAbrir_Click();
    // The dialog was asked for once, and with no file queued it counts as cancelled.
    EXPECT_EQ(services->requestsOf(QStringLiteral("openFileName")).size(), 1);
    EXPECT_EQ(modSistema::ArquivoAtual, bom);
    EXPECT_FALSE(painel.isNull());
    EXPECT_FALSE(filtrosRapidosVazios());
    EXPECT_TRUE(modSistema::EdicaoNovoArquivo);

    // Yes and a package: the dashboards close, the tree is rebuilt, the quick filters are emptied.
    services->messageBoxAnswers.enqueue(platform::vbYes);
    services->fileAnswers.enqueue(outro);
    j->picAbrir_Click();
    EXPECT_EQ(modSistema::ArquivoAtual, outro);
    EXPECT_TRUE(painel.isNull());
    EXPECT_TRUE(filtrosRapidosVazios());
    EXPECT_FALSE(modSistema::EdicaoNovoArquivo);
    // The second package has the same content as the first: two areas and three dashboards make
    // five lines.
    EXPECT_EQ(textosArvore().size(), 5);
}

// First checks that a failed Open leaves the current package in place, then what Save and Open do
// in a window without a package.
TEST_F(MainWindowTest, WithNoPackageOpenSaveDoesNothingAndOpenAsksNoQuestion)
{
    const QString bom = criarPacote();
    frmPrincipal* j = abrirJanela(bom);
    // A refused open keeps the package that is open, with its tree, and says why.
    const QStringList arvore = textosArvore();
    ASSERT_FALSE(arvore.isEmpty());
    QFile ruim(QDir(pasta).filePath(QStringLiteral("ruim.lum")));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    // The first four bytes are the signature of a ZIP archive and the rest is not one. The file
    // thus looks like a package at its start and fails only when it is unpacked.
    ruim.write("PK\x03\x04 broken");
    ruim.close();
    services->messageBoxAnswers.enqueue(platform::vbYes);
    services->fileAnswers.enqueue(ruim.fileName());
    j->picAbrir_Click();
    EXPECT_EQ(modSistema::ArquivoAtual, bom);
    EXPECT_TRUE(modADO::ConexaoAberta());
    EXPECT_EQ(textosArvore(), arvore);
    ASSERT_FALSE(caixas().isEmpty());
    // The last box is the one to read, since the question about the open package was recorded
    // before it.
    EXPECT_EQ(caixas().last().text, pacotes_hostis::mensagem(460, Texto::CausaArquivoCompactado));

    // A window that starts with no package open.
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    j = abrirJanela(QString());
    ASSERT_TRUE(modSistema::ArquivoAtual.isEmpty());
    // Keeps the file's bytes so that any write by Save shows up in the comparison below.
    const QByteArray antes = [&] {
        QFile f(bom);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    services->requests.clear();
    // Save must not use this answer. It is queued so that a Save that did ask for a name would get
    // a real file, and its write would be noticed.
    services->fileAnswers.enqueue(bom);
    j->picSalvar()->click();
    // Looks at requests of every kind, so neither a message nor a file dialog may appear.
    EXPECT_TRUE(services->requests.isEmpty());
    QFile depois(bom);
    ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
    EXPECT_EQ(depois.readAll(), antes);
    // Removes the unused answer. Otherwise the Open below would take it and load the package
    // instead of being cancelled.
    services->fileAnswers.clear();

    // Open with no package asks no question; a cancelled dialog changes nothing.
    j->picAbrir_Click();
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(services->requestsOf(QStringLiteral("openFileName")).size(), 1);
    EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
}

// The three rows are: question answered No, question answered Yes, and exit without a question. In
// the last row the queued No must have no effect, so the window closes all the same.
TEST_F(MainWindowTest, ExitAsksClosesTheConnectionAndEmptiesTemp)
{
    const QString bom = criarPacote();
    const struct {
        bool semConfirmar;
        int resposta;
        bool fecha;
    } casos[] = {
        {false, platform::vbNo, false},
        {false, platform::vbYes, true},
        {true, platform::vbNo, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.semConfirmar << " " << c.resposta);
        abrirJanela(bom);
        ASSERT_TRUE(modADO::ConexaoAberta());
        // The working copy of the package has to be in Temp beforehand, or finding Temp empty
        // afterwards would prove nothing.
        ASSERT_TRUE(arquivosTemp().contains(QStringLiteral("Repository.dat")));
        modSistema::SairSemConfirmar = c.semConfirmar;
        services->requests.clear();
        services->messageBoxAnswers.enqueue(c.resposta);

        // close() returns false when the window refuses to close, which is what answering No must
        // cause.
        EXPECT_EQ(janela->close(), c.fecha);
        QApplication::processEvents();

        EXPECT_EQ(caixas().size(), c.semConfirmar ? 0 : 1);
        if (!c.semConfirmar) {
            EXPECT_EQ(caixas()[0].text, QStringLiteral("Você realmente deseja sair?"));
            EXPECT_EQ(caixas()[0].title, QStringLiteral("Sair"));
            EXPECT_EQ(caixas()[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
        }
        // The window is destroyed when it closes, not merely hidden, so the pointer is null
        // exactly in the rows that close.
        EXPECT_EQ(janela.isNull(), c.fecha);
        // Yes closes the connection and empties Temp; the program update's exit keeps both.
        const bool limpo = c.fecha && !c.semConfirmar;
        // Only the second row cleans up. The first doesn't close, and the third closes without the
        // question, so in both the connection stays open and Temp keeps its files.
        EXPECT_EQ(modADO::ConexaoAberta(), !limpo);
        EXPECT_EQ(arquivosTemp().isEmpty(), limpo);
        // Removes the answer that the row without a question left in the queue.
        services->messageBoxAnswers.clear();
        modSistema::SairSemConfirmar = false;
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
    }
}

// Follows each pane between its two forms, the dock and the narrow strip with a tab. Only one of
// them shows at a time, and the client area takes or gives up the difference in width.
TEST_F(MainWindowTest, PanesFoldToAStripAndComeBack)
{
    frmPrincipal* j = abrirJanela(criarPacote());
    // A maximised window would not keep the size given next, and the widths below depend on it.
    j->setWindowState(Qt::WindowNoState);
    j->resize(1280, 800);
    j->show();
    QApplication::processEvents();
    shell::DockingPane* esquerdo = j->painelEsquerdo();
    shell::DockingPane* direito = j->painelDireito();
    ASSERT_TRUE(esquerdo && direito);
    EXPECT_EQ(esquerdo->dock()->width(), 280);
    EXPECT_EQ(esquerdo->dock()->minimumWidth(), 250);
    EXPECT_EQ(esquerdo->dock()->maximumWidth(), 500);
    EXPECT_TRUE(esquerdo->dock()->isVisible());
    EXPECT_FALSE(esquerdo->strip()->isVisible());

    // Collapsed at creation: only its tab shows, at the right edge, and the client area has the room.
    EXPECT_FALSE(direito->dock()->isVisible());
    ASSERT_TRUE(direito->strip()->isVisible());
    const QRect faixa = direito->strip()->geometry();
    // QRect::right() is the last column inside the rectangle, so a strip that touches the edge
    // ends at the window's width minus one.
    EXPECT_EQ(faixa.right(), j->width() - 1);
    EXPECT_LT(faixa.width(), 40);
    // The client area's width with the pane folded, used as the measure for unfolding and folding
    // again.
    const int areaRecolhida = j->mdiArea()->width();

    direito->stripTab()->click();
    QApplication::processEvents();
    EXPECT_FALSE(direito->isCollapsed());
    EXPECT_TRUE(direito->dock()->isVisible());
    EXPECT_FALSE(direito->strip()->isVisible());
    EXPECT_GE(direito->dock()->width(), 250);
    EXPECT_LE(direito->dock()->width(), 500);
    // The unfolded pane is at least 250 wide and replaces a strip of less than 40, so the client
    // area loses more than 210.
    EXPECT_LT(j->mdiArea()->width(), areaRecolhida - 200);

    direito->collapseButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(direito->isCollapsed());
    EXPECT_FALSE(direito->dock()->isVisible());
    // Folding has to give back the exact width, so that repeated folding doesn't slowly shrink the
    // client area.
    EXPECT_EQ(j->mdiArea()->width(), areaRecolhida);

    // Full screen folds the tree and drops the header; twice restores both.
    const int altura = j->picCabecalho()->height();
    // The same call enters and leaves full screen, so the header's height is read beforehand to
    // compare with after the second call.
    modSistema::AlternarTelaCheia(j->picCabecalho(), modSistema::BarraLateralEsquerda);
    QApplication::processEvents();
    EXPECT_EQ(j->picCabecalho()->height(), 0);
    EXPECT_TRUE(esquerdo->isCollapsed());
    modSistema::AlternarTelaCheia(j->picCabecalho(), modSistema::BarraLateralEsquerda);
    QApplication::processEvents();
    EXPECT_EQ(j->picCabecalho()->height(), altura);
    EXPECT_FALSE(esquerdo->isCollapsed());
}

// The keyboard leaves full screen (Escape, F11) and moves between the panes (F6 forward, Shift+F6 back):
// the tree, the dashboard in front, the quick filters (folded: at their tab).
TEST_F(MainWindowTest, TheKeyboardLeavesFullScreenAndReachesEveryPane)
{
    frmPrincipal* j = abrirJanela(criarPacote());
    j->setWindowState(Qt::WindowNoState);
    j->resize(1280, 800);
    j->show();
    QWidget* painel = abrirPainelFalso(j, QStringLiteral("Margem"), QStringLiteral("P1"));
    // Gives the empty dashboard a control that can take the focus, so F6 has something to land on
    // there.
    auto* visao = new QLineEdit(painel);
    visao->setObjectName(QStringLiteral("visao"));
    visao->show();
    QApplication::processEvents();
    // Qt gives the keyboard focus only within the active window. Without this, setFocus would have
    // no visible effect and focusWidget() could be null.
    QApplication::setActiveWindow(j);
    visao->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), j);
    QWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    QWidget* abaFiltros = j->painelDireito()->stripTab();
    // Sends the key to the focused control, or to the main window when nothing has the focus, and
    // returns the control that has it afterwards. Each call therefore starts where the last one
    // ended.
    const auto tecla = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j, k, m);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    // Starting in the dashboard, F6 goes to the filters' tab, the tree and back to the dashboard.
    // Shift+F6 then runs the same ring the other way, to the tree and the tab.
    EXPECT_EQ(tecla(Qt::Key_F6), abaFiltros);
    EXPECT_EQ(tecla(Qt::Key_F6), arvore);
    EXPECT_EQ(tecla(Qt::Key_F6), visao);
    EXPECT_EQ(tecla(Qt::Key_F6, Qt::ShiftModifier), arvore);
    EXPECT_EQ(tecla(Qt::Key_F6, Qt::ShiftModifier), abaFiltros);
    // Unfolded, the quick filters are reached at their first control.
    j->painelDireito()->setCollapsed(false);
    // Starts from the dashboard again, so that one F6 leads to the quick filters.
    visao->setFocus();
    QApplication::processEvents();
    QWidget* filtros = tecla(Qt::Key_F6);
    ASSERT_NE(filtros, nullptr);
    // Any control inside the quick filters will do, since which one comes first depends on their
    // own tab order.
    EXPECT_TRUE(frmFiltrosRapidos::Instancia()->isAncestorOf(filtros)) << filtros->objectName().toStdString();

    // Escape does nothing out of full screen; F11 goes in, Escape and F11 come out.
    const int altura = j->picCabecalho()->height();
    tecla(Qt::Key_Escape);
    EXPECT_EQ(j->picCabecalho()->height(), altura);
    // F11 enters full screen in both rounds. The key under test leaves it, and the header and the
    // tree must return each time.
    for (const Qt::Key sair : {Qt::Key_Escape, Qt::Key_F11}) {
        tecla(Qt::Key_F11);
        EXPECT_EQ(j->picCabecalho()->height(), 0);
        EXPECT_TRUE(j->painelEsquerdo()->isCollapsed());
        tecla(sair);
        EXPECT_EQ(j->picCabecalho()->height(), altura);
        EXPECT_FALSE(j->painelEsquerdo()->isCollapsed());
    }
    // The tree menu's item shows the state with its mark.
    QAction* item = frmMenu::Instancia()->mnuTelaCheia();
    EXPECT_TRUE(item->isCheckable());
    // Enters full screen through the menu item this time, whose mark must then be set.
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(j->picCabecalho()->height(), 0);
    tecla(Qt::Key_Escape);
    // The mark is expected to be right when the menu opens. Nobody opens it here, so the signal
    // that precedes its opening is sent by hand.
    emit frmMenu::Instancia()->mnuBarraLateral()->aboutToShow();
    EXPECT_FALSE(item->isChecked());
}

// Every button that shows a picture alone says what it does, in the program's language: the header's
// buttons and each pane's fold arrow and tab.
TEST_F(MainWindowTest, EveryPictureButtonSaysWhatItDoesInTheLanguage)
{
    const QString pacote = criarPacote();
    for (int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        // Set before the window is created, so that its tips are made in this language.
        modSistema::Idioma = idioma;
        frmPrincipal* j = abrirJanela(pacote);
        ASSERT_TRUE(j);
        for (QToolButton* botao : {j->picNovo(), j->picAbrir(), j->picSalvar(), j->picConfiguracoes(), j->picSobre()})
            EXPECT_FALSE(botao->toolTip().isEmpty()) << botao->objectName().toStdString();
        for (shell::DockingPane* painel : {j->painelEsquerdo(), j->painelDireito()}) {
            ASSERT_NE(painel, nullptr);
            EXPECT_EQ(painel->collapseButton()->toolTip(), modSistema::ObterTexto(Texto::RecolherPainel));
            EXPECT_EQ(painel->stripTab()->toolTip(), modSistema::ObterTexto(Texto::MostrarPainel));
        }
        // The window and the package have to go before the language changes, so that the next
        // round builds everything anew.
        descartarJanela();
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
    }
    modSistema::Idioma = 1;
    // The loop compares the tips with ObterTexto itself and would accept whatever text it
    // returned. This pins the actual wording for one of them.
    EXPECT_EQ(modSistema::ObterTexto(Texto::RecolherPainel), QStringLiteral("Recolher o painel"));
}

// The fixture fixes 15 twips to a pixel, so the designed distances become 960 / 15 = 64, 2640 / 15
// = 176 and 5160 / 15 = 344 pixels. They must hold when the window shrinks and when it grows,
// while the logo keeps its place on the left.
TEST_F(MainWindowTest, HeaderButtonsKeepTheirDistanceFromTheRightEdge)
{
    frmPrincipal* j = abrirJanela(criarPacote());
    j->setWindowState(Qt::WindowNoState);
    for (const int largura : {1280, 1024, 1600}) {
        j->resize(largura, 800);
        j->show();
        QApplication::processEvents();
        SCOPED_TRACE(largura);
        // As designed: About 8400 - 7440 twips from the right edge, Save 8400 - 5760, Settings 8400 - 3240.
        EXPECT_EQ(j->width() - j->picSobre()->x(), 64);
        EXPECT_EQ(j->width() - j->picSalvar()->x(), 176);
        EXPECT_EQ(j->width() - j->picConfiguracoes()->x(), 344);
        EXPECT_EQ(j->picLogo()->x(), 8);
    }
}

// A dashboard's tab is as wide as its name up to a bound; a longer name is elided there, shown in the
// tab's tip as every tip shows a text (ShownText::tip), and leaves room for the other tabs, with or
// without the shipped skin; so is a new name.
TEST_F(MainWindowTest, ALongDashboardNameIsElidedOnItsTabAndShownInItsTip)
{
    frmPrincipal* j = abrirJanela(criarPacote());
    j->setWindowState(Qt::WindowNoState);
    j->resize(1280, 800);
    j->show();
    // 17 characters repeated 30 times make 510, far more than a tab can show at this window size.
    const QString longo = QStringLiteral("Resultado mensal ").repeated(30);
    abrirPainelFalso(j, QStringLiteral("Margem"), QStringLiteral("P1"));
    abrirPainelFalso(j, longo, QStringLiteral("P2"));
    abrirPainelFalso(j, QStringLiteral("Vendas"), QStringLiteral("P3"));
    auto* abas = j->mdiArea()->findChild<QTabBar*>();
    ASSERT_NE(abas, nullptr);
    ASSERT_EQ(abas->count(), 3);

    QFile arquivoSkin(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")));
    ASSERT_TRUE(arquivoSkin.open(QIODevice::ReadOnly));
    for (const QString& skin : {QString(), QString::fromUtf8(arquivoSkin.readAll())}) {
        SCOPED_TRACE(skin.isEmpty() ? "no skin" : "skin");
        qApp->setStyleSheet(skin);
        QApplication::processEvents();
        // Measured after the style sheet is set, because a skin may change the tabs' font and with
        // it the width of every name.
        const QFontMetrics medida(abas->font());
        for (int i = 0; i < abas->count(); ++i) {
            SCOPED_TRACE(abas->tabText(i).left(20).toStdString());
            const QRect aba = abas->tabRect(i);
            // Every tab shows on the bar.
            EXPECT_TRUE(abas->rect().contains(aba));
            // The tip tells the long name's tab from the others, as the text on the tab itself is
            // shortened.
            if (abas->tabToolTip(i) == platform::ShownText::tip(longo)) {
                // U+2026 is the single ellipsis character, not three dots.
                EXPECT_TRUE(abas->tabText(i).endsWith(QChar(0x2026)));
                EXPECT_LT(aba.width(), abas->width() / 2);
                EXPECT_LT(aba.width(), medida.horizontalAdvance(longo) / 4);
            } else {
                EXPECT_EQ(abas->tabText(i), abas->tabToolTip(i));
                // A tab at least as wide as its text shows the whole name, so the short names are
                // not squeezed by the long one.
                EXPECT_GE(aba.width(), medida.horizontalAdvance(abas->tabText(i)));
            }
        }
    }
    qApp->setStyleSheet(QString());
    // Makes sure that the long name really was on the second tab. Had its tip been different, the
    // loop would have checked that tab as a short name.
    EXPECT_EQ(abas->tabToolTip(1), platform::ShownText::tip(longo));

    // A new name is shortened as the first was; a short one shows whole.
    j->AlterarTituloJanela(QStringLiteral("P1"), longo + QStringLiteral("!"));
    // Shortening must be undone as well: the tab that held the long name now shows a short one in
    // full.
    j->AlterarTituloJanela(QStringLiteral("P2"), QStringLiteral("Resultado"));
    EXPECT_EQ(abas->tabToolTip(0), platform::ShownText::tip(longo + QStringLiteral("!")));
    EXPECT_LT(abas->tabRect(0).width(), abas->width() / 2);
    EXPECT_EQ(abas->tabText(1), QStringLiteral("Resultado"));
    EXPECT_EQ(abas->tabToolTip(1), QStringLiteral("Resultado"));

    // A name longer than a line reaches the window's frame as the line shows it, whether the window opens with it
    // or takes it later, and the frame follows each new name.
    const QString enorme = QStringLiteral("Resultado mensal ").repeated(2000);
    abrirPainelFalso(j, enorme, QStringLiteral("P4"));
    // In creation order, index 1 is the window tagged "P2" and index 3 the one tagged "P4",
    // whichever window is in front.
    const QList<QMdiSubWindow*> quadros = j->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(quadros.size(), 4);
    EXPECT_EQ(quadros[3]->windowTitle(), platform::ShownLine::cut(enorme));
    EXPECT_EQ(abas->tabToolTip(3), platform::ShownText::tip(enorme));
    j->AlterarTituloJanela(QStringLiteral("P2"), enorme + QStringLiteral("!"));
    // The added "!" lies beyond the point where the line is cut, so the frame shows the same text
    // as without it.
    EXPECT_EQ(quadros[1]->windowTitle(), platform::ShownLine::cut(enorme));
    // Only the frame's title is cut. The dashboard keeps its full name, from which the tab's tip
    // is made.
    EXPECT_EQ(quadros[1]->widget()->windowTitle(), enorme + QStringLiteral("!"));
    EXPECT_EQ(abas->tabToolTip(1), platform::ShownText::tip(enorme + QStringLiteral("!")));
    // Both names fit in a line, the long one with its 510 characters included, so the frame must
    // show them uncut even after it has shown a cut one.
    for (const QString& nome : {QStringLiteral("Margem"), longo}) {
        j->AlterarTituloJanela(QStringLiteral("P4"), nome);
        EXPECT_EQ(quadros[3]->windowTitle(), nome);
        EXPECT_EQ(abas->tabToolTip(3), platform::ShownText::tip(nome));
    }
}

// Opens a window for each configured skin name and reads the application's style sheet. Only a
// file that exists inside the Skins folder is applied; the other names leave the sheet empty.
TEST_F(MainWindowTest, SkinIsAStyleSheetFromTheSkinsFolder)
{
    QDir().mkpath(platform::ProgramFolder::filePath(QStringLiteral("Skins")));
    QFile skin(platform::ProgramFolder::filePath(QStringLiteral("Skins/Teste.qss")));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("QMdiArea { background: #123456; }");
    skin.close();
    // A readable style sheet one level above Skins. Because the file exists, an empty result for
    // the "../" name shows that the name was turned down and not merely that nothing was found.
    QFile fora(platform::ProgramFolder::filePath(QStringLiteral("Fora.qss")));
    ASSERT_TRUE(fora.open(QIODevice::WriteOnly));
    fora.write("QWidget { color: red; }");
    fora.close();

    // The rows are a skin in the folder, no skin, a file that doesn't exist, and the outside file
    // written with a slash and with a backslash.
    const struct {
        const char* configuracao;
        const char* folha;
    } casos[] = {
        {"Teste.qss", "QMdiArea { background: #123456; }"},
        {"", ""},
        {"Ausente.qss", ""},
        {"../Fora.qss", ""},
        {"..\\Fora.qss", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.configuracao);
        // Clears the sheet of the previous row, which could otherwise be taken for the result of
        // this one.
        qApp->setStyleSheet(QString());
        modSistema::ConfigSkin = QString::fromUtf8(c.configuracao);
        abrirJanela(QString());
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(c.folha));
    }
}

} // namespace
