/*
 * Checks how a marker's two thresholds turn a value into a bad, regular or good colour, and where
 * that colour may appear. The MarkerRule tests call the rule functions directly on slots built by
 * hand, without a dashboard. The others go through a dashboard host: the control is set and the
 * marker options are loaded before an entry is clicked, or a marker is stored before the dashboard
 * opens. They then compare the stored marker id, the slot's copy of the marker and the colours on
 * the redrawn cells or labels.
 */
#include "views/PainelMarcadores.h"

#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "views/Marcadores.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <cmath>
#include <limits>

using pivotcontrol::Quadrixtended;
using platform::Variant;

namespace views_test {
namespace {

using namespace painel;

// Packed with blue in the high byte and red in the low one: 0x2B30C4 is red C4, green 30, blue 2B,
// the QColor expected further down for a painted bad cell.
constexpr qint32 Ruim = 0x2B30C4, Regular = 0x5EDAFA, Bom = 0x71B33C;

// Fills only the marker part of a slot. The default measure matches the Name of the cube's first
// data field, so a case has to name another measure to miss it.
clsObjetos copia(float vermelho, float verde, const char* nome = "Margem", const char* medida = "Valor")
{
    clsObjetos slot;
    slot.Marcador_Nome = QString::fromUtf8(nome);
    slot.Marcador_Medida = QString::fromUtf8(medida);
    slot.Marcador_Vermelho = vermelho;
    slot.Marcador_Verde = verde;
    slot.Marcador_Cor_Ruim = Ruim;
    slot.Marcador_Cor_Regular = Regular;
    slot.Marcador_Cor_Bom = Bom;
    return slot;
}

// Brings the label's palette colour into the same packed order as the constants, so the two can be
// compared as numbers.
qint32 corTexto(const QWidget* w)
{
    return platform::Color::toVb(w->palette().color(QPalette::WindowText));
}

// A value up to red is bad before green is even looked at; of the rest, green and above is good.
// With 10/5, 7 is bad although it is past green, and 10.5 is good, so no value is left for
// regular.
TEST(MarkerRule, RedComesFirstAndBothThresholdsAreInclusive)
{
    const struct {
        float vermelho, verde, valor;
        qint32 cor;
    } casos[] = {
        {10, 20, 9.99f, Ruim},  {10, 20, 10, Ruim},      {10, 20, 10.01f, Regular}, {10, 20, 15, Regular},
        {10, 20, 20, Bom},      {10, 20, -1e30f, Ruim},  {10, 20, 3e38f, Bom},
        // Equal thresholds, and green below red: nothing is regular, the split is at red.
        {10, 10, 10, Ruim},     {10, 10, 10.5f, Bom},    {10, 5, 7, Ruim},          {10, 5, 10, Ruim},
        {10, 5, 10.5f, Bom},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.vermelho << "/" << c.verde << ": " << c.valor);
        EXPECT_EQ(Marcadores::CorMarcador(copia(c.vermelho, c.verde), c.valor), c.cor);
    }
    // The editor's colours: white text on bad and good, black on regular.
    EXPECT_EQ(modSistema::CorContraste(Ruim), 0xFFFFFF);
    EXPECT_EQ(modSistema::CorContraste(Bom), 0xFFFFFF);
    EXPECT_EQ(modSistema::CorContraste(Regular), 0);
}

// In pt_BR a dot before exactly three digits counts as grouping, so "1.500" is 1500, while "10.5"
// cannot be grouped and is read as a decimal. "1125e-3" has no dot to mistake. Empty or unreadable
// input gives 0, and a number beyond the float range gives infinity with its sign.
TEST(MarkerRule, ThresholdsAreReadAsStoredInEitherLocale)
{
    const QLocale br(QStringLiteral("pt_BR")), us(QStringLiteral("en_US"));
    const float infinito = std::numeric_limits<float>::infinity();
    const struct {
        Variant armazenado;
        QLocale local;
        float limiar;
    } casos[] = {
        {Variant(QStringLiteral("10.5")), us, 10.5f},   {Variant(QStringLiteral("10.5")), br, 10.5f},
        {Variant(QStringLiteral("10,5")), br, 10.5f},   {Variant(QStringLiteral("-3")), us, -3},
        // Typed by an older version with grouped thousands; the invariant writer writes 1.5 as "1.5".
        {Variant(QStringLiteral("1.500")), br, 1500},   {Variant(QStringLiteral("1125e-3")), br, 1.125f},
        {Variant(12.25), br, 12.25f},                   {Variant(QString()), us, 0},
        {Variant(QStringLiteral("abc")), us, 0},        {Variant(), br, 0},
        {Variant(QStringLiteral("1e39")), us, infinito}, {Variant(QStringLiteral("-1e39")), us, -infinito},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.armazenado.toString().toStdString() + " in " + c.local.name().toStdString());
        // Exact comparison works because the fractions used, such as 10.5, 1.125 and 12.25, have
        // exact binary forms, and equal infinities compare equal.
        EXPECT_EQ(Marcadores::Limiar(c.armazenado, c.local), c.limiar);
    }
}

// Only a cell of the marker's measure with text is coloured; whatever else the grid hands over keeps
// the view's colours.
TEST(MarkerRule, ACellTakesTheColourOnlyWhenItIsTheMeasuresWithText)
{
    // Cells refer to data fields by position from 1: Valor is 1 and Qtd is 2, while Regiao, a row
    // field, is not counted. The caption of Qtd differs from its Name, which shows that the
    // marker's measure is matched against the Name.
    pivot::PivotCube cubo;
    cubo.Fields().Add(QStringLiteral("Regiao"), QStringLiteral("Região"), pivot::RowArea);
    cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea);
    cubo.Fields().Add(QStringLiteral("Qtd"), QStringLiteral("Quantidade"), pivot::DataArea);
    // Neither value is a marker colour or a contrast colour, so a cell left alone can be told from
    // a coloured one.
    constexpr qint32 Fundo = 0x123456, Frente = 0x654321;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* caso;
        clsObjetos slot;
        qint32 numero;
        const char* texto;
        double valor;
        qint32 fundo, frente;
    } casos[] = {
        {"regular cell", copia(10, 20), 1, "15", 15, Regular, 0},
        {"its total", copia(10, 20), -1, "15", 15, Regular, 0},
        {"bad", copia(10, 20), 1, "5", 5, Ruim, 0xFFFFFF},
        {"good", copia(10, 20), 1, "25", 25, Bom, 0xFFFFFF},
        {"second field by 2", copia(10, 20, "Margem", "Qtd"), 2, "1", 1, Ruim, 0xFFFFFF},
        {"second field by -2", copia(10, 20, "Margem", "Qtd"), -2, "30", 30, Bom, 0xFFFFFF},
        {"another field", copia(10, 20), 2, "15", 15, Fundo, Frente},
        {"the measure's case differs", copia(10, 20, "Margem", "valor"), 1, "15", 15, Fundo, Frente},
        {"no text", copia(10, 20), 1, "", 15, Fundo, Frente},
        {"no marker", copia(10, 20, ""), 1, "15", 15, Fundo, Frente},
        {"a marker named Novo", copia(10, 20, "Novo"), 1, "15", 15, Fundo, Frente},
        {"number 0", copia(10, 20), 0, "15", 15, Fundo, Frente},
        {"number beyond the fields", copia(10, 20), 3, "15", 15, Fundo, Frente},
        {"a value that is no number", copia(10, 20), 1, "x", nan, Fundo, Frente},
        {"a value beyond the single", copia(10, 20), 1, "1E+39", 1e39, Fundo, Frente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        pivot::CellAttributes celula;
        // The sign is ignored when the field is looked up: -2 finds Qtd just as 2 does, and 30 is
        // then good against 10/20. Neither 0 nor 3 finds a field here, so those cells keep their
        // colours.
        celula.DataFieldNumber = c.numero;
        celula.Text = QString::fromUtf8(c.texto);
        celula.Value = c.valor;
        celula.BackColor = Fundo;
        celula.ForeColor = Frente;
        Marcadores::ColorirCelula(c.slot, cubo.DataFields(), celula);
        EXPECT_EQ(celula.BackColor, c.fundo);
        EXPECT_EQ(celula.ForeColor, c.frente);
    }
}

// The answer is optional because a caption may be no number at all. In pt_BR "19,5" is 19.5,
// between 10 and 20 and so regular, and "1.000,5" is 1000.5 and good. "1e39" does not fit a float
// and gets no colour, whereas a threshold of that size becomes infinite.
TEST(MarkerRule, ATextTakesTheColourOfItsCaptionReadInTheUsersFormat)
{
    const QLocale br(QStringLiteral("pt_BR")), us(QStringLiteral("en_US"));
    const struct {
        const char* legenda;
        QLocale local;
        std::optional<qint32> cor;
    } casos[] = {
        {"15", us, Regular},     {"10", us, Ruim},      {"20", br, Bom},         {"19,5", br, Regular},
        {"1.000,5", br, Bom},    {"10.5", us, Regular}, {"abc", us, std::nullopt}, {"", us, std::nullopt},
        {"1e39", us, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.legenda) + " in " + c.local.name().toStdString());
        EXPECT_EQ(Marcadores::CorDoTexto(copia(10, 20), QString::fromUtf8(c.legenda), c.local), c.cor);
    }
    // The caption is a readable number, so only the name Novo can be what withholds the colour.
    EXPECT_EQ(Marcadores::CorDoTexto(copia(10, 20, "Novo"), QStringLiteral("15"), us), std::nullopt);
}

// The cells of a view with its marker, as the redraw colours them and as they are painted.
TEST_F(PainelMarcadoresTest, AChosenMarkerColoursTheMeasuresCellsWithTextAndTheScreenShowsIt)
{
    Quadrixtended* e = visao('E');
    host->setControle(e);
    host->CarregarOpcoesMarcador(1);
    // The argument is the entry's index in the menu, not the marker's id: entry 1 stands for
    // marker 2 here.
    host->Visoes().mnuOpcaoMarcador_Click(1); // "Margem", marker 2
    // The choice must reach both places: the stored row, which a later opening reads, and the slot
    // in memory, which the redraw uses.
    EXPECT_EQ(marcadorGuardado(E), 2);
    EXPECT_EQ(host->PosicaoInicial(host->IndicePosicaoInicial(E, false)).ID_Marcador, 2);

    int coloridas = 0;
    for (const Celula& c : redesenhar(e)) {
        SCOPED_TRACE((c.texto + QLatin1Char(' ') + c.medida).toStdString());
        if (c.medida != QLatin1String("Valor") || c.texto.isEmpty()) {
            EXPECT_EQ(c.fundo, 0xFFFFFF) << "kept";
            continue;
        }
        ++coloridas;
        const double valor = c.texto.toDouble();
        // Works the rule out again from the text, with marker 2's thresholds of 10 and 20, instead
        // of asking Marcadores, so a mistake there cannot confirm itself.
        const qint32 cor = valor <= 10 ? Ruim : valor >= 20 ? Bom : Regular;
        EXPECT_EQ(c.fundo, cor);
        EXPECT_EQ(c.frente, modSistema::CorContraste(cor));
    }
    // 5, 15 and 25 and their totals: 5, 15, 25 by row, 20 and 25 by column, 45 overall.
    EXPECT_EQ(coloridas, 9);
    // Looks at the painted result, not the cell attributes, since a colour could be set and still
    // not reach the screen.
    EXPECT_EQ(pintada(e, QStringLiteral("5"), "Valor"), QColor(0xC4, 0x30, 0x2B));
    EXPECT_EQ(pintada(e, QStringLiteral("15"), "Valor"), QColor(0xFA, 0xDA, 0x5E));
    EXPECT_EQ(pintada(e, QStringLiteral("1"), "Qtd"), QColor(Qt::white));

    // A marker named "Novo", or whose measure differs from the field's Name in case, colours nothing.
    for (const char* troca : {"UPDATE Marcadores SET Nome = 'Novo' WHERE ID_Marcador = 2",
                              "UPDATE Marcadores SET Medida = 'valor' WHERE ID_Marcador = 2"}) {
        SCOPED_TRACE(troca);
        // Undoes the previous round first; otherwise the name Novo would still be there when the
        // measure is tried, and would explain the missing colour by itself.
        sql(QStringLiteral("UPDATE Marcadores SET Nome = 'Margem', Medida = 'Valor'"));
        sql(QString::fromLatin1(troca));
        // The slot holds a copy of the marker, so the entry is clicked again to bring the changed
        // row into it.
        host->Visoes().mnuOpcaoMarcador_Click(1);
        for (const Celula& c : redesenhar(e))
            EXPECT_EQ(c.fundo, 0xFFFFFF) << c.texto.toStdString();
    }
}

// Of two markers named alike the one chosen is the one shown; none brings the view's own colours back.
TEST_F(PainelMarcadoresTest, TheSecondOfTwoNamesakesColoursByItsOwnValuesAndNoneRestoresTheView)
{
    Quadrixtended* e = visao('E');
    host->setControle(e);
    host->CarregarOpcoesMarcador(1);
    host->Visoes().mnuOpcaoMarcador_Click(2); // the second "Margem": red 0, green 5
    EXPECT_EQ(marcadorGuardado(E), 3);
    int coloridas = 0;
    for (const Celula& c : redesenhar(e)) {
        if (c.medida == QLatin1String("Valor") && !c.texto.isEmpty()) {
            // With red 0 and green 5 the smallest value, 5, is already good, so all nine cells
            // are. The first namesake would have made 5 bad, which tells the two apart.
            EXPECT_EQ(c.fundo, Bom) << c.texto.toStdString();
            ++coloridas;
        }
    }
    EXPECT_EQ(coloridas, 9);
    // The next menu checks the entry chosen.
    host->CarregarOpcoesMarcador(host->PosicaoInicial(host->IndicePosicaoInicial(E, false)).ID_Marcador);
    EXPECT_FALSE(host->Menu(QStringLiteral("mnuOpcaoMarcador(0)"))->isChecked());
    // The entries are collected in menu order, skipping hidden ones. Both read "Margem", so the
    // mark has to follow the id; following the name would check both or the wrong one.
    QList<bool> marcas;
    for (QAction* a : host->Menu(QStringLiteral("mnuMarcador"))->menu()->actions())
        if (a->objectName() == QLatin1String("mnuOpcaoMarcador") && a->isVisible())
            marcas << a->isChecked();
    EXPECT_EQ(marcas, (QList<bool>{false, true}));

    host->Menu(QStringLiteral("mnuNenhumMarcador"))->trigger();
    // No marker is stored as id 1, not as 0 or null.
    EXPECT_EQ(marcadorGuardado(E), 1);
    const clsObjetos& slot = host->PosicaoInicial(host->IndicePosicaoInicial(E, false));
    EXPECT_EQ(slot.ID_Marcador, 1);
    // The copy has to be emptied along with the id, because the colouring works from the slot's
    // name, thresholds and colours.
    EXPECT_TRUE(slot.Marcador_Nome.isEmpty());
    EXPECT_EQ(slot.Marcador_Verde, 0);
    EXPECT_EQ(slot.Marcador_Cor_Bom, 0);
    for (const Celula& c : redesenhar(e))
        EXPECT_EQ(c.fundo, 0xFFFFFF) << c.texto.toStdString();
    EXPECT_TRUE(caixas().isEmpty());
}

// Texts and link texts: a number takes the marker colour, a word keeps its colour, and none gives the
// stored colour back, or keeps the present one when the stored colour is empty.
TEST_F(PainelMarcadoresTest, ATextShowsItsMarkerByItsNumberAndNoneByItsStoredColour)
{
    QLabel* texto = host->lblTexto(1);
    QLabel* palavra = host->lblTexto(2);
    QLabel* ligacao = host->lblTextoLigacao(1);
    ASSERT_TRUE(texto && palavra && ligacao);
    // 255 is 0x0000FF, pure red in the packed order. It differs from each marker colour and from
    // black, so its return after "none" can only come from the stored value.
    sql(QStringLiteral("UPDATE Paineis_Objetos SET Cor = '255' WHERE ID_Painel_Objeto = 20"));
    // Taken before any marker is chosen, so that the check after the loop can show that the link
    // text was not Regular from the start.
    const qint32 corLigacao = corTexto(ligacao);
    const struct {
        QLabel* rotulo;
        qint32 id;
        // The word is no number and stays black both times. The link text has no stored colour to
        // go back to, so it keeps Regular even after its marker is removed.
        qint32 comMarcador, semMarcador;
    } casos[] = {
        {texto, Texto, Regular, 255},
        {palavra, Palavra, 0, 0},
        {ligacao, Ligacao, Regular, Regular},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo->text().toStdString());
        host->setControle(c.rotulo);
        host->CarregarOpcoesMarcador(1);
        host->Visoes().mnuOpcaoMarcador_Click(1);
        EXPECT_EQ(marcadorGuardado(c.id), 2);
        EXPECT_EQ(corTexto(c.rotulo), c.comMarcador);
        host->Visoes().mnuNenhumMarcador_Click();
        EXPECT_EQ(marcadorGuardado(c.id), 1);
        EXPECT_EQ(corTexto(c.rotulo), c.semMarcador);
    }
    EXPECT_NE(corLigacao, Regular);
    // With the old copy still in the slot, 15 would give Regular; a cleared one has only zero
    // colours to give.
    EXPECT_EQ(Marcadores::CorMarcador(host->PosicaoInicial(host->IndicePosicaoInicial(Texto, false)), 15), 0) << "no copy left";
    EXPECT_TRUE(caixas().isEmpty());
}

// The view loader reads a stored marker into the view's copy by its id, and the view's cells show it.
TEST_F(PainelMarcadoresTest, AStoredMarkerIsCopiedAndShownWhenTheDashboardOpens)
{
    // Both updates must come before abrir, because the stored marker is copied into the slot while
    // the dashboard loads.
    sql(QStringLiteral("UPDATE Marcadores SET Valor_Vermelho = '10.5' WHERE ID_Marcador = 3"));
    sql(QStringLiteral("UPDATE Paineis_Objetos SET ID_Marcador = 3 WHERE ID_Painel_Objeto = 14"));
    abrir();
    const clsObjetos& slot = host->PosicaoInicial(host->IndicePosicaoInicial(E, false));
    EXPECT_EQ(slot.ID_Marcador, 3);
    EXPECT_EQ(slot.Marcador_Vermelho, 10.5f);
    EXPECT_EQ(slot.Marcador_Verde, 5);
    // Green, 5, now lies below red, 10.5, and red includes its own value, so 10.5 is bad.
    EXPECT_EQ(Marcadores::CorMarcador(slot, 10.5f), Ruim);
    int coloridas = 0;
    for (const Celula& c : redesenhar(visao('E'))) {
        if (c.medida == QLatin1String("Valor") && c.texto == QLatin1String("5")) {
            // 5 is bad under the changed threshold; with marker 3's former red of 0 it would have
            // been good, so this also proves that the new value was read.
            EXPECT_EQ(c.fundo, Ruim);
            ++coloridas;
        }
    }
    // Without this the test would pass if the redraw returned no cell reading 5.
    EXPECT_GT(coloridas, 0);
}

// Marker names are data: an "&" in one is shown in the menu, not taken for a shortcut.
TEST_F(PainelMarcadoresTest, AMarkerNameWithAnAmpersandShowsItInTheMenu)
{
    sql(QStringLiteral("UPDATE Marcadores SET Nome = 'P&D' WHERE ID_Marcador = 2"));
    // The argument is the id of the marker to show as checked; marker 2 sits at index 1 of the
    // entries.
    host->CarregarOpcoesMarcador(2);
    auto* entrada = qobject_cast<QAction*>(host->Controles().control(QStringLiteral("mnuOpcaoMarcador"), 1));
    ASSERT_NE(entrada, nullptr);
    EXPECT_TRUE(host->Menu(QStringLiteral("mnuMarcador"))->menu()->actions().contains(entrada));
    // Qt takes a single "&" in an action's text as the mark of a shortcut, and a doubled one shows
    // as one plain character.
    EXPECT_EQ(entrada->text(), QStringLiteral("P&&D"));
    EXPECT_TRUE(entrada->isChecked());
    host->setControle(visao('E'));
    entrada->trigger();
    EXPECT_EQ(marcadorGuardado(E), 2);
    // The doubling belongs to the menu text alone: the slot gets the name as stored, with one "&".
    EXPECT_EQ(host->PosicaoInicial(host->IndicePosicaoInicial(E, false)).Marcador_Nome, QStringLiteral("P&D"));
}

} // namespace
} // namespace views_test
