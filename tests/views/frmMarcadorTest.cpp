/*
 * Drives the marker editor, frmMarcador, through its own widgets and checks the outcome in the
 * Marcadores table, in the recorded dialogs and in the fields. A test fills the form, clicks save
 * or delete, then reads the rows back with marcadores() and the list with entradas(). Dialogs are
 * answered from queues in services, so an answer has to be enqueued before the click that opens
 * the dialog. Further tests cover which measures the form offers for a given dashboard host, and
 * how thresholds and captions follow the language in force.
 */
#include "views/PainelMarcadores.h"

#include "core/IdiomaPrograma.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "platform/Services.h"
#include "ui/BotaoCor.h"
#include "views/Marcadores.h"
#include "views/ViewController.h"
#include "views/frmMarcador.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using platform::Variant;

namespace views_test {
namespace {

using namespace painel;

// The Marcadores rows as "id Nome|Medida|red|green|bad|regular|good", by id.
QStringList marcadores()
{
    QStringList linhas;
    auto rs = sql(QStringLiteral("SELECT * FROM Marcadores ORDER BY ID_Marcador"));
    for (; !rs->isEOF(); rs->MoveNext()) {
        QStringList campos;
        // Column 0 is the id, written separately in front; columns 1 to 7 are the name, the
        // measure, two thresholds and three colours.
        for (int i = 1; i < 8; ++i)
            campos << rs->value(i).toString();
        linhas << QString::number(rs->value(0).toInt()) + QLatin1Char(' ') + campos.join(QLatin1Char('|'));
    }
    return linhas;
}

// Each entry is rendered as "text=data". The data is the marker's id, which is what tells two
// markers of the same name apart, as in "Margem=2" and "Margem=3".
QStringList entradas(const QComboBox* lista)
{
    QStringList textos;
    for (int i = 0; i < lista->count(); ++i)
        textos << lista->itemText(i) + QLatin1Char('=') + lista->itemData(i).toString();
    return textos;
}

// The fields of a new marker.
void esperarPadroes(const frmMarcador& d)
{
    // Index 0 is the entry for adding, whose data is 0. It stands for no stored row, hence the
    // disabled delete button.
    EXPECT_EQ(d.cboMarcador()->currentIndex(), 0);
    EXPECT_FALSE(d.cmdExcluir()->isEnabled());
    EXPECT_TRUE(d.txtNome()->text().isEmpty());
    EXPECT_TRUE(d.cboMedida()->currentText().isEmpty());
    EXPECT_EQ(d.txtVermelho()->text(), QStringLiteral("0"));
    EXPECT_EQ(d.txtVerde()->text(), QStringLiteral("0"));
    // Colours are integers with red in the lowest byte: 0x2B30C4 is red C4, green 30, blue 2B. In
    // a table row the same value reads 2830532 in decimal.
    EXPECT_EQ(d.cboCorRuim()->Cor(), 0x2B30C4);
    EXPECT_EQ(d.cboCorRegular()->Cor(), 0x5EDAFA);
    EXPECT_EQ(d.cboCorBom()->Cor(), 0x71B33C);
}

// Types the four texts without touching the marker list or the colours, so a following save acts
// on whichever entry is selected at that moment.
void preencher(frmMarcador& d, const char* nome, const char* medida, const char* vermelho, const char* verde)
{
    d.txtNome()->setText(QString::fromUtf8(nome));
    d.cboMedida()->setEditText(QString::fromUtf8(medida));
    d.txtVermelho()->setText(QString::fromUtf8(vermelho));
    d.txtVerde()->setText(QString::fromUtf8(verde));
}

// Each row breaks at least one field and names the message and the widget expected for the first
// one. Codes 282 to 285 stand for a blank name, measure, red and green; 286 and 287 for a red or
// green that is no number. Text made only of spaces counts as blank.
TEST_F(PainelMarcadoresTest, TheEditorNamesTheFirstFieldThatFailsGivesItTheFocusAndWritesNothing)
{
    frmMarcador d;
    d.show();
    // Taken before the loop and compared once after it, so a row written by any of the cases shows
    // up as a difference.
    const QStringList antes = marcadores();
    const struct {
        const char *nome, *medida, *vermelho, *verde;
        int texto;
        QWidget* foco;
    } casos[] = {
        {"   ", "Valor", "10", "20", 282, d.txtNome()},  {"Lucro", " ", "10", "20", 283, d.cboMedida()},
        {"Lucro", "Valor", " ", "20", 284, d.txtVermelho()}, {"Lucro", "Valor", "10", "", 285, d.txtVerde()},
        {"Lucro", "Valor", "abc", "20", 286, d.txtVermelho()}, {"Lucro", "Valor", "10", "abc", 287, d.txtVerde()},
        {"", "", "abc", "abc", 282, d.txtNome()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        services.requests.clear();
        d.txtNome()->setFocus();
        // Focus is parked on the save button, which no case expects, so a match with c.foco proves
        // that the failed save moved it.
        d.cmdSalvar()->setFocus();
        preencher(d, c.nome, c.medida, c.vermelho, c.verde);
        d.cmdSalvar()->click();
        // This has to be an ASSERT: the lines below call first(), which must not run on an empty
        // list.
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(c.texto));
        EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(caixas().first().style, platform::vbExclamation | platform::vbOKOnly);
        EXPECT_EQ(d.focusWidget(), c.foco);
    }
    EXPECT_EQ(marcadores(), antes);
}

// Save inserts a new marker as typed and updates a chosen one by its id; both return to a new one.
TEST_F(PainelMarcadoresTest, SaveInsertsOrUpdatesByTheEntrysIdAndReturnsToANewMarker)
{
    frmMarcador d;
    EXPECT_EQ(entradas(d.cboMarcador()), QStringList({"<Adicionar>=0", "Margem=2", "Margem=3"}));
    esperarPadroes(d);

    // A name with spaces around it keeps them; red above green is accepted.
    preencher(d, " Lucro ", "Custo", "10", "5");
    // The queued colour answers the dialog opened by the next click. It is stored as 1 + 2 * 256 +
    // 3 * 65536 = 197121, while the two untouched colours keep their defaults.
    services.colorAnswers.enqueue(QColor(1, 2, 3));
    d.cboCorBom()->click();
    d.cmdSalvar()->click();
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_EQ(marcadores().last(), QStringLiteral("4  Lucro |Custo|10|5|2830532|6216442|197121"));
    EXPECT_EQ(entradas(d.cboMarcador()).last(), QStringLiteral(" Lucro =4"));
    esperarPadroes(d);

    // The second "Margem": its fields, then a change saved under its own id.
    d.cboMarcador()->setCurrentIndex(2);
    EXPECT_TRUE(d.cmdExcluir()->isEnabled());
    EXPECT_EQ(d.txtNome()->text(), QStringLiteral("Margem"));
    EXPECT_EQ(d.cboMedida()->currentText(), QStringLiteral("Valor"));
    EXPECT_EQ(d.txtVermelho()->text(), QStringLiteral("0"));
    EXPECT_EQ(d.txtVerde()->text(), QStringLiteral("5"));
    EXPECT_EQ(d.cboCorRuim()->Cor(), Ruim);
    d.txtVerde()->setText(QLocale().toString(7.5));   // typed as the language in force writes it
    // A cancelled colour dialog keeps the colour.
    d.cboCorRegular()->click();
    EXPECT_EQ(d.cboCorRegular()->Cor(), Regular);
    // Requests are not cleared in this test, so the count covers both dialogs: the answered one
    // for the good colour and this one, which found the queue empty.
    EXPECT_EQ(services.requestsOf(QStringLiteral("colorDialog")).size(), 2);
    d.cmdSalvar()->click();
    EXPECT_EQ(marcadores().at(2), QStringLiteral("3 Margem|Valor|0|7.5|2830532|6216442|7451452"));
    // Still four rows, the three initial ones and "Lucro", so the second save updated a row and
    // added none.
    EXPECT_EQ(marcadores().size(), 4);
    esperarPadroes(d);
}

TEST_F(PainelMarcadoresTest, DeleteAsksWithNoAsDefaultAndOnlyYesDeletes)
{
    frmMarcador d;
    // No comes first because it must leave the marker in place for the Yes pass, which deletes the
    // same entry.
    for (const int resposta : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(resposta);
        services.requests.clear();
        d.cboMarcador()->setCurrentIndex(1);
        services.messageBoxAnswers.enqueue(resposta);
        d.cmdExcluir()->click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::ConfirmaExcluirMarcador));
        EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::ConfirmacaoExclusao));
        // vbDefaultButton2 makes the second button, No, the default, so pressing Enter by reflex
        // deletes nothing.
        EXPECT_EQ(caixas().first().style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
        if (resposta == platform::vbNo) {
            EXPECT_EQ(marcadores().size(), 3);
            EXPECT_EQ(d.cboMarcador()->currentIndex(), 1);
        } else {
            EXPECT_EQ(entradas(d.cboMarcador()), QStringList({"<Adicionar>=0", "Margem=3"}));
            esperarPadroes(d);
        }
    }
    // Row 1 is in the table but not offered in the editor's list. With id 2 deleted, ids 1 and 3
    // remain; the space in the compared prefix keeps "1 " from matching an id such as 10.
    EXPECT_EQ(marcadores().first().left(2), QStringLiteral("1 "));
    EXPECT_EQ(marcadores().last().left(2), QStringLiteral("3 "));
}

// Whatever was clicked last, the measure list holds the data fields of the dashboard's views, by the
// captions the views show: those of the view whose menu was opened last first, then the others' in
// window order, each once.
TEST_F(PainelMarcadoresTest, TheMeasureListHoldsTheDataFieldsOfTheDashboardsViews)
{
    // A shows no Valor here, so that the order tells the views apart.
    {
        pivot::EventSuppressor quieto(ViewController::Cubo(visao('A')));
        visao('A')->GetFieldbyName(QStringLiteral("Valor")).setVisible(false);
    }
    FakeDashboardHost outro;
    const struct {
        const char* caso;
        // A function rather than a pointer, because the rows share one host: setControle must run
        // just before that row's form is built, or the last row's choice would hold for all of
        // them.
        std::function<IDashboardHost*()> janelaAtiva;
        QStringList medidas;
    } casos[] = {
        {"a view", [&] { host->setControle(visao('E')); return host.get(); }, {"Valor", "Quantidade", "Custo"}},
        {"view A", [&] { host->setControle(visao('A')); return host.get(); }, {"Quantidade", "Valor", "Custo"}},
        {"a text", [&] { host->setControle(host->lblTexto(1)); return host.get(); }, {"Quantidade", "Valor", "Custo"}},
        {"no object menu yet", [&] { host->setControle(nullptr); return host.get(); }, {"Quantidade", "Valor", "Custo"}},
        {"another dashboard without views", [&] { return &outro; }, {}},
        {"no dashboard", [] { return nullptr; }, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        frmMarcador d(c.janelaAtiva());
        QStringList medidas;
        for (int i = 0; i < d.cboMedida()->count(); ++i)
            medidas << d.cboMedida()->itemText(i);
        EXPECT_EQ(medidas, c.medidas);
        // A filled list must not preselect a measure; a new marker starts with an empty one.
        EXPECT_TRUE(d.cboMedida()->currentText().isEmpty());
    }
}

// The list shows a measure as its view does, by its caption; the marker stores the field's name, and
// shows its caption again when it is chosen.
TEST_F(PainelMarcadoresTest, TheMeasureListShowsTheViewsCaptionAndTheMarkerStoresTheName)
{
    {
        // The suppressor lives only in this block, so the cube's events are quiet during the
        // caption change and back to normal before the form is built.
        pivot::EventSuppressor quieto(ViewController::Cubo(visao('E')));
        visao('E')->GetFieldbyName(QStringLiteral("Valor")).setCaption(QStringLiteral("Valor vendido"));
    }
    host->setControle(visao('E'));
    frmMarcador d(host.get());
    QStringList medidas;
    for (int i = 0; i < d.cboMedida()->count(); ++i)
        medidas << d.cboMedida()->itemText(i);
    EXPECT_EQ(medidas, QStringList({"Valor vendido", "Quantidade", "Custo"}));
    // Choosing by index puts the caption "Valor vendido" in the field, so finding "Valor" in the
    // saved row shows that the caption was translated back to the field's name.
    d.cboMedida()->setCurrentIndex(0);
    d.txtNome()->setText(QStringLiteral("Vendas"));
    d.txtVermelho()->setText(QStringLiteral("10"));
    d.txtVerde()->setText(QStringLiteral("20"));
    d.cmdSalvar()->click();
    EXPECT_TRUE(caixas().isEmpty());
    EXPECT_TRUE(marcadores().last().contains(QStringLiteral("Vendas|Valor|10|20|"))) << marcadores().last().toStdString();
    // The new marker has the highest id and sits last in the list. Selecting it runs the opposite
    // translation, from stored name to caption.
    d.cboMarcador()->setCurrentIndex(d.cboMarcador()->count() - 1);
    EXPECT_EQ(d.cboMedida()->currentText(), QStringLiteral("Valor vendido"));
}

TEST_F(PainelMarcadoresTest, TheEditorsFieldsSelectTheirTextOnFocusAndTakeTheLanguagesCaptions)
{
    // The language is set before the form is constructed, as the captions are expected right after
    // construction. It goes back to 1 before the ASSERT below, which could leave the test early
    // and let language 2 leak into other tests.
    modSistema::Idioma = 2;
    frmMarcador d;
    EXPECT_EQ(d.lblTitulo()->text(), QStringLiteral("Performance markers"));
    EXPECT_EQ(d.lblMarcador()->text(), modSistema::ObterTexto(Texto::RotuloMarcadorDesempenho));
    EXPECT_EQ(d.cmdExcluir()->text(), QStringLiteral("Delete"));
    EXPECT_EQ(d.cboMarcador()->itemText(0), QStringLiteral("<Add>"));
    modSistema::Idioma = 1;
    d.show();
    d.activateWindow();
    // Qt delivers focus events only within the active window, so the loop below would prove
    // nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The widget that receives the focus, paired with the line edit that holds the text. They
    // differ only for the editable combo box, whose text lives in its inner line edit.
    const std::pair<QWidget*, QLineEdit*> campos[] = {
        {d.txtNome(), d.txtNome()},
        {d.cboMedida(), d.cboMedida()->lineEdit()},
        {d.txtVermelho(), d.txtVermelho()},
        {d.txtVerde(), d.txtVerde()},
    };
    for (const auto& [campo, texto] : campos) {
        SCOPED_TRACE(campo->objectName().toStdString());
        // Focus leaves the field first, so that the later setFocus is a real change. The cursor is
        // then put at position 2 with nothing selected, so a full selection can only come from
        // gaining the focus.
        d.cmdSalvar()->setFocus();
        texto->setText(QStringLiteral("texto"));
        texto->setCursorPosition(2);
        campo->setFocus();
        EXPECT_EQ(texto->selectedText(), QStringLiteral("texto"));
    }
}

} // namespace
} // namespace views_test

namespace views_test {
namespace {

// In the Portuguese program: a threshold typed with a decimal comma is stored in invariant form, shown
// again with the comma, and read as the same number in the other language.
TEST_F(PainelMarcadoresTest, AThresholdTypedInPtBrIsStoredInvariantAndReadTheSameElsewhere)
{
    IdiomaPrograma::Aplicar(1);
    // Puts the default locale back on every way out of the test. Being declared before the form,
    // it is destroyed after it.
    struct Restaura {
        ~Restaura() { QLocale::setDefault(QLocale::system()); }
    } restaura;
    frmMarcador d;
    // In this locale the comma is the decimal sign and the dot groups thousands, so "1.000,25" is
    // 1000.25.
    preencher(d, "Lucro", "Valor", "10,5", "1.000,25");
    d.cmdSalvar()->click();
    EXPECT_TRUE(caixas().isEmpty());
    auto rs = sql(QStringLiteral("SELECT Valor_Vermelho, Valor_Verde FROM Marcadores WHERE Nome = 'Lucro'"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("10.5"));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("1000.25"));
    // Index 3 is the new marker, after the entry for adding and ids 2 and 3.
    d.cboMarcador()->setCurrentIndex(3);
    EXPECT_EQ(d.txtVermelho()->text(), QStringLiteral("10,5"));
    // 10.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(Marcadores::Limiar(rs->value(0), QLocale(QStringLiteral("en_US"))), 10.5f);

    // A text's caption in the same settings.
    host->setControle(host->lblTexto(1));
    // The threshold is written in stored form, with a dot, and before the marker options are
    // loaded.
    sql(QStringLiteral("UPDATE Marcadores SET Valor_Vermelho = '15.5' WHERE ID_Marcador = 2"));
    host->CarregarOpcoesMarcador(1);
    // The caption uses the comma: 15,25 is read as 15.25, just under the red threshold of 15.5,
    // and so gets the bad colour. Taken as a grouping sign, the comma would give 1525, far above
    // it.
    host->lblTexto(1)->setText(QStringLiteral("15,25"));
    host->Visoes().mnuOpcaoMarcador_Click(1);
    EXPECT_EQ(platform::Color::toVb(host->lblTexto(1)->palette().color(QPalette::WindowText)), Ruim);
}

} // namespace
} // namespace views_test
