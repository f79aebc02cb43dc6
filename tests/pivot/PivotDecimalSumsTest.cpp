// Sums of numbers with few decimals are the decimal sums, not the sums of their binary approximations: 86 times 0.99
// is 85.14 (bit for bit the double nearest to it) and shows as such, not as 85.1399999999999. The decimals are those
// of the measure's numbers, a function of the numbers alone (not of their order, of the batches they came in, or of
// the threads), and the sums are taken exactly at them, however large; numbers with more decimals than the engine
// tells apart keep the sums that hold them as added, and leave the others exact.

#include "PivotTestSupport.h"

#include "common/NumeroNoLocal.h"
#include "pivot/MeasureStates.h"
#include "platform/VbFormat.h"

#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>

using namespace pivot;
using pivot_test::LocaleScope;

namespace {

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

TEST(PivotDecimalSums, ShownSumsCarryEveryDigitTheyHold)
{
    // Sums past the 15 significant digits a double's text keeps, within 2^53 units and past them: a format of fixed
    // decimals shows each sum's exact decimal, in the user's locale as in C, and the value is the double nearest to
    // it; the general format and the averages keep their 15 digits. Three formats each, with C's separators.
    struct Case {
        const char* what;
        std::vector<double> values;
        double value;
        const char* cents;        // "#,##0.00"
        const char* tenths;       // "0.0"
        const char* general;      // ""
    };
    std::vector<double> many = times(123, 9876543210987.65);
    many.push_back(0.35);
    const Case cases[] = {
        {"one amount of sixteen digits", {12345678901234.56}, 12345678901234.56, "12,345,678,901,234.56",
         "12345678901234.6", "12345678901234.6"},
        {"a negative one", {-12345678901234.56}, -12345678901234.56, "-12,345,678,901,234.56", "-12345678901234.6",
         "-12345678901234.6"},
        {"123 amounts adding up past 2^53 cents", many, 1214814814951481.25, "1,214,814,814,951,481.30",
         "1214814814951481.3", "1.21481481495148E+15"},
        {"cents that add up to sixteen digits", times(8, 1543209862654.32), 12345678901234.56, "12,345,678,901,234.56",
         "12345678901234.6", "12345678901234.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SumCube f;
        f.add("Brazil", c.values);
        ASSERT_EQ(f.cube.RowCount(), 2);
        const Field sales = f.cube.DataFields().Item(0);
        EXPECT_EQ(f.cube.DataValue(0, 0), c.value) << std::setprecision(17) << f.cube.DataValue(0, 0);
        const struct {
            const char* format;
            const char* shown;
        } formats[] = {{"#,##0.00", c.cents}, {"0.0", c.tenths}, {"", c.general}};
        for (const auto& fmt : formats) {
            sales.setNumberFormat(QString::fromLatin1(fmt.format));
            f.cube.DataFields().Item(1).setNumberFormat(QString::fromLatin1(fmt.format));
            EXPECT_EQ(f.cube.TextValue(0, 0), numeroNoLocal(fmt.shown)) << fmt.format;
            EXPECT_EQ(f.cube.TextValue(1, 0), numeroNoLocal(fmt.shown)) << fmt.format << ", the grand total";
            // The average of one number is that number's double, shown to 15 digits.
            if (c.values.size() == 1) {
                EXPECT_EQ(f.cube.TextValue(0, 1), platform::VbFormat::format(c.value, QString::fromLatin1(fmt.format)));
            }
        }
    }
}

TEST(PivotDecimalSums, NumbersOfManyDecimalsKeepTheirSumsAsAdded)
{
    // A third is no short decimal, and 12 decimals are more than the engine tells apart: the sums are the sums of
    // the doubles, added in row order.
    struct Case {
        const char* what;
        double value;
    };
    for (const Case& c : {Case{"a third", 1.0 / 3}, Case{"twelve decimals", 0.123456789012}}) {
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
        // The line shows the footer's value, not the sum it stands in for.
        cube.DataFields().Item(0).setNumberFormat("0.00");
        EXPECT_EQ(cube.TextValue(86, 0), QLocale().toString(c.total, 'f', 2));
    }
}

TEST(PivotDecimalSums, DecimalsComeFromEveryRowAtAnyThreadCount)
{
    // Enough rows that the search for their decimals is cut into pieces over the threads; one number of more decimals
    // sits first, in the middle or last. A number of more decimals than the engine tells apart does not count: the
    // others keep theirs, and the column is no longer exact.
    struct Case {
        double odd;
        int decimals;
        bool exact;
    };
    for (const Case& c : {Case{0.001, 3, true}, Case{0.25, 2, true}, Case{1.0 / 3, 1, false},
                          Case{0.1234567891, 1, false}, Case{1500000000000.25, 2, true}}) {
        for (const std::size_t at : {std::size_t(0), std::size_t(100000), std::size_t(199999)}) {
            std::vector<double> values(200000, 0.1);
            values[at] = c.odd;
            for (const int threads : {1, 2, 8}) {
                SCOPED_TRACE(testing::Message() << c.odd << " at " << at << ", " << threads << " threads");
                MeasureColumn column;
                column.append(values.data(), values.size());
                const MeasureSummary s = column.summary(threads);
                EXPECT_EQ(s.decimals, c.decimals);
                EXPECT_EQ(s.exact, c.exact);
                EXPECT_TRUE(s.decimal);
            }
        }
    }
    MeasureColumn whole;
    const std::vector<double> integers{1, -2, 300000};
    whole.append(integers.data(), integers.size());
    EXPECT_EQ(whole.summary(1).decimals, 0);
    MeasureColumn thirds;
    const std::vector<double> noDecimals{1.0 / 3, 2.0 / 3};
    thirds.append(noDecimals.data(), noDecimals.size());
    EXPECT_FALSE(thirds.summary(1).decimal);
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

namespace {

// Rows of one measure by country, in a given order.
struct Row {
    QString country;
    double value;
};

std::vector<Row> rowsOf(std::initializer_list<std::tuple<const char*, int, double>> groups)
{
    std::vector<Row> rows;
    for (const auto& [country, count, value] : groups)
        for (int i = 0; i < count; ++i)
            rows.push_back({QString::fromLatin1(country), value});
    return rows;
}

// The rows as given, reversed and shuffled.
std::vector<std::vector<Row>> ordersOf(const std::vector<Row>& rows)
{
    std::vector<Row> reversed(rows.rbegin(), rows.rend()), shuffled = rows;
    QRandomGenerator rng(66);
    for (std::size_t i = shuffled.size(); i > 1; --i)
        std::swap(shuffled[i - 1], shuffled[rng.bounded(quint32(i))]);
    return {rows, reversed, shuffled};
}

// A cube of the rows appended in `batches` batches, each recomputed at `threads` threads before the next comes, so
// that the decimals are looked for in the first batch and then in each appended one.
struct CountryCube {
    PivotCube cube;
    CountryCube(const std::vector<Row>& rows, int threads, int batches)
    {
        cube.Fields().Add("Country", "Country", RowArea);
        cube.Fields().Add("Sales", "Sales", DataArea);
        cube.setWorkerThreads(threads);
        cube.setAggregateLimits(std::size_t(1) << 24, 1000);
        cube.setAutoDataRefresh(true);
        for (int b = 0; b < batches; ++b) {
            QVariantList batch;
            for (std::size_t i = rows.size() * std::size_t(b) / std::size_t(batches);
                 i < rows.size() * std::size_t(b + 1) / std::size_t(batches); ++i)
                batch << QVariant(QVariantList{rows[i].country, rows[i].value});
            cube.AddRowEx(batch);
            cube.RecalcData();
        }
    }
    // The line of a country (by its name), or of the grand total ("").
    int line(const QString& country)
    {
        for (int r = 0; r < cube.RowCount(); ++r) {
            const bool total = cube.IsRowHasTotal(r);
            if (total ? country.isEmpty() : cube.RowHeading(r, 1).value<DataItem>().Name() == country)
                return r;
        }
        ADD_FAILURE() << "no line " << country.toStdString();
        return 0;
    }
    double sum(const QString& country) { return cube.DataValue(line(country), 0); }
};

// The decimal of a number of cents.
QString decimalOf(decimals::Int128 cents)
{
    const bool negative = cents < 0;
    decimals::Int128 rest = negative ? -cents : cents;
    QString digits;
    while (rest != 0 || digits.size() < 3) {
        digits.prepend(QChar(u'0' + int(rest % 10)));
        rest /= 10;
    }
    digits.insert(digits.size() - 2, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + digits;
}

} // namespace

TEST(PivotDecimalSums, TheDecimalsOfAColumnAreThoseOfItsNumbersInAnyOrder)
{
    // A number may hold two decimals and not three (a quarter on two billion has more units at three decimals than
    // were once told apart), and an amount of cents beside one large whole amount: the decimals, and so the bits
    // of every sum, are the same whatever the rows' order, the batches they came in and the threads of the first
    // recompute.
    struct Case {
        const char* what;
        std::vector<Row> rows;
        int decimals;
        std::vector<std::pair<const char*, double>> sums;   // by country, "" the grand total
    };
    const Case cases[] = {
        {"thousandths, two billion and a quarter, cents",
         rowsOf({{"A", 65536, 0.001}, {"B", 1, 2000000000.25}, {"B", 65535, 0.01}}), 3,
         {{"A", 65.536}, {"B", 2000000655.6}, {"", 2000000721.136}}},
        {"cents and one whole amount of 20 billion",
         rowsOf({{"A", 7001, 12.34}, {"A", 3000, 0.07 * 3}, {"B", 1, 20000000000.0}, {"B", 5001, 99.99}}), 2,
         {{"A", 87022.34}, {"B", 20000500049.99}, {"", 20000587072.33}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int order = 0;
        for (const std::vector<Row>& rows : ordersOf(c.rows)) {
            // The column alone: cut into pieces over the threads, and appended in uneven batches.
            for (const int threads : {1, 2, 4, 8, 64}) {
                for (const int batches : {1, 7}) {
                    SCOPED_TRACE(testing::Message() << "order " << order << ", " << threads << " threads, " << batches
                                                    << " batches");
                    MeasureColumn column;
                    for (int b = 0; b < batches; ++b) {
                        for (std::size_t i = rows.size() * std::size_t(b) * std::size_t(b) / std::size_t(batches * batches);
                             i < rows.size() * std::size_t(b + 1) * std::size_t(b + 1) / std::size_t(batches * batches); ++i)
                            column.push(rows[i].value, MeasureColumn::Kind::Number);
                        column.summary(threads);
                    }
                    EXPECT_EQ(column.summary(threads).decimals, c.decimals);
                    EXPECT_TRUE(column.summary(threads).exact);
                }
            }
            // Through the cube (the rows as given and shuffled): every sum the double nearest to the exact sum.
            for (const int threads : {1, 64}) {
                for (const int batches : {1, 3}) {
                    if (order == 1)
                        continue;
                    SCOPED_TRACE(testing::Message() << "order " << order << ", " << threads << " threads, " << batches
                                                    << " batches");
                    CountryCube f(rows, threads, batches);
                    for (const auto& [country, sum] : c.sums)
                        EXPECT_EQ(f.sum(QString::fromLatin1(country)), sum)
                            << country << ": " << std::setprecision(17) << f.sum(QString::fromLatin1(country));
                }
            }
            ++order;
        }
    }
}

TEST(PivotDecimalSums, ALargeSumIsTheDoubleNearestToTheExactDecimalSum)
{
    // Amounts with cents added up in exact units, however many and however large, against sums of whole cents
    // (read back as a double by Qt's own conversion, which rounds once): half a million amounts up to a hundred
    // million; and amounts up to ten trillion beside one of 10^15, whose cents add up past 64 bits.
    struct Case {
        const char* what;
        int count;
        qint64 largestCents;
        double whole;   // one more amount, whole, in country C
    };
    const Case cases[] = {{"half a million amounts up to 10^8", 500000, 10000000000LL, 0},
                          {"amounts up to 10^13 and one of 10^15", 20000, 1000000000000000LL, 1e15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QRandomGenerator rng(3);
        std::vector<Row> rows;
        decimals::Int128 cents[3] = {0, 0, 0};
        for (int i = 0; i < c.count; ++i) {
            const qint64 v = qint64(rng.bounded(quint64(c.largestCents))) - (i % 5 == 0 ? c.largestCents / 3 : 0);
            const int country = int(rng.bounded(2));
            cents[country] += v;
            rows.push_back({QString(QChar(u'A' + country)), QString::number(double(v) / 100, 'f', 2).toDouble()});
            ASSERT_EQ(qint64(std::llround(rows.back().value * 100)), v) << "an amount that a double holds";
        }
        if (c.whole != 0) {
            rows.push_back({QStringLiteral("C"), c.whole});
            cents[2] += decimals::Int128(c.whole) * 100;
        }
        CountryCube f(rows, 8, 1);
        const decimals::Int128 total = cents[0] + cents[1] + cents[2];
        const std::pair<QString, decimals::Int128> expected[] = {
            {QStringLiteral("A"), cents[0]}, {QStringLiteral("B"), cents[1]}, {QString(), total}};
        for (const auto& [country, units] : expected) {
            const QString text = decimalOf(units);
            EXPECT_EQ(f.sum(country), text.toDouble())
                << country.toStdString() << ": exact " << text.toStdString() << ", shown "
                << std::setprecision(17) << f.sum(country);
        }
    }
}

TEST(PivotDecimalSums, LargeAmountsInCellsOfFewOrOfManyRowsAddUpExactly)
{
    // Amounts of up to ten billion with cents, positive and negative, whose cents add up past 2^53 over the column:
    // spread over 400 countries, a few to each (each cell's cents then add up below 2^53), and the same with a tenth
    // of them in one country (whose cents do not): every country's sum and the total are the exact decimal sums, at
    // one thread and at eight.
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded ? "a tenth of the rows in one country" : "a few rows to each country");
        QRandomGenerator rng(87);
        std::vector<Row> rows;
        std::vector<decimals::Int128> cents(400, 0);
        std::vector<int> counts(400, 0);
        for (int i = 0; i < 2000; ++i) {
            const qint64 v = qint64(rng.bounded(quint64(100000000000000LL))) * (i % 3 == 0 ? -1 : 1);
            const int country = crowded && i % 10 == 0 ? 0 : int(rng.bounded(400));
            cents[std::size_t(country)] += v;
            ++counts[std::size_t(country)];
            rows.push_back({QStringLiteral("C%1").arg(country), QString::number(double(v) / 100, 'f', 2).toDouble()});
            ASSERT_EQ(qint64(std::llround(rows.back().value * 100)), v) << "an amount that a double holds";
        }
        for (const int threads : {1, 8}) {
            CountryCube f(rows, threads, 1);
            decimals::Int128 total = 0;
            for (std::size_t c = 0; c < cents.size(); ++c) {
                total += cents[c];
                if (counts[c] == 0)
                    continue;   // no line
                const QString text = decimalOf(cents[c]);
                ASSERT_EQ(f.sum(QStringLiteral("C%1").arg(c)), text.toDouble())
                    << threads << " threads, C" << c << ": exact " << text.toStdString();
            }
            EXPECT_EQ(f.sum(QString()), decimalOf(total).toDouble()) << threads << " threads, the total";
        }
    }
}

TEST(PivotDecimalSums, ALargeOrLongNumberLeavesTheOtherSumsExact)
{
    // One number of eleven billion at two decimals, or one of more decimals than the engine tells apart (also beside
    // an amount whose units no longer add up within a double), in Chile's cell: Brazil's sum stays the exact decimal
    // sum, and Chile's is exact where its numbers hold decimals, else as added.
    struct Case {
        const char* what;
        std::vector<double> odd;
        double chile;   // Chile's sum: its numbers and 1.25
        double total;
    };
    const Case cases[] = {
        {"eleven billion and a quarter", {11000000000.25}, 11000000001.5, 11000000086.64},
        {"twelve decimals", {0.123456789012}, 0.123456789012 + 1.25, 85.14 + 0.123456789012 + 1.25},
        {"a third", {1.0 / 3}, 1.0 / 3 + 1.25, 85.14 + 1.0 / 3 + 1.25},
        {"a third beside a hundred trillion", {1e14, 1.0 / 3}, 1e14 + 1.0 / 3 + 1.25, 1e14 + 85.14 + 1.0 / 3 + 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SumCube f;
        f.add("Brazil", times(86, 0.99));
        std::vector<double> chile = c.odd;
        chile.push_back(1.25);
        f.add("Chile", chile);
        ASSERT_EQ(f.cube.RowCount(), 3);
        EXPECT_EQ(f.cube.DataValue(0, 0), 85.14) << std::setprecision(17) << f.cube.DataValue(0, 0);
        LocaleScope en("en_US");
        EXPECT_EQ(f.cube.TextValue(0, 0), "85.14");
        EXPECT_NEAR(f.cube.DataValue(1, 0), c.chile, std::fabs(c.chile) * 1e-15);
        EXPECT_NEAR(f.sum(), c.total, std::fabs(c.total) * 1e-15);
    }
    // The large amount's sums are exact too.
    SumCube f;
    f.add("Brazil", times(86, 0.99));
    f.add("Chile", {11000000000.25, 1.25});
    EXPECT_EQ(f.cube.DataValue(1, 0), 11000000001.5);
    EXPECT_EQ(f.sum(), 11000000086.64);
}

namespace {

// Countries' numbers, each summed, averaged, and their deviations and variances taken.
using Countries = std::vector<std::pair<const char*, std::vector<double>>>;

struct AllAggregates {
    static constexpr int kAggregates[] = {Sum, Average, StdDevSample, StdDevPopulation, VarianceSample,
                                          VariancePopulation};
    PivotCube cube;
    explicit AllAggregates(const Countries& countries)
    {
        cube.Fields().Add("Country", "Country", RowArea);
        for (const int a : kAggregates)
            cube.Fields().Add(QStringLiteral("V%1").arg(a), QStringLiteral("V%1").arg(a), DataArea).setAggregateFunc(a);
        QVariantList rows;
        for (const auto& [country, values] : countries)
            for (const double v : values)
                rows << QVariant(QVariantList{country, v, v, v, v, v, v});
        cube.AddRowEx(rows);
        cube.setAutoDataRefresh(true);
    }
};

} // namespace

TEST(PivotDecimalSums, AHugeNumberChangesNoOtherCountrysBits)
{
    // One number near the largest double, or one whose units do not fit 64 bits at its measure's decimals, in
    // country Z: every other country's sum, average, deviation and variance keep the bits they have without it (the
    // sums exact), and only the cells holding it (Z's and the grand total) are as added.
    const Countries small = {{"A", {0.001, 0.002, 0.003}}, {"B", {1e-5, 2e-5, 4e-5}}, {"C", {5e-324, 5e-324, 5e-324}}};
    const Countries cents = {{"A", times(86, 0.99)}, {"B", {0.05, 85.30}}};
    struct Case {
        const char* what;
        Countries countries;
        std::vector<double> z;
        std::vector<double> sums;   // the exact sums of A and B, when they are to be checked
    };
    const Case cases[] = {
        {"a number near the largest double", small, {1.7e308}, {}},
        {"amounts whose squares overflow", small, {1e300, 1e300, -1e300, 1e300}, {}},
        {"1e17 beside cents", cents, {1e17}, {85.14, 85.35}},
        {"1e300 beside cents", cents, {1e300}, {85.14, 85.35}},
        {"5e9 beside nine decimals", {{"A", times(10, 0.123456789)}, {"B", {1.000000001, 2.5}}}, {5e9},
         {1.23456789, 3.500000001}},
        {"4.7e12 beside six decimals", {{"A", times(10, 0.000001)}, {"B", {3.141593, 2.718282}}}, {4.7e12},
         {0.00001, 5.859875}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Countries withZ = c.countries;
        withZ.push_back({"Z", c.z});
        AllAggregates without(c.countries), with(withZ);
        const int lines = int(c.countries.size());
        ASSERT_EQ(without.cube.RowCount(), lines + 1);
        ASSERT_EQ(with.cube.RowCount(), lines + 2);
        for (int r = 0; r < lines; ++r) {
            for (int col = 0; col < int(std::size(AllAggregates::kAggregates)); ++col) {
                SCOPED_TRACE(testing::Message() << c.countries[std::size_t(r)].first << ", aggregate "
                                                << AllAggregates::kAggregates[col]);
                const double before = without.cube.DataValue(r, col), after = with.cube.DataValue(r, col);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(after), std::bit_cast<std::uint64_t>(before))
                    << std::setprecision(17) << before << " without Z, " << after << " with it";
                EXPECT_EQ(with.cube.TextValue(r, col), without.cube.TextValue(r, col));
            }
        }
        for (std::size_t r = 0; r < c.sums.size(); ++r)
            EXPECT_EQ(with.cube.DataValue(int(r), 0), c.sums[r]) << std::setprecision(17) << with.cube.DataValue(int(r), 0);
        // Z's own sum is its numbers as added.
        double z = 0;
        for (const double v : c.z)
            z += v;
        EXPECT_NEAR(with.cube.DataValue(lines, 0), z, std::fabs(z) * 1e-15);
    }
}

TEST(PivotDecimalSums, NumbersOfManyDecimalsEnterAsAddedWhateverTheirSign)
{
    // Beside a number of 10^17 (whose cents pass 64 bits) or amounts whose cents add up past 2^53, a measure's units
    // are cut into a high and a low part. A number that holds none of the measure's decimals (a third, twelve
    // decimals, a tiny one) enters as its plain product, negative as positive: its sum is the number as added,
    // within the last places of the double, and the mirror of its positive twin bit for bit; the cents beside it
    // stay exact.
    const std::vector<Row> huge = {{"H", 1e17}};
    const std::vector<Row> large = rowsOf({{"L", 1000, 99999999999.99}});
    struct Case {
        const char* what;
        double number;
        const std::vector<Row>& beside;
    };
    const Case cases[] = {
        {"a third beside 10^17", 1.0 / 3, huge},
        {"a third beside amounts past 2^53 cents", 1.0 / 3, large},
        {"twelve decimals beside 10^17", 12.3456789012, huge},
        {"twelve decimals beside amounts past 2^53 cents", 12.3456789012, large},
        {"a tiny number beside 10^17", 1e-250, huge},
        {"a third of a billion beside amounts past 2^53 cents", 1e9 / 3, large},
    };
    const auto asAdded = [](double value, double number) {
        return std::fabs(value - number) <= std::fabs(number) * 0x1p-51;
    };
    for (const Case& c : cases) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
            std::vector<Row> rows = c.beside;
            rows.insert(rows.end(), {{"C", 0.1}, {"C", 0.2}, {"N", -c.number}, {"P", c.number}});
            CountryCube f(rows, threads, 1);
            const double negative = f.sum("N"), positive = f.sum("P");
            EXPECT_TRUE(asAdded(negative, -c.number)) << std::setprecision(17) << negative;
            EXPECT_TRUE(asAdded(positive, c.number)) << std::setprecision(17) << positive;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(negative), std::bit_cast<std::uint64_t>(-positive));
            EXPECT_EQ(f.sum("C"), 0.3);
        }
    }
    // Many cells of one number each, of every magnitude and both signs, beside the amounts that cut the units.
    std::vector<Row> rows = large;
    std::vector<double> numbers;
    for (int i = 0; i < 320; ++i) {
        const double x = (i % 2 ? -1 : 1) * double(i / 2 + 1) / 3 * std::pow(10.0, i % 19 - 9);
        numbers.push_back(x);
        rows.push_back({QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), x});
    }
    for (const int threads : {1, 8}) {
        CountryCube f(rows, threads, 1);
        int wrong = 0;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const double value = f.sum(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
            if (!asAdded(value, numbers[i]) && wrong++ < 5)
                ADD_FAILURE() << threads << " threads: " << std::setprecision(17) << numbers[i] << " sums to " << value;
        }
        EXPECT_EQ(wrong, 0) << threads << " threads, of " << numbers.size();
    }
}

TEST(PivotDecimalSums, ASumHoldingANumberBeyondTheUnitsShowsOnlyItsDoublesDigits)
{
    // A number of 2^62 units or more at its measure's decimals enters its sums as its rounded product, whose digits
    // past the double's are none of the number's: a sum holding one has no exact decimal, is the sum as added, and
    // shows to the 15 significant digits of the general rule in a format of fixed decimals too, in the user's
    // locale as in C. The sums that hold none stay exact.
    struct Case {
        const char* what;
        std::vector<double> numbers;   // country A's
        double beside;                 // country B's, twice: the measure's decimals
        const char* format;
        const char* shown;             // A's text, with C's separators
        const char* general;           // A's text in the general format
    };
    const Case cases[] = {
        {"123456789012345680 beside cents", {123456789012345680.0}, 0.25, "#,##0.00", "123,456,789,012,346,000.00",
         "1.23456789012346E+17"},
        {"its negative", {-123456789012345680.0}, 0.25, "#,##0.00", "-123,456,789,012,346,000.00",
         "-1.23456789012346E+17"},
        {"3.3e20 beside cents", {3.3e20}, 0.25, "#,##0.00", "330,000,000,000,000,000,000.00", "3.3E+20"},
        {"4700000000000.123 beside millionths", {4700000000000.123}, 0.000001, "0.000000", "4700000000000.120000",
         "4700000000000.12"},
        {"5000000000.123 beside nine decimals", {5000000000.123}, 0.000000001, "0.000000000",
         "5000000000.123000000", "5000000000.123"},
        {"10^17 and its negative beside a cent", {1e17, -1e17, 0.01}, 0.25, "#,##0.00", "0.01", "0.01"},
    };
    for (const Case& c : cases) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
            std::vector<Row> rows = {{"B", c.beside}, {"B", c.beside}, {"C", 0.1}, {"C", 0.2}};
            double added = 0;
            for (const double v : c.numbers) {
                rows.push_back({"A", v});
                added += v;
            }
            CountryCube f(rows, threads, 1);
            const Field sales = f.cube.DataFields().Item(0);
            const int a = f.line("A"), total = f.line("");
            EXPECT_NEAR(f.cube.DataValue(a, 0), added, std::fabs(added) * 0x1p-51);
            EXPECT_FALSE(f.cube.exactValue(a, 0).has_value());
            EXPECT_FALSE(f.cube.exactValue(total, 0).has_value());
            sales.setNumberFormat(QString::fromLatin1(c.format));
            EXPECT_EQ(f.cube.TextValue(a, 0), numeroNoLocal(c.shown));
            sales.setNumberFormat("");
            EXPECT_EQ(f.cube.TextValue(a, 0), numeroNoLocal(c.general));
            // B's and C's sums hold none: exact, and shown with their own digits.
            ASSERT_TRUE(f.cube.exactValue(f.line("B"), 0).has_value());
            EXPECT_EQ(f.cube.exactValue(f.line("B"), 0)->toDouble(), 2 * c.beside);
            EXPECT_EQ(f.sum("C"), 0.3);
            ASSERT_TRUE(f.cube.exactValue(f.line("C"), 0).has_value());
            EXPECT_EQ(f.cube.exactValue(f.line("C"), 0)->toString(), "0.3");
        }
    }
}
