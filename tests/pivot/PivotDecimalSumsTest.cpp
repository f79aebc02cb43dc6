// Sums of numbers with few decimals are the decimal sums, not the sums of their binary approximations: 86 times 0.99
// is 85.14 (bit for bit the double nearest to it) and shows as such, not as 85.1399999999999. The decimals are those
// of the measure's numbers, found from its rows, also from rows appended later and at any thread count; numbers with
// more decimals than the engine tells apart keep their sums as added.

#include "PivotTestSupport.h"

#include "pivot/MeasureStates.h"

#include <QLocale>

#include <cmath>
#include <iomanip>

using namespace pivot;

namespace {

// Restores the default locale after a test that changes it.
struct LocaleScope {
    QLocale saved;
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(saved); }
};

// A cube of one row field and the same numbers twice, summed and averaged.
struct SumCube {
    PivotCube cube;
    SumCube()
    {
        cube.Fields().Add("Country", "Country", RowArea);
        cube.Fields().Add("Sales", "Sales", DataArea);
        cube.Fields().Add("Mean", "Mean", DataArea).setAggregateFunc(Average);
        cube.setAutoDataRefresh(true);
    }
    void add(const QString& country, const std::vector<double>& values)
    {
        QVariantList rows;
        for (double v : values)
            rows << QVariant(QVariantList{country, v, v});
        cube.AddRowEx(rows);
    }
    // The grand total line's sum and average.
    double sum() { return cube.DataValue(cube.RowCount() - 1, 0); }
    double mean() { return cube.DataValue(cube.RowCount() - 1, 1); }
};

std::vector<double> times(int n, double v)
{
    return std::vector<double>(std::size_t(n), v);
}

} // namespace

TEST(PivotDecimalSums, SumsAndAveragesShowTheDecimalsOfTheirNumbers)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        double sum, total;   // with Chile's 1.25
        const char* text, *textPtBr;   // the sum in the general format
        const char* meanText;
    };
    const Case cases[] = {
        {"86 times 0.99", times(86, 0.99), 85.14, 86.39, "85.14", "85,14", "0.99"},
        {"two decimals that nearly cancel", {100.01, -100.0}, 0.01, 1.26, "0.01", "0,01", "0.005"},
        {"numbers that cancel", {0.1, 0.2, -0.3}, 0.0, 1.25, "0", "0", "0"},
        {"noise of a source's own arithmetic", times(10, 0.07 * 3), 2.1, 3.35, "2.1", "2,1", "0.21"},
        {"three decimals", {0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 1.5}, 1.507, 2.757, "1.507", "1,507",
         "0.188375"},
        {"negative amounts", times(86, -0.99), -85.14, -83.89, "-85.14", "-85,14", "-0.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SumCube f;
        f.add("Brazil", c.values);
        f.add("Chile", {1.25});
        ASSERT_EQ(f.cube.RowCount(), 3);
        EXPECT_EQ(f.cube.DataValue(0, 0), c.sum) << std::setprecision(17) << f.cube.DataValue(0, 0);
        EXPECT_EQ(std::signbit(f.cube.DataValue(0, 0)), c.sum < 0);
        EXPECT_EQ(f.sum(), c.total) << std::setprecision(17) << f.sum();
        {
            LocaleScope en("en_US");
            EXPECT_EQ(f.cube.TextValue(0, 0), QString::fromLatin1(c.text));
            EXPECT_EQ(f.cube.TextValue(0, 1), QString::fromLatin1(c.meanText));
        }
        LocaleScope pt("pt_BR");
        EXPECT_EQ(f.cube.TextValue(0, 0), QString::fromLatin1(c.textPtBr));
    }
}

TEST(PivotDecimalSums, NumbersOfManyDecimalsKeepTheirSumsAsAdded)
{
    // A third is no short decimal, 12 decimals are more than the engine tells apart, and a quarter on 1.5 trillion
    // is more than it tells apart at so many units: the sums are the sums of the doubles, added in row order.
    struct Case {
        const char* what;
        double value;
    };
    for (const Case& c : {Case{"a third", 1.0 / 3}, Case{"twelve decimals", 0.123456789012},
                          Case{"a large amount and a quarter", 1500000000000.25}}) {
        SCOPED_TRACE(c.what);
        SumCube f;
        f.add("Brazil", times(86, c.value));
        double added = 0;
        for (int i = 0; i < 86; ++i)
            added += c.value;
        EXPECT_EQ(f.cube.DataValue(0, 0), added);
        EXPECT_EQ(f.cube.DataValue(0, 1), added / 86);
    }
}

TEST(PivotDecimalSums, FooterSumsOfShownValuesShowTheirDecimals)
{
    // A country's total line adds up the values its 86 cities show (footer types 1, 2 and 4 with groupsum).
    struct Case {
        int type;
        const char* expression;
        double total;
    };
    const Case cases[] = {{1, "", 85.14}, {2, "", 0.99}, {4, "groupsum(ID_Sales) * 2", 170.28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PivotCube cube;
        const Field country = cube.Fields().Add("Country", "Country", RowArea);
        cube.Fields().Add("City", "City", RowArea);
        cube.Fields().Add("Sales", "Sales", DataArea).setVarName("ID_Sales");
        QVariantList rows;
        for (int i = 0; i < 86; ++i)
            rows << QVariant(QVariantList{"Brazil", QStringLiteral("City %1").arg(i, 2, 10, QLatin1Char('0')), 0.99});
        cube.AddRowEx(rows);
        cube.setAutoDataRefresh(true);
        country.setGroupFooterType("ID_Sales", c.type);
        if (*c.expression)
            country.setGroupFooterExpression("ID_Sales", c.expression);
        ASSERT_EQ(cube.RowCount(), 88);
        ASSERT_TRUE(cube.IsRowHasTotal(86));
        EXPECT_EQ(cube.DataValue(86, 0), c.total) << std::setprecision(17) << cube.DataValue(86, 0);
    }
}

TEST(PivotDecimalSums, DecimalsComeFromEveryRowAtAnyThreadCount)
{
    // Enough rows that the search for their decimals is cut into pieces over the threads; one number of more decimals
    // sits first, in the middle or last.
    struct Case {
        double odd;
        int decimals;
    };
    for (const Case& c : {Case{0.001, 3}, Case{0.25, 2}, Case{1.0 / 3, -1}, Case{0.1234567891, -1},
                          Case{1500000000000.25, -1}}) {
        for (const std::size_t at : {std::size_t(0), std::size_t(100000), std::size_t(199999)}) {
            std::vector<double> values(200000, 0.1);
            values[at] = c.odd;
            for (const int threads : {1, 2, 8}) {
                SCOPED_TRACE(testing::Message() << c.odd << " at " << at << ", " << threads << " threads");
                MeasureColumn column;
                column.append(values.data(), values.size());
                EXPECT_EQ(column.decimals(threads), c.decimals);
            }
        }
    }
    MeasureColumn whole;
    const std::vector<double> integers{1, -2, 300000};
    whole.append(integers.data(), integers.size());
    EXPECT_EQ(whole.decimals(1), 0);
}

TEST(PivotDecimalSums, RowsAppendedAfterARecomputeAreLookedAtToo)
{
    SumCube f;
    f.add("Brazil", times(86, 0.99));
    EXPECT_EQ(f.sum(), 85.14);
    struct Step {
        double appended;
        double sum;
    };
    for (const Step& s : {Step{0.001, 85.141}, Step{0.25, 85.391}, Step{0.0001, 85.3911}}) {
        SCOPED_TRACE(s.appended);
        f.add("Brazil", {s.appended});
        EXPECT_EQ(f.sum(), s.sum) << std::setprecision(17) << f.sum();
    }
    // A third makes the decimals unknown: the sum is kept as added, not rounded at four decimals.
    f.add("Brazil", {1.0 / 3});
    EXPECT_NEAR(f.sum(), 85.3911 + 1.0 / 3, 1e-9);
    EXPECT_GT(std::fabs(f.sum() - 85.7244), 1e-5);
}
