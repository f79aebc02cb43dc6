// Drawing a chart from an export array, without a window: number reading, the three layouts,
// the item limit, the number format, the legend rule, the type and palette codes and the label of
// a clicked item.

#include "charts/PainelGraficos.h"

#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace charts_test {
namespace {

using charts::ChartControl;
namespace PG = PreenchimentoGrafico;

// The two locales swap the roles of dot and comma: "1.234" is 1234 in pt_BR, as "1,234" is in
// en_US. The chart fills below read their cells with ptBR.
const QLocale ptBR(QStringLiteral("pt_BR"));
const QLocale enUS(QStringLiteral("en_US"));

// An export array from its rows.
QVariant matriz(const std::vector<QVariantList>& linhas)
{
    QVariantList saida;
    // Each row goes in wrapped in its own QVariant. Appending a QVariantList directly would join
    // its cells to the outer list, so two rows of four cells would become eight loose cells
    // instead of a nested array.
    for (const QVariantList& linha : linhas)
        saida << QVariant(linha);
    return saida;
}

// The corner cell "Regiao" becomes the legend title and the other headings are the items. In the
// rows below, the first cell names the row and the rest are cell texts, still to be read as
// numbers.
const QVariantList Cabecalho = {QStringLiteral("Regiao"), QStringLiteral("Leste"), QStringLiteral("Norte"), QStringLiteral("Sul")};
const QVariantList Ano2023 = {QStringLiteral("2023"), QStringLiteral("5"), QStringLiteral("20"), QStringLiteral("25")};
const QVariantList Ano2024 = {QStringLiteral("2024"), QStringLiteral("7"), QStringLiteral("30"), QStringLiteral("35")};

// The values as [series][point]. Null points read as NaN, which is unequal even to itself, so
// comparing this result with == suits charts without nulls.
std::vector<std::vector<double>> valores(const ChartControl& g)
{
    std::vector<std::vector<double>> saida(static_cast<size_t>(g.NSeries()));
    for (int s = 0; s < g.NSeries(); ++s)
        for (int p = 0; p < g.NValues(); ++p)
            saida[static_cast<size_t>(s)].push_back(g.value(s, p));
    return saida;
}

// The point labels. They are the headings when there is one series, but the row names ("2023",
// "2024") when several series are drawn, because the points are then the rows.
QStringList rotulos(const ChartControl& g)
{
    QStringList saida;
    for (int p = 0; p < g.NValues(); ++p)
        saida << g.Legend(p);
    return saida;
}

// The series names. With several data rows the array is turned: each heading is a series, so a
// limit on items cuts this list and not the point labels.
QStringList nomesSeries(ChartControl& g)
{
    QStringList saida;
    for (int s = 0; s < g.NSeries(); ++s)
        saida << g.series(s).Legend();
    return saida;
}

// Goes through the model, where a title that does not exist comes back as a null pointer. Such a
// title and an empty one both read as "".
QString titulo(const ChartControl& g, int i)
{
    const charts::ChartTitle* t = g.model().title(i);
    return t ? t->Text() : QString();
}

// A cell text read as a value, and as the exact decimal its digits write (none past what a decimal holds).
TEST(NumerosDoGrafico, CellTextsReadAsTheLocaleWritesThem)
{
    // A minus counts before the digits, even after a currency sign, but not behind them: "1.234-"
    // is 1234. The decimals flag follows the written separator and not the value, so "…664,00"
    // sets it although the number is whole. An empty exato means that no exact decimal is
    // expected.
    const struct {
        const char* texto;
        QLocale locale;
        bool valido;
        double valor;
        bool decimais;
        const char* exato;
    } casos[] = {
        {"1.234,56", ptBR, true, 1234.56, true, "1234.56"},
        {"-1.234,56", ptBR, true, -1234.56, true, "-1234.56"},
        {"R$ -1.234", ptBR, true, -1234, false, "-1234"},
        {"R$ 1.234", ptBR, true, 1234, false, "1234"},
        {"12,5%", ptBR, true, 12.5, true, "12.5"},
        {"1.234-", ptBR, true, 1234, false, "1234"},
        {"", ptBR, false, 0, false, ""},
        {"abc", ptBR, false, 0, false, ""},
        {"- ", ptBR, false, 0, false, ""},
        {"1,234", enUS, true, 1234, false, "1234"},
        {"12.50", enUS, true, 12.5, true, "12.5"},
        {"$ -3", enUS, true, -3, false, "-3"},
        {"0,05", ptBR, true, 0.05, true, "0.05"},
        {"898.765.432.200.109,40", ptBR, true, 898765432200109.4, true, "898765432200109.4"},
        {"898,765,432,200,109.40", enUS, true, 898765432200109.4, true, "898765432200109.4"},
        {"123.456.789.012.345.664,00", ptBR, true, 123456789012345664.0, true, "123456789012345664"},
        // Forty digits: more than a decimal holds.
        {"1.000.000.000.000.000.000.000.000.000.000.000.000.000", ptBR, true, 1e39, false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const PG::Numero n = PG::LerNumero(QString::fromUtf8(c.texto), c.locale);
        EXPECT_EQ(n.valido, c.valido);
        // Compared as text because the decimal must match digit for digit, where the double below
        // may differ by rounding. This holds for unreadable texts too, which must leave no
        // decimal.
        EXPECT_EQ(n.exato ? n.exato->toString() : QString(), QString::fromLatin1(c.exato));
        // For a text that is no number, the value and the decimals flag are left open.
        if (c.valido) {
            EXPECT_DOUBLE_EQ(n.valor, c.valor);
            EXPECT_EQ(n.decimais, c.decimais);
        }
    }
}

// One data row gives one series with a point per heading. Two or more give a series per heading
// with a point per row. Gallery 4 reads the first data row as X and the second as Y. The limit
// cuts headings in all three: 0 sets no limit, 50 takes the three there are, and a negative one
// takes none.
TEST(LayoutsDoGrafico, OneSeveralAndScatterLayoutsWithTheirLimits)
{
    const QVariant umaLinha = matriz({Cabecalho, Ano2024});
    const QVariant duasLinhas = matriz({Cabecalho, Ano2023, Ano2024});
    // The scatter draws nothing of the third row, "Margem", yet its cells still decide the number
    // format. Without a limit the last cell read is "25,5", which gives two decimals; with limit 2
    // it is "12", which gives none.
    const QVariant dispersao = matriz({Cabecalho,
                                       {QStringLiteral("Vendas"), QStringLiteral("7"), QStringLiteral("30"), QStringLiteral("35")},
                                       {QStringLiteral("Custo"), QStringLiteral("4"), QStringLiteral("18"), QStringLiteral("20")},
                                       {QStringLiteral("Margem"), QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("25,5")}});
    const struct {
        const char* nome;
        QVariant dados;
        int gallery;
        qint32 limite;
        std::vector<std::vector<double>> valores;
        QStringList rotulos;
        // Empty for the single-series layouts. The checks below use that to tell which layout the
        // case expects.
        QStringList series;
        std::vector<double> x; // scatter only
        QString titulo0, titulo1, legenda;
        // Which legend box shows depends on the series actually drawn: several data rows cut to
        // one series by limit 1 show the point box.
        bool caixaPontos, caixaSeries;
        const char* formato;
    } casos[] = {
        {"one series", umaLinha, 2, 0, {{7, 30, 35}}, {"Leste", "Norte", "Sul"}, {}, {}, "2024", "", "Regiao", true, false, "#,##0"},
        {"one series, limit 2", umaLinha, 2, 2, {{7, 30}}, {"Leste", "Norte"}, {}, {}, "2024", "", "Regiao", true, false, "#,##0"},
        {"one series, limit 50", umaLinha, 1, 50, {{7, 30, 35}}, {"Leste", "Norte", "Sul"}, {}, {}, "2024", "", "Regiao", true, false, "#,##0"},
        {"one series, negative limit", umaLinha, 2, -1, {{}}, {}, {}, {}, "2024", "", "Regiao", true, false, "#,##0"},
        {"several series", duasLinhas, 2, 0, {{5, 7}, {20, 30}, {25, 35}}, {"2023", "2024"}, {"Leste", "Norte", "Sul"}, {}, "", "", "Regiao", false, true, "#,##0"},
        {"several series, limit 2", duasLinhas, 20, 2, {{5, 7}, {20, 30}}, {"2023", "2024"}, {"Leste", "Norte"}, {}, "", "", "Regiao", false, true, "#,##0"},
        {"several series, limit 1", duasLinhas, 2, 1, {{5, 7}}, {"2023", "2024"}, {"Leste"}, {}, "", "", "Regiao", true, false, "#,##0"},
        {"scatter", dispersao, 4, 0, {{4, 18, 20}}, {"Leste", "Norte", "Sul"}, {}, {7, 30, 35}, "Custo", "Vendas", "Regiao", true, false, "#,##0.00"},
        {"scatter, limit 2", dispersao, 4, 2, {{4, 18}}, {"Leste", "Norte"}, {}, {7, 30}, "Custo", "Vendas", "Regiao", true, false, "#,##0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ChartControl g;
        // The gallery has to be set before the fill, since it decides whether two or more rows
        // become a scatter or several series.
        g.setGallery(c.gallery);
        bool formato = false;
        ASSERT_TRUE(PG::PreencherDados(g, c.dados, c.limite, formato, ptBR));
        // Comes after the fill because the rule needs the number of series drawn.
        PG::AplicarLegenda(g, true);
        // With a negative limit just the absence of points is checked, not how many empty series
        // remain.
        if (c.limite < 0) {
            EXPECT_EQ(g.NValues(), 0);
        } else {
            EXPECT_EQ(valores(g), c.valores);
        }
        EXPECT_EQ(rotulos(g), c.rotulos);
        if (!c.series.isEmpty()) {
            EXPECT_EQ(nomesSeries(g), c.series);
        }
        for (size_t p = 0; p < c.x.size(); ++p) {
            EXPECT_DOUBLE_EQ(g.XValue(0, int(p)), c.x[p]);
        }
        EXPECT_EQ(titulo(g, 0), c.titulo0);
        EXPECT_EQ(titulo(g, 1), c.titulo1);
        // The legend title goes to the box that belongs to the layout, even if the other one is
        // shown: with several rows and limit 1 the series box carries "Regiao" while the point box
        // is visible.
        const charts::ChartLegendBox& caixa = c.series.isEmpty() ? g.model().LegendBoxObj() : g.model().SerLegBoxObj();
        ASSERT_NE(caixa.title(0), nullptr);
        EXPECT_EQ(caixa.title(0)->Text(), c.legenda);
        EXPECT_TRUE(caixa.title(0)->Font().Italic());
        EXPECT_EQ(caixa.Alignment(), 1);
        EXPECT_EQ(g.LegendBox(), c.caixaPontos);
        EXPECT_EQ(g.SerLegBox(), c.caixaSeries);
        EXPECT_EQ(g.AxisY().LabelsFormat().CustomFormat(), QString::fromLatin1(c.formato));
        // Points get a colour each just in the one-row layout. Several rows cut down to a single
        // series still count as several here.
        EXPECT_EQ(g.MultipleColors(), c.series.isEmpty() && c.gallery != 4);
        // The scatter's data stay open; the others are closed.
        EXPECT_EQ(g.model().isOpen(), c.gallery == 4);
        EXPECT_TRUE(g.PointLabels());
        EXPECT_EQ(g.AxisX().PixPerUnit(), 20);
        EXPECT_EQ(g.BorderObject().Color(), 0xDFDFE0);
    }
}

// However many items a view holds, a chart takes no more of it than it draws.
TEST(LayoutsDoGrafico, WhatAChartTakesFromItsViewFollowsItsLimitWithinTheChartsOwnBounds)
{
    // The second number is the limit held within 0 and ItensMaximos, where a limit of 0 stands for
    // ItensMaximos. The first is CelulasMaximas divided by the second, so a limit of 5 leaves a
    // fifth of the cells. A negative limit gives 0 for the second and divides by 1.
    const struct {
        qint32 limite;
        qint32 primeiro, segundo;
    } casos[] = {
        {0, PG::CelulasMaximas / PG::ItensMaximos, PG::ItensMaximos},
        {5, PG::CelulasMaximas / 5, 5},
        {1, PG::CelulasMaximas, 1},
        {PG::ItensMaximos + 1, PG::CelulasMaximas / PG::ItensMaximos, PG::ItensMaximos},
        {std::numeric_limits<qint32>::max(), PG::CelulasMaximas / PG::ItensMaximos, PG::ItensMaximos},
        {-1, PG::CelulasMaximas, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.limite);
        const PG::Tomada t = PG::TomadaDoGrafico(c.limite);
        EXPECT_EQ(t.primeiro, c.primeiro);
        EXPECT_EQ(t.segundo, c.segundo);
        EXPECT_GE(t.primeiro, 2);
        // The product is taken in 64 bits so that it cannot overflow, and a second number of 0
        // counts as 1, as it does in the division.
        EXPECT_LE(qint64(t.primeiro) * std::max(t.segundo, 1), PG::CelulasMaximas);
    }

    // Rows past the chart's series: a view of three columns and more rows than a chart holds series
    // draws the first ItensMaximos rows, whatever its limit says.
    std::vector<QVariantList> linhas(4, QVariantList{QStringLiteral("Total")});
    // The array lies the other way round from the view: a row of the view is a column here. Each
    // pass adds one heading and one value to the three data rows, which begin at index 1 because
    // index 0 holds the headings.
    for (int b = 1; b <= PG::ItensMaximos + 10; ++b) {
        linhas[0] << QStringLiteral("R%1").arg(b);
        for (size_t a = 1; a < linhas.size(); ++a)
            linhas[a] << QString::number(b);
    }
    // No limit and a limit above the bound must both stop at ItensMaximos.
    for (qint32 limite : {0, PG::ItensMaximos + 5}) {
        SCOPED_TRACE(limite);
        ChartControl g;
        bool formato = false;
        ASSERT_TRUE(PG::PreencherDados(g, matriz(linhas), limite, formato, ptBR));
        EXPECT_EQ(g.NSeries(), PG::ItensMaximos);
        EXPECT_EQ(g.NValues(), 3);
        // Series count from 0 and the headings from R1, so the last series kept carries the number
        // ItensMaximos. This shows that the first headings are kept and the surplus is dropped
        // from the end.
        EXPECT_EQ(g.series(PG::ItensMaximos - 1).Legend(), QStringLiteral("R%1").arg(PG::ItensMaximos));
    }
}

// One chart is filled three times, so the order of the fills matters: each step looks at what the
// one before left behind.
TEST(LayoutsDoGrafico, TitlesAndDocksOfTheScatterAndTheTitleKeptBySeveralSeries)
{
    ChartControl g;
    bool formato = false;
    ASSERT_TRUE(PG::PreencherDados(g, matriz({Cabecalho, Ano2024}), 0, formato, ptBR));
    EXPECT_EQ(g.Titles(0).DockArea(), 0);
    EXPECT_EQ(g.Titles(0).LineGap(), 30);
    EXPECT_EQ(g.Titles(0).Font().Size(), 10);
    EXPECT_FALSE(g.Titles(0).Font().Bold());
    // A pivot to several data lines keeps the title of the earlier fill.
    ASSERT_TRUE(PG::PreencherDados(g, matriz({Cabecalho, Ano2023, Ano2024}), 0, formato, ptBR));
    EXPECT_EQ(g.Titles(0).Text(), QStringLiteral("2024"));

    // The same array as before, now read as a scatter: "2023" gives X and the second title, "2024"
    // gives Y and the first. The first title would read "2024" even if merely kept, so the second
    // one shows the new layout.
    g.setGallery(4);
    ASSERT_TRUE(PG::PreencherDados(g, matriz({Cabecalho, Ano2023, Ano2024}), 0, formato, ptBR));
    EXPECT_EQ(g.Titles(0).Text(), QStringLiteral("2024"));
    EXPECT_EQ(g.Titles(1).Text(), QStringLiteral("2023"));
    EXPECT_EQ(g.Titles(1).DockArea(), 3);
    // The X row is not a series of its own.
    EXPECT_EQ(g.NSeries(), 1);
}

TEST(LayoutsDoGrafico, TheLastNumericCellDecidesTheFormatAndOtherCellsAreNullPoints)
{
    const struct {
        const char* nome;
        QVariantList linha;
        // The format flag goes in with this value and comes out as the next one. It changes only
        // if some cell is a number, so a selection without numbers keeps the format of the fill
        // before.
        bool antes;
        bool depois;
        std::vector<bool> nulos;
    } casos[] = {
        {"a comma last", {QStringLiteral("T"), QStringLiteral("1.234"), QStringLiteral("1.234,56")}, false, true, {false, false}},
        {"a whole number last", {QStringLiteral("T"), QStringLiteral("-1.234,56"), QStringLiteral("1.234")}, true, false, {false, false}},
        {"no number: the flag is kept", {QStringLiteral("T"), QStringLiteral("abc"), QString()}, true, true, {true, true}},
        {"no number: the flag is kept off", {QStringLiteral("T"), QVariant(), QStringLiteral("-")}, false, false, {true, true}},
        {"text after a number", {QStringLiteral("T"), QStringLiteral("2,5"), QStringLiteral("n/d")}, false, true, {false, true}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ChartControl g;
        bool formato = c.antes;
        // The second heading is an empty value, for the label check below.
        ASSERT_TRUE(PG::PreencherDados(g, matriz({{QStringLiteral("X"), QStringLiteral("a"), QVariant()}, c.linha}), 0, formato, ptBR));
        EXPECT_EQ(formato, c.depois);
        EXPECT_EQ(g.AxisY().LabelsFormat().CustomFormat(), c.depois ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0"));
        ASSERT_EQ(g.NValues(), 2);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(charts::ChartModel::isNull(g.value(0, p)), c.nulos[size_t(p)]) << p;
        }
        // A label that is an empty value reads as "".
        EXPECT_EQ(g.Legend(1), QString());
    }
    ChartControl g;
    bool formato = false;
    // A row shorter than the headings: one value for three items. The fill still succeeds and
    // reads the value it has, sign included.
    ASSERT_TRUE(PG::PreencherDados(g, matriz({Cabecalho, {QStringLiteral("T"), QStringLiteral("-1.234,56")}}), 0, formato, ptBR));
    EXPECT_DOUBLE_EQ(g.value(0, 0), -1234.56);
}

TEST(LayoutsDoGrafico, NoDataEmptiesTheChartAndKeepsTitleLegendsAndGoalLines)
{
    // Four ways to have nothing to draw: no value, an array without rows, a heading row with just
    // its corner, and a text in place of an array.
    for (const QVariant& dados : {QVariant(), matriz({}), matriz({{QStringLiteral("Total")}}),
                                  QVariant(QStringLiteral("not an array"))}) {
        SCOPED_TRACE(dados.typeName());
        ChartControl g;
        bool formato = false;
        // Filled first, so that there is a series to remove and a title to keep.
        ASSERT_TRUE(PG::PreencherDados(g, matriz({Cabecalho, Ano2024}), 0, formato, ptBR));
        // The settings are changed by hand before the empty fill. The legend boxes and the goal
        // line must come through as set here, while the point labels, switched off, must be on
        // again afterwards.
        g.setLegendBox(false);
        g.setSerLegBox(true);
        g.ConstantLines().item(0).setValue(10.0);
        g.setPointLabels(false);
        EXPECT_FALSE(PG::PreencherDados(g, dados, 0, formato, ptBR));
        EXPECT_EQ(g.NSeries(), 0);
        EXPECT_FALSE(g.model().hasData());
        EXPECT_EQ(g.Titles(0).Text(), QStringLiteral("2024"));
        EXPECT_FALSE(g.LegendBox());
        EXPECT_TRUE(g.SerLegBox());
        EXPECT_EQ(g.ConstantLines().Count(), 1);
        EXPECT_TRUE(g.PointLabels());
    }
}

// Without a legend both boxes are hidden. With one, the series box shows for more than one series
// outside a scatter, and the point box in the other cases, a chart without series included.
TEST(LayoutsDoGrafico, TheLegendRule)
{
    const struct {
        bool legenda;
        int series;
        int gallery;
        bool pontos, porSerie;
    } casos[] = {
        {false, 1, 2, false, false}, {false, 3, 2, false, false}, {true, 0, 2, true, false},
        {true, 1, 2, true, false},   {true, 3, 2, false, true},   {true, 3, 4, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.legenda << " " << c.series << " " << c.gallery);
        ChartControl g;
        // The data are opened directly, without a fill, so that nothing but the series count and
        // the gallery can affect the rule.
        g.OpenData(charts::ValuesData, c.series, 2);
        g.setGallery(c.gallery);
        PG::AplicarLegenda(g, c.legenda);
        EXPECT_EQ(g.LegendBox(), c.pontos);
        EXPECT_EQ(g.SerLegBox(), c.porSerie);
    }
}

TEST(CodigosDoGrafico, TypeAndPaletteCodes)
{
    // Codes 1 to 9 are types; 0 and 10 lie just outside and must leave the chart as it was. Codes
    // 2 and 3 share gallery 2 and differ in stacking alone.
    const struct {
        qint32 codigo;
        int gallery;
        int stacked;
        bool rotulosDentro;
    } tipos[] = {
        {1, 3, 1, true}, {2, 2, 0, true}, {3, 2, 1, true}, {4, 20, 1, true}, {5, 1, 1, true},
        {6, 5, 1, false}, {7, 14, 1, true}, {8, 13, 1, false}, {9, 4, 1, true}, {0, 1, 1, true}, {10, 1, 1, true},
    };
    for (const auto& t : tipos) {
        SCOPED_TRACE(t.codigo);
        // A chart that was stacked lines with labels inside: codes that set nothing leave them.
        ChartControl g;
        g.setGallery(1);
        g.setStacked(1);
        g.GalleryObj().setLabelsInside(true);
        // For code 5 the result is the same as the starting state, so the return value is what
        // separates it from an unknown code.
        EXPECT_EQ(PG::AplicarTipo(g, t.codigo), t.codigo >= 1 && t.codigo <= 9);
        EXPECT_EQ(g.Gallery(), t.gallery);
        EXPECT_EQ(g.Stacked(), t.stacked);
        EXPECT_EQ(g.GalleryObj().LabelsInside(), t.rotulosDentro);
        // The lookup touches no chart and answers 0 for an unknown code, whereas the chart above
        // keeps its gallery.
        EXPECT_EQ(PG::GalleryDoTipo(t.codigo), t.codigo >= 1 && t.codigo <= 9 ? t.gallery : 0);
    }
    const char* const paletas[] = {"Default.Windows",  "Nature.Sky",       "Default.EarthTones", "Default.ModernBusiness",
                                   "DarkPastels.Pastels", "Mesa.Mesa",     "Nature.Adventure",   "ChartFX5.ChartFX5",
                                   "HighContrast.HighContrast", "Vivid.Vivid"};
    // Runs one past each end of the ten palettes. Codes start at 1 and the array at 0, hence
    // codigo - 1 below.
    for (qint32 codigo = 0; codigo <= 11; ++codigo) {
        SCOPED_TRACE(codigo);
        ChartControl g;
        // Starts from a palette other than the default, so that an unknown code can be seen to
        // leave it alone.
        g.setPalette(QStringLiteral("Mesa.Mesa"));
        const bool valido = codigo >= 1 && codigo <= 10;
        EXPECT_EQ(PG::AplicarPaleta(g, codigo), valido);
        EXPECT_EQ(g.Palette(), valido ? QString::fromLatin1(paletas[codigo - 1]) : QStringLiteral("Mesa.Mesa"));
    }
}

TEST(CodigosDoGrafico, TheClickedLabelAndCaption)
{
    ChartControl uma;
    bool formato = false;
    ASSERT_TRUE(PG::PreencherDados(uma, matriz({Cabecalho, Ano2024}), 0, formato, ptBR));
    ChartControl varias;
    ASSERT_TRUE(PG::PreencherDados(varias, matriz({Cabecalho, Ano2023, Ano2024}), 0, formato, ptBR));
    // The label is the heading in both layouts, so the index that picks it differs: the point with
    // one series, the series with several. Point 0 of series 2 in the second chart is "Sul", not
    // the row name "2023". Hit 3 is a point, 12 a legend item and 1 neither; an index out of range
    // gives an empty label.
    const struct {
        const char* nome;
        ChartControl* grafico;
        int hit, serie, ponto;
        const char* rotulo;
    } casos[] = {
        {"a point of one series", &uma, 3, 0, 1, "Norte"},
        {"a point legend item of one series", &uma, 12, -1, 2, "Sul"},
        {"a point of several series", &varias, 3, 2, 0, "Sul"},
        {"a series legend item", &varias, 12, 1, 1, "Norte"},
        {"beside the items", &varias, 1, -1, -1, ""},
        {"a point out of range", &uma, 3, 0, 7, ""},
        {"a series out of range", &varias, 12, -1, 9, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        charts::ChartMouseArgs args;
        args.HitType = c.hit;
        args.SeriesIndex = c.serie;
        args.PointIndex = c.ponto;
        EXPECT_EQ(PG::RotuloClicado(*c.grafico, args), QString::fromLatin1(c.rotulo));
        // The caption is the corner cell whatever was clicked, although the two charts hold it in
        // different legend boxes.
        EXPECT_EQ(PG::LegendaClicada(*c.grafico), QStringLiteral("Regiao"));
    }
}

} // namespace
} // namespace charts_test
