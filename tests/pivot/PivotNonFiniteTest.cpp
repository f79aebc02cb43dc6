// Results that overflow and results that are undefined show as such: an infinity as "∞" or "-∞", an undefined value
// (infinities of both signs added up, the deviation of an infinity) as "#NUM!", never as an empty cell and never as
// 0, and so do the totals holding them. Results that fit are computed without overflowing on the way: the average of
// amounts near the largest double, the deviation of amounts whose squares overflow.

#include "PivotTestSupport.h"

#include "pivot/MeasureStates.h"

#include <QLocale>

#include <cmath>
#include <limits>

using namespace pivot;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
const QString kInfinity = QStringLiteral("\u221E");

// Country A holds the case's numbers, country B the number 1.
struct OneCountry {
    PivotCube cube;
    OneCountry(const std::vector<double>& values, int aggregate)
    {
        cube.Fields().Add("Country", "Country", RowArea);
        cube.Fields().Add("Amount", "Amount", DataArea).setAggregateFunc(aggregate);
        QVariantList rows;
        for (double v : values)
            rows << QVariant(QVariantList{"A", v});
        rows << QVariant(QVariantList{"B", 1.0});
        cube.AddRowEx(rows);
        cube.setAutoDataRefresh(true);
    }
};

} // namespace

TEST(PivotNonFinite, OverflowsAndUndefinedResultsShowAsSuch)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        int aggregate;
        double value;              // kUndefined: undefined
        QString text;              // "" when the number shows as such
        QString total;             // the grand total's text, "" when it is a number
    };
    const double a = 1e300;
    const Case cases[] = {
        {"an overflowing sum", {1e308, 1e308}, Sum, kInf, kInfinity, kInfinity},
        {"an overflowing negative sum", {-1e308, -1e308}, Sum, -kInf, "-" + kInfinity, "-" + kInfinity},
        {"an infinity from the source", {kInf, 1}, Sum, kInf, kInfinity, kInfinity},
        {"infinities of both signs", {kInf, -kInf}, Sum, kUndefined, "#NUM!", "#NUM!"},
        {"their average", {kInf, -kInf}, Average, kUndefined, "#NUM!", "#NUM!"},
        {"the average of amounts near the largest double", {1e308, 1e308}, Average, 1e308, "", ""},
        {"the greatest of an infinity and 1", {kInf, 1}, Maximum, kInf, kInfinity, kInfinity},
        {"the variance of amounts whose squares overflow", {a, a, -a, a}, VariancePopulation, kInf, kInfinity, kInfinity},
        {"their population deviation", {a, a, -a, a}, StdDevPopulation, std::sqrt(0.75) * a, "", ""},
        {"their sample deviation", {a, a, -a, a}, StdDevSample, a, "", ""},
        {"the sample deviation of an infinity and 1", {kInf, 1}, StdDevSample, kUndefined, "#NUM!", "#NUM!"},
        {"the variance of an infinity", {kInf}, VariancePopulation, kUndefined, "#NUM!", "#NUM!"},
    };
    for (const char* locale : {"en_US", "pt_BR"}) {
        const pivot_test::LocaleScope scope(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << locale);
            OneCountry f(c.values, c.aggregate);
            ASSERT_EQ(f.cube.RowCount(), 3);
            EXPECT_FALSE(f.cube.IsNull(0, 0)) << "a result, not an empty cell";
            EXPECT_FALSE(f.cube.IsNull(2, 0)) << "the grand total holds it";
            const double v = f.cube.DataValue(0, 0);
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(v)) << v;
            } else if (std::isinf(c.value)) {
                EXPECT_EQ(v, c.value);
            } else {
                EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-15);
            }
            if (!c.text.isEmpty()) {
                EXPECT_EQ(f.cube.TextValue(0, 0), c.text);
            } else {
                EXPECT_FALSE(f.cube.TextValue(0, 0).contains(QLatin1String("inf"), Qt::CaseInsensitive));
            }
            if (!c.total.isEmpty()) {
                EXPECT_EQ(f.cube.TextValue(2, 0), c.total);
            }
        }
    }
}

TEST(PivotNonFinite, AnEmptyCellStaysEmptyBesideAnUndefinedOne)
{
    // Percentages of a total: an undefined denominator makes its cells undefined, an empty or zero one empty.
    const pivot_test::LocaleScope scope("en_US");
    PivotCube cube;
    cube.Fields().Add("Country", "Country", RowArea);
    cube.Fields().Add("Year", "Year", ColumnArea);
    cube.Fields().Add("Amount", "Amount", DataArea);
    QVariantList rows;
    rows << QVariant(QVariantList{"A", 2020, kInf}) << QVariant(QVariantList{"A", 2021, -kInf})
         << QVariant(QVariantList{"B", 2020, 5.0});
    cube.AddRowEx(rows);
    cube.setAutoDataRefresh(true);
    // Lines A, B, total; columns 2020, 2021, total.
    ASSERT_EQ(cube.RowCount(), 3);
    ASSERT_EQ(cube.ColCount(), 3);
    EXPECT_EQ(cube.TextValue(0, 2), "#NUM!");
    EXPECT_TRUE(cube.IsNull(1, 1)) << "B has no row in 2021";
    EXPECT_EQ(cube.TextValue(1, 1), "");
    cube.DataFields().Item(0).setDisplayAs(1);   // percent of the row's total
    EXPECT_EQ(cube.TextValue(0, 0), "#NUM!");
    EXPECT_FALSE(cube.IsNull(0, 0));
    EXPECT_EQ(cube.TextValue(1, 0), "100.00%");
    EXPECT_TRUE(cube.IsNull(1, 1));
}
