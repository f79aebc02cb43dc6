// The views of a dashboard in the real main window: a package opened from the command line, the
// dashboard opened from the tree, the view menu used with the mouse, the working copy read with sqlite3.

#include "canvas/JanelaPrincipalFixture.h"
#include "common/TestPaths.h"
#include "views/PainelVendasDados.h"

#include "canvas/frmPainel.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/ado/Connection.h"
#include "ui/WindowRegistry.h"
#include "shell/frmBarraLateral.h"
#include "shell/DockingPane.h"
#include "shell/frmPrincipal.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace canvas_test {
namespace {

using namespace views_test::painel;

// Sends the press and the release straight to the widget, so both handlers have run when this
// returns. The point is in the coordinates of alvo; for a tree or a grid the callers pass the
// viewport, because that is where a Qt scroll area receives its mouse events.
void clicarEm(QWidget* alvo, const QPoint& ponto, Qt::MouseButton botao)
{
    const QPointF global = alvo->mapToGlobal(QPointF(ponto));
    QMouseEvent aperta(QEvent::MouseButtonPress, QPointF(ponto), global, botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &aperta);
    // The buttons argument is the state after the event: the press reports botao as held, the
    // release reports none.
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(ponto), global, botao, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &solta);
}

// The hidden-item rows of the working copy, as sqlite3 lists them.
QString itensOcultos()
{
    // A separate process reads the file, so the rows seen here are the ones that reached the file
    // on disk, not what the program's own connection holds. It needs sqlite3 on the path. If that
    // cannot start, the wait returns false, the expectation fails and the text comes back empty.
    QProcess sqlite;
    // In its default list mode sqlite3 joins columns with "|" and ends each row with a line break,
    // which gives "10|ID7_Regiao|Norte\n" for one hidden item. The ORDER BY keeps the listing
    // stable, so that it can be compared as one string.
    sqlite.start(QStringLiteral("sqlite3"),
                 {QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("Repository.dat")),
                  QStringLiteral("SELECT ID_Painel_Objeto, Caption, Texto_Item FROM Itens_Selecionados "
                                 "ORDER BY ID_Painel_Objeto, Texto_Item;")});
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    return QString::fromUtf8(sqlite.readAllStandardOutput());
}

class JanelaPrincipalTest : public JanelaPrincipalFixture {
protected:
    // The package of the view tests, with Norte hidden in A and B and NORTE in D besides the stored Sul
    // of C and Centro of D; acrescentar adds to the repository before the save.
    QString criarPacote(const std::function<void()>& acrescentar = {})
    {
        // The lambda runs between the program's New and Save, so everything it writes goes into
        // the working copy and is then packed into vendas.lum.
        return salvarPacote(QDir(testing_support::programFolder()).filePath(QStringLiteral("vendas.lum")), [&] {
            sql(QStringLiteral("DELETE FROM Paineis"));
            gravarCubos(modSistema::PastaTemporaria());
            gravarPainel();
            // Selecionado 0 marks the item as hidden. With the ids 10, 11 and 13 of A, B and D
            // these become three of the five rows the first test lists.
            for (const auto& [id, varName, texto] : {std::tuple{A, "ID7_Regiao", "Norte"}, std::tuple{B, "ID7_Regiao", "Norte"},
                                                     std::tuple{D, "ID8_Regiao", "NORTE"}})
                sql(QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                                   "VALUES (?, ?, ?, 0)"),
                    {platform::Variant(id), platform::Variant(QString::fromLatin1(varName)),
                     platform::Variant(QString::fromLatin1(texto))});
            // Calling an empty std::function throws, and the default argument is one.
            if (acrescentar)
                acrescentar();
        });
    }
};

// Five hidden items are stored over the views A to D. Clearing the filters from the menu of A has
// to remove four of them, including both rows of D, whose field has another name, and leave just
// the Sul of C.
TEST_F(JanelaPrincipalTest, ClearingTheFiltersOfAViewClearsThemInTheViewsThatTakeItsFilters)
{
    const QString pacote = criarPacote();
    abrirJanela(pacote);
    // salvarPacote cleared ArquivoAtual, so it can equal the path again only because the window
    // opened the package.
    ASSERT_EQ(modSistema::ArquivoAtual, pacote);
    EXPECT_EQ(itensOcultos(), QStringLiteral("10|ID7_Regiao|Norte\n11|ID7_Regiao|Norte\n12|ID7_Regiao|Sul\n"
                                             "13|ID8_Regiao|Centro\n13|ID8_Regiao|NORTE\n"));

    // The dashboard from the tree.
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    // The key of a dashboard is "P" followed by its id.
    QTreeWidgetItem* no = frmBarraLateral::Instancia()->LocalizarNo(QStringLiteral("P1"));
    ASSERT_NE(no, nullptr);
    // visualItemRect is relative to the viewport, so an item scrolled out of sight would give a
    // point outside it and the click would miss.
    arvore->scrollToItem(no);
    clicarEm(arvore->viewport(), arvore->visualItemRect(no).center(), Qt::LeftButton);
    QApplication::processEvents();
    const QList<QWidget*> paineis = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(paineis.size(), 1);
    auto* painel = static_cast<frmPainel*>(paineis.first());
    EXPECT_EQ(painel->Caption(), QStringLiteral("Vendas"));
    pivotcontrol::Quadrixtended* a = painel->cubCubo(1);
    ASSERT_NE(a, nullptr);
    // Norte must start out hidden in the control as well, otherwise the clearing below would have
    // nothing to undo there.
    EXPECT_FALSE(a->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Norte")).Visible());

    // The view menu of A, and "Limpar filtros" in it.
    auto* grade = qobject_cast<pivotgrid::PivotGrid*>(a->cubCubo());
    clicarEm(grade->viewport(), grade->cellRect(0, 0).center(), Qt::RightButton);
    QMenu* menu = painel->mnuObjeto();
    ASSERT_TRUE(menu->isVisible());
    QAction* limpar = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("Limpar filtros"))
            limpar = item;
    }
    ASSERT_NE(limpar, nullptr);
    // Clicking at the action's geometry takes the mouse path through the menu, which also closes
    // it; trigger() would leave it open.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(limpar).center());
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());

    EXPECT_EQ(itensOcultos(), QStringLiteral("12|ID7_Regiao|Sul\n"));
    // The rows alone do not prove that the open views were refreshed, so the control of the fourth
    // view is asked too.
    EXPECT_TRUE(painel->cubCubo(4)->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("NORTE")).Visible());
    // Reports title and text of any recorded message box, so a failure says what the program
    // complained about.
    for (const auto& caixa : services.requestsOf(QStringLiteral("messageBox")))
        ADD_FAILURE() << caixa.title.toStdString() << ": " << caixa.text.toStdString();
}

// The action of a menu with that caption.
QAction* item(QMenu* menu, const QString& legenda)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == legenda)
            return a;
    }
    // An ASSERT macro cannot be used in a function that returns a value. The failure is recorded
    // here and the caller stops on the null pointer.
    ADD_FAILURE() << "no menu item " << legenda.toStdString();
    return nullptr;
}

TEST_F(JanelaPrincipalTest, TheQuickFilterPaneFiltersTheDashboardAndTheViewMenuAppliesAMarker)
{
    const QString pacote = criarPacote([] {
        // Red threshold 10, green threshold 20, and the three colours as &HBBGGRR numbers.
        sql(QStringLiteral("INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, "
                           "Cor_Regular, Cor_Bom) VALUES (2, 'Margem', 'Valor', '10', '20', 2830532, 6216442, 7451452)"));
    });
    abrirJanela(pacote);
    ASSERT_EQ(modSistema::ArquivoAtual, pacote);
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    QTreeWidgetItem* no = frmBarraLateral::Instancia()->LocalizarNo(QStringLiteral("P1"));
    ASSERT_NE(no, nullptr);
    arvore->scrollToItem(no);
    clicarEm(arvore->viewport(), arvore->visualItemRect(no).center(), Qt::LeftButton);
    QApplication::processEvents();
    const QList<QWidget*> paineis = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(paineis.size(), 1);
    auto* painel = static_cast<frmPainel*>(paineis.first());

    // The pane of docking pane 2, opened and used with the keyboard and the mouse.
    janela->painelDireito()->setCollapsed(false);
    QApplication::processEvents();
    frmFiltrosRapidos* pane = frmFiltrosRapidos::InstanciaCarregada();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->FormularioPainel, painel);
    ASSERT_EQ(pane->cboDimensao()->itemText(0), QStringLiteral("Região"));
    // Keys move the closed combo box as a user would, so its change handlers run and fill the item
    // list.
    QTest::keyClick(pane->cboDimensao(), Qt::Key_Down);
    EXPECT_EQ(pane->lstItens()->count(), 4);
    QTest::keyClick(pane->cboOperador1(), Qt::Key_Down);
    QTest::keyClick(pane->cboOperador1(), Qt::Key_Down);
    EXPECT_EQ(pane->cboOperador1()->currentText(), QStringLiteral("Contém"));
    QTest::keyClicks(pane->txtTexto1(), QStringLiteral("or"));
    QTest::mouseClick(pane->cmdSelecionar(), Qt::LeftButton);
    QTest::mouseClick(pane->cmdAplicar(), Qt::LeftButton);
    QApplication::processEvents();
    // A and B now hide what does not contain "or"; C ignores external filters, D's field is captioned otherwise.
    EXPECT_EQ(itensOcultos(), QStringLiteral("10|ID7_Regiao|Leste\n10|ID7_Regiao|Sul\n11|ID7_Regiao|Leste\n"
                                             "11|ID7_Regiao|Sul\n12|ID7_Regiao|Sul\n13|ID8_Regiao|Centro\n"
                                             "13|ID8_Regiao|NORTE\n"));

    // The view menu of A: "Aplicar marcador de desempenho", then "Margem".
    pivotcontrol::Quadrixtended* a = painel->cubCubo(1);
    auto* grade = qobject_cast<pivotgrid::PivotGrid*>(a->cubCubo());
    clicarEm(grade->viewport(), grade->cellRect(0, 0).center(), Qt::RightButton);
    QMenu* menu = painel->mnuObjeto();
    ASSERT_TRUE(menu->isVisible());
    QAction* marcador = item(menu, QStringLiteral("Aplicar marcador de desempenho"));
    ASSERT_NE(marcador, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(marcador).center());
    // A submenu opens after the menu's short delay.
    QMenu* submenu = marcador->menu();
    // Polls while events keep running, and gives up after the default timeout instead of waiting
    // forever.
    EXPECT_TRUE(QTest::qWaitFor([submenu] { return submenu->isVisible(); }));
    ASSERT_TRUE(submenu->isVisible());
    QAction* margem = item(submenu, QStringLiteral("Margem"));
    ASSERT_NE(margem, nullptr);
    QTest::mouseClick(submenu, Qt::LeftButton, Qt::NoModifier, submenu->actionGeometry(margem).center());
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());

    // Norte's 10 in product A is at the red threshold: bad.
    int coloridas = 0;
    // Taken once, after the marker was applied. The cell rectangles below are in viewport
    // coordinates, which match the pixels of this image at a device pixel ratio of 1.
    const QImage imagem = grade->viewport()->grab().toImage();
    for (int r = 0; r < a->RowCount(); ++r) {
        for (int c = 0; c < a->ColCount(); ++c) {
            // Both conditions count: a 10 in a column of another measure is not what the marker
            // colours.
            if (a->GetDataFieldFromColumn(c).Name() != QLatin1String("Valor") || a->TextValue(r, c) != QLatin1String("10"))
                continue;
            const QRect celula = grade->cellRect(r, c);
            // Samples the cell 2 pixels in from its left edge, halfway down. The stored 2830532 is
            // 0x2B30C4, and read as blue, green, red that is C4, 30, 2B in the order QColor takes.
            EXPECT_EQ(imagem.pixelColor(celula.left() + 2, celula.center().y()), QColor(0xC4, 0x30, 0x2B));
            ++coloridas;
        }
    }
    // Without a matching cell the loop would check nothing and still pass.
    EXPECT_GE(coloridas, 1);
    // Object 10 is view A: the choice must be in its row as well as on the screen.
    auto rs = sql(QStringLiteral("SELECT ID_Marcador FROM Paineis_Objetos WHERE ID_Painel_Objeto = 10"));
    EXPECT_EQ(rs->value(0).toInt(), 2);
    for (const auto& caixa : services.requestsOf(QStringLiteral("messageBox")))
        ADD_FAILURE() << caixa.title.toStdString() << ": " << caixa.text.toStdString();
}

} // namespace
} // namespace canvas_test
