/*
 * Tests the side tree of areas and dashboards together with the menus that act on it, in a real
 * main window over a package filled by the fixture. Input goes in as mouse and key events or as
 * triggered menu actions; answers to input and message boxes are queued in the scripted services
 * beforehand, because the command asks and goes on within the same call. Results are compared in
 * three places that must agree: the nodes of the tree, the open dashboard windows and the rows of
 * the repository. Nodes are named by a key, "C" or "P" followed by the row's id. The class objects
 * for areas and dashboards are single shared instances, so a test that reads or changes a row
 * first sets its id and loads it.
 */
#include "shell/MainWindowFixture.h"

#include "common/ObservadorModal.h"
#include "common/PainelHostil.h"
#include "common/PaineisAbertos.h"
#include "common/ReferenceImage.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ShownLine.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "repository/clsCategorias.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"
#include "shell/DockingPane.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmMenu.h"
#include "shell/frmPrincipal.h"
#include "ui/IDashboardHost.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

QTreeWidget* arvore()
{
    return frmBarraLateral::Instancia()->tvwBarraLateral();
}

// Gives null when the tree has no node of that key, which the delete tests use to see that a node
// is gone. A refill replaces the items, so tests look a node up again after a command and do not
// keep the pointer.
QTreeWidgetItem* no(const QString& chave)
{
    return frmBarraLateral::Instancia()->LocalizarNo(chave);
}

// Each area as "key name", expanded areas marked "+", and each dashboard indented with its tool tip.
QStringList retrato()
{
    QStringList linhas;
    for (int i = 0; i < arvore()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* area = arvore()->topLevelItem(i);
        linhas << (area->isExpanded() ? QStringLiteral("+") : QString()) + frmBarraLateral::Chave(area)
                      + QLatin1Char(' ') + area->text(0);
        for (int k = 0; k < area->childCount(); ++k) {
            QTreeWidgetItem* p = area->child(k);
            // Dashboards are listed whether or not their area is expanded, so "  P4 Giro
            // [Semanal]" appears under a collapsed "C3 Estoque" too. An empty tool tip leaves
            // "[]".
            linhas << QStringLiteral("  ") + frmBarraLateral::Chave(p) + QLatin1Char(' ') + p->text(0)
                          + QStringLiteral(" [") + p->toolTip(0) + QLatin1Char(']');
        }
    }
    return linhas;
}

// Press and release are handled before this returns, so whatever the click opened can be checked
// on the next line. The point is in the widget's own coordinates; for the tree the widget must be
// the viewport, which is where an item view receives its mouse events.
void enviarClique(QWidget* alvo, const QPoint& ponto, Qt::MouseButton botao)
{
    const QPointF global = alvo->mapToGlobal(QPointF(ponto));
    QMouseEvent pressionar(QEvent::MouseButtonPress, QPointF(ponto), global, botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &pressionar);
    QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(ponto), global, botao, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &soltar);
}

// Scrolling comes first because the rectangle is relative to the viewport as it stands now. For a
// dashboard in a collapsed area it also expands the area; without that the item would have no row
// and the rectangle would be empty.
QPoint centro(QTreeWidgetItem* item)
{
    arvore()->scrollToItem(item);
    return arvore()->visualItemRect(item).center();
}

// A missing node fails the test here, but ASSERT leaves this helper alone: the calling test runs
// on with its next line.
void clicar(QTreeWidgetItem* item, Qt::MouseButton botao = Qt::LeftButton)
{
    ASSERT_NE(item, nullptr);
    enviarClique(arvore()->viewport(), centro(item), botao);
}

QList<IDashboardHost*> paineis()
{
    return testing_support::PaineisAbertos::todos();
}

// Captions in the order the dashboards were opened, as the tests that open two of them expect.
QStringList legendasPaineis()
{
    QStringList legendas;
    for (IDashboardHost* p : paineis())
        legendas << p->Caption();
    return legendas;
}

// Makes the menu form when there is none yet. Code that must not create one asks
// InstanciaCarregada, which may be null.
frmMenu* menu()
{
    return frmMenu::Instancia();
}

// A menu shown by a right click stays up after the click has returned. It is hidden before the
// next step, so that a later check of its visibility speaks of the later click. No menu form is
// made just to hide it.
void fecharMenus()
{
    if (frmMenu* m = frmMenu::InstanciaCarregada()) {
        m->mnuBarraLateral()->hide();
        m->mnuConfiguracoes()->hide();
    }
    QApplication::processEvents();
}

// The dashboards table as name -> area, and one row's columns.
QMap<QString, qint32> areasDosPaineis()
{
    QMap<QString, qint32> mapa;
    auto rs = modADO::ExecutaComando(QStringLiteral("SELECT Nome, ID_Categoria FROM Paineis"));
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
        mapa.insert(rs->value(0).toString(), rs->value(1).toInt());
    return mapa;
}

// Keeps the order in which the repository lists the areas; one test relies on that to find the
// first by name.
QStringList nomesAreas()
{
    QStringList nomes;
    auto rs = clsCategorias::instance().Listar();
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
        nomes << rs->value(QStringLiteral("Nome")).toString();
    return nomes;
}

// Closes the next modal window that opens and tells which one it was and what its title said.
// The package of the main-window tests with a third area: "Vendas" (C1: P1 "Painel 1", P2 "Resultado",
// P3 "Margem"), "Compras" (C2, empty) and "Estoque" (C3: P4 "Giro", description "Semanal"), open in a
// shown main window.
class DashboardTreeTest : public MainWindowTest {
protected:
    // The extra area and dashboard are written behind the window's back, so the tree has to be
    // filled again afterwards. The base fixture runs first because it provides the package and the
    // services. Requests are cleared at the end so that each test counts its boxes from zero.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        j = abrirJanela(criarPacote());
        ASSERT_TRUE(j);
        auto& areas = clsCategorias::instance();
        areas.Nome = QStringLiteral("Estoque");
        ASSERT_TRUE(areas.Incluir());
        auto& p = clsPaineis::instance();
        p.Nome = QStringLiteral("Giro");
        p.Descricao = QStringLiteral("Semanal");
        // The package already has areas 1 and 2, so the one just added is number 3.
        p.ID_Categoria = 3;
        p.Barra_Horizontal = 0;
        p.Barra_Vertical = 0;
        p.Exibir_Barras = true;
        p.Cor = QStringLiteral("16777215");
        p.Largura = 15000;
        p.Altura = 9000;
        ASSERT_TRUE(p.Incluir());
        j->CriarArvore();
        j->setWindowState(Qt::WindowNoState);
        j->resize(1280, 800);
        j->show();
        QApplication::processEvents();
        services->requests.clear();
    }
    // The menus and the busy window may still be up when a test stops halfway. They are closed
    // before the base fixture takes the rest down.
    void TearDown() override
    {
        fecharMenus();
        frmProcessando::Descarregar();
        MainWindowTest::TearDown();
    }

    // Makes the node current without a click, so it opens no dashboard; the menu commands act on
    // the node selected this way. As in clicar, a missing node ends this helper and not the test.
    void selecionar(const QString& chave)
    {
        QTreeWidgetItem* item = no(chave);
        ASSERT_NE(item, nullptr) << chave.toStdString();
        arvore()->setCurrentItem(item);
    }

    QList<platform::ScriptedServices::Request> perguntas() const
    {
        return services->requestsOf(QStringLiteral("inputBox"));
    }

    frmPrincipal* j = nullptr;
};

TEST_F(DashboardTreeTest, TreeListsAreasByNameWithTheirDashboards)
{
    // Both levels are sorted by name and not by id: Compras, Estoque, Vendas, and inside Vendas
    // Margem before Painel 1 before Resultado, which puts P3 ahead of P1. The first area is
    // expanded even though it is empty.
    const QStringList esperado = {
        QStringLiteral("+C2 Compras"),
        QStringLiteral("C3 Estoque"),
        QStringLiteral("  P4 Giro [Semanal]"),
        QStringLiteral("C1 Vendas"),
        QStringLiteral("  P3 Margem []"),
        QStringLiteral("  P1 Painel 1 []"),
        QStringLiteral("  P2 Resultado [Mensal]"),
    };
    EXPECT_EQ(retrato(), esperado);
    EXPECT_EQ(arvore()->currentItem(), arvore()->topLevelItem(0));
    for (const QString& chave : {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4")}) {
        EXPECT_TRUE(frmBarraLateral::EhPainel(no(chave))) << chave.toStdString();
        EXPECT_EQ(no(chave)->foreground(0).color(), QColor(0, 0, 255));
    }
    for (const QString& chave : {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")})
        EXPECT_FALSE(frmBarraLateral::EhPainel(no(chave))) << chave.toStdString();
    EXPECT_EQ(frmBarraLateral::IdNo(no(QStringLiteral("P4"))), 4);

    // Expand and collapse act on every node; a refresh brings back the first area alone expanded.
    menu()->mnuExpandir()->trigger();
    for (int i = 0; i < arvore()->topLevelItemCount(); ++i)
        EXPECT_TRUE(arvore()->topLevelItem(i)->isExpanded());
    menu()->mnuRecolher()->trigger();
    for (int i = 0; i < arvore()->topLevelItemCount(); ++i)
        EXPECT_FALSE(arvore()->topLevelItem(i)->isExpanded());
    // Everything is expanded and another node selected first, so that the refresh has both to
    // undo.
    menu()->mnuExpandir()->trigger();
    selecionar(QStringLiteral("P2"));
    menu()->mnuAtualizar()->trigger();
    EXPECT_EQ(retrato(), esperado);
    EXPECT_EQ(arvore()->currentItem(), arvore()->topLevelItem(0));
}

// A delegate for the tree that notes what the view asks of it: how many rows it sized, and the longest text it laid
// out to size or paint one.
class DelegadoVigiado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        ++medidas;
        anotar(opcao, indice);
        return QStyledItemDelegate::sizeHint(opcao, indice);
    }
    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        ++pintados;
        anotar(opcao, indice);
        QStyledItemDelegate::paint(pintor, opcao, indice);
    }

    // Mutable because the view calls sizeHint and paint as const methods, and the counting happens
    // inside them.
    mutable int medidas = 0;
    mutable int pintados = 0;
    mutable qsizetype maisLongo = 0;

private:
    // Fills a copy of the option the way the base class does before it draws, so the length
    // measured is that of the text really laid out and not of the name in the repository.
    void anotar(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const
    {
        QStyleOptionViewItem lida(opcao);
        initStyleOption(&lida, indice);
        maisLongo = std::max(maisLongo, lida.text.size());
    }
};

// 1,000 dashboards and their area named with 32,767 characters, the longest name a package may hold: the tree lays
// out one line of each name it shows and measures one row for all, whether it is filled, clicked or scrolled; the
// dashboard clicked opens under its whole name.
TEST_F(DashboardTreeTest, AThousandLongNamesAreShownAsLinesAndNotMeasuredOneByOne)
{
    constexpr int kPaineis = 1000;
    // Written straight to the database, since going through the menu would ask for each name.
    // hex() gives two digits per byte, so 16379 zero bytes become 32758 zeros, each then replaced
    // by an "e". The dashboards all go into area 3, after its name has been set.
    modADO::Conexao->executeScript(
        QStringLiteral("UPDATE Categorias SET Nome = 'Estoque ' || replace(hex(zeroblob(16379)), '0', 'e') "
                       "WHERE ID_Categoria = 3;")
        + painel_hostil::paineisLongos(kPaineis, 32767, 3));
    j->CriarArvore();
    // The tree is the parent because setItemDelegate takes no ownership. It is installed after the
    // fill and before the expansion, so the rows that expansion brings into view are the ones
    // counted.
    auto* vigia = new DelegadoVigiado(arvore());
    arvore()->setItemDelegate(vigia);
    menu()->mnuExpandir()->trigger();
    QApplication::processEvents();

    // The dashboard in the middle, clicked, opens with its name whole; then the tree goes to its last row.
    const auto chave = [](int i) {
        // Each name starts with its number in four digits, so 500 is looked for as "0500 %". The
        // id is read back from the repository and not worked out from the number, because other
        // dashboards took ids before these.
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT ID_Painel FROM Paineis WHERE Nome LIKE ?"),
                                         {platform::Variant(QStringLiteral("%1 %").arg(i, 4, 10, QLatin1Char('0')))});
        return QStringLiteral("P") + QString::number(rs->value(0).toInt());
    };
    QTreeWidgetItem* meio = no(chave(kPaineis / 2));
    ASSERT_NE(meio, nullptr);
    const QString nome = clsPaineis::instance().ObterNome(frmBarraLateral::IdNo(meio));
    ASSERT_EQ(nome.size(), 32767);
    EXPECT_TRUE(nome.startsWith(QStringLiteral("0500 ")));
    clicar(meio);
    ASSERT_EQ(legendasPaineis(), QStringList{nome});
    QTreeWidgetItem* ultimo = no(chave(kPaineis));
    ASSERT_NE(ultimo, nullptr);
    arvore()->scrollToItem(ultimo);
    // Painted at once and not on a later event, so the counters below include the last rows of the
    // tree.
    arvore()->viewport()->repaint();
    EXPECT_TRUE(arvore()->viewport()->rect().contains(arvore()->visualItemRect(ultimo)));

    EXPECT_GT(vigia->pintados, 0);
    // With more than a thousand rows, measuring them one by one would take the count far past 2.
    // The length may exceed the limit by one character, the ellipsis that marks a cut name; the
    // checks after this take that character off before comparing the rest with the full name.
    EXPECT_LE(vigia->medidas, 2);
    EXPECT_LE(vigia->maisLongo, platform::ShownLine::Maximo + 1);
    // What the node shows is the start of the name.
    EXPECT_TRUE(nome.startsWith(meio->text(0).chopped(1)));
    EXPECT_TRUE(meio->text(0).endsWith(QChar(0x2026)));
    EXPECT_TRUE(no(QStringLiteral("C3"))->text(0).startsWith(QStringLiteral("Estoque ee")));
    EXPECT_TRUE(no(QStringLiteral("C3"))->text(0).endsWith(QChar(0x2026)));
    EXPECT_TRUE(caixas().isEmpty());
}

// The tree's list is read while the window runs its events (here another connection holds the repository until an
// event lets it go): a fill begun meanwhile is the one the tree keeps, with what was done to it since, and a fill
// whose window closed meanwhile touches nothing.
TEST_F(DashboardTreeTest, TheListIsReadWhileTheWindowRunsAndTheLastFillHolds)
{
    // The closing case comes second because it deletes the window; nothing after it could use the
    // tree, hence the break.
    for (const bool fechar : {false, true}) {
        SCOPED_TRACE(fechar ? "the window closed" : "a second fill");
        // A second connection with an exclusive transaction makes the window's own read of the
        // list wait. That wait is the moment in which the timer below can fire.
        auto trava = platform::ado::Connection::create();
        trava->open(modADO::Conexao->path());
        trava->executeScript(QStringLiteral("BEGIN EXCLUSIVE;"));
        QTreeWidgetItem* margem = nullptr;
        bool durante = false;
        // Started with zero delay but not run until events are processed. If the fill read the
        // list without letting events through, the flag would still be false when it is checked.
        QTimer evento;
        evento.setSingleShot(true);
        QObject::connect(&evento, &QTimer::timeout, [&] {
            durante = true;
            // The lock has to go before anything else here: the update and the inner fill use the
            // repository themselves and would wait for a lock that this very handler holds.
            trava->executeScript(QStringLiteral("ROLLBACK;"));
            if (fechar) {
                delete j;
                j = nullptr;
                return;
            }
            // Renames Resultado and fills the tree from inside the outer fill, then selects a node
            // of the new tree. The outer fill, when it resumes, must not put its own list in place
            // of this one.
            modADO::ExecutaComando(QStringLiteral("UPDATE Paineis SET Nome = 'Lucro' WHERE ID_Painel = 2"));
            j->CriarArvore();
            margem = no(QStringLiteral("P3"));
            arvore()->setCurrentItem(margem);
        });
        evento.start(0);
        j->CriarArvore();
        EXPECT_TRUE(durante);
        if (fechar) {
            EXPECT_TRUE(caixas().isEmpty());
            break;
        }
        ASSERT_NE(margem, nullptr);
        // The same item and not just an equal one: had the outer fill rebuilt the tree, P3 would
        // be another object and the selection lost. Seven lines are three areas and four
        // dashboards, so nothing was added twice either.
        EXPECT_EQ(no(QStringLiteral("P3")), margem);
        EXPECT_EQ(arvore()->currentItem(), margem);
        EXPECT_EQ(no(QStringLiteral("P2"))->text(0), QStringLiteral("Lucro"));
        EXPECT_EQ(retrato().size(), 7);
        EXPECT_TRUE(caixas().isEmpty());
    }
}

TEST_F(DashboardTreeTest, RightClickOffersTheEntriesOfTheNodeAndOpensNothing)
{
    // Deleting is offered for C3 but not for C1. Both hold dashboards, so holding some is not what
    // disables the command; the repository refuses such a delete later.
    const struct {
        QString chave;
        bool renomearArea;
        bool excluirArea;
        bool comandosPainel;
    } casos[] = {
        {QStringLiteral("P2"), false, false, true},
        {QStringLiteral("C3"), true, true, false},
        {QStringLiteral("C1"), true, false, false},
    };
    menu()->mnuExpandir()->trigger();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave.toStdString());
        clicar(no(c.chave), Qt::RightButton);
        frmMenu* m = menu();
        EXPECT_TRUE(m->mnuBarraLateral()->isVisible());
        EXPECT_EQ(m->mnuBarraLateral()->defaultAction(), m->mnuNovoPainel());
        EXPECT_EQ(arvore()->currentItem(), no(c.chave));
        for (QAction* sempre : {m->mnuAtualizar(), m->mnuExpandir(), m->mnuRecolher(), m->mnuTelaCheia(),
                                m->mnuNovaCategoria(), m->mnuNovoPainel()})
            EXPECT_TRUE(sempre->isEnabled()) << sempre->objectName().toStdString();
        EXPECT_EQ(m->mnuAlterarNomeCategoria()->isEnabled(), c.renomearArea);
        EXPECT_EQ(m->mnuDeletarCategoria()->isEnabled(), c.excluirArea);
        for (QAction* doPainel : {m->mnuDuplicarPainel(), m->mnuMoverPara()->menuAction(), m->mnuAlterarNomePainel(),
                                  m->mnuAlterarDescricaoPainel(), m->mnuDeletarPainel()})
            EXPECT_EQ(doPainel->isEnabled(), c.comandosPainel) << doPainel->objectName().toStdString();
        // The node click that comes with the right button opened nothing and used up the guard.
        EXPECT_TRUE(paineis().isEmpty());
        EXPECT_FALSE(frmBarraLateral::Instancia()->IgnorarClique);
        fecharMenus();
    }

    // "Move to" of a dashboard lists every business area by name, its own included.
    clicar(no(QStringLiteral("P2")), Qt::RightButton);
    frmMenu* m = menu();
    // Entry 0 is a hidden one that stays in the list, followed by one entry for each of the three
    // areas; loops over the entries therefore start at 1. Each entry carries the id of its area as
    // data, which is why name order gives 2, 3, 1.
    ASSERT_EQ(m->mnuMoverItemCount(), 4);
    EXPECT_FALSE(m->mnuMoverItem(0)->isVisible());
    QStringList entradas;
    for (int i = 1; i < m->mnuMoverItemCount(); ++i) {
        EXPECT_TRUE(m->mnuMoverItem(i)->isVisible());
        entradas << m->mnuMoverItem(i)->text() + QLatin1Char('=') + m->mnuMoverItem(i)->data().toString();
    }
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("Compras=2"), QStringLiteral("Estoque=3"), QStringLiteral("Vendas=1")}));
    fecharMenus();

    // On empty space: the menu of the node selected before, and the next click on a dashboard opens it.
    const QPoint vazio(5, arvore()->viewport()->height() - 5);
    // Makes sure that the point is really below the last row; on a node the click would test
    // something else.
    ASSERT_EQ(arvore()->itemAt(vazio), nullptr);
    enviarClique(arvore()->viewport(), vazio, Qt::RightButton);
    EXPECT_TRUE(m->mnuBarraLateral()->isVisible());
    EXPECT_EQ(arvore()->currentItem(), no(QStringLiteral("P2")));
    EXPECT_TRUE(m->mnuDeletarPainel()->isEnabled());
    EXPECT_FALSE(frmBarraLateral::Instancia()->IgnorarClique);
    fecharMenus();
    clicar(no(QStringLiteral("P3")));
    EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Margem")});
}

TEST_F(DashboardTreeTest, ADashboardOpensOnceAndAreasOpenNothing)
{
    menu()->mnuExpandir()->trigger();
    // An area is clicked first, to see that the click opens nothing.
    clicar(no(QStringLiteral("C1")));
    EXPECT_TRUE(paineis().isEmpty());

    clicar(no(QStringLiteral("P2")));
    clicar(no(QStringLiteral("P4")));
    ASSERT_EQ(legendasPaineis(), (QStringList{QStringLiteral("Resultado"), QStringLiteral("Giro")}));
    IDashboardHost* resultado = paineis().first();
    // The window carries the key of its node as its tag. The busy window shown during the load has
    // to be gone by the time the click returns.
    EXPECT_EQ(resultado->Tag(), QStringLiteral("P2"));
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);

    // A second click only brings the open window forward.
    clicar(no(QStringLiteral("P2")));
    EXPECT_EQ(paineis().size(), 2);
    ASSERT_NE(j->mdiArea()->activeSubWindow(), nullptr);
    // Compared with the window opened first: Giro, opened after it, was in front until this click.
    EXPECT_EQ(j->mdiArea()->activeSubWindow()->widget(), resultado->Janela());
}

// A dashboard that comes to the front by a link, opened or already open, or by its tab, is the
// selected node of the tree.
TEST_F(DashboardTreeTest, TheTreeSelectsTheDashboardInFront)
{
    menu()->mnuExpandir()->trigger();
    clicar(no(QStringLiteral("P2")));
    ASSERT_EQ(paineis().size(), 1);
    IDashboardHost* resultado = paineis().first();
    // The steps build on each other. After the first, Giro is the last dashboard in the list, so
    // the second step follows a link from Giro back to Resultado; with two windows, the next one
    // after Resultado is Giro again.
    const struct {
        const char* como;
        std::function<void()> agir;
        const char* chave;
    } passos[] = {
        {"a link opens Giro", [&] { resultado->AbrirOutroPainel(QStringLiteral("Giro"), 4); }, "P4"},
        {"a link back to the open Resultado", [&] { paineis().last()->AbrirOutroPainel(QStringLiteral("Resultado"), 2); },
         "P2"},
        {"the tab of Giro", [&] { j->mdiArea()->activateNextSubWindow(); }, "P4"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.como);
        p.agir();
        // The selection may follow the window change by way of queued events, so these run before
        // the tree is read.
        QApplication::processEvents();
        ASSERT_NE(arvore()->currentItem(), nullptr);
        EXPECT_EQ(frmBarraLateral::Chave(arvore()->currentItem()), QString::fromLatin1(p.chave));
    }
    EXPECT_EQ(paineis().size(), 2);
}

// Return, the keypad's Enter and Space on the selected dashboard open it, as its click does; on an
// area, with another key, or while the busy window is up, nothing opens.
TEST_F(DashboardTreeTest, TheKeyboardOpensTheSelectedDashboard)
{
    menu()->mnuExpandir()->trigger();
    // Each row selects a node, sends one key and lists the captions then open. The three opening
    // keys take different dashboards, so a window left from an earlier row could not pass for the
    // right one.
    const struct {
        const char* caso;
        const char* chave;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        bool ocupado;
        QStringList abertos;
    } casos[] = {
        {"Return", "P2", Qt::Key_Return, Qt::NoModifier, false, {"Resultado"}},
        {"the keypad's Enter", "P3", Qt::Key_Enter, Qt::KeypadModifier, false, {"Margem"}},
        {"Space", "P4", Qt::Key_Space, Qt::NoModifier, false, {"Giro"}},
        {"Return on an area", "C1", Qt::Key_Return, Qt::NoModifier, false, {}},
        {"another key", "P2", Qt::Key_A, Qt::NoModifier, false, {}},
        {"the busy window up", "P2", Qt::Key_Return, Qt::NoModifier, true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        selecionar(QString::fromLatin1(c.chave));
        if (c.ocupado)
            frmProcessando::Carregar(j)->show();
        // The key goes to the tree itself and not to its viewport, which receives the mouse. The
        // busy window is taken down in each row, also where the test did not put it up.
        QTest::keyClick(arvore(), c.tecla, c.modificadores);
        frmProcessando::Descarregar();
        EXPECT_EQ(legendasPaineis(), c.abertos);
        for (IDashboardHost* p : paineis()) {
            // Closing the frame may already have deleted it. The guarded pointer is then null and
            // the delete does nothing; otherwise the delete removes the window so that the next
            // row starts with no dashboard open.
            QPointer<QWidget> janela = p->Janela()->parentWidget();
            janela->close();
            delete janela.data();
        }
        QApplication::processEvents();
    }
}

TEST_F(DashboardTreeTest, ClicksAreTurnedAwayWhileTheBusyWindowIsUp)
{
    menu()->mnuExpandir()->trigger();
    selecionar(QStringLiteral("C1"));
    // Put up by hand, with C1 selected beforehand so that a change of selection would show. The
    // right click must not leave the guard set either, since a set guard would swallow the next
    // ordinary click on a dashboard.
    frmProcessando::Carregar(j)->show();
    clicar(no(QStringLiteral("P3")), Qt::RightButton);
    EXPECT_FALSE(menu()->mnuBarraLateral()->isVisible());
    EXPECT_EQ(arvore()->currentItem(), no(QStringLiteral("C1")));
    EXPECT_FALSE(frmBarraLateral::Instancia()->IgnorarClique);
    clicar(no(QStringLiteral("P2")));
    EXPECT_TRUE(paineis().isEmpty());
    frmProcessando::Descarregar();

    // A click that arrives while a dashboard loads (the busy window lets events run) is turned away too.
    const QPoint margem = centro(no(QStringLiteral("P3")));
    const QPointF global = arvore()->viewport()->mapToGlobal(QPointF(margem));
    // Posted and not sent: the events wait in the queue until something processes it, which the
    // load of P2 does. Its place was worked out before, while nothing was loading. Afterwards one
    // window alone is open, so the click on P3 was dropped and not kept for later.
    QCoreApplication::postEvent(arvore()->viewport(), new QMouseEvent(QEvent::MouseButtonPress, QPointF(margem), global,
                                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(arvore()->viewport(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(margem), global,
                                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    clicar(no(QStringLiteral("P2")));
    QApplication::processEvents();
    EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Resultado")});
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
}

TEST_F(DashboardTreeTest, AFailedOpenIsShownAndTheTreeGoesOn)
{
    // A colour that is no number: the open stops with a type mismatch.
    auto& p = clsPaineis::instance();
    // The row is loaded before one field is changed, because the update writes the whole record
    // from this shared object; without the load it would carry over the values left from another
    // dashboard.
    p.ID_Painel = 2;
    ASSERT_TRUE(p.Consultar());
    p.Cor = QStringLiteral("azul");
    ASSERT_TRUE(p.Alterar());
    menu()->mnuExpandir()->trigger();

    clicar(no(QStringLiteral("P2")));
    EXPECT_TRUE(paineis().isEmpty());
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
    // One box for the failure and no window left behind. The busy window is gone as well, and it
    // has to be: while it is up, clicks are turned away, and the click on P3 below would open
    // nothing.
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].style, platform::vbCritical | platform::vbOKOnly);
    EXPECT_TRUE(caixas()[0].text.contains(QStringLiteral("Number: 13"))) << caixas()[0].text.toStdString();

    clicar(no(QStringLiteral("P3")));
    EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Margem")});
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
}

TEST_F(DashboardTreeTest, NewAreaAndNewDashboardTakeTheProposedNames)
{
    // Queued before the command, which asks and uses the answer before trigger() returns.
    services->inputBoxAnswers.enqueue(QStringLiteral("Área de negócio 4"));
    menu()->mnuNovaCategoria()->trigger();
    ASSERT_EQ(perguntas().size(), 1);
    EXPECT_EQ(perguntas()[0].text, QStringLiteral("Por favor, digite um nome para a área de negócio:"));
    EXPECT_EQ(perguntas()[0].title, QStringLiteral("Nova área de negócio"));
    // The name proposed comes with the next number: three areas exist, so 4, and with four
    // dashboards "Painel 5" further down.
    EXPECT_EQ(perguntas()[0].arguments, QStringList{QStringLiteral("Área de negócio 4")});
    // Listed in name order, where "Á" goes with "A": now the first area, so the one expanded.
    EXPECT_EQ(nomesAreas().first(), QStringLiteral("Área de negócio 4"));
    QTreeWidgetItem* nova = no(QStringLiteral("C4"));
    ASSERT_NE(nova, nullptr);
    // The new area sorts ahead of Compras, so it is now first and takes over the expansion that
    // Compras had. It is also the current node.
    EXPECT_EQ(arvore()->indexOfTopLevelItem(nova), 0);
    EXPECT_TRUE(nova->isExpanded());
    EXPECT_FALSE(no(QStringLiteral("C2"))->isExpanded());
    EXPECT_EQ(arvore()->currentItem(), nova);

    // With a dashboard selected, the new dashboard goes into that dashboard's area.
    services->requests.clear();
    selecionar(QStringLiteral("P4"));
    services->inputBoxAnswers.enqueue(QStringLiteral("Painel 5"));
    menu()->mnuNovoPainel()->trigger();
    ASSERT_EQ(perguntas().size(), 1);
    EXPECT_EQ(perguntas()[0].text, QStringLiteral("Por favor, digite um nome para o painel:"));
    EXPECT_EQ(perguntas()[0].title, QStringLiteral("Novo painel"));
    EXPECT_EQ(perguntas()[0].arguments, QStringList{QStringLiteral("Painel 5")});
    QTreeWidgetItem* novo = no(QStringLiteral("P5"));
    ASSERT_NE(novo, nullptr);
    EXPECT_EQ(frmBarraLateral::Chave(novo->parent()), QStringLiteral("C3"));
    auto& p = clsPaineis::instance();
    // Loaded back from the repository, so the values checked are those stored and not those still
    // held by the shared object after the insert.
    p.ID_Painel = 5;
    ASSERT_TRUE(p.Consultar());
    EXPECT_EQ(p.Nome, QStringLiteral("Painel 5"));
    EXPECT_EQ(p.Descricao, QString());
    EXPECT_EQ(p.ID_Categoria, 3);
    EXPECT_EQ(p.Barra_Horizontal, 0);
    EXPECT_EQ(p.Barra_Vertical, 0);
    EXPECT_TRUE(p.Exibir_Barras);
    EXPECT_EQ(p.Cor, QStringLiteral("16777215"));
    // The size is stored in twips, at 15 to a pixel: 1280 pixels are 19200 and 800 pixels are
    // 12000.
    EXPECT_EQ(p.Largura, 1280 * 15);
    EXPECT_EQ(p.Altura, 800 * 15);

    // With an area selected, into that area; the name is kept exactly as typed.
    selecionar(QStringLiteral("C2"));
    services->inputBoxAnswers.enqueue(QStringLiteral(" Custos "));
    menu()->mnuNovoPainel()->trigger();
    // The key includes the blanks on both sides. A name not in the map would give 0, so the 2
    // shows both that the row exists and that it went into Compras.
    EXPECT_EQ(areasDosPaineis().value(QStringLiteral(" Custos ")), 2);
}

TEST_F(DashboardTreeTest, NamesInUseBlankAndCancelChangeNothing)
{
    // The commands are called directly as methods of the menu form. No value stands for a
    // cancelled box and an empty text for OK on an empty field; both change nothing without a
    // warning, and so does the marker text typed by hand. Names are compared without regard to
    // case, and a node's own name counts as in use: "VENDAS" is refused for Vendas itself. For
    // dashboards the check reaches across areas, so Resultado cannot become "GIRO".
    const struct {
        const char* caso;
        QString chave;
        void (frmMenu::*comando)();
        std::optional<QString> resposta;
        QString aviso; // the duplicate-name warning, or none
    } casos[] = {
        {"area, own name", QStringLiteral("C1"), &frmMenu::mnuAlterarNomeCategoria_Click, QStringLiteral("Vendas"),
         QStringLiteral("Esta área de negócio já foi cadastrada.")},
        {"area, own name in capitals", QStringLiteral("C1"), &frmMenu::mnuAlterarNomeCategoria_Click,
         QStringLiteral("VENDAS"), QStringLiteral("Esta área de negócio já foi cadastrada.")},
        {"area, another's name", QStringLiteral("C1"), &frmMenu::mnuAlterarNomeCategoria_Click,
         QStringLiteral("estoque"), QStringLiteral("Esta área de negócio já foi cadastrada.")},
        {"new area, name in use", QStringLiteral("C1"), &frmMenu::mnuNovaCategoria_Click, QStringLiteral("COMPRAS"),
         QStringLiteral("Esta área de negócio já foi cadastrada.")},
        {"area, cancelled", QStringLiteral("C1"), &frmMenu::mnuAlterarNomeCategoria_Click, std::nullopt, QString()},
        {"area, blanks", QStringLiteral("C1"), &frmMenu::mnuAlterarNomeCategoria_Click, QStringLiteral("   "), QString()},
        {"area, typed marker", QStringLiteral("C1"), &frmMenu::mnuAlterarNomeCategoria_Click,
         QStringLiteral("**CANCELADO**"), QString()},
        {"dashboard, own name in other case", QStringLiteral("P2"), &frmMenu::mnuAlterarNomePainel_Click,
         QStringLiteral("resultado"), QStringLiteral("Este painel já foi cadastrado.")},
        {"dashboard, another area's dashboard", QStringLiteral("P2"), &frmMenu::mnuAlterarNomePainel_Click,
         QStringLiteral("GIRO"), QStringLiteral("Este painel já foi cadastrado.")},
        {"new dashboard, name in use", QStringLiteral("P2"), &frmMenu::mnuNovoPainel_Click, QStringLiteral("margem"),
         QStringLiteral("Este painel já foi cadastrado.")},
        {"dashboard, blank", QStringLiteral("P2"), &frmMenu::mnuAlterarNomePainel_Click, QString(), QString()},
        {"description, blanks", QStringLiteral("P2"), &frmMenu::mnuAlterarDescricaoPainel_Click, QStringLiteral("  "),
         QString()},
        {"new dashboard, cancelled", QStringLiteral("C2"), &frmMenu::mnuNovoPainel_Click, std::nullopt, QString()},
    };
    clicar(no(QStringLiteral("P2"))); // an open window whose caption must stay
    ASSERT_EQ(legendasPaineis(), QStringList{QStringLiteral("Resultado")});
    // Taken after the click, because reaching P2 expands its area and the expansion mark is part
    // of the picture.
    const QStringList arvoreAntes = retrato();
    const QStringList areasAntes = nomesAreas();
    const QMap<QString, qint32> paineisAntes = areasDosPaineis();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        services->requests.clear();
        // Chosen anew in each row, since the command works on the current node: a rename needs the
        // right kind, a new dashboard goes to the area selected.
        selecionar(c.chave);
        services->inputBoxAnswers.enqueue(c.resposta);
        (menu()->*c.comando)();
        EXPECT_EQ(perguntas().size(), 1);
        if (c.aviso.isEmpty()) {
            EXPECT_TRUE(caixas().isEmpty());
        } else {
            ASSERT_EQ(caixas().size(), 1);
            EXPECT_EQ(caixas()[0].text, c.aviso);
            EXPECT_EQ(caixas()[0].title, QStringLiteral("Atenção"));
            EXPECT_EQ(caixas()[0].style, platform::vbExclamation | platform::vbOKOnly);
        }
        EXPECT_EQ(retrato(), arvoreAntes);
        EXPECT_EQ(nomesAreas(), areasAntes);
        EXPECT_EQ(areasDosPaineis(), paineisAntes);
        EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Resultado")});
        // An answer that a failed row did not use would otherwise be given to the next one and
        // upset its result too.
        services->inputBoxAnswers.clear();
    }
}

TEST_F(DashboardTreeTest, RenamesShowOnlyWhatTheRepositoryTook)
{
    menu()->mnuExpandir()->trigger();
    clicar(no(QStringLiteral("P2")));
    ASSERT_EQ(legendasPaineis(), QStringList{QStringLiteral("Resultado")});

    // Accepted: the proposal is the current name; node and window follow, the node keeps its place.
    selecionar(QStringLiteral("P2"));
    services->inputBoxAnswers.enqueue(QStringLiteral("Lucro"));
    menu()->mnuAlterarNomePainel()->trigger();
    ASSERT_EQ(perguntas().size(), 1);
    EXPECT_EQ(perguntas()[0].text, QStringLiteral("Por favor, digite um novo nome para o painel:"));
    EXPECT_EQ(perguntas()[0].title, QStringLiteral("Alterar nome do painel"));
    EXPECT_EQ(perguntas()[0].arguments, QStringList{QStringLiteral("Resultado")});
    EXPECT_EQ(no(QStringLiteral("P2"))->text(0), QStringLiteral("Lucro"));
    // Index 2 is the place Resultado had by name. Sorted again, "Lucro" would come first, so this
    // shows that a rename changes the text in place and does not refill the tree. The same goes
    // for "Suprimentos" below, which keeps place 0 although it sorts after Estoque.
    EXPECT_EQ(no(QStringLiteral("C1"))->indexOfChild(no(QStringLiteral("P2"))), 2);
    EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Lucro")});
    EXPECT_TRUE(areasDosPaineis().contains(QStringLiteral("Lucro")));

    services->requests.clear();
    selecionar(QStringLiteral("C2"));
    services->inputBoxAnswers.enqueue(QStringLiteral("Suprimentos"));
    menu()->mnuAlterarNomeCategoria()->trigger();
    ASSERT_EQ(perguntas().size(), 1);
    EXPECT_EQ(perguntas()[0].text, QStringLiteral("Por favor, digite um novo nome para a área de negócio:"));
    EXPECT_EQ(perguntas()[0].title, QStringLiteral("Alterar nome da área de negócio"));
    EXPECT_EQ(perguntas()[0].arguments, QStringList{QStringLiteral("Compras")});
    EXPECT_EQ(no(QStringLiteral("C2"))->text(0), QStringLiteral("Suprimentos"));
    EXPECT_EQ(arvore()->indexOfTopLevelItem(no(QStringLiteral("C2"))), 0);
    EXPECT_TRUE(nomesAreas().contains(QStringLiteral("Suprimentos")));

    services->requests.clear();
    selecionar(QStringLiteral("P2"));
    // The description is shown as the tool tip of the node, so the proposal is the old tool tip,
    // "Mensal", and the new text must appear there.
    services->inputBoxAnswers.enqueue(QStringLiteral("Anual"));
    menu()->mnuAlterarDescricaoPainel()->trigger();
    ASSERT_EQ(perguntas().size(), 1);
    EXPECT_EQ(perguntas()[0].text, QStringLiteral("Por favor, digite uma descrição para o painel:"));
    EXPECT_EQ(perguntas()[0].title, QStringLiteral("Alterar descrição do painel"));
    EXPECT_EQ(perguntas()[0].arguments, QStringList{QStringLiteral("Mensal")});
    EXPECT_EQ(no(QStringLiteral("P2"))->toolTip(0), QStringLiteral("Anual"));

    // Refused by the repository: the refusal is shown, and tree and window keep the old texts.
    modADO::Conexao->executeScript(QStringLiteral(
        "CREATE TEMP TRIGGER recusar_paineis BEFORE UPDATE ON Paineis BEGIN SELECT RAISE(ABORT, 'recusado'); END;"
        "CREATE TEMP TRIGGER recusar_categorias BEFORE UPDATE ON Categorias BEGIN SELECT RAISE(ABORT, 'recusado'); END;"));
    // The triggers abort each update of the two tables, so these commands pass the name check and
    // fail only when they write. Being temporary, they belong to this connection and are not
    // stored in the package.
    const struct {
        QString chave;
        void (frmMenu::*comando)();
        QString resposta;
    } recusas[] = {
        {QStringLiteral("P2"), &frmMenu::mnuAlterarNomePainel_Click, QStringLiteral("Receita")},
        {QStringLiteral("P2"), &frmMenu::mnuAlterarDescricaoPainel_Click, QStringLiteral("Trimestral")},
        {QStringLiteral("C2"), &frmMenu::mnuAlterarNomeCategoria_Click, QStringLiteral("Insumos")},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.resposta.toStdString());
        services->requests.clear();
        selecionar(r.chave);
        services->inputBoxAnswers.enqueue(r.resposta);
        (menu()->*r.comando)();
        ASSERT_EQ(caixas().size(), 1);
        // Just the critical bit is compared, whatever buttons the box has. The missing exit code
        // says that a refused write does not end the program.
        EXPECT_EQ(caixas()[0].style & platform::vbCritical, platform::vbCritical);
        EXPECT_FALSE(services->exitCode.has_value());
    }
    EXPECT_EQ(no(QStringLiteral("P2"))->text(0), QStringLiteral("Lucro"));
    EXPECT_EQ(no(QStringLiteral("P2"))->toolTip(0), QStringLiteral("Anual"));
    EXPECT_EQ(no(QStringLiteral("C2"))->text(0), QStringLiteral("Suprimentos"));
    EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Lucro")});
}

TEST_F(DashboardTreeTest, DeletingAsksAndAnAreaWithDashboardsStays)
{
    // No (the default) keeps the area.
    selecionar(QStringLiteral("C2"));
    menu()->mnuDeletarCategoria()->trigger();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].text, QStringLiteral("Você realmente deseja excluir a área de negócio 'Compras'?"));
    EXPECT_EQ(caixas()[0].title, QStringLiteral("Deletar área de negócio"));
    // The second button, No, is the default, so pressing Return by habit deletes nothing.
    EXPECT_EQ(caixas()[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    EXPECT_NE(no(QStringLiteral("C2")), nullptr);

    // An area that holds dashboards is refused by the repository and stays with them.
    services->requests.clear();
    selecionar(QStringLiteral("C3"));
    services->messageBoxAnswers.enqueue(platform::vbYes);
    menu()->mnuDeletarCategoria()->trigger();
    // The first box is the question answered with Yes and the second the refusal. The node must
    // still be there with its dashboard under it, which means that it may not be removed before
    // the repository has agreed.
    ASSERT_EQ(caixas().size(), 2);
    EXPECT_EQ(caixas()[1].style & platform::vbCritical, platform::vbCritical);
    EXPECT_FALSE(services->exitCode.has_value());
    ASSERT_NE(no(QStringLiteral("C3")), nullptr);
    EXPECT_EQ(no(QStringLiteral("P4"))->parent(), no(QStringLiteral("C3")));
    EXPECT_TRUE(nomesAreas().contains(QStringLiteral("Estoque")));

    // An empty area goes.
    selecionar(QStringLiteral("C2"));
    services->messageBoxAnswers.enqueue(platform::vbYes);
    menu()->mnuDeletarCategoria()->trigger();
    EXPECT_EQ(no(QStringLiteral("C2")), nullptr);
    // Read from the repository as well, so that a node taken out of the tree alone would not pass.
    EXPECT_EQ(nomesAreas(), (QStringList{QStringLiteral("Estoque"), QStringLiteral("Vendas")}));

    // Deleting an open dashboard closes its window; the other stays open.
    menu()->mnuExpandir()->trigger();
    clicar(no(QStringLiteral("P2")));
    clicar(no(QStringLiteral("P3")));
    ASSERT_EQ(paineis().size(), 2);
    services->requests.clear();
    selecionar(QStringLiteral("P2"));
    services->messageBoxAnswers.enqueue(platform::vbYes);
    menu()->mnuDeletarPainel()->trigger();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].text, QStringLiteral("Você realmente deseja excluir o painel 'Resultado'?"));
    EXPECT_EQ(caixas()[0].title, QStringLiteral("Deletar painel"));
    // The window of the deleted dashboard must go with it: left open, it would show a dashboard
    // that has no row any more.
    EXPECT_EQ(legendasPaineis(), QStringList{QStringLiteral("Margem")});
    EXPECT_EQ(no(QStringLiteral("P2")), nullptr);
    EXPECT_FALSE(areasDosPaineis().contains(QStringLiteral("Resultado")));
}

TEST_F(DashboardTreeTest, DuplicateAddsANodeAndMoveToChangesTheArea)
{
    selecionar(QStringLiteral("P2"));
    menu()->mnuDuplicarPainel()->trigger();
    EXPECT_TRUE(perguntas().isEmpty());
    // The copy takes the next id, 5, and the name proposed for it, with no question asked. Area
    // and description come from the original.
    QTreeWidgetItem* copia = no(QStringLiteral("P5"));
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(copia->text(0), QStringLiteral("Painel 5"));
    EXPECT_EQ(copia->parent(), no(QStringLiteral("C1")));
    EXPECT_EQ(copia->toolTip(0), QStringLiteral("Mensal"));

    // Move to: the entry of "Estoque" takes Resultado there with its other columns as they were.
    menu()->mnuExpandir()->trigger();
    clicar(no(QStringLiteral("P2")), Qt::RightButton);
    // The right click has made P2 current and filled the list of areas. The menu can be hidden
    // before an entry is triggered, because the command works on the current node and does not
    // need the menu on screen.
    fecharMenus();
    frmMenu* m = menu();
    // Stays -1 when no entry has the name; the assertion after the loop then stops the test before
    // the value is used as an index.
    int estoque = -1;
    for (int i = 1; i < m->mnuMoverItemCount(); ++i) {
        if (m->mnuMoverItem(i)->text() == QLatin1String("Estoque"))
            estoque = i;
    }
    ASSERT_GT(estoque, 0);
    m->mnuMoverItem(estoque)->trigger();
    EXPECT_EQ(no(QStringLiteral("P2"))->parent(), no(QStringLiteral("C3")));
    auto& p = clsPaineis::instance();
    p.ID_Painel = 2;
    ASSERT_TRUE(p.Consultar());
    // The move must write the new area and leave the rest of the row alone. The colour is one of
    // the columns an update from a record not loaded first would lose.
    EXPECT_EQ(p.ID_Categoria, 3);
    EXPECT_EQ(p.Nome, QStringLiteral("Resultado"));
    EXPECT_EQ(p.Descricao, QStringLiteral("Mensal"));
    EXPECT_EQ(p.Cor, QStringLiteral("15132390"));

    // Moving to the area it is in rewrites the row and leaves it there.
    clicar(no(QStringLiteral("P4")), Qt::RightButton);
    fecharMenus();
    for (int i = 1; i < m->mnuMoverItemCount(); ++i) {
        if (m->mnuMoverItem(i)->text() == QLatin1String("Estoque"))
            m->mnuMoverItem(i)->trigger();
    }
    EXPECT_EQ(no(QStringLiteral("P4"))->parent(), no(QStringLiteral("C3")));
    EXPECT_EQ(areasDosPaineis().value(QStringLiteral("Giro")), 3);
}

TEST_F(DashboardTreeTest, FullScreenTwiceRestoresTheHeaderAndTheTree)
{
    // Remembered before the change, as the height to come back to. It must be above zero, or the
    // hidden and the restored header could not be told apart.
    const int altura = j->picCabecalho()->height();
    ASSERT_GT(altura, 0);
    // The item's check mark shows the state.
    EXPECT_TRUE(menu()->mnuTelaCheia()->isCheckable());
    EXPECT_FALSE(menu()->mnuTelaCheia()->isChecked());
    // The same entry switches both ways. The first trigger hides the header and collapses the left
    // pane; the second undoes both, and the check mark follows each time.
    menu()->mnuTelaCheia()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(j->picCabecalho()->height(), 0);
    EXPECT_TRUE(j->painelEsquerdo()->isCollapsed());
    EXPECT_TRUE(menu()->mnuTelaCheia()->isChecked());
    menu()->mnuTelaCheia()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(j->picCabecalho()->height(), altura);
    EXPECT_FALSE(j->painelEsquerdo()->isCollapsed());
    EXPECT_FALSE(menu()->mnuTelaCheia()->isChecked());
    EXPECT_TRUE(frmBarraLateral::Instancia()->isVisible());
}

TEST_F(DashboardTreeTest, SettingsMenuOpensItsWindows)
{
    j->picConfiguracoes()->click();
    frmMenu* m = menu();
    EXPECT_TRUE(m->mnuConfiguracoes()->isVisible());
    QStringList legendas;
    for (QAction* a : m->mnuConfiguracoes()->actions())
        legendas << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(legendas, (QStringList{QStringLiteral("Fontes de dados"), QStringLiteral("Variáveis internas"),
                                     QStringLiteral("-"), QStringLiteral("Marcadores de desempenho"),
                                     QStringLiteral("Linhas de meta"), QStringLiteral("-"),
                                     QStringLiteral("Modo desenvolvedor")}));
    fecharMenus();

    // An empty title means that the title of that window is not compared; its name still is.
    const struct {
        QAction* entrada;
        QString janela;
        QString titulo;
    } casos[] = {
        {m->mnuFontesDados(), QStringLiteral("frmFonteDados"), QString()},
        {m->mnuVariaveis(), QStringLiteral("frmVariaveis"), QStringLiteral("Variáveis internas")},
        {m->mnuMarcadores(), QStringLiteral("frmMarcador"), QStringLiteral("Marcadores de desempenho")},
        {m->mnuLinhaMeta(), QStringLiteral("frmMetas"), QStringLiteral("Linhas de meta")},
        {m->mnuModoDesenvolvedor(), QStringLiteral("frmModoDesenvolvedor"), QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.janela.toStdString());
        // Made before the trigger, because that call does not return while the modal window is
        // open: the observer has to be in place to note the window and close it.
        testing_support::ObservadorModal observador;
        c.entrada->trigger();
        EXPECT_EQ(observador.visto, c.janela);
        if (!c.titulo.isEmpty()) {
            EXPECT_EQ(observador.rotuloTitulo, c.titulo);
        }
        // Once closed, the window must also have left the registry.
        EXPECT_TRUE(shell::WindowRegistry::instance().windowsOfKind(c.janela).isEmpty());
    }

    // With no package open the button opens nothing.
    modSistema::ArquivoAtual.clear();
    j->picConfiguracoes()->click();
    EXPECT_FALSE(m->mnuConfiguracoes()->isVisible());
}

TEST_F(DashboardTreeTest, TreeMenuInEnglish)
{
    modSistema::Idioma = 2;
    // The menu form takes its texts when it is made, so one made in the other language is thrown
    // away and menu() makes it anew. Deleting null does nothing when there was none.
    delete frmMenu::InstanciaCarregada();
    frmMenu* m = menu();
    QStringList legendas;
    for (QAction* a : m->mnuBarraLateral()->actions())
        legendas << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(legendas,
              (QStringList{QStringLiteral("Refresh"), QStringLiteral("-"), QStringLiteral("Expand all"),
                           QStringLiteral("Collapse all"), QStringLiteral("-"), QStringLiteral("New business area"),
                           QStringLiteral("Change business area name"), QStringLiteral("Delete business area"),
                           QStringLiteral("-"), QStringLiteral("New dashboard"), QStringLiteral("Duplicate dashboard"),
                           QStringLiteral("Move to"), QStringLiteral("Change dashboard name"),
                           QStringLiteral("Change dashboard description"), QStringLiteral("Delete dashboard"),
                           QStringLiteral("-"), QStringLiteral("Full screen")}));
    // The proposed name of a new dashboard follows the language.
    selecionar(QStringLiteral("C2"));
    // No answer is queued: the test looks at the question alone, whose proposal now reads
    // "Dashboard 5".
    m->mnuNovoPainel()->trigger();
    ASSERT_EQ(perguntas().size(), 1);
    EXPECT_EQ(perguntas()[0].arguments, QStringList{QStringLiteral("Dashboard 5")});
    // The language is shared by the whole program and goes back to the one the other tests expect.
    modSistema::Idioma = 1;
}

// The darkest ink in a part of a picture (0 black, 255 white).
int tintaMaisEscura(const QImage& imagem, const QRect& area)
{
    // Starts at white, so an area without pixels counts as empty. The minimum is used because
    // letters cover few of the pixels in a row and an average would be mostly background.
    int menor = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            menor = qMin(menor, qGray(imagem.pixel(x, y)));
    }
    return menor;
}

TEST_F(DashboardTreeTest, TreeMenuPictureShowsWhatItOffers)
{
    // The shipped skin, as the main window applies it.
    QFile skin(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly | QIODevice::Text));
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    QApplication::processEvents();

    // Compras is an area that may be renamed and deleted, so the picture has both kinds of
    // entries: its own commands enabled and those of a dashboard disabled.
    clicar(no(QStringLiteral("C2")), Qt::RightButton);
    QMenu* m = menu()->mnuBarraLateral();
    ASSERT_TRUE(m->isVisible());
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The menu is rendered into an image after its pending events have run, so the skin and the
    // layout are in place. The entries below are found in the image by the geometry the menu gives
    // for their actions.
    const QImage imagem = m->grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(imagem, QStringLiteral("shell/mnuBarraLateral")));

    // On an area the area commands are written in full ink, the dashboard commands greyed.
    for (QAction* ativa : {menu()->mnuNovaCategoria(), menu()->mnuAlterarNomeCategoria(), menu()->mnuDeletarCategoria(),
                           menu()->mnuNovoPainel()})
        EXPECT_LT(tintaMaisEscura(imagem, m->actionGeometry(ativa)), 90) << ativa->objectName().toStdString();
    // Enabled entries must go darker than 90 and disabled ones stay lighter than 110. The gap
    // between the two limits keeps small differences in how the letters are drawn from turning one
    // kind into the other.
    for (QAction* inativa : {menu()->mnuDuplicarPainel(), menu()->mnuAlterarNomePainel(), menu()->mnuDeletarPainel()})
        EXPECT_GT(tintaMaisEscura(imagem, m->actionGeometry(inativa)), 110) << inativa->objectName().toStdString();
}

} // namespace
