/*
 * Exercises a quick filter pane at three depths: the pane alone, the rule functions it shares with
 * no window at all, and the pane serving a dashboard of pivot views. In the dashboard tests,
 * choosing a dimension fills a checked list, a rule or the select-all box changes only that list,
 * and Apply carries the list to the views. The pane is a single instance got through Instancia(),
 * so a test that creates it also deletes it, either itself or in the fixture's TearDown. Language,
 * style sheet, override cursor and scripted services are shared by the whole process, which is why
 * tests set, clear or check them.
 */
#include "core/modSistema.h"
#include "views/frmFiltrosRapidos.h"

#include "common/EsperaAvisos.h"
#include "common/TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

namespace {

TEST(QuickFilterPane, EmptyingClearsTheListsAndDisablesApplyOnly)
{
    // Set before the pane is fetched, so that the Portuguese texts checked below do not depend on
    // what an earlier test left in this global.
    modSistema::Idioma = 1;
    frmFiltrosRapidos* pane = frmFiltrosRapidos::Instancia();
    EXPECT_EQ(frmFiltrosRapidos::Instancia(), pane);
    EXPECT_EQ(pane->lblDimensao()->text(), QStringLiteral("Dimensão:"));
    EXPECT_EQ(pane->cmdAplicar()->text(), QStringLiteral("Filtrar"));
    EXPECT_FALSE(pane->cmdAplicar()->isEnabled());

    // The pane still refers to this local widget after being emptied, so the pane is deleted
    // further down while painel is alive.
    QWidget painel;
    pane->FormularioPainel = &painel;
    pane->cboDimensao()->addItems({QStringLiteral("Região"), QStringLiteral("Produto")});
    pane->lstItens()->addItems({QStringLiteral("Norte"), QStringLiteral("Sul")});
    // Enabled by hand: the button starts disabled, so without this the check after the emptying
    // would pass even if the emptying did nothing to it.
    pane->cmdAplicar()->setEnabled(true);

    // Emptying drops the contents but keeps the tie to the dashboard: FormularioPainel must still
    // be the same pointer afterwards.
    pane->LimparFiltrosRapidos();
    EXPECT_EQ(pane->cboDimensao()->count(), 0);
    EXPECT_EQ(pane->lstItens()->count(), 0);
    EXPECT_FALSE(pane->cmdAplicar()->isEnabled());
    EXPECT_EQ(pane->FormularioPainel, &painel);
    delete pane;
    // InstanciaCarregada() reports the instance without creating one, so it can show that the
    // deletion was noticed; Instancia() would simply make a new pane.
    EXPECT_EQ(frmFiltrosRapidos::InstanciaCarregada(), nullptr);
}

// Under the program's skin the pane and its "select all" box are white, the box's whole width included.
TEST(QuickFilterPane, TheSelectAllBoxSitsOnTheWhiteOfThePane)
{
    // The skin is opened before the application's style is touched: if the file is not found,
    // ASSERT leaves the test with no style sheet set.
    QFile skin(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly | QIODevice::Text));
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    {
        // The dock takes the pane as its child. Deleting the pane before the dock goes out of
        // scope is fine, as a deleted QObject takes itself off its parent and is not deleted
        // twice.
        QDockWidget doca;
        frmFiltrosRapidos* pane = frmFiltrosRapidos::Instancia();
        doca.setWidget(pane);
        doca.resize(320, 420);
        doca.show();
        // Lets the pending layout and style work run, so that the picture and the geometry below
        // are those of the shown pane.
        QApplication::processEvents();
        const QImage imagem = pane->grab().toImage();
        // geometry() is relative to the box's parent while the picture has the pane's own
        // coordinates; the two agree only while the box lies directly in the pane and one logical
        // pixel is one image pixel.
        const QRect caixa = pane->chkSelecionar()->geometry();
        // Two points lie just inside the box's right end, at mid height and near the top, and the
        // third lies 4 pixels beyond it on the pane. A box painted in another colour fails the
        // first two only.
        for (const QPoint ponto : {QPoint(caixa.right() - 2, caixa.center().y()), QPoint(caixa.right() - 2, caixa.top() + 1),
                                   QPoint(caixa.right() + 4, caixa.center().y())})
            EXPECT_EQ(imagem.pixelColor(ponto), QColor(Qt::white)) << ponto.x() << "," << ponto.y();
        delete pane;
    }
    // The style sheet belongs to the application, so left in place it would restyle the widgets of
    // every later test in the process.
    qApp->setStyleSheet(QString());
}

} // namespace

#include "views/PainelVendas.h"

#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "views/FiltroRapido.h"
#include "views/ViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextDocument>

namespace views_test {
namespace {

using namespace painel;
using FiltroRapido::Entrada;

// Builds a list from text and mark pairs, in the order given. The texts are read as UTF-8, so
// accented literals come through whole.
QList<Entrada> entradas(std::initializer_list<std::pair<const char*, bool>> itens)
{
    QList<Entrada> lista;
    for (const auto& [texto, marcado] : itens)
        lista.append({QString::fromUtf8(texto), marcado});
    return lista;
}

// Runs each rule over a list and compares the whole result, order included. Most entries start
// with the mark opposite to the one expected, so a rule that only checks, or only unchecks, fails.
// Entries with the same mark before and after are those the rule must leave alone.
TEST(QuickFilterRules, EachRuleChecksByItsOwnComparison)
{
    // The locale decides how bounds and entries are read: in pt_BR "1,5" to "2,5" is a range of
    // numbers, so "2" is inside and "2,6" outside, and 31/03/2020 is read day first.
    const QLocale br(QStringLiteral("pt_BR")), us(QStringLiteral("en_US"));
    const struct {
        const char* caso;
        // Code "1" is equal, "2" between and "3" contains; "4" is none of them and changes
        // nothing. Only between uses b. Equal ignores case and a closing "(...)" after the name,
        // so "the trooper" finds "The Trooper (Piece of Mind)" but not "The Trooper (x", whose
        // bracket is never closed.
        const char *codigo, *a, *b;
        QLocale local;
        // Between includes both bounds. When both are numbers or both dates, entries that are not
        // keep their mark: from 10 to 20, "N/D" stays checked and "x" unchecked. With 10 and "B"
        // texts are compared, so "9" and "A" are inside and "0" is outside. Text bounds heed case:
        // "D" is within B to D, "d" is not. Reversed bounds uncheck the numbers.
        QList<Entrada> antes, depois;
    } casos[] = {
        {"equal, case aside", "1", "norte", "", us, entradas({{"Norte", false}, {"NORTE", false}, {"Nordeste", true}, {"", true}}),
         entradas({{"Norte", true}, {"NORTE", true}, {"Nordeste", false}, {"", false}})},
        {"equal to a name that items share, each told apart by its album", "1", "the trooper", "", us,
         entradas({{"The Trooper (Piece of Mind)", false}, {"The Trooper (Live After Death)", false}, {"The Trooper", false},
                   {"The Troopers", true}, {"The Trooper Live", true}, {"The Trooper (x", true}, {"Trooper (Live)", true}}),
         entradas({{"The Trooper (Piece of Mind)", true}, {"The Trooper (Live After Death)", true}, {"The Trooper", true},
                   {"The Troopers", false}, {"The Trooper Live", false}, {"The Trooper (x", false}, {"Trooper (Live)", false}})},
        {"equal to a name as shown with its album", "1", "The Trooper (Piece of Mind)", "", us,
         entradas({{"The Trooper (Piece of Mind)", false}, {"The Trooper (Live After Death)", true}}),
         entradas({{"The Trooper (Piece of Mind)", true}, {"The Trooper (Live After Death)", false}})},
        {"equal to nothing", "1", "", "", us, entradas({{"", false}, {" ()", true}, {"Sul", true}}),
         entradas({{"", true}, {" ()", false}, {"Sul", false}})},
        {"contains, case aside", "3", "or", "", us, entradas({{"Norte", false}, {"Sorocaba", false}, {"Sul", true}}),
         entradas({{"Norte", true}, {"Sorocaba", true}, {"Sul", false}})},
        {"contains nothing", "3", "", "", us, entradas({{"Sul", false}, {"", true}}), entradas({{"Sul", true}, {"", false}})},
        {"between numbers", "2", "10", "20", us,
         entradas({{"9", true}, {"10", false}, {"15", false}, {"20", false}, {"21", true}, {"N/D", true}, {"x", false}}),
         entradas({{"9", false}, {"10", true}, {"15", true}, {"20", true}, {"21", false}, {"N/D", true}, {"x", false}})},
        {"between numbers in pt_BR", "2", "1,5", "2,5", br, entradas({{"1,5", false}, {"2,6", true}, {"2", false}}),
         entradas({{"1,5", true}, {"2,6", false}, {"2", true}})},
        {"between texts", "2", "B", "D", us,
         entradas({{"A", true}, {"B", false}, {"C", false}, {"D", false}, {"Da", true}, {"d", true}}),
         entradas({{"A", false}, {"B", true}, {"C", true}, {"D", true}, {"Da", false}, {"d", false}})},
        {"between a number and a text compares texts", "2", "10", "B", us,
         entradas({{"9", false}, {"2", false}, {"A", false}, {"C", true}, {"0", true}}),
         entradas({{"9", true}, {"2", true}, {"A", true}, {"C", false}, {"0", false}})},
        {"between dates", "2", "01/01/2020", "31/03/2020", br,
         entradas({{"31/12/2019", true}, {"01/01/2020", false}, {"15/02/2020", false}, {"31/03/2020", false},
                   {"01/04/2020", true}, {"Total", false}}),
         entradas({{"31/12/2019", false}, {"01/01/2020", true}, {"15/02/2020", true}, {"31/03/2020", true},
                   {"01/04/2020", false}, {"Total", false}})},
        {"reversed bounds", "2", "20", "10", us, entradas({{"10", true}, {"15", true}, {"N/D", true}}),
         entradas({{"10", false}, {"15", false}, {"N/D", true}})},
        {"no such operator", "4", "Sul", "", us, entradas({{"Sul", false}, {"Norte", true}}),
         entradas({{"Sul", false}, {"Norte", true}})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Selecionar changes the list it is given, so it works on a copy and the constant table
        // stays as written.
        QList<Entrada> lista = c.antes;
        FiltroRapido::Selecionar(QString::fromLatin1(c.codigo), QString::fromUtf8(c.a), QString::fromUtf8(c.b), lista, c.local);
        EXPECT_EQ(lista, c.depois);
    }
    // Of entries that differ only in case the first one counts.
    const QHash<QString, QString> estados =
        FiltroRapido::EstadoDaLista(entradas({{"Norte", true}, {"NORTE", false}, {"Sul", false}}));
    // Three entries make two keys because the keys are folded to lower case, which is also why the
    // lookups below use lower case.
    EXPECT_EQ(estados.size(), 2);
    // "S" comes from "Norte", which is checked; had the later, unchecked "NORTE" replaced it, this
    // would be "N".
    EXPECT_EQ(estados.value(QStringLiteral("norte")), QStringLiteral("S"));
    EXPECT_EQ(estados.value(QStringLiteral("sul")), QStringLiteral("N"));
}

// The select-all box mirrors the list; a click checks every entry unless every one already is.
TEST(QuickFilterRules, TheSelectAllBoxMirrorsTheListAndItsClickChecksAllUnlessAllAre)
{
    const struct {
        const char* caso;
        QList<Entrada> lista;
        Qt::CheckState caixa;
        // The mark each entry must have after one click. For the empty list there is no entry to
        // compare, so its value is not looked at.
        bool aposClique;
    } casos[] = {
        {"empty", {}, Qt::Unchecked, false},
        {"all checked", entradas({{"Norte", true}, {"Sul", true}}), Qt::Checked, false},
        {"none checked", entradas({{"Norte", false}, {"Sul", false}}), Qt::Unchecked, true},
        {"some checked", entradas({{"Norte", false}, {"Sul", true}, {"Leste", true}}), Qt::PartiallyChecked, true},
        {"one of one", entradas({{"Norte", true}}), Qt::Checked, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(FiltroRapido::EstadoSelecionarTodos(c.lista), c.caixa);
        QList<Entrada> lista = c.lista;
        FiltroRapido::SelecionarTodos(lista);
        for (const Entrada& e : lista)
            EXPECT_EQ(e.marcado, c.aposClique) << e.texto.toStdString();
        // Guards the loop above, which would pass without a single comparison if the call had
        // emptied the list.
        EXPECT_EQ(lista.size(), c.lista.size());
    }
}

// The pane serving the "Vendas" dashboard.
class PainelFiltrosRapidosTest : public PainelVendasTest {
protected:
    // The pane goes first because it refers to the host's window, which belongs to the base
    // fixture. Deleting null does nothing, so a test that never loaded the pane, or already
    // deleted it, ends here as well.
    void TearDown() override
    {
        delete frmFiltrosRapidos::InstanciaCarregada();
        PainelVendasTest::TearDown();
    }

    // Loads the pane by way of the host, so that it is tied to the host's window, and then returns
    // the single instance.
    frmFiltrosRapidos* carregar()
    {
        host->CarregarFiltrosRapidos();
        return frmFiltrosRapidos::Instancia();
    }
    // Chooses a dimension as the user does.
    static void escolher(QComboBox* lista, const QString& texto)
    {
        const int i = lista->findText(texto);
        // ASSERT returns from this helper only. The calling test is marked as failed but goes on
        // with the former choice, so later failures may just follow from this one.
        ASSERT_GE(i, 0) << texto.toStdString();
        lista->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is emitted by hand after the index has changed.
        emit lista->activated(i);
    }
    // Writes each entry as its text and a sign, "Leste-" or "Norte+", so one comparison covers
    // texts, order and marks. Anything but fully checked reads as "-".
    static QStringList itens(const QListWidget* lista)
    {
        QStringList l;
        for (int i = 0; i < lista->count(); ++i)
            l << lista->item(i)->text() + (lista->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-"));
        return l;
    }
    static QStringList dimensoes(const QComboBox* lista)
    {
        QStringList l;
        for (int i = 0; i < lista->count(); ++i)
            l << lista->itemText(i);
        return l;
    }
    // Changes only the caption of the field found by name. The pane matches fields between views
    // by caption, so this makes views share a dimension or keeps them apart.
    static void legenda(pivotcontrol::Quadrixtended* visao, const char* campo, const char* texto)
    {
        visao->GetFieldbyName(QString::fromLatin1(campo)).setCaption(QString::fromUtf8(texto));
    }
};

TEST_F(PainelFiltrosRapidosTest, ThePaneListsEachDimensionCaptionOnceAndTheItemsOfTheFirstViewHoldingIt)
{
    // Differs from A's caption in case alone, so the list must still hold the dimension once,
    // spelled as in A.
    legenda(visao('B'), "Regiao", "REGIÃO");
    legenda(visao('C'), "Ano", "Exercício");
    {
        // Hides the item with the cube's events held back, so the setup does not set off the
        // views' own filtering. The block ends the hold before the pane is loaded.
        pivot::EventSuppressor quieto(ViewController::Cubo(visao('A')));
        mostrar(visao('A'), "Regiao", "Leste", false);
    }
    frmFiltrosRapidos* pane = carregar();
    EXPECT_EQ(pane->FormularioPainel, host->Janela());
    // A's captions, C's own one (C ignores external filters) and D's; data fields are no dimension.
    EXPECT_EQ(dimensoes(pane->cboDimensao()),
              QStringList({"Região", "Produto", "Ano", "Exercício", "Região do cliente"}));
    EXPECT_EQ(pane->cboDimensao()->currentIndex(), -1);
    EXPECT_EQ(pane->lstItens()->count(), 0);
    // The lookup ignores case: the dimension is listed as "Região do cliente". A data field such
    // as Valor is not found.
    EXPECT_TRUE(pane->ExisteDimensao(QStringLiteral("REGIÃO DO CLIENTE")));
    EXPECT_FALSE(pane->ExisteDimensao(QStringLiteral("Valor")));

    // Until a dimension is chosen only the texts take input.
    EXPECT_FALSE(pane->cboOperador1()->isEnabled());
    EXPECT_FALSE(pane->cboOperador2()->isEnabled());
    EXPECT_FALSE(pane->cmdSelecionar()->isEnabled());
    EXPECT_FALSE(pane->cmdAplicar()->isEnabled());
    EXPECT_TRUE(pane->txtTexto1()->isEnabled());
    EXPECT_TRUE(pane->txtTexto2()->isEnabled());

    escolher(pane->cboDimensao(), QStringLiteral("Região"));
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste+", "Norte+", "Sul+"}));
    for (QWidget* w : {static_cast<QWidget*>(pane->cboOperador1()), static_cast<QWidget*>(pane->cmdSelecionar()),
                       static_cast<QWidget*>(pane->cmdAplicar())})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    escolher(pane->cboDimensao(), QStringLiteral("Região do cliente"));
    // The new dimension's items replace the former ones; nothing of "Região" remains in the list.
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Centro-", "NORTE+"}));

    // Operators: Between takes both texts and shows "e"; the others one; a change keeps the first text
    // and empties the second unless it is Between's.
    const struct {
        const char* operador;
        bool segundo;
        const char* e;
    } operadores[] = {{"Entre", true, "e"}, {"=", false, ""}, {"Contém", false, ""}};
    for (const auto& o : operadores) {
        SCOPED_TRACE(o.operador);
        pane->txtTexto1()->setText(QStringLiteral("x"));
        // Both texts are filled anew in each round, before the operator is chosen, because the
        // operators that take one text have emptied the second.
        pane->txtTexto2()->setText(QStringLiteral("y"));
        escolher(pane->cboOperador1(), QString::fromUtf8(o.operador));
        EXPECT_EQ(pane->txtTexto1()->text(), QStringLiteral("x"));
        EXPECT_EQ(pane->txtTexto2()->text(), o.segundo ? QStringLiteral("y") : QString());
        EXPECT_EQ(pane->txtTexto2()->isEnabled(), o.segundo);
        EXPECT_EQ(pane->cboOperador2()->currentText(), QString::fromUtf8(o.e));
    }
    // The list shows "Contém" but carries the code "3" as its data, the same code the rule
    // function takes for contains, so the rules do not depend on the language shown.
    EXPECT_EQ(pane->cboOperador1()->currentData().toString(), QStringLiteral("3"));
}

TEST_F(PainelFiltrosRapidosTest, BetweenNeedsBothTextsAndARuleOnlyChecksTheList)
{
    frmFiltrosRapidos* pane = carregar();
    escolher(pane->cboDimensao(), QStringLiteral("Região"));
    escolher(pane->cboOperador1(), QStringLiteral("Entre"));
    pane->show();
    // An empty text and one of blanks only both count as missing. The third value is the field
    // that must get the focus, the one at fault.
    for (const auto& [a, b, foco] : {std::tuple{"", "Sul", pane->txtTexto1()}, std::tuple{"A", " ", pane->txtTexto2()}}) {
        // Forgets the message boxes of the round before, so the count of one below is this click's
        // alone.
        services.requests.clear();
        pane->txtTexto1()->setText(QString::fromLatin1(a));
        pane->txtTexto2()->setText(QString::fromLatin1(b));
        pane->cmdSelecionar()->click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::InformeTexto));
        EXPECT_EQ(caixas().first().style, platform::vbExclamation | platform::vbOKOnly);
        // focusWidget() gives the child last given the focus within the pane, so the check does
        // not need the window to be the active one.
        EXPECT_EQ(pane->focusWidget(), foco);
        EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste+", "Nordeste+", "Norte+", "Sul+"}));
    }
    pane->txtTexto1()->setText(QStringLiteral("M"));
    pane->txtTexto2()->setText(QStringLiteral("Ob"));
    pane->cmdSelecionar()->click();
    // From M to Ob as texts: Leste comes before M, Nordeste and Norte fall between, and Sul comes
    // after Ob.
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste+", "Norte+", "Sul-"}));
    pane->chkSelecionar()->click();
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste+", "Nordeste+", "Norte+", "Sul+"}));
    pane->chkSelecionar()->click();
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste-", "Norte-", "Sul-"}));
    // No view changed.
    EXPECT_TRUE(visivel(visao('A'), "Regiao", "Sul"));
    // Sul and the others are unchecked in the list by now, yet nothing is hidden in A, because
    // only Apply reaches the views.
    EXPECT_EQ(ocultos(A), QStringList());
}

// Whatever changes the list (a dimension chosen, a rule, an entry clicked, the pane emptied), the
// select-all box shows whether all, some or none of the entries are checked; clicked while some are
// not, it checks them all.
TEST_F(PainelFiltrosRapidosTest, TheSelectAllBoxFollowsTheListAndSelectsAllWhenNotAllAre)
{
    {
        pivot::EventSuppressor quieto(ViewController::Cubo(visao('A')));
        mostrar(visao('A'), "Regiao", "Leste", false);
    }
    frmFiltrosRapidos* pane = carregar();
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Unchecked);
    escolher(pane->cboDimensao(), QStringLiteral("Produto"));
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Checked);
    escolher(pane->cboDimensao(), QStringLiteral("Região"));
    ASSERT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste+", "Norte+", "Sul+"}));
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::PartiallyChecked);

    // An entry checked by hand.
    pane->lstItens()->item(0)->setCheckState(Qt::Checked);
    // Leste was the one unchecked entry, so checking it completes the list; unchecking Sul next
    // takes the box back to partial.
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Checked);
    pane->lstItens()->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::PartiallyChecked);

    // Not all checked: the click checks them all; all checked: it unchecks them.
    pane->chkSelecionar()->click();
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste+", "Nordeste+", "Norte+", "Sul+"}));
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Checked);
    pane->chkSelecionar()->click();
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste-", "Norte-", "Sul-"}));
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Unchecked);
    pane->chkSelecionar()->click();
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Checked);

    // A rule.
    escolher(pane->cboOperador1(), QStringLiteral("="));
    pane->txtTexto1()->setText(QStringLiteral("sul"));
    pane->cmdSelecionar()->click();
    // The click started from a fully checked list, so the rule has unchecked the three entries
    // that do not match as well as kept "Sul", found despite the lower case.
    EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste-", "Norte-", "Sul+"}));
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::PartiallyChecked);
    pane->txtTexto1()->setText(QStringLiteral("Oeste"));
    pane->cmdSelecionar()->click();
    // No entry equals "Oeste", so the rule unchecks them all, and the box goes from partial to
    // unchecked.
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Unchecked);

    // Apply leaves the list, and so the box, as they were; the pane emptied leaves an empty list.
    pane->chkSelecionar()->click();
    pane->cmdAplicar()->click();
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Checked);
    // The box was clicked from unchecked, which checked every entry, so Apply has nothing to hide
    // in A.
    EXPECT_EQ(ocultos(A), QStringList());
    pane->LimparFiltrosRapidos();
    EXPECT_EQ(pane->chkSelecionar()->checkState(), Qt::Unchecked);
}

// Apply gives every view holding the dimension exactly the checked items, in each field captioned so,
// stores them through the views' own filter events and passes nothing on.
TEST_F(PainelFiltrosRapidosTest, ApplyFiltersEveryViewHoldingTheDimensionAndNothingSpreads)
{
    const struct {
        const char* caso;
        // D's caption decides whether it takes part: named "Região" it is filtered, named "Zona"
        // it must keep its stored state and raise no filter event.
        const char* legendaD;
        QStringList d;
        int filtrosD;
    } casos[] = {
        // D holds the dimension too: NORTE is listed as Norte, Centro is not and is shown.
        {"D holds it", "Região", {}, 1},
        {"D's field has another caption", "Zona", {"ID8_Regiao=Centro"}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case starts from the dashboard as stored.
        sql(QStringLiteral("DELETE FROM Itens_Selecionados"));
        // Written before abrir(), so that the dashboard opens with these items hidden. Sul remains
        // hidden in C and, in the second case, Centro in D, which shows that Apply left those
        // views alone.
        sql(QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                           "VALUES (12, 'ID7_Regiao', 'Sul', 0), (13, 'ID8_Regiao', 'Centro', 0)"));
        abrir();
        legenda(visao('D'), "Regiao", c.legendaD);
        // B's Ano takes the caption too, so B filters two fields; its hidden 2023 is not listed.
        legenda(visao('B'), "Ano", "Região");
        {
            pivot::EventSuppressor quieto(ViewController::Cubo(visao('B')));
            mostrar(visao('B'), "Ano", "2023", false);
        }
        // The spies are created after the captions and the hidden item are in place, so they count
        // only the events that Apply causes.
        QSignalSpy filtroA(visao('A'), &pivotcontrol::Quadrixtended::Filter);
        QSignalSpy filtroB(visao('B'), &pivotcontrol::Quadrixtended::Filter);
        QSignalSpy filtroC(visao('C'), &pivotcontrol::Quadrixtended::Filter);
        QSignalSpy filtroD(visao('D'), &pivotcontrol::Quadrixtended::Filter);
        frmFiltrosRapidos* pane = carregar();
        escolher(pane->cboDimensao(), QStringLiteral("Região"));
        escolher(pane->cboOperador1(), QStringLiteral("Contém"));
        pane->txtTexto1()->setText(QStringLiteral("or"));
        pane->cmdSelecionar()->click();
        pane->cmdAplicar()->click();

        // The rule "or" keeps Nordeste and Norte checked, so Leste and Sul are the items to hide.
        EXPECT_EQ(ocultos(A), QStringList({"ID7_Regiao=Leste", "ID7_Regiao=Sul"}));
        EXPECT_EQ(ocultos(B), QStringList({"ID7_Regiao=Leste", "ID7_Regiao=Sul"}));
        // 2023 is not in the pane's list, and an item that is not listed gets shown, so Apply
        // brings it back.
        EXPECT_TRUE(visivel(visao('B'), "Ano", "2023"));
        EXPECT_EQ(ocultos(C), QStringList({"ID7_Regiao=Sul"}));
        EXPECT_EQ(ocultos(D), c.d);
        EXPECT_EQ(filtroA.count(), 1);
        // One event although B filters two fields, Regiao and Ano: the changes to a view are
        // announced together.
        EXPECT_EQ(filtroB.count(), 1);
        EXPECT_EQ(filtroC.count(), 0);
        EXPECT_EQ(filtroD.count(), c.filtrosD);
        // Apply must leave no trace of being under way: a flag, an origin view or a wait cursor
        // left behind would affect whatever the user does next.
        EXPECT_FALSE(host->ProcessandoFiltroRapido());
        EXPECT_EQ(host->Visoes().Propagacao().VisaoOrigemFiltro(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The pane keeps what it showed; the list entries' states are the pane's table.
        EXPECT_EQ(pane->cboDimensao()->currentText(), QStringLiteral("Região"));
        EXPECT_EQ(itens(pane->lstItens()), QStringList({"Leste-", "Nordeste+", "Norte+", "Sul-"}));
        EXPECT_EQ(pane->txtTexto1()->text(), QStringLiteral("or"));
        EXPECT_EQ(pane->EstadoItem(QStringLiteral("NORTE")), QStringLiteral("S"));
        EXPECT_EQ(pane->EstadoItem(QStringLiteral("Sul")), QStringLiteral("N"));
        // "E" stands for an item the list does not hold, as against "S" for checked and "N" for
        // unchecked. The lookup ignores case, so "NORTE" above finds "Norte".
        EXPECT_EQ(pane->EstadoItem(QStringLiteral("Centro")), QStringLiteral("E"));
        EXPECT_TRUE(caixas().isEmpty());
    }
}

// The views check their results after the apply has changed them all: one apply that empties
// several views says so once, and the next one that does says it again.
TEST_F(PainelFiltrosRapidosTest, AnApplyThatEmptiesSeveralViewsSaysSoOnce)
{
    frmFiltrosRapidos* pane = carregar();
    escolher(pane->cboDimensao(), QStringLiteral("Região"));
    // The order of the steps matters, since each click on the box turns the list round from where
    // the step before left it: all to none, none to all, all to none.
    const struct {
        const char* passo;
        bool marcados;
        int caixas;
    } passos[] = {{"every view emptied", false, 1}, {"every item back", true, 0}, {"emptied again", false, 1}};
    for (const auto& p : passos) {
        SCOPED_TRACE(p.passo);
        services.requests.clear();
        pane->chkSelecionar()->click();
        pane->cmdAplicar()->click();
        for (char v : {'A', 'B'})
            EXPECT_EQ(visao(v)->RowCount() == 0, !p.marcados) << v;
        // The views' checks, and the warning after them.
        ASSERT_TRUE(testing_support::EsperarAvisos([&] { return caixas().size() >= p.caixas; }));
        // The wait above ends as soon as enough boxes have come; the exact count is what fails if
        // each emptied view gives its own warning. It also makes sure that first() below has an
        // element to return.
        ASSERT_EQ(caixas().size(), p.caixas);
        if (p.caixas) {
            EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::SemResultadosFiltroSelecionado));
        }
    }
}

// Carries no data; it is thrown only to leave the code that asked for the program's end.
struct FimDoPrograma {};

// Services whose ending of the program does not come back, as the real program's end does not.
class ServicosQueEncerram : public platform::ScriptedServices {
public:
    // The base class records the exit code first, since nothing after the throw would run. The
    // exception then unwinds the caller, so code after its call to endProgram() is not reached,
    // just as when a program really ends.
    void endProgram(int codigo) override
    {
        ScriptedServices::endProgram(codigo);
        throw FimDoPrograma{};
    }
};

TEST_F(PainelFiltrosRapidosTest, TheFilterSpreadsAgainAfterAnApplyThatFailedOrFoundItsDashboardGone)
{
    frmFiltrosRapidos* pane = carregar();
    escolher(pane->cboDimensao(), QStringLiteral("Região"));
    // Item 2 is Norte. Unchecking it gives Apply something to store, which is what sets off the
    // trigger below.
    pane->lstItens()->item(2)->setCheckState(Qt::Unchecked);
    // SQLite has no positive 64-bit counterpart for the smallest integer, so abs() of it raises an
    // overflow error and every insert into the table fails. The value is written as a subtraction
    // because the literal alone would be read as a floating-point number.
    sql(QStringLiteral("CREATE TEMP TRIGGER falha BEFORE INSERT ON Itens_Selecionados "
                       "BEGIN SELECT abs(-9223372036854775807 - 1); END"));
    {
        ServicosQueEncerram encerrando;
        // The handler is called directly and not through click(), because Qt does not support
        // exceptions thrown through its signal and slot calls.
        EXPECT_THROW(pane->cmdAplicar_Click(), FimDoPrograma);
        EXPECT_TRUE(encerrando.exitCode.has_value());
    }
    // The flag and the cursor must be restored even though the handler was left by an exception;
    // otherwise filters would no longer spread between the views.
    EXPECT_FALSE(host->ProcessandoFiltroRapido());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    sql(QStringLiteral("DROP TRIGGER falha"));

    // A dashboard closed behind the pane leaves Apply nothing to do.
    pane->FormularioPainel = nullptr;
    pane->cmdAplicar_Click();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PainelFiltrosRapidosTest, TheTooltipShowsTheEntryUnderTheMouseAsPlainText)
{
    frmFiltrosRapidos* pane = carregar();
    pane->resize(300, 500);
    pane->show();
    escolher(pane->cboDimensao(), QStringLiteral("Produto"));
    QListWidget* lista = pane->lstItens();
    ASSERT_EQ(lista->count(), 3);
    // Taken from the item's own rectangle, so the point hits the first entry whatever the font.
    // The handler takes twips, 15 to a pixel, hence the factors below.
    const QPoint sobre = lista->visualItemRect(lista->item(0)).center();
    pane->lstItens_MouseMove(sobre.x() * 15, sobre.y() * 15);
    // Reading the tooltip as HTML, as Qt would show it, gives back the entry's text only if its
    // special characters were escaped; a bare <b> would be taken for a tag and vanish.
    QTextDocument dica;
    dica.setHtml(lista->toolTip());
    EXPECT_EQ(dica.toPlainText(), QStringLiteral("<b>&"));
    // The last row of the viewport lies below the three entries, as the pane was made 500 pixels
    // high, so no entry is under the mouse and the former tooltip must go.
    pane->lstItens_MouseMove(sobre.x() * 15, (lista->viewport()->height() - 1) * 15);
    EXPECT_TRUE(lista->toolTip().isEmpty());
    EXPECT_EQ(frmFiltrosRapidos::ItemSobCursor(lista, sobre.x() * 15, sobre.y() * 15), 0);
    EXPECT_EQ(frmFiltrosRapidos::ItemSobCursor(pane->cboDimensao(), 0, 0), 0);
}

// Every operator shows whole in its list ("Contém" too), in the pane's font and in a larger one, and the
// texts beside the lists start after them.
TEST(QuickFilterPane, TheOperatorListsShowTheirLongestEntryWhole)
{
    modSistema::Idioma = 1;
    frmFiltrosRapidos* pane = frmFiltrosRapidos::Instancia();
    // Kept from before the loop, so that each scale applies to the original size and does not
    // build on the round before.
    const QFont fonte = pane->font();
    for (const double escala : {1.0, 1.5}) {
        SCOPED_TRACE(escala);
        QFont f = fonte;
        f.setPointSizeF(fonte.pointSizeF() * escala);
        pane->setFont(f);
        // Called after the font has changed, so that the lists are measured with the new font and
        // their texts both in place.
        pane->AplicarIdioma();
        for (const auto& [operador, texto] :
             {std::pair{pane->cboOperador1(), pane->txtTexto1()}, std::pair{pane->cboOperador2(), pane->txtTexto2()}}) {
            QStyleOptionComboBox opcao;
            opcao.initFrom(operador);
            // initFrom() fills in only what all widgets share, so the editable flag, which affects
            // where the style puts the text, is copied by hand.
            opcao.editable = operador->isEditable();
            // Asks the style for the part of the box left for text, without frame and arrow.
            // Comparing with the full width would pass even with the end of "Contém" cut off.
            const QRect campo = operador->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField,
                                                                  operador);
            for (int i = 0; i < operador->count(); ++i)
                EXPECT_GE(campo.width(), operador->fontMetrics().horizontalAdvance(operador->itemText(i)))
                    << operador->itemText(i).toStdString();
            // right() is the last pixel column within the list, so a greater x means that the text
            // box does not overlap it.
            EXPECT_GT(texto->x(), operador->geometry().right());
        }
        EXPECT_EQ(pane->cboOperador1()->width(), pane->cboOperador2()->width());
    }
    delete pane;
}

TEST_F(PainelFiltrosRapidosTest, ThePaneLaysItsControlsOutForItsSize)
{
    frmFiltrosRapidos* pane = carregar();
    // Turns pixels into twips, 15 to each, so that the expected values below can be given in the
    // unit of the layout's formulas.
    const auto twips = [](const QWidget* w) { return QRect(w->x() * 15, w->y() * 15, w->width() * 15, w->height() * 15); };
    pane->show();
    pane->resize(300, 500); // 4500 x 7500 twips
    QApplication::processEvents();
    EXPECT_EQ(twips(pane->cboDimensao()).width(), 4185);
    EXPECT_EQ(twips(pane->lstItens()), QRect(120, 2520, 4185, 4005));
    // QRect's right() is left plus width less one, so adding one gives the outer edge: 120 + 4185
    // = 4305 for the dimension list.
    EXPECT_EQ(twips(pane->txtTexto1()).right() + 1, twips(pane->cboDimensao()).right() + 1);
    EXPECT_EQ(twips(pane->txtTexto2()).width(), twips(pane->txtTexto1()).width());
    // The row below the list starts 105 twips under its lower edge: 2520 + 4005 + 105 = 6630, or
    // 442 pixels.
    const int abaixo = 2520 + 4005 + 105;
    EXPECT_EQ(twips(pane->chkSelecionar()).topLeft(), QPoint(120, abaixo));
    EXPECT_EQ(twips(pane->cmdAplicar()).top(), abaixo);
    EXPECT_EQ(twips(pane->cmdAplicar()).right(), twips(pane->lstItens()).right());
    EXPECT_EQ(twips(pane->cmdSelecionar()).right(), twips(pane->lstItens()).right());
    EXPECT_EQ(twips(pane->cmdSelecionar()).top(), 1920);
    // Too small for the formulas: sizes of nothing, and the pane goes on.
    pane->resize(10, 10);
    QApplication::processEvents();
    EXPECT_EQ(pane->lstItens()->width(), 0);
    EXPECT_EQ(pane->lstItens()->height(), 0);
    EXPECT_EQ(pane->cboDimensao()->width(), 0);
}

} // namespace
} // namespace views_test
