/*
 * Exercises the advanced filter dialog on view A: choosing a dimension, finding entries, checking
 * them and applying the checks to the view. The fixture makes A the host's current control before
 * a dialog is built, as the dialog is given only the host. The helpers describe the list as text,
 * with a leading hyphen for an unchecked entry, so that the states before and after a step can be
 * compared. Some tests use the items of the sample dashboard; others replace them to reach states
 * it does not offer.
 */
#include "views/PainelVendas.h"

#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "views/ViewController.h"
#include "views/frmFiltro.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace views_test {
namespace {

using namespace painel;

// The advanced filter on view A of the "Vendas" dashboard.
class FiltroAvancadoTest : public PainelVendasTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the host used on the next line comes from it.
        PainelVendasTest::SetUp();
        host->setControle(visao('A'));
    }

    static void escolher(frmFiltro& d, const char* dimensao)
    {
        const int i = d.cboDimensao()->findText(QString::fromUtf8(dimensao));
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_GE(i, 0);
        d.cboDimensao()->setCurrentIndex(i);
        // Qt sends activated only when a user makes the choice, not for setCurrentIndex, so it is
        // emitted here to make the dialog load the items.
        emit d.cboDimensao()->activated(i);
    }
    // Replaces the list by entries "text" checked or "-text" unchecked.
    static void encher(frmFiltro& d, const QStringList& entradas)
    {
        d.lstItens()->clear();
        for (const QString& e : entradas) {
            // Creating the item with the list as parent both appends it and hands over its
            // ownership. The hyphen is cut from the text, so "-Leste" becomes an unchecked
            // "Leste".
            auto* item = new QListWidgetItem(e.startsWith(QLatin1Char('-')) ? e.mid(1) : e, d.lstItens());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(e.startsWith(QLatin1Char('-')) ? Qt::Unchecked : Qt::Checked);
        }
    }
    static QStringList lista(const frmFiltro& d)
    {
        QStringList l;
        for (int i = 0; i < d.lstItens()->count(); ++i)
            l << (d.lstItens()->item(i)->checkState() == Qt::Checked ? QString() : QStringLiteral("-")) +
                     d.lstItens()->item(i)->text();
        return l;
    }
    QStringList textosDasCaixas() const
    {
        QStringList t;
        // A box becomes its style number, title and text: a warning starts with "48 Atenção", an
        // information box with "64 Informação".
        for (const auto& c : caixas())
            t << QString::number(c.style) + QLatin1Char(' ') + c.title + QLatin1Char(' ') + c.text;
        return t;
    }
};

TEST_F(FiltroAvancadoTest, ADimensionListsTheViewsItemsAndSetsTheSelectAllBoxWithoutItsAction)
{
    {
        // Leste is hidden while the cube's events are held back, so the change does not set off
        // the filter handling. The block ends the hold before the dialog is built.
        pivot::EventSuppressor quieto(ViewController::Cubo(visao('A')));
        mostrar(visao('A'), "Regiao", "Leste", false);
    }
    frmFiltro d(host.get());
    d.show();
    QStringList dimensoes;
    for (int i = 0; i < d.cboDimensao()->count(); ++i)
        dimensoes << d.cboDimensao()->itemText(i);
    // The choice holds the captions of the row, column and page fields; the data fields Valor and
    // Qtd are not offered.
    EXPECT_EQ(dimensoes, QStringList({"Região", "Produto", "Ano"}));
    EXPECT_EQ(d.cboDimensao()->currentIndex(), -1);
    EXPECT_FALSE(d.cmdAplicar()->isEnabled());
    EXPECT_FALSE(d.cmdLocalizar()->isEnabled());
    EXPECT_TRUE(d.chkSelecionarEncontrados()->isChecked());
    EXPECT_EQ(d.cmdLocalizar()->text(), modSistema::ObterTexto(Texto::Selecionar));

    // Região comes up twice, so a list that was extended instead of rebuilt would show the wrong
    // entries the second time.
    const struct {
        const char* dimensao;
        QStringList itens;
        bool todos;
    } casos[] = {
        {"Região", {"-Leste", "Nordeste", "Norte", "Sul"}, false},
        {"Produto", {"<b>&", "A", "B"}, true},
        {"Região", {"-Leste", "Nordeste", "Norte", "Sul"}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dimensao);
        escolher(d, c.dimensao);
        EXPECT_EQ(lista(d), c.itens);
        // For Região the box is cleared because Leste is unchecked. If that also ran the box's
        // click action, Nordeste, Norte and Sul would lose their checks, which the list comparison
        // would reveal.
        EXPECT_EQ(d.chkSelecionar()->isChecked(), c.todos);
        EXPECT_TRUE(d.cmdAplicar()->isEnabled());
        EXPECT_EQ(d.focusWidget(), d.txtItem());
    }
    // No wait cursor may be left behind after the items are loaded.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FiltroAvancadoTest, AFindChecksOrSelectsWhatContainsTheTextAndTheBoxFollowsTheChecks)
{
    frmFiltro d(host.get());
    d.show();
    QStringList muitos;
    for (int i = 0; i < 201; ++i)
        muitos << QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'));
    // Only the last of the 201 entries, "Item 200", starts unchecked. The search for "Item 00"
    // matches 000 to 009, which are already checked, so the list must come out unchanged.
    muitos.last().prepend(QLatin1Char('-'));
    QStringList muitosDepois = muitos;
    // What a find does in check mode depends on the list beforehand. If every entry is checked,
    // only the matches keep their checks; if some are not, the matches are added to those already
    // checked. Matching ignores case and accepts any part of the text.
    const struct {
        const char* caso;
        bool marcarEncontrados;
        QStringList antes;
        const char* procura;
        QStringList depois;
        int atual;
        bool selecionada;
        bool todos;
        bool nenhum; // text 280
    } casos[] = {
        {"a full list narrows to what is found", true, {"Norte", "sul", "Sul", "SUL", "Sudeste", "Nordeste"}, "sul",
         {"-Norte", "sul", "Sul", "SUL", "-Sudeste", "-Nordeste"}, 1, false, false, false},
        {"a partial list adds what is found", true, {"Norte", "-Sudeste", "-sul", "-Leste", "Sul"}, "SUL",
         {"Norte", "-Sudeste", "sul", "-Leste", "Sul"}, 2, false, false, false},
        {"finding all of a partial list checks the box", true, {"-sul", "Sul"}, "sul", {"sul", "Sul"}, 0, false, true, false},
        {"nothing found on a full list", true, {"Norte", "Sul"}, "xyz", {"-Norte", "-Sul"}, 0, false, false, true},
        // 200 of 201 round to a share of 1.00; the box still shows that one is not checked.
        {"201 entries, one unchecked", true, muitos, "Item 00", muitosDepois, 0, false, false, false},
        {"plain mode selects the first match only", false, {"Norte", "-Nordeste", "-Sul", "sul"}, "SUL",
         {"Norte", "-Nordeste", "-Sul", "sul"}, 2, true, false, false},
        {"plain mode without a match", false, {"Norte", "Sul"}, "xyz", {"Norte", "Sul"}, -1, false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        services.requests.clear();
        d.chkSelecionarEncontrados()->setChecked(c.marcarEncontrados);
        encher(d, c.antes);
        // The box starts at the opposite of the expected value, so the find itself has to correct
        // it.
        d.chkSelecionar()->setChecked(!c.todos);
        d.txtItem()->setText(QString::fromUtf8(c.procura));
        // Twice: a repeated find changes nothing more.
        for (int vez = 0; vez < 2; ++vez) {
            d.cmdLocalizar()->click();
            EXPECT_EQ(lista(d), c.depois);
            if (c.atual >= 0) {
                EXPECT_EQ(d.lstItens()->currentRow(), c.atual);
                EXPECT_EQ(d.lstItens()->item(c.atual)->isSelected(), c.selecionada || c.marcarEncontrados);
            }
            // At most one entry is selected, however many match; in plain mode without a match
            // none is, and the current row is not checked.
            EXPECT_EQ(d.lstItens()->selectedItems().size(), c.atual >= 0 && (c.selecionada || c.marcarEncontrados) ? 1 : 0);
            EXPECT_EQ(d.chkSelecionar()->isChecked(), c.todos);
        }
        // The button is pressed twice, so a search without a match gives two boxes.
        EXPECT_EQ(caixas().size(), c.nenhum ? 2 : 0);
        if (c.nenhum) {
            EXPECT_EQ(textosDasCaixas().first(), QStringLiteral("48 Atenção ") + modSistema::ObterTexto(Texto::NenhumItemLocalizado));
        }
    }

    // A find in an empty list only says that nothing was found.
    services.requests.clear();
    d.lstItens()->clear();
    d.chkSelecionar()->setChecked(true);
    d.cmdLocalizar()->click();
    EXPECT_EQ(textosDasCaixas(), QStringList({QStringLiteral("48 Atenção ") + modSistema::ObterTexto(Texto::NenhumItemLocalizado)}));
    // An empty list counts as fully checked, so the box keeps its mark.
    EXPECT_TRUE(d.chkSelecionar()->isChecked());
}

TEST_F(FiltroAvancadoTest, EnterFindsOnlyWithAFindTextAndTheModeNamesTheButton)
{
    frmFiltro d(host.get());
    d.show();
    d.activateWindow();
    // Key presses and focus changes are only reliable once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    escolher(d, "Região");
    // Text made up of spaces counts as no text. Enter must then neither search nor report a failed
    // search, and the checks stay as loaded.
    for (const char* texto : {"", "   "}) {
        d.txtItem()->setText(QString::fromLatin1(texto));
        EXPECT_FALSE(d.cmdLocalizar()->isEnabled());
        QTest::keyClick(d.txtItem(), Qt::Key_Return);
        EXPECT_TRUE(caixas().isEmpty());
        EXPECT_EQ(lista(d), QStringList({"Leste", "Nordeste", "Norte", "Sul"}));
    }
    d.txtItem()->setText(QStringLiteral("nor"));
    EXPECT_TRUE(d.cmdLocalizar()->isEnabled());
    QTest::keyClick(d.txtItem(), Qt::Key_Return);
    // The list was fully checked, so the find narrows it to the two entries that contain "nor".
    // Enter must not close the dialog either.
    EXPECT_EQ(lista(d), QStringList({"-Leste", "Nordeste", "Norte", "-Sul"}));
    EXPECT_TRUE(d.isVisible());
    // The find box selects its text when it gets the focus back.
    d.txtItem()->setFocus();
    EXPECT_EQ(d.txtItem()->selectedText(), QStringLiteral("nor"));

    d.chkSelecionarEncontrados()->click();
    EXPECT_EQ(d.cmdLocalizar()->text(), modSistema::ObterTexto(Texto::Localizar));
    d.chkSelecionarEncontrados()->click();
    EXPECT_EQ(d.cmdLocalizar()->text(), modSistema::ObterTexto(Texto::Selecionar));
    // The user's click on the select-all box checks or unchecks everything.
    d.chkSelecionar()->click();
    // The find left the list partly checked and the box cleared, so the first click checks
    // everything and the second unchecks it.
    EXPECT_EQ(lista(d), QStringList({"Leste", "Nordeste", "Norte", "Sul"}));
    d.chkSelecionar()->click();
    EXPECT_EQ(lista(d), QStringList({"-Leste", "-Nordeste", "-Norte", "-Sul"}));
}

// Apply writes every entry's check in one batch: the view stores once and passes the filter on once.
TEST_F(FiltroAvancadoTest, ApplyWritesTheChecksInOneGoAndSaysSoWhenOneIsChecked)
{
    frmFiltro d(host.get());
    escolher(d, "Região");
    // Both views are watched because a filter applied to A is passed on to B; each must report one
    // event per Apply, not one per entry.
    QSignalSpy filtroA(visao('A'), &pivotcontrol::Quadrixtended::Filter);
    QSignalSpy filtroB(visao('B'), &pivotcontrol::Quadrixtended::Filter);
    const struct {
        QStringList checks;
        QStringList ocultos;
        bool mensagem;
    } casos[] = {
        {{"-Leste", "Nordeste", "-Norte", "Sul"}, {"ID7_Regiao=Leste", "ID7_Regiao=Norte"}, true},
        {{"Leste", "Nordeste", "Norte", "Sul"}, {}, true},
        {{"-Leste", "-Nordeste", "-Norte", "-Sul"},
         {"ID7_Regiao=Leste", "ID7_Regiao=Nordeste", "ID7_Regiao=Norte", "ID7_Regiao=Sul"}, false},
    };
    int vez = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.checks.join(QLatin1Char(' ')).toStdString());
        ++vez;
        services.requests.clear();
        // The menu's press on the view starts a new chain each time.
        host->setVisaoOrigemFiltro(0);
        // The checks are written by row, so the cases list the entries in the order the dialog
        // shows them.
        for (int i = 0; i < c.checks.size(); ++i)
            d.lstItens()->item(i)->setCheckState(c.checks[i].startsWith(QLatin1Char('-')) ? Qt::Unchecked : Qt::Checked);
        d.cmdAplicar()->click();
        EXPECT_EQ(ocultos(A), c.ocultos);
        EXPECT_EQ(ocultos(B), c.ocultos);
        EXPECT_EQ(filtroA.count(), vez);
        EXPECT_EQ(filtroB.count(), vez);
        // Hiding every item is applied as well, but without the success text. Only that text is
        // looked for, so another box does not disturb the check.
        EXPECT_EQ(textosDasCaixas().contains(QStringLiteral("64 Informação ") + modSistema::ObterTexto(Texto::FiltroAplicadoSucesso)), c.mensagem);
        // The flag must be off again after Apply; if it stayed on, the next filter event would not
        // start a chain.
        EXPECT_FALSE(host->ProcessandoFiltroRapido());
    }
    // An empty list applies nothing.
    d.lstItens()->clear();
    services.requests.clear();
    d.cmdAplicar()->click();
    // The count is still the three from the cases above, so pressing the button with an empty list
    // raised no event.
    EXPECT_EQ(filtroA.count(), 3);
    EXPECT_TRUE(caixas().isEmpty());
}

// The window's four members find the field by its caption at each call; what does not exist fails.
TEST_F(FiltroAvancadoTest, TheWindowsItemMembersFindTheFieldByItsCaptionEachTime)
{
    const QString regiao = QStringLiteral("Região");
    // Item indexes start at 0 in the order Leste, Nordeste, Norte, Sul, so index 2 is Norte. The
    // first argument is the index of the view's control.
    EXPECT_EQ(host->PegarNumeroItens(1, regiao), 4);
    EXPECT_EQ(host->PegarCaptionItem(1, regiao, 2), QStringLiteral("Norte"));
    EXPECT_TRUE(host->PegarCheckItem(1, regiao, 2));
    host->PassarCheck(1, regiao, 2, false);
    EXPECT_FALSE(visivel(visao('A'), "Regiao", "Norte"));
    EXPECT_FALSE(host->PegarCheckItem(1, regiao, 2));
    // The field is looked up anew: a caption changed meanwhile is what counts.
    visao('A')->GetFieldbyName(QStringLiteral("Regiao")).setCaption(QStringLiteral("Zona"));
    EXPECT_EQ(host->PegarNumeroItens(1, QStringLiteral("Zona")), 4);
    // The old caption is no longer found, the next call shows that captions are compared with
    // case, and the last one fails because no view has index 9.
    EXPECT_THROW(host->PegarNumeroItens(1, regiao), platform::RuntimeError);
    EXPECT_THROW(host->PegarCaptionItem(1, QStringLiteral("zona"), 0), platform::RuntimeError);
    EXPECT_THROW(host->PassarCheck(9, QStringLiteral("Zona"), 0, true), platform::RuntimeError);
}

TEST_F(FiltroAvancadoTest, TheShareOfCheckedEntriesIsRoundedToTwoDecimals)
{
    frmFiltro d(host.get());
    // Two of three checked entries give 0.666..., rounded to 0.67. An empty list has a share of 0
    // and yet counts as both fully checked and fully unchecked, so the two answers are not
    // opposites.
    const struct {
        QStringList entradas;
        float proporcao;
        bool todos, nenhum;
    } casos[] = {
        {{"a", "b", "-c"}, 0.67f, false, false},
        {{"a"}, 1, true, false},
        {{"-a", "-b"}, 0, false, true},
        {{}, 0, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entradas.join(QLatin1Char(' ')).toStdString());
        encher(d, c.entradas);
        EXPECT_FLOAT_EQ(d.ProporcaoMarcados(), c.proporcao);
        EXPECT_EQ(d.TodosMarcados(), c.todos);
        EXPECT_EQ(d.NenhumMarcado(), c.nenhum);
    }
}

TEST_F(FiltroAvancadoTest, TheTooltipShowsTheEntryUnderTheMouse)
{
    frmFiltro d(host.get());
    d.show();
    escolher(d, "Produto");
    QListWidget* l = d.lstItens();
    const QPoint sobre = l->visualItemRect(l->item(0)).center();
    // The method takes its coordinates in units of 15 to the pixel, hence the multiplication.
    d.lstItens_MouseMove(sobre.x() * 15, sobre.y() * 15);
    QTextDocument dica;
    // The tooltip is read as HTML, so an entry such as "<b>&" must be escaped in it to come back
    // as the same plain text.
    dica.setHtml(l->toolTip());
    EXPECT_EQ(dica.toPlainText(), QStringLiteral("<b>&"));
    // The last pixel row of the viewport lies below the three entries. With no entry there, the
    // earlier tooltip must be cleared.
    d.lstItens_MouseMove(sobre.x() * 15, (l->viewport()->height() - 1) * 15);
    EXPECT_TRUE(l->toolTip().isEmpty());
}

} // namespace
} // namespace views_test
