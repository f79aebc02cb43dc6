/*
 * Checks the chart's data model without a widget: how values, labels and series are filled,
 * cleared and read, how colours are given to items, how axis scales are chosen and how numbers are
 * written. Most tests fill a model through the shared fixture, which clears, opens, writes and
 * closes it, and then read the results back from the model. Filling the same model again matters
 * in the colour tests, because it remembers which colour an item had. The scale and number format
 * helpers are also tested by themselves, with tables of inputs and expected results.
 */
#include "ChartFixtures.h"
#include "charts/chartcontrol/ChartNumberFormat.h"
#include "charts/chartcontrol/ChartPalette.h"
#include "charts/chartcontrol/ChartScale.h"
#include "platform/RuntimeError.h"


#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

using charts::ChartModel;
using platform::Variant;

namespace {

// The two locales use point and comma the opposite way round, so a text or format read under the
// wrong one gives a visibly different result.
const QLocale PtBr(QLocale::Portuguese, QLocale::Brazil);
const QLocale EnUs(QLocale::English, QLocale::UnitedStates);

// Null is held as a NaN, which is unequal even to itself, so a comparison with == could never find
// it.
bool isNull(double v)
{
    return ChartModel::isNull(v);
}

} // namespace

TEST(ChartModelData, OpenDataAnnouncesCountsAndWritesBeyondThemExtendTheData)
{
    ChartModel m;
    m.OpenData(charts::ValuesData, 1, 3);
    EXPECT_TRUE(m.isOpen());
    EXPECT_EQ(m.NSeries(), 1);
    EXPECT_EQ(m.NValues(), 3);
    EXPECT_TRUE(isNull(m.value(0, 2))) << "announced points start as Null";
    // Announced points count towards NValues but not as data; a value has to be written first.
    EXPECT_FALSE(m.hasData());

    m.setValue(0, 0, 10.0);
    m.setValue(1, 4, 7.5); // the comparison render writes series 1 after announcing one series
    m.CloseData(charts::ValuesData);
    EXPECT_FALSE(m.isOpen());
    // The write at series 1, point 4 grew both counts to one past its indexes. The cells it opened
    // up, such as (1, 0) and (0, 4), hold Null.
    EXPECT_EQ(m.NSeries(), 2);
    EXPECT_EQ(m.NValues(), 5);
    EXPECT_EQ(m.value(0, 0), 10.0);
    EXPECT_EQ(m.value(1, 4), 7.5);
    EXPECT_TRUE(isNull(m.value(1, 0)));
    EXPECT_TRUE(isNull(m.value(0, 4)));
    EXPECT_TRUE(isNull(m.value(9, 9))) << "reading outside the data gives Null, not an error";
    EXPECT_TRUE(m.hasData());

    // Writing Null takes a value away again.
    m.setValue(0, 0, Variant::null());
    // Both spellings of Null, the Variant and the NaN, take a value away. The counts stay as they
    // are, since hasData looks at the values.
    m.setValue(1, 4, ChartModel::nullValue());
    EXPECT_FALSE(m.hasData());
}

TEST(ChartModelData, ScatterFillKeepsEveryPointWrittenAndTheAnnouncedSeriesCount)
{
    // The scatter fill announces (second side, first side) but writes one series with one
    // point per second-side item, and never closes the data.
    ChartModel m;
    m.ClearData(charts::ClearAllData);
    m.OpenData(charts::ValuesData, 20, 2);
    // Opening the X values after the values must leave the announced counts standing.
    m.OpenData(charts::XValuesData, 20, 2);
    for (int f = 0; f < 20; ++f) {
        // Values arrive as text. Writing point f raises the point count from the announced 2 up to
        // 20, while the series count stays at the announced 20 although only series 0 is written.
        m.setValue(0, f, Variant(QString::number(f * 2)));
        m.setXValue(0, f, Variant(QString::number(f)));
        m.setLegend(f, QString("Item %1").arg(f));
    }
    EXPECT_EQ(m.NSeries(), 20);
    EXPECT_EQ(m.NValues(), 20);
    EXPECT_TRUE(m.isOpen());
    EXPECT_TRUE(m.hasXValues());
    // The last point was written as the text "38", twice its index 19.
    EXPECT_EQ(m.value(0, 19), 38.0);
    EXPECT_EQ(m.XValue(0, 19), 19.0);
    EXPECT_EQ(m.Legend(19), "Item 19");
}

TEST(ChartModelData, ClearDataFlagsEmptyWhatTheyName)
{
    struct Case {
        int flags;
        bool valuesKept;
        bool legendsKept;
        bool seriesKindKept;
    };
    // Flag 7 empties values and labels but leaves each series its gallery and axis; ClearAllData
    // resets those too.
    const Case cases[] = {
        {charts::ClearAllData, false, false, false},
        {7, false, false, true},
        {charts::ClearValues, false, true, true},
        {charts::ClearLegends, true, false, true},
        {charts::ClearXValues, true, true, true},
    };
    for (const Case& c : cases) {
        ChartModel m;
        chart_test::fill(m, {{1, 2}, {3, 4}}, {"a", "b"}, {"s0", "s1"});
        // Set after the fill, which begins by clearing everything.
        m.setXValue(0, 0, 5.0);
        m.series(1).setGallery(charts::Lines);
        m.series(1).setYAxis(1);
        m.ClearData(c.flags);
        SCOPED_TRACE(c.flags);
        // Each expectation joins two facts, so a "kept" row needs both to hold, while a "not kept"
        // row needs one of them to fail.
        EXPECT_EQ(m.NSeries() == 2 && m.value(1, 1) == 4.0, c.valuesKept);
        EXPECT_EQ(m.Legend(1) == "b" && m.series(1).Legend() == "s1", c.legendsKept);
        EXPECT_EQ(m.series(1).Gallery() == charts::Lines && m.series(1).YAxis() == 1, c.seriesKindKept);
        // Clearing the values takes the X values along, which is why that flag stands in the mask
        // beside their own.
        EXPECT_EQ(m.hasXValues(), (c.flags & (charts::ClearXValues | charts::ClearValues | charts::ClearAllData)) == 0);
    }
}

TEST(ChartModelData, TextValuesAreReadUnderTheChartLocale)
{
    struct Case {
        QLocale locale;
        QString text;
        double expected; // NaN: Null
    };
    const double none = ChartModel::nullValue();
    // "1.234" is 1234 in Brazil, where the point separates thousands. Blanks around a number are
    // ignored, and a text without digits, such as a lone comma, gives Null.
    const Case cases[] = {
        {PtBr, "1.234,56", 1234.56}, {PtBr, "1.234", 1234},   {PtBr, "0,5", 0.5},
        {EnUs, "1,234.56", 1234.56}, {EnUs, "1234", 1234},    {EnUs, " 42 ", 42},
        {PtBr, "", none},            {PtBr, "abc", none},     {EnUs, ",", none},
    };
    for (const Case& c : cases) {
        ChartModel m;
        m.setLocale(c.locale);
        m.setValue(0, 0, Variant(c.text));
        SCOPED_TRACE(c.text.toStdString() + " in " + c.locale.name().toStdString());
        // A NaN expectation means Null and needs its own check, as comparing it for equality would
        // fail.
        if (std::isnan(c.expected))
            EXPECT_TRUE(isNull(m.value(0, 0)));
        else
            EXPECT_DOUBLE_EQ(m.value(0, 0), c.expected);
    }
    ChartModel m;
    // A null Variant and an empty one both read as Null; an integer is taken as a number without
    // going through the locale.
    m.setValue(0, 0, Variant::null());
    m.setValue(0, 1, Variant());
    m.setValue(0, 2, Variant(3));
    EXPECT_TRUE(isNull(m.value(0, 0)));
    EXPECT_TRUE(isNull(m.value(0, 1)));
    EXPECT_EQ(m.value(0, 2), 3.0);
}

// A value given as an exact decimal: the point keeps it where its double holds fewer of its digits, and writes it in
// the axis's format; a later value of the point, a clear and a smaller fill let it go.
TEST(ChartModelData, AnExactDecimalIsKeptWhereItsDoubleHoldsFewerDigits)
{
    using platform::Decimal;
    ChartModel m;
    m.setLocale(PtBr);
    m.AxisY().LabelsFormat().setCustomFormat(QStringLiteral("#,##0.00"));
    m.OpenData(ValuesData, 1, 3);
    // An unscaled integer and a count of decimals: this is 898765432200109.40, with more digits
    // than a double is sure to hold. The next one, 1234.56, fits.
    m.setValue(0, 0, Decimal(89876543220010940, 2));
    m.setValue(0, 1, Decimal(123456, 2));
    m.setValue(0, 2, Decimal(-89876543220010940, 2));
    EXPECT_DOUBLE_EQ(m.value(0, 0), 898765432200109.4);
    EXPECT_DOUBLE_EQ(m.value(0, 1), 1234.56);
    // The exact decimal is kept beside the double, and a null pointer means that the double is
    // enough.
    ASSERT_NE(m.exactValue(0, 0), nullptr);
    EXPECT_EQ(m.exactValue(0, 1), nullptr) << "fifteen digits or fewer: the double holds them";
    EXPECT_EQ(m.valueText(0, 0), QStringLiteral("898.765.432.200.109,40"));
    EXPECT_EQ(m.valueText(0, 1), QStringLiteral("1.234,56"));
    EXPECT_EQ(m.valueText(0, 2), QStringLiteral("-898.765.432.200.109,40"));
    // A plain number written to the same point must drop the exact decimal, or the text would
    // still show the old value.
    m.setValue(0, 0, 5.0);
    EXPECT_EQ(m.exactValue(0, 0), nullptr);
    EXPECT_EQ(m.valueText(0, 0), QStringLiteral("5,00"));
    // Two announced points instead of three: the exact decimal of point 2 goes with its point.
    m.OpenData(ValuesData, 1, 2);
    m.setValue(0, 0, Decimal(89876543220010940, 2));
    EXPECT_EQ(m.exactValue(0, 2), nullptr);
    // Shrinks to one point and grows back to three. Point 0 lay inside the data all along, so its
    // exact decimal survives.
    m.OpenData(ValuesData, 1, 1);
    m.OpenData(ValuesData, 1, 3);
    EXPECT_NE(m.exactValue(0, 0), nullptr);
    m.ClearData(ClearAllData);
    EXPECT_EQ(m.exactValue(0, 0), nullptr);
}

TEST(ChartModelData, BadIndexesAndKindsAreRuntimeErrors)
{
    ChartModel m;
    // Gives the number of the RuntimeError thrown, or 0 when nothing is. An exception of another
    // type passes through and fails the test.
    auto number = [](auto&& f) {
        try {
            f();
        } catch (const platform::RuntimeError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { m.setValue(-1, 0, 1.0); }), 9);
    EXPECT_EQ(number([&] { m.setValue(0, -1, 1.0); }), 9);
    // MaxPoints is the first index refused; the last one allowed is one less.
    EXPECT_EQ(number([&] { m.setValue(0, ChartModel::MaxPoints, 1.0); }), 9);
    EXPECT_EQ(number([&] { m.setLegend(-1, "x"); }), 9);
    // Asking for a series by a negative index is an error, unlike reading a value outside the
    // data, which gives Null.
    EXPECT_EQ(number([&] { m.series(-1); }), 9);
    EXPECT_EQ(number([&] { m.Titles(-1); }), 9);
    EXPECT_EQ(number([&] { m.OpenData(3, 1, 1); }), 5);
    // Both counts stand at their maximum, and announcing them together is refused with 6, not with
    // the 9 of a bad index.
    EXPECT_EQ(number([&] { m.OpenData(1, ChartModel::MaxSeries, ChartModel::MaxPoints); }), 6);
    // Negative counts (a negative item limit) announce nothing.
    m.OpenData(charts::ValuesData, -5, -1);
    // Negative counts are taken as zero, without an error.
    EXPECT_EQ(m.NSeries(), 0);
    EXPECT_EQ(m.NValues(), 0);
}

TEST(ChartModelData, EveryChangeRaisesChangedAndSubObjectsCount)
{
    ChartModel m;
    int count = 0;
    QObject::connect(&m, &ChartModel::changed, [&] { ++count; });
    // Asks for at least one signal, not exactly one, so a change may announce itself more than
    // once.
    const auto step = [&](auto&& change) {
        const int before = count;
        change();
        return count > before;
    };
    EXPECT_TRUE(step([&] { m.AxisX().setGridlines(true); }));
    EXPECT_TRUE(step([&] { m.AxisY().LabelsFormat().setCustomFormat("#,##0"); }));
    // The change happens three objects below the model and still has to reach the model's own
    // signal.
    EXPECT_TRUE(step([&] { m.LegendBoxObj().Titles(0).Font().setItalic(true); }));
    // The list of lines is empty here, so item(0) first appends a line and then colours it.
    EXPECT_TRUE(step([&] { m.ConstantLines().item(0).setColor(255); }));
    EXPECT_TRUE(step([&] { m.Highlight().setEnabled(true); }));
    EXPECT_TRUE(step([&] { m.series(0).setLegend("x"); }));
    EXPECT_TRUE(step([&] { m.Titles(0).setText("t"); }));
}

TEST(ChartModelLines, ItemAtCountAppendsAndValuesReadAsNumbers)
{
    ChartModel m;
    m.setLocale(PtBr);
    charts::ChartConstantLines& lines = m.ConstantLines();
    EXPECT_EQ(lines.Count(), 0);
    // An index equal to the count appends, so each of these three calls makes a new line. The text
    // is read under the model's locale: "1.500,75" becomes 1500.75.
    lines.item(lines.Count()).setValue(Variant("1.500,75"));
    lines.item(lines.Count()).setValue(Variant("")); // an empty piece of a goal value
    lines.item(lines.Count()).setValue(200.0);
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_DOUBLE_EQ(lines.at(0).value(), 1500.75);
    // An empty text still makes a line, holding Null, so the lines after it keep their positions.
    EXPECT_TRUE(isNull(lines.at(1).value()));
    EXPECT_EQ(&lines.item(2), &lines.item(2)) << "an existing index gives the same line";
    // With three lines, index 3 would append; 5 would leave a gap and is refused.
    EXPECT_THROW(lines.item(5), platform::RuntimeError);
    EXPECT_THROW(lines.item(-1), platform::RuntimeError);

    charts::ChartConstantLine& l = lines.item(0);
    l.setAxis(2);
    l.setStyle(1);
    EXPECT_EQ(l.axis(), 2);
    l.setAxis(7);
    EXPECT_EQ(l.axis(), 0) << "any axis but 2 is the value axis";
    EXPECT_EQ(l.Style(), 1);

    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
}

TEST(ChartModelLook, PalettesByNameWithoutRegardToCase)
{
    const QStringList names = {"Default.Windows", "Nature.Sky", "Default.EarthTones", "Default.ModernBusiness",
                               "DarkPastels.Pastels", "Mesa.Mesa", "Nature.Adventure", "ChartFX5.ChartFX5",
                               "HighContrast.HighContrast", "Vivid.Vivid"};
    ChartModel m;
    EXPECT_EQ(m.Palette(), "Default.Windows");
    // Collects each palette's first colour, to show that different names do not lead to one and
    // the same palette.
    QSet<QRgb> firstColours;
    for (const QString& name : names) {
        EXPECT_TRUE(m.setPalette(name.toLower())) << name.toStdString();
        // The name is looked up in lower case but read back in its listed spelling.
        EXPECT_EQ(m.Palette(), name);
        firstColours.insert(charts::ChartPalette::color(name, 0).rgb());
        // Colours cycle: more points than colours never run out.
        EXPECT_EQ(charts::ChartPalette::color(name, 0), charts::ChartPalette::color(name, charts::ChartPalette::colors(name).size()));
    }
    EXPECT_GE(firstColours.size(), 8) << "palettes should look different";
    // An unknown name is refused and the palette set before it stays, here the last of the loop.
    EXPECT_FALSE(m.setPalette("No.Such"));
    EXPECT_EQ(m.Palette(), "Vivid.Vivid");
}

// An item keeps its colour from one filling of the chart to the next, found by its label, and no two
// items of one filling share a colour while the palette has colours left.
TEST(ChartModelLook, AnItemKeepsItsColourAcrossFillingsAndNoneIsSharedWhileColoursRemain)
{
    ChartModel m;
    m.setPalette(QStringLiteral("Vivid.Vivid"));
    // With this on, each point takes a colour of its own, found by its label; with it off, the
    // colour belongs to the series.
    m.setMultipleColors(true);
    // Refills the same model every time, so colours given in one filling are remembered in the
    // next, and returns the colour of each label.
    const auto cores = [&](const QStringList& itens) {
        std::vector<double> valores(static_cast<size_t>(itens.size()), 1.0);
        chart_test::fill(m, {valores}, itens);
        QMap<QString, QColor> c;
        for (int p = 0; p < itens.size(); ++p)
            c.insert(itens.at(p), m.itemColor(0, p));
        return c;
    };
    const auto cor = [](int i) { return charts::ChartPalette::color(QStringLiteral("Vivid.Vivid"), i); };
    // On a fresh model the colours go out in order: Rock 0, Jazz 1, Metal 2, Blues 3.
    const QMap<QString, QColor> todos = cores({"Rock", "Jazz", "Metal", "Blues"});
    EXPECT_EQ(todos.value("Rock"), cor(0));
    EXPECT_EQ(todos.value("Blues"), cor(3));
    // A filter leaves two: each keeps its own colour.
    const QMap<QString, QColor> filtrados = cores({"Metal", "Blues"});
    // Metal now stands first but keeps colour 2, so the position in the filling does not decide.
    EXPECT_EQ(filtrados.value("Metal"), todos.value("Metal"));
    EXPECT_EQ(filtrados.value("Blues"), todos.value("Blues"));
    // A new item takes a colour no item of the chart holds.
    const QMap<QString, QColor> outros = cores({"Sci Fi & Fantasy", "Metal"});
    EXPECT_EQ(outros.value("Metal"), todos.value("Metal"));
    EXPECT_NE(outros.value("Sci Fi & Fantasy"), outros.value("Metal"));
    // Only Metal's colour is taken in this filling, so the newcomer gets the first free one, 0,
    // although Rock held it earlier.
    EXPECT_EQ(outros.value("Sci Fi & Fantasy"), cor(0));
    // Rock and Sci Fi & Fantasy were given one colour apart; together they part again.
    const QMap<QString, QColor> juntos = cores({"Rock", "Sci Fi & Fantasy", "Jazz"});
    EXPECT_EQ(juntos.value("Rock"), cor(0));
    // Both remember colour 0. Rock keeps it, and the other has to move to one that neither Rock
    // nor Jazz holds.
    EXPECT_NE(juntos.value("Sci Fi & Fantasy"), juntos.value("Rock"));
    EXPECT_NE(juntos.value("Sci Fi & Fantasy"), juntos.value("Jazz"));
    // Ten items: ten colours; drawing again changes none.
    QStringList dez;
    for (int i = 0; i < 10; ++i)
        dez << QStringLiteral("Item %1").arg(i);
    // Puts the two items that once shared a colour among eight new ones, so the filling starts
    // with remembered colours as well as free ones.
    dez.replace(0, QStringLiteral("Rock"));
    dez.replace(1, QStringLiteral("Sci Fi & Fantasy"));
    const QMap<QString, QColor> cheios = cores(dez);
    // A set drops repeats, so ten entries mean that ten different colours were given.
    EXPECT_EQ(QSet<QRgb>([&] {
                  QSet<QRgb> s;
                  for (const QColor& c : cheios)
                      s.insert(c.rgb());
                  return s;
              }()).size(),
              10);
    for (int p = 0; p < dez.size(); ++p)
        EXPECT_EQ(m.itemColor(0, p), cheios.value(dez.at(p))) << p;
    // Series take their colours by their names the same way.
    m.setMultipleColors(false);
    chart_test::fill(m, {{1}, {2}}, {}, {"2024", "2023"});
    // "2023" is series 1 here and series 0 in the next filling; the name carries its colour
    // across.
    const QColor ano2023 = m.itemColor(1, 0);
    chart_test::fill(m, {{2}}, {}, {"2023"});
    EXPECT_EQ(m.itemColor(0, 0), ano2023);
}

namespace {

// CIE76 colour difference: the distance of two colours in CIELAB (D65).
double diferenca(const QColor& a, const QColor& b)
{
    // Goes from sRGB to linear light, then to XYZ and to CIELAB, where distances come closer to
    // what the eye sees.
    const auto lab = [](const QColor& c) {
        // Undoes the sRGB curve, which is a straight line near black and a power above it.
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double r = linear(c.redF()), g = linear(c.greenF()), bl = linear(c.blueF());
        // The divisions by the D65 white point bring white to 1 on each axis, so that greys end up
        // with a and b close to 0.
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // A cube root, replaced near zero by a straight line that avoids its endless slope there.
        const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        // White gives f(1) = 1 and a lightness of 116 - 16 = 100; black gives f(0) = 16/116 and a
        // lightness of 0.
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    // The straight distance in the three coordinates: black and white, for example, are about 100
    // apart.
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// Far enough apart for anyone to tell at a glance.
constexpr double kDiferencaClara = 13;

} // namespace

// The 25 genres of the demo on a chart of each palette: no two share a colour the eye cannot tell apart,
// Jazz and Classical, Blues and Sci Fi & Fantasy, Rock and Sci Fi & Fantasy among them; the same items
// filled again (the chart reopened) keep their colours, and so do those a filter leaves.
TEST(ChartModelLook, TheDemosGenresTakeColoursPlainlyApartThatStay)
{
    const QStringList generos = {"Rock", "Latin", "Metal", "Alternative & Punk", "TV Shows", "Jazz", "Blues", "Drama",
                                 "R&B/Soul", "Classical", "Sci Fi & Fantasy", "Reggae", "Pop", "Soundtrack", "Comedy",
                                 "Hip Hop/Rap", "Bossa Nova", "Alternative", "World", "Heavy Metal", "Electronica/Dance",
                                 "Easy Listening", "Science Fiction", "Rock And Roll", "Opera"};
    for (const QString& paleta : charts::ChartPalette::names()) {
        SCOPED_TRACE(paleta.toStdString());
        const QVector<QColor>& cores = charts::ChartPalette::colors(paleta);
        // With fewer colours than items some would have to repeat, and the checks below could not
        // hold.
        ASSERT_GE(cores.size(), generos.size());
        // Tests each pair in the whole palette, not just the colours the genres end up with, so
        // the outcome does not depend on how they are handed out.
        for (int i = 0; i < cores.size(); ++i)
            for (int j = i + 1; j < cores.size(); ++j)
                EXPECT_GE(diferenca(cores[i], cores[j]), kDiferencaClara) << cores[i].name().toStdString() << " "
                                                                           << cores[j].name().toStdString();
        // Takes the model as an argument, so one caller can refill a model that remembers its
        // colours while another starts with a new one.
        const auto preencher = [&](ChartModel& m, const QStringList& itens) {
            m.setPalette(paleta);
            m.setMultipleColors(true);
            chart_test::fill(m, {std::vector<double>(static_cast<size_t>(itens.size()), 1.0)}, itens);
            QMap<QString, QRgb> c;
            for (int p = 0; p < itens.size(); ++p)
                c.insert(itens.at(p), m.itemColor(0, p).rgb());
            return c;
        };
        ChartModel grafico;
        const QMap<QString, QRgb> todas = preencher(grafico, generos);
        const std::pair<const char*, const char*> pares[] = {
            {"Jazz", "Classical"}, {"Blues", "Sci Fi & Fantasy"}, {"Rock", "Sci Fi & Fantasy"}};
        for (const auto& [a, b] : pares)
            EXPECT_GE(diferenca(QColor(todas.value(a)), QColor(todas.value(b))), kDiferencaClara) << a << " " << b;
        EXPECT_EQ(QSet<QRgb>(todas.begin(), todas.end()).size(), generos.size());
        // A new model remembers nothing, so equal colours show that the same items in the same
        // order are given the same colours each time.
        ChartModel reaberto;
        EXPECT_EQ(preencher(reaberto, generos), todas);
        // The order differs from the full list, Sci Fi & Fantasy now coming before Blues, so the
        // colours have to be found by label.
        const QStringList filtro = {"Jazz", "Classical", "Sci Fi & Fantasy", "Blues"};
        const QMap<QString, QRgb> filtradas = preencher(grafico, filtro);
        for (const QString& g : filtro)
            EXPECT_EQ(filtradas.value(g), todas.value(g)) << g.toStdString();
    }
}

TEST(ChartModelScale, AutomaticScaleIsReadableAndCopyableToAnotherAxis)
{
    ChartModel m;
    chart_test::fill(m, {{1200, 2420, 800}});
    EXPECT_EQ(m.AxisY().Min(), 0);
    // The highest value, 2420, is rounded up to the next multiple of the step 500.
    EXPECT_EQ(m.AxisY().Max(), 2500);
    EXPECT_EQ(m.AxisY().Step(), 500);

    // The comparison render copies the main scale onto a hidden secondary axis.
    m.AxisY2().setMin(m.AxisY().Min());
    // Min, Max and Step also answer for an automatic scale, so they can be copied as plain
    // numbers. The copied values stay in force after the axis is hidden.
    m.AxisY2().setMax(m.AxisY().Max());
    m.AxisY2().setStep(m.AxisY().Step());
    m.AxisY2().setVisible(false);
    EXPECT_EQ(m.AxisY2().Min(), 0);
    EXPECT_EQ(m.AxisY2().Max(), 2500);
    EXPECT_EQ(m.AxisY2().Step(), 500);

    // A series on a hidden secondary axis is drawn on the main scale, which then spans it.
    m.setValue(1, 0, 9000.0);
    m.series(1).setYAxis(1);
    // The series asks for the secondary axis, but while that is hidden it counts towards the main
    // one, so 9000 stretches the main scale.
    EXPECT_FALSE(m.onSecondaryAxis(1));
    EXPECT_GE(m.AxisY().Max(), 9000);
    m.AxisY2().setVisible(true);
    EXPECT_TRUE(m.onSecondaryAxis(1));
    // Once the secondary axis shows, the 9000 leaves the main scale, which falls back to what 2420
    // needs.
    EXPECT_EQ(m.AxisY().Max(), 2500);

    // Limits set by hand replace the automatic ones until resetScale brings those back.
    m.AxisY().setMin(-100);
    m.AxisY().setMax(300);
    EXPECT_EQ(m.AxisY().Min(), -100);
    EXPECT_EQ(m.AxisY().Max(), 300);
    m.AxisY().resetScale();
    EXPECT_EQ(m.AxisY().Min(), 0);
}

TEST(ChartModelScale, StackedRangesSumTheStacksAndGoalLinesStayInView)
{
    ChartModel m;
    chart_test::fill(m, {{10, 20}, {30, -5}, {40, -15}});
    double lo = 0;
    double hi = 0;
    ASSERT_TRUE(m.dataRange(charts::AxisId::Y, &lo, &hi));
    // Unstacked, the range is that of the single values: -15 and 40 are the lowest and highest.
    EXPECT_EQ(lo, -15);
    EXPECT_EQ(hi, 40);
    m.setStacked(1);
    ASSERT_TRUE(m.dataRange(charts::AxisId::Y, &lo, &hi));
    // Positive and negative values stack apart. Point 0 gives 10 + 30 + 40 = 80; point 1 gives 20
    // upwards and -5 - 15 = -20 downwards, not a net 0.
    EXPECT_EQ(hi, 80);
    EXPECT_EQ(lo, -20);
    // Stacking does not apply to lines.
    m.setGallery(charts::Lines);
    ASSERT_TRUE(m.dataRange(charts::AxisId::Y, &lo, &hi));
    // Stacking is still switched on here, yet the range is that of single values again.
    EXPECT_EQ(hi, 40);

    // Item 0 of an empty list is appended, and its value alone lifts the top from 40 to 500.
    m.ConstantLines().item(0).setValue(500.0);
    ASSERT_TRUE(m.dataRange(charts::AxisId::Y, &lo, &hi));
    EXPECT_EQ(hi, 500);
    m.ConstantLines().item(0).setAxis(2);
    ASSERT_TRUE(m.dataRange(charts::AxisId::Y, &lo, &hi));
    EXPECT_EQ(hi, 40) << "a line on the X axis does not stretch the value axis";
}

TEST(ChartModelScale, BarsAndAreasStartAtZeroLinesMayNot)
{
    // The chart window's one-series chart of USA 2021-2025: values far from zero.
    const std::vector<double> altos{103.95, 127.98, 110.0, 98.5, 85.14};
    const std::vector<double> negativos{-103.95, -127.98, -85.14};
    // Each row says which end of the scale must be exactly zero; a false entry means that the end
    // must not be zero.
    const struct {
        const char* caso;
        int gallery;
        std::vector<double> valores;
        bool minZero, maxZero;
    } casos[] = {
        {"bars", charts::Bars, altos, true, false},
        {"horizontal bars", charts::HorizontalBars, altos, true, false},
        {"area", charts::Area, altos, true, false},
        {"bars, all negative: the top at zero", charts::Bars, negativos, false, true},
        {"lines keep a scale around their values", charts::Lines, altos, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ChartModel m;
        chart_test::fill(m, {c.valores});
        m.setGallery(c.gallery);
        const double minimo = *std::min_element(c.valores.begin(), c.valores.end());
        const double maximo = *std::max_element(c.valores.begin(), c.valores.end());
        EXPECT_EQ(m.AxisY().Min() == 0, c.minZero) << m.AxisY().Min();
        EXPECT_EQ(m.AxisY().Max() == 0, c.maxZero) << m.AxisY().Max();
        // Whatever the gallery, the scale has to enclose all the values.
        EXPECT_LE(m.AxisY().Min(), minimo);
        EXPECT_GE(m.AxisY().Max(), maximo);
    }
}

TEST(ChartScale, NiceStepsAndBounds)
{
    struct Case {
        double lo, hi;
        int intervals;
        double min, max, step;
    };
    // For 0 to 2420 in at most 8 intervals, a step of 200 would need 13, so the step is 500 and
    // the top 2500. A range of no width still gets a usable scale: 5 to 5 becomes 0 to 5. The
    // range 1000 to 1010 is narrow and far from zero, so it is not stretched down to it.
    const Case cases[] = {
        {0, 2420, 8, 0, 2500, 500},   {0, 100, 10, 0, 100, 10},  {3, 9.4, 8, 0, 10, 2},
        {-15, 40, 8, -20, 40, 10},    {5, 5, 8, 0, 5, 1},        {0, 0, 8, 0, 1, 0.2},
        {1000, 1010, 5, 1000, 1010, 2}, {-7, -3, 4, -8, 0, 2},    {0, 0.37, 4, 0, 0.4, 0.1},
    };
    for (const Case& c : cases) {
        const charts::ChartScale s = charts::ChartScale::nice(c.lo, c.hi, c.intervals);
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        // Compared with a small tolerance, since steps such as 0.1 have no exact double.
        EXPECT_DOUBLE_EQ(s.min, c.min);
        EXPECT_DOUBLE_EQ(s.max, c.max);
        EXPECT_DOUBLE_EQ(s.step, c.step);
    }
    // The decimals follow from the step: 0.25 needs two, 200 none.
    EXPECT_EQ((charts::ChartScale{0, 1, 0.25}).decimals(), 2);
    EXPECT_EQ((charts::ChartScale{0, 1000, 200}).decimals(), 0);
}

// The chart's numbers in the grid's formats and the locale's separators ("0.##" keeps its point, as the grid writes
// it); the empty format writes the digits alone.
TEST(ChartNumberFormat, CustomFormatsFollowTheLocale)
{
    struct Case {
        double value;
        QString format;
        QLocale locale;
        QString expected;
    };
    // A value that rounds to zero loses its sign, so -0.004 is written "0.00". The percent sign
    // multiplies by a hundred, and 1e6 in the empty format is written out without an exponent.
    const Case cases[] = {
        {1234.5, "#,##0.00", EnUs, "1,234.50"},  {1234.5, "#,##0.00", PtBr, "1.234,50"},
        {1234.56, "#,##0", EnUs, "1,235"},       {1234.56, "#,##0", PtBr, "1.235"},
        {-1234.5, "#,##0.00", EnUs, "-1,234.50"}, {-0.004, "#,##0.00", EnUs, "0.00"},
        {0.256, "0.0%", EnUs, "25.6%"},          {10, "R$ #,##0.00", PtBr, "R$ 10,00"},
        {2.5, "0.##", EnUs, "2.5"},              {2, "0.##", EnUs, "2."},
        {1234567, "0", EnUs, "1234567"},         {2.5, "", PtBr, "2,5"},
        {1e6, "", EnUs, "1000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charts::ChartNumberFormat::format(c.value, c.format, c.locale), c.expected)
            << c.value << " " << c.format.toStdString();
    // Null is written as an empty text, not as a zero.
    EXPECT_EQ(charts::ChartNumberFormat::format(ChartModel::nullValue(), "#,##0", EnUs), "");
    // As the grid writes them: a double to its fifteen digits, an exact decimal with all of its own.
    EXPECT_EQ(charts::ChartNumberFormat::format(898765432200109.40, "#,##0.00", PtBr), "898.765.432.200.109,00");
    // The whole part already takes fifteen digits, so the double above ends in ",00", while the
    // exact decimal keeps its 40 cents.
    EXPECT_EQ(charts::ChartNumberFormat::format(platform::Decimal(89876543220010940, 2), "#,##0.00", PtBr),
              "898.765.432.200.109,40");
    // The empty format writes no thousands separators and drops the trailing zero of ".40".
    EXPECT_EQ(charts::ChartNumberFormat::format(platform::Decimal(-89876543220010940, 2), "", EnUs), "-898765432200109.4");
}
