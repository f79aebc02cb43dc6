/*
 * Feeds small row sets into a PivotCube and checks what comes out on its lines and in its cells:
 * item order, ranking, percentages, number formats, calculated fields and group footers. A test
 * declares fields by area, adds rows, then changes a property of a field and reads the cube again
 * through DataValue, TextValue, IsNull or the row headings. Line and column indexes are positions
 * on the axes as shown, so hiding a data field or collapsing a group shifts them. Expected values
 * sit in tables of cases, and settings that could leak from one case to the next are avoided by
 * building a new cube or by setting the property again.
 */
#include "PivotTestSupport.h"

#include "platform/VbFormat.h"

#include <QDate>

#include <cmath>

using namespace pivot;
using pivot_test::LocaleScope;
using pivot_test::errorOf;
using pivot_test::names;

namespace {

// Reads the axis itself and not the field's dictionary: total lines are skipped and each other
// line gives the heading at its own depth. With Region and City on rows this yields the cities, in
// the order in which the lines stand.
QStringList rowItems(PivotCube& cube)
{
    QStringList out;
    for (int r = 0; r < cube.RowCount(); ++r)
        if (!cube.IsRowHasTotal(r))
            out << cube.RowHeading(r, cube.GetRowDepth(r)).value<DataItem>().Name();
    return out;
}

} // namespace

TEST(PivotOrder, ItemsSortByKindThenValue)
{
    // The places of accented and lower or upper case letters below are those of Portuguese
    // collation, so the locale is set before any cube sorts its items.
    LocaleScope pt("pt_BR");
    struct Case {
        const char* what;
        QVariantList values;
        // With 1 a value keeps its own kind, so the texts "100", "20", "3" sort as text. With 2
        // numeric texts sort by value: "3", "20", "100", and then "x", which is no number.
        int dataType;
        int sortType;
        QStringList order;
    };
    // The mixed case fixes the order of kinds: empty, booleans, numbers, dates, texts. Within a
    // kind the value decides, so 9.5 comes before 10. Descending reverses the kinds as well, which
    // is why 5 ends up after the three texts.
    const Case cases[] = {
        {"mixed kinds", {"b", 10, QVariant(), true, QDate(2023, 1, 2), 9.5, "A", false, QDate(2022, 5, 1)}, 1, 0,
         {"", "False", "True", "9.5", "10", "2022-05-01", "2023-01-02", "A", "b"}},
        {"numbers by value", {100, 20, 3, -1, 2.5}, 1, 0, {"-1", "2.5", "3", "20", "100"}},
        {"numeric texts as text", {"100", "20", "3"}, 1, 0, {"100", "20", "3"}},
        {"numeric texts as numbers", {"100", "20", "3", "x"}, 2, 0, {"3", "20", "100", "x"}},
        {"accents", {"Bola", "Ágora", "Abacate"}, 1, 0, {"Abacate", "Ágora", "Bola"}},
        {"case-distinct items", {"b", "B", "a", "A"}, 1, 0, {"a", "A", "b", "B"}},
        {"descending", {"Bola", "Ágora", "Abacate", 5}, 1, 1, {"Bola", "Ágora", "Abacate", "5"}},
        {"dates by value", {QDate(2024, 1, 1), QDate(2023, 12, 31), QDate(1999, 6, 1)}, 1, 0,
         {"1999-06-01", "2023-12-31", "2024-01-01"}},
    };
    for (const Case& c : cases) {
        PivotCube cube;
        const Field d = cube.Fields().Add("D", "D", RowArea);
        cube.Fields().Add("V", "V", DataArea);
        // The Field is const and yet its setters work, because it is a handle to a field that the
        // cube holds. Both settings are in place before the first row arrives.
        d.setDataType(c.dataType);
        d.setSortType(c.sortType);
        // With automatic refresh on, rows added one at a time show up in the items and on the axis
        // without a call to RefreshData or RecalcData.
        cube.setAutoDataRefresh(true);
        for (const QVariant& v : c.values)
            cube.AddRow({v, 1});
        QStringList expected = c.order;
        // The case is picked out by its label, so the text here and the one in the table must
        // change together. This branch skips the exact comparison and the one on the axis.
        if (QString::fromLatin1(c.what) == QLatin1String("case-distinct items")) {
            // Lower and upper case of one letter are adjacent; which comes first is the collation's choice.
            const QStringList got = names(d.DataItems());
            // Stops the test here if the count is wrong, since the next checks index the list.
            // Four items also show that case alone keeps two texts apart.
            ASSERT_EQ(got.size(), 4);
            // Positions 0 and 2 open the two pairs: both "a", "A", "b", "B" and "A", "a", "B", "b"
            // reduce to "a", "b".
            EXPECT_EQ(QStringList({got[0].toLower(), got[2].toLower()}), QStringList({"a", "b"}));
            EXPECT_NE(got[0], got[1]);
            continue;
        }
        // The dictionary and the axis are compared separately, because ranking can make them
        // differ; with no ranking set they must agree.
        EXPECT_EQ(names(d.DataItems()), expected) << c.what;
        EXPECT_EQ(rowItems(cube), expected) << c.what << " (axis)";
    }
}

namespace {

// Region on rows with a sales measure and a second measure for ranking.
struct RankCube {
    // The cube is declared before the Field handles, so it is built first and destroyed last.
    PivotCube cube;
    Field region, sales, qty;
    RankCube()
    {
        region = cube.Fields().Add("Region", "Region", RowArea);
        sales = cube.Fields().Add("Sales", "Sales", DataArea);
        qty = cube.Fields().Add("Qty", "Qty", DataArea);
        cube.setAutoDataRefresh(true);
        // The values are chosen for their ties: B and D both sell 30, A and C both have quantity
        // 5. E has no sales but the highest quantity, so it goes last when ranked by sales and
        // first when ranked by descending quantity.
        const QVariantList rows[] = {{"A", 10, 5}, {"B", 30, 1}, {"C", 20, 5}, {"D", 30, 2}, {"E", QVariant(), 9}};
        for (const auto& r : rows)
            cube.AddRow(r);
    }
};

} // namespace

// RankStyle 1 ranks ascending and 2 descending, and RankOn is the zero-based index of the data
// field to rank by. SortType orders the items and thereby settles ties: in {2, 0, 1} the items run
// E to A, so D comes before B at 30, then C 20 and A 10. An empty value goes last in both
// directions.
TEST(PivotOrder, RankingByADataFieldWithTiesInItemOrder)
{
    struct Case {
        int rankStyle, rankOn, sortType;
        QStringList order;
    };
    const Case cases[] = {
        {1, 0, 0, {"A", "C", "B", "D", "E"}},   // ascending sales, B/D tie in item order, empty last
        {2, 0, 0, {"B", "D", "C", "A", "E"}},   // descending sales
        {2, 1, 0, {"E", "A", "C", "D", "B"}},   // descending qty (A/C tie)
        {1, 1, 0, {"B", "D", "A", "C", "E"}},
        {2, 0, 1, {"D", "B", "C", "A", "E"}},   // ties follow the descending item order
        {0, 0, 0, {"A", "B", "C", "D", "E"}},   // no ranking: item order
        {0, 0, 1, {"E", "D", "C", "B", "A"}},
        {1, 7, 0, {"A", "B", "C", "D", "E"}},   // RankOn out of range
        {5, 0, 0, {"A", "B", "C", "D", "E"}},   // unknown style acts as none
    };
    for (const Case& c : cases) {
        // A new cube for each case, so that no rank or sort setting carries over from the case
        // before.
        RankCube f;
        f.region.setRankStyle(c.rankStyle);
        f.region.setRankOn(c.rankOn);
        f.region.setSortType(c.sortType);
        EXPECT_EQ(rowItems(f.cube), c.order) << c.rankStyle << "/" << c.rankOn << "/" << c.sortType;
        // The dictionary follows SortType alone, so its expected order has just two forms,
        // whatever the ranking does to the axis.
        QStringList items = c.sortType ? QStringList{"E", "D", "C", "B", "A"} : QStringList{"A", "B", "C", "D", "E"};
        EXPECT_EQ(names(f.region.DataItems()), items) << "ranking never changes DataItems";
    }
}

// Totals that show alike tie, whatever noise their sums carry in the last bits, and ties keep the item
// order: Argentina sums 38 x 0.99 (just under 37.62), Denmark 13.86 + 23.76 (just over), Italy is 37.62
// and Poland 37.621.
TEST(PivotOrder, RankingTiesValuesThatTheFormatShowsAlike)
{
    struct Case {
        const char* format;
        int rankStyle;
        QStringList order;
    };
    // With "0.00" Poland's 37.621 shows as 37.62 and ties with the other three, so it falls behind
    // Italy by name. With "0.000" it shows as 37.621 and moves ahead of them. With "0%" both
    // amounts show as 3762% and tie again. The second case ranks ascending, which sends Brazil's
    // 40 to the end.
    const Case cases[] = {
        {"0.00", 2, {"Brazil", "Argentina", "Denmark", "Italy", "Poland"}},
        {"#,##0.00;(#,##0.00)", 1, {"Argentina", "Denmark", "Italy", "Poland", "Brazil"}},
        {"0.000", 2, {"Brazil", "Poland", "Argentina", "Denmark", "Italy"}},
        {"", 2, {"Brazil", "Poland", "Argentina", "Denmark", "Italy"}},   // general: 15 digits
        {"0%", 2, {"Brazil", "Argentina", "Denmark", "Italy", "Poland"}},
        {"#,##0,", 2, {"Argentina", "Brazil", "Denmark", "Italy", "Poland"}},   // thousands: all show 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        PivotCube cube;
        Field country = cube.Fields().Add("Country", "Country", RowArea);
        Field sales = cube.Fields().Add("Sales", "Sales", DataArea);
        // The format belongs to the data field that is ranked by, and it decides how finely two
        // totals are told apart.
        sales.setNumberFormat(QString::fromLatin1(c.format));
        country.setRankStyle(c.rankStyle);
        country.setRankOn(0);
        cube.setAutoDataRefresh(true);
        // The 38 separate rows matter: adding 0.99 over and over is what leaves the sum slightly
        // off 37.62. One row with 37.62 would not exercise the tie.
        for (int i = 0; i < 38; ++i)
            cube.AddRow({"Argentina", 0.99});
        // Denmark gets its total from two rows for the same reason, while Italy holds the plain
        // value to compare with.
        const QVariantList rows[] = {{"Denmark", 13.86}, {"Denmark", 23.76}, {"Italy", 37.62}, {"Poland", 37.621},
                                     {"Brazil", 40}};
        for (const auto& r : rows)
            cube.AddRow(r);
        EXPECT_EQ(rowItems(cube), c.order);
    }
}

// RankOn counts hidden data fields too, so index 1 still means Qty after it is hidden. The item E
// is hidden as well; with its quantity of 9 it would otherwise lead. What remains is A 5 and C 5
// in item order, then D 2 and B 1.
TEST(PivotOrder, RankingUsesAHiddenDataFieldAndTheCurrentFilters)
{
    RankCube f;
    f.qty.setVisible(false);
    f.region.setRankStyle(2);
    f.region.setRankOn(1);
    f.region.DataItems().Item("E").setVisible(false);
    EXPECT_EQ(rowItems(f.cube), QStringList({"A", "C", "D", "B"}));
}

// DisplayAs 1 divides a cell by its line's total, 2 by its column's total and 3 by the grand
// total, here 100. The cell r1/c1 holds 10, so it reads 10/40 = 0.25, 10/30 = 0.333 and 10/100 =
// 0.10 in turn. The line r3 holds only zeros, to cover a zero total.
TEST(PivotPercent, RowColumnAndTotalPercentagesAddUp)
{
    // The cells in one matrix over every pair of nodes, and in runs of the pairs that hold rows.
    for (const std::size_t denseLimit : {std::size_t(1) << 24, std::size_t(1)}) {
        SCOPED_TRACE(denseLimit == 1 ? "sparse cells" : "dense cells");
        PivotCube cube;
        // Four lines by three columns make 12 pairs with the totals. A limit of 1 is below that
        // and forces the sparse form, while 1 << 24 is far above it. Both forms must give the same
        // results.
        cube.setAggregateLimits(denseLimit, 100000);
        cube.Fields().Add("R", "R", RowArea);
        cube.Fields().Add("C", "C", ColumnArea);
        const Field v = cube.Fields().Add("V", "V", DataArea);
        cube.setAutoDataRefresh(true);
        const QVariantList rows[] = {{"r1", "c1", 10}, {"r1", "c2", 30}, {"r2", "c1", 20}, {"r2", "c2", 40},
                                     {"r3", "c1", 0}, {"r3", "c2", 0}};
        for (const auto& r : rows)
            cube.AddRow(r);
        // Lines: r1, r2, r3, total x columns c1, c2, total.
        for (int mode : {1, 2, 3}) {
            // The mode changes on a cube that is already loaded; the reads below see the new
            // shares without a recompute being asked for.
            v.setDisplayAs(mode);
            double grand = 0;
            for (int r = 0; r < 3; ++r) {
                double rowSum = 0;
                for (int c = 0; c < 2; ++c)
                    rowSum += cube.DataValue(r, c);
                // Only r1 and r2 have a total to divide by. The total column is checked as well,
                // since a line's share of itself must be 1.
                if (mode == 1 && r < 2) {
                    EXPECT_NEAR(rowSum, 1.0, 1e-12) << "row " << r;
                    EXPECT_NEAR(cube.DataValue(r, 2), 1.0, 1e-12);
                }
                // For r3 the division would be 0/0, so its cells are null, in the total column
                // too, and do not read as 0.
                if (mode == 1 && r == 2) {
                    EXPECT_TRUE(cube.IsNull(2, 0)) << "zero denominator";
                    EXPECT_TRUE(cube.IsNull(2, 2));
                }
                // Adds up the inner cells only. The total line and column repeat the same amounts,
                // and taking them in would bring the sum in mode 3 to 4 instead of 1.
                grand += rowSum;
            }
            if (mode == 2) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(cube.DataValue(0, c) + cube.DataValue(1, c) + cube.DataValue(2, c), 1.0, 1e-12) << c;
                EXPECT_NEAR(cube.DataValue(3, 0), 1.0, 1e-12);
            }
            if (mode == 3) {
                EXPECT_NEAR(grand, 1.0, 1e-12);
                EXPECT_NEAR(cube.DataValue(3, 2), 1.0, 1e-12);
                // The expected texts use a decimal point, so the locale is fixed for the rest of
                // this block.
                LocaleScope en("en_US");
                EXPECT_EQ(cube.TextValue(0, 0), "10.00%") << "percentages without a % format show 0.00%";
                v.setNumberFormat("0%");
                EXPECT_EQ(cube.TextValue(0, 0), "10%");
                EXPECT_EQ(cube.TextValue(2, 0), "0%") << "r3 has only zeros: 0 of 100 is 0%";
                v.setNumberFormat("");
            }
        }
        v.setDisplayAs(9);   // outside the table: plain values
        EXPECT_EQ(cube.DataValue(0, 0), 10);
    }
}

// Each format is tried on the same six values, and the strings of a case stand in the order of
// those values. The locale changes separators and month names, while the slashes of a date, AM/PM
// and the dollar sign stay as the format writes them.
TEST(PivotFormat, TextValueOfTheOfferedFormatsInTwoLocales)
{
    // Values: 1234.5, -1234.5, 0, an empty cell, 0.125, 45000.75.
    struct Case {
        const char* format;
        QStringList en, pt;
    };
    // Halves round away from zero: 1234.5 gives 1,235 and 0.125 gives 0.13. In "##0.0E+0" the
    // exponent moves in steps of three, so 0.125 is 125.0E-3. As a date, a number counts days from
    // 30 December 1899 and its fraction is the time: 45000.75 is 15 March 2023, 18:00. A fourth
    // section applies to empty cells, and an unclosed quote falls back to the general format. One
    // literal is split between its question marks because two of them before a slash would form a
    // trigraph.
    const Case cases[] = {
        {"0.00", {"1234.50", "-1234.50", "0.00", "", "0.13", "45000.75"},
         {"1234,50", "-1234,50", "0,00", "", "0,13", "45000,75"}},
        {"#,##0", {"1,235", "-1,235", "0", "", "0", "45,001"}, {"1.235", "-1.235", "0", "", "0", "45.001"}},
        {"#,##0.00", {"1,234.50", "-1,234.50", "0.00", "", "0.13", "45,000.75"},
         {"1.234,50", "-1.234,50", "0,00", "", "0,13", "45.000,75"}},
        {"#,##0;(#,##0)", {"1,235", "(1,235)", "0", "", "0", "45,001"}, {"1.235", "(1.235)", "0", "", "0", "45.001"}},
        {"#,##0.00;(#,##0.00)", {"1,234.50", "(1,234.50)", "0.00", "", "0.13", "45,000.75"},
         {"1.234,50", "(1.234,50)", "0,00", "", "0,13", "45.000,75"}},
        {"$#,##0;($#,##0)", {"$1,235", "($1,235)", "$0", "", "$0", "$45,001"},
         {"$1.235", "($1.235)", "$0", "", "$0", "$45.001"}},
        {"$#,##0.00;($#,##0.00)", {"$1,234.50", "($1,234.50)", "$0.00", "", "$0.13", "$45,000.75"},
         {"$1.234,50", "($1.234,50)", "$0,00", "", "$0,13", "$45.000,75"}},
        {"0%", {"123450%", "-123450%", "0%", "", "13%", "4500075%"}, {"123450%", "-123450%", "0%", "", "13%", "4500075%"}},
        {"0.00%", {"123450.00%", "-123450.00%", "0.00%", "", "12.50%", "4500075.00%"},
         {"123450,00%", "-123450,00%", "0,00%", "", "12,50%", "4500075,00%"}},
        {"0.00E+00", {"1.23E+03", "-1.23E+03", "0.00E+00", "", "1.25E-01", "4.50E+04"},
         {"1,23E+03", "-1,23E+03", "0,00E+00", "", "1,25E-01", "4,50E+04"}},
        {"##0.0E+0", {"1.2E+3", "-1.2E+3", "0.0E+0", "", "125.0E-3", "45.0E+3"},
         {"1,2E+3", "-1,2E+3", "0,0E+0", "", "125,0E-3", "45,0E+3"}},
        {"# ?/?", {"1234 1/2", "-1234 1/2", "0    ", "", " 1/8", "45000 3/4"},
         {"1234 1/2", "-1234 1/2", "0    ", "", " 1/8", "45000 3/4"}},
        {"# ?""?/?""?", {"1234  1/2 ", "-1234  1/2 ", "0      ", "", "  1/8 ", "45000  3/4 "},
         {"1234  1/2 ", "-1234  1/2 ", "0      ", "", "  1/8 ", "45000  3/4 "}},
        {"m/d/yy", {"5/18/03", "8/13/96", "12/30/99", "", "12/30/99", "3/15/23"},
         {"5/18/03", "8/13/96", "12/30/99", "", "12/30/99", "3/15/23"}},
        {"d-mmm-yy", {"18-May-03", "13-Aug-96", "30-Dec-99", "", "30-Dec-99", "15-Mar-23"},
         {"18-mai-03", "13-ago-96", "30-dez-99", "", "30-dez-99", "15-mar-23"}},
        {"d-mmm", {"18-May", "13-Aug", "30-Dec", "", "30-Dec", "15-Mar"}, {"18-mai", "13-ago", "30-dez", "", "30-dez", "15-mar"}},
        {"mmm-yy", {"May-03", "Aug-96", "Dec-99", "", "Dec-99", "Mar-23"}, {"mai-03", "ago-96", "dez-99", "", "dez-99", "mar-23"}},
        {"h:mm AM/PM", {"12:00 PM", "12:00 PM", "12:00 AM", "", "3:00 AM", "6:00 PM"},
         {"12:00 PM", "12:00 PM", "12:00 AM", "", "3:00 AM", "6:00 PM"}},
        {"h:mm:ss AM/PM", {"12:00:00 PM", "12:00:00 PM", "12:00:00 AM", "", "3:00:00 AM", "6:00:00 PM"},
         {"12:00:00 PM", "12:00:00 PM", "12:00:00 AM", "", "3:00:00 AM", "6:00:00 PM"}},
        {"h:mm", {"12:00", "12:00", "0:00", "", "3:00", "18:00"}, {"12:00", "12:00", "0:00", "", "3:00", "18:00"}},
        {"h:mm:ss", {"12:00:00", "12:00:00", "0:00:00", "", "3:00:00", "18:00:00"},
         {"12:00:00", "12:00:00", "0:00:00", "", "3:00:00", "18:00:00"}},
        {"m/d/yy h:mm", {"5/18/03 12:00", "8/13/96 12:00", "12/30/99 0:00", "", "12/30/99 3:00", "3/15/23 18:00"},
         {"5/18/03 12:00", "8/13/96 12:00", "12/30/99 0:00", "", "12/30/99 3:00", "3/15/23 18:00"}},
        {"mm:ss", {"00:00", "00:00", "00:00", "", "00:00", "00:00"}, {"00:00", "00:00", "00:00", "", "00:00", "00:00"}},
        {"mm:ss.0", {"00:00.0", "00:00.0", "00:00.0", "", "00:00.0", "00:00.0"},
         {"00:00,0", "00:00,0", "00:00,0", "", "00:00,0", "00:00,0"}},
        {"@", {"1234.5", "-1234.5", "0", "", "0.125", "45000.75"}, {"1234,5", "-1234,5", "0", "", "0,125", "45000,75"}},
        {"[h]:mm:ss", {"29628:00:00", "-29628:00:00", "0:00:00", "", "3:00:00", "1080018:00:00"},
         {"29628:00:00", "-29628:00:00", "0:00:00", "", "3:00:00", "1080018:00:00"}},
        {"", {"1234.5", "-1234.5", "0", "", "0.125", "45000.75"}, {"1234,5", "-1234,5", "0", "", "0,125", "45000,75"}},
        {"0.0;-0.0;\"zero\";\"n/a\"", {"1234.5", "-1234.5", "zero", "n/a", "0.1", "45000.8"},
         {"1234,5", "-1234,5", "zero", "n/a", "0,1", "45000,8"}},
        {"\"unclosed", {"1234.5", "-1234.5", "0", "", "0.125", "45000.75"}, {"1234,5", "-1234,5", "0", "", "0,125", "45000,75"}},
    };
    PivotCube cube;
    cube.Fields().Add("D", "D", RowArea);
    const Field v = cube.Fields().Add("V", "V", DataArea);
    cube.setAutoDataRefresh(true);
    // The invalid QVariant at index 3 is the source of the empty cell; the zero before it must
    // stay distinct from it.
    const QVariant values[] = {1234.5, -1234.5, 0, QVariant(), 0.125, 45000.75};
    // The index serves as the row item, which puts value i on line i. That holds for single digits
    // only: as texts, "10" would sort before "2" and shift the lines.
    for (int i = 0; i < 6; ++i)
        cube.AddRow({QString::number(i), values[i]});
    for (const char* locale : {"en_US", "pt_BR"}) {
        // The cube is filled once, outside the loop; only the locale changes, so TextValue has to
        // follow the locale in force when it is called.
        LocaleScope scope(locale);
        for (const Case& c : cases) {
            v.setNumberFormat(QString::fromUtf8(c.format));
            const QStringList& want = QLatin1String(locale) == QLatin1String("en_US") ? c.en : c.pt;
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(cube.TextValue(i, 0), want[i]) << locale << " " << c.format << " value " << i;
        }
    }
    // The empty cell shows DataNotAvailableCaption unless the format has an empty section.
    cube.setDataNotAvailableCaption("-");
    v.setNumberFormat("0.00");
    EXPECT_EQ(cube.TextValue(3, 0), "-");
    // Bracketed units do not wrap at a day or an hour: 1.5 days are 36 hours, and half a day back
    // is -12 hours or -720 minutes. The sign applies to the whole duration.
    EXPECT_EQ(platform::VbFormat::format(1.5, "[h]:mm:ss", QLocale("en_US")), "36:00:00");
    EXPECT_EQ(platform::VbFormat::format(-0.5, "[h]:mm:ss", QLocale("en_US")), "-12:00:00");
    EXPECT_EQ(platform::VbFormat::format(-0.5, "[mm]:ss", QLocale("en_US")), "-720:00");
}

namespace {

// Sales value and quantity by region and city; a calculated price field.
struct CalcCube {
    // The handles stay public so that tests can rename, hide or give footers to a field after the
    // rows are loaded.
    PivotCube cube;
    Field region, city, valor, qtd, price;
    CalcCube()
    {
        region = cube.Fields().Add("Region", "Region", RowArea);
        city = cube.Fields().Add("City", "City", RowArea);
        valor = cube.Fields().Add("valor", "Valor", DataArea);
        // Formulas and footers refer to a data field by this name, and neither by its caption nor
        // by its column name.
        valor.setVarName("ID3_Valor");
        qtd = cube.Fields().Add("qtd", "Qtd", DataArea);
        qtd.setVarName("ID4_Qtd");
        // For a calculated field the name is the formula itself, so a later setName replaces the
        // expression and recomputes the cells.
        price = cube.Fields().Add("ID3_Valor / ID4_Qtd", "Price", DataArea);
        price.setVarName("ID5_Preco");
        price.setCalculated(true);
        cube.setAutoDataRefresh(true);
        // N/n1 comes in two rows, which tells a value per line apart from a value per record. S/s1
        // has quantity 0, which gives one line whose price divides by zero.
        const QVariantList rows[] = {{"N", "n1", 100, 10, 0, 0}, {"N", "n1", 50, 1, 0, 0}, {"N", "n2", 30, 3, 0, 0},
                                     {"S", "s1", 10, 0, 0, 0}, {"S", "s2", 60, 6, 0, 0}};
        // Five values are kept, one for each declared field. The fifth belongs to Price, whose
        // cells come from its formula and not from this 0.
        for (const auto& r : rows)
            cube.AddRow(r.mid(0, 5));
    }
};

} // namespace

// The formula runs on the sums of a cell and not on single records. For N/n1 that is (100 + 50) /
// (10 + 1) = 13.64, where averaging the prices of the two records, 10 and 50, would give 30.
TEST(PivotFormula, CalculatedFieldIsTheRatioOfTheAggregatesInEveryCell)
{
    CalcCube f;
    // Columns: Valor, Qtd, Price. Lines: N/n1, N/n2, N total, S/s1, S/s2, S total, grand total.
    struct Row {
        int line;
        double valor, qtd;
    };
    const Row rows[] = {{0, 150, 11}, {1, 30, 3}, {2, 180, 14}, {4, 60, 6}, {5, 70, 6}, {6, 250, 20}};
    for (const Row& r : rows) {
        EXPECT_EQ(f.cube.DataValue(r.line, 0), r.valor);
        EXPECT_EQ(f.cube.DataValue(r.line, 1), r.qtd);
        EXPECT_NEAR(f.cube.DataValue(r.line, 2), r.valor / r.qtd, 1e-12) << "line " << r.line;
    }
    // The grand total is the ratio of sums (12.5), not the average of the line ratios.
    EXPECT_NEAR(f.cube.DataValue(6, 2), 12.5, 1e-12);
    EXPECT_TRUE(f.cube.IsNull(3, 2)) << "division by zero gives an empty cell";
    EXPECT_EQ(f.cube.TextValue(3, 2), "");
    // Hiding the referenced fields keeps the calculated one working.
    f.valor.setVisible(false);
    f.qtd.setVisible(false);
    // Column indexes count visible data fields only, so with the other two hidden Price moves from
    // column 2 to column 0.
    EXPECT_NEAR(f.cube.DataValue(6, 0), 12.5, 1e-12);
}

// Each formula is read at the grand total, where ID3_Valor is 250 and ID4_Qtd is 20. Names match
// in any case, so id3_valor / 10 is 25. The power binds tighter than the minus sign, so -2^2 is
// -4. Comparisons give 1 or 0, round takes halves away from zero, and a null in the branch that
// iif does not choose has no effect.
TEST(PivotFormula, ExpressionSemantics)
{
    struct Case {
        const char* formula;
        double expected;   // NaN: empty cell
    };
    // NaN serves as the mark for an empty result. It is unequal even to itself, so the loop tests
    // for it with isnan and not by comparison.
    const double empty = std::nan("");
    const Case cases[] = {
        {"-2^2", -4}, {"2^-1", 0.5}, {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"7 / 0", empty},
        {"iif(ID4_Qtd = 0, 1, ID3_Valor / ID4_Qtd)", 12.5}, {"iif(0, 1/0, 3)", 3}, {"abs(-3.5)", 3.5},
        {"round(2.5)", 3}, {"round(-2.5)", -3}, {"round(1.2345, 2)", 1.23}, {"min(3, ID4_Qtd, 1)", 1},
        {"max(ID3_Valor, 2)", 250}, {"ID3_Valor > 100", 1}, {"ID3_Valor <= 100", 0}, {"ID3_Valor <> 250", 0},
        {"id3_valor / 10", 25}, {"1e2 + .5", 100.5},
        // Null operands give null, but min and max skip null arguments, and give null when every one is.
        {"7 / 0 + 5", empty}, {"min(7 / 0, 5)", 5}, {"max(2, 7 / 0, 1)", 2}, {"min(1 / 0, 2 / 0)", empty},
        {"max(1 / 0)", empty},
    };
    for (const Case& c : cases) {
        CalcCube f;
        // Replacing the name of a field that is already calculated is enough to evaluate the new
        // formula; the rows are not added again.
        f.price.setName(QString::fromLatin1(c.formula));
        if (std::isnan(c.expected))
            EXPECT_TRUE(f.cube.IsNull(6, 2)) << c.formula;
        else
            EXPECT_NEAR(f.cube.DataValue(6, 2), c.expected, 1e-12) << c.formula;
    }
}

// Two kinds of failure are kept apart. A formula that cannot be parsed, or one that depends on
// itself, shows #ERROR and makes RecalcData raise 1020. An unknown name shows #NAME? and raises
// nothing.
TEST(PivotFormula, ErrorsShowInTheirCellsAndLeaveTheCubeUsable)
{
    CalcCube f;
    EXPECT_EQ(errorOf([&] { f.price.setName("ID3_Valor / (ID4_Qtd"); }), 1020);
    EXPECT_EQ(f.price.Name(), "ID3_Valor / (ID4_Qtd") << "the written text is kept";
    EXPECT_EQ(f.cube.TextValue(0, 2), "#ERROR");
    EXPECT_TRUE(f.cube.IsNull(0, 2));
    EXPECT_EQ(f.cube.DataValue(0, 0), 150) << "the other fields keep working";
    // The bad formula is still stored, so a recalculation reports it again, but only after the
    // other cells have been computed, as the line count below shows.
    EXPECT_EQ(errorOf([&] { f.cube.RecalcData(); }), 1020);
    EXPECT_EQ(f.cube.RowCount(), 7) << "the recompute completed";

    f.price.setName("ID3_Valor / ID9_Nada");
    EXPECT_EQ(f.cube.TextValue(0, 2), "#NAME?");
    EXPECT_EQ(errorOf([&] { f.cube.RecalcData(); }), 0);

    // A cycle through two calculated fields.
    const Field other = f.cube.Fields().Add("ID5_Preco * 2", "Twice", DataArea);
    other.setVarName("ID6_Dobro");
    other.setCalculated(true);
    // This closes the cycle: ID5_Preco reads ID6_Dobro, which reads ID5_Preco * 2.
    f.price.setName("ID6_Dobro + 1");
    EXPECT_EQ(f.cube.TextValue(0, 2), "#ERROR");
    EXPECT_EQ(errorOf([&] { f.cube.RecalcData(); }), 1020);
    // Breaking the cycle in one field is enough to bring back both. The price is 12.5 again at the
    // grand total, and Twice, in column 3, is 25.
    f.price.setName("ID3_Valor / ID4_Qtd");
    EXPECT_NEAR(f.cube.DataValue(6, 3), 25, 1e-12) << "a calculated field may read another";

    // The group functions are refused here although footer expressions accept them. The other
    // texts cover an empty formula, a missing operand, an unknown function, two values in a row,
    // too few arguments and unclosed parentheses.
    for (const char* bad : {"", "1 +", "foo(1)", "groupsum(ID3_Valor)", "1 2", "iif(1, 2)", "((((1"}) {
        EXPECT_EQ(errorOf([&] { f.price.setName(QString::fromLatin1(bad)); }), 1020) << bad;
    }
    // Size is bounded too: a text of 5000 digits is refused, and so are parentheses nested 100
    // deep even though they balance. Both raise the ordinary formula error.
    EXPECT_EQ(errorOf([&] { f.price.setName(QString(5000, QLatin1Char('1'))); }), 1020);
    EXPECT_EQ(errorOf([&] { f.price.setName(QString(100, QLatin1Char('(')) + "1" + QString(100, QLatin1Char(')'))); }), 1020);
}

TEST(PivotFormula, FooterTypesAndExpressions)
{
    struct Case {
        int type;
        const char* expression;
        double northTotal, southTotal, grandTotal;
    };
    // Leaf values of Valor: N/n1 150, N/n2 30, S/s1 10, S/s2 60; of Qtd: 11, 3, 0, 6.
    const Case cases[] = {
        {0, "", 180, 70, 250},
        {1, "", 180, 70, 250},
        {2, "", 90, 35, 62.5},
        {3, "", 2, 2, 4},
        {5, "", 30, 10, 10},
        {6, "", 150, 60, 150},
        {4, "groupsum(ID3_Valor)/2", 90, 35, 125},
        {4, "ID3_Valor / groupcount(ID3_Valor)", 90, 35, 62.5},
        {4, "groupmax(ID4_Qtd)", 11, 6, 11},
        {9, "", 180, 70, 250},
    };
    // Every case runs with dense and with sparse storage, since a footer must not depend on how
    // the cells are held.
    for (const Case& c : cases) for (const bool sparse : {false, true}) {
        CalcCube f;
        if (sparse)
            f.cube.setAggregateLimits(0, 100000);   // hashed groups and sparse cells
        // The footer is set on the row field but applies to one data field, named by its VarName.
        // The quantity column therefore keeps its plain sum of 14.
        f.region.setGroupFooterType("ID3_Valor", c.type);
        if (*c.expression)
            f.region.setGroupFooterExpression("ID3_Valor", c.expression);
        EXPECT_NEAR(f.cube.DataValue(2, 0), c.northTotal, 1e-12) << c.type << " " << c.expression << " " << sparse;
        EXPECT_NEAR(f.cube.DataValue(6, 0), c.grandTotal, 1e-12) << c.type << " " << c.expression << " " << sparse;
        EXPECT_EQ(f.cube.DataValue(0, 0), 150) << "item lines keep their values";
        EXPECT_EQ(f.cube.DataValue(2, 1), 14) << "other data fields keep theirs";
        // With the regions collapsed the grand total still reads the cities under it, and so does each region's
        // line, which stands for the region's total.
        f.region.setExpanded(false);
        // Three lines are left: N, S and the grand total. The check must stop the test on a
        // mismatch, because the indexes below rely on it.
        ASSERT_EQ(f.cube.RowCount(), 3);
        EXPECT_NEAR(f.cube.DataValue(2, 0), c.grandTotal, 1e-12) << c.type << " collapsed " << sparse;
        EXPECT_NEAR(f.cube.DataValue(0, 0), c.northTotal, 1e-12) << c.type << " collapsed " << sparse;
        EXPECT_NEAR(f.cube.DataValue(1, 0), c.southTotal, 1e-12) << c.type << " collapsed " << sparse;
        EXPECT_EQ(f.cube.DataValue(0, 1), 14) << "other data fields keep theirs";
        // One region expanded again by its heading: the other keeps the footer function on its line.
        f.cube.ExpandRow(1, 0, true);
        ASSERT_EQ(f.cube.RowCount(), 5);
        EXPECT_NEAR(f.cube.DataValue(0, 0), c.northTotal, 1e-12) << c.type << " north collapsed " << sparse;
        EXPECT_NEAR(f.cube.DataValue(3, 0), c.southTotal, 1e-12) << c.type << " south's total " << sparse;
    }
    CalcCube f;
    EXPECT_EQ(errorOf([&] { f.region.setGroupFooterExpression("ID3_Valor", "groupsum(") ; }), 1020);
    // Type 4 has no usable expression after the failed call, so the total shows #ERROR while the
    // item lines keep their sums.
    f.region.setGroupFooterType("ID3_Valor", 4);
    EXPECT_EQ(f.cube.TextValue(2, 0), "#ERROR");
    EXPECT_EQ(f.cube.DataValue(0, 0), 150);
}

// A dictionary of 704 items must follow the same collation as the short lists above, including the
// place of the accented letter and the adjacency of the two cases of one word.
TEST(PivotOrder, LargeDictionariesSortLikeSmallOnes)
{
    LocaleScope pt("pt_BR");
    PivotCube cube;
    const Field d = cube.Fields().Add("D", "D", RowArea);
    cube.Fields().Add("V", "V", DataArea);
    QVariantList rows;
    // The names go in from 699 down to 000, so an order left as inserted would fail. Padding to
    // three digits makes text order equal to numeric order.
    for (int i = 0; i < 700; ++i)
        rows << QVariant(QVariantList{QStringLiteral("Zeta %1").arg(699 - i, 3, 10, QLatin1Char('0')), 1});
    for (const char* t : {"Bola", "Ágora", "Abacate", "bola"})
        rows << QVariant(QVariantList{QString::fromUtf8(t), 1});
    // The rows go in with one call, and automatic refresh is not switched on here; the items can
    // be read right after it.
    cube.AddRowEx(rows);
    const QStringList order = names(d.DataItems());
    ASSERT_EQ(order.size(), 704);
    EXPECT_LT(order.indexOf("Abacate"), order.indexOf("Ágora"));
    EXPECT_LT(order.indexOf("Ágora"), order.indexOf("Bola"));
    EXPECT_EQ(std::abs(order.indexOf("Bola") - order.indexOf("bola")), 1);
    // The four words starting with A or B fill positions 0 to 3, so the first numbered name comes
    // at 4.
    EXPECT_EQ(order[4], "Zeta 000");
    EXPECT_EQ(order.last(), "Zeta 699");
}

// A text collates on what a line shows of it (its first 512 characters); texts alike that far go by code points, in
// a dictionary small or large, so that ordering long items costs what ordering their first characters does. Texts
// that differ within those characters keep the locale's order.
TEST(PivotOrder, LongTextsCollateOnWhatALineShowsAndThenByCodePoints)
{
    LocaleScope pt("pt_BR");
    // With 600 equal letters in front, the added letter lies past the 512 characters that are
    // collated. Put in front instead, it is the first character and the locale decides.
    const QString inicio(600, QLatin1Char('m'));
    const QStringList longos{inicio + "b", inicio + QString::fromUtf8("á"), inicio + "B", "b" + inicio, "B" + inicio,
                             QString::fromUtf8("á") + inicio};
    // The same six long texts are sorted alone and among 700 others, to cover a small and a large
    // dictionary.
    for (const int enchimento : {0, 700}) {
        PivotCube cube;
        const Field d = cube.Fields().Add("D", "D", RowArea);
        cube.Fields().Add("V", "V", DataArea);
        QVariantList rows;
        for (int i = 0; i < enchimento; ++i)
            rows << QVariant(QVariantList{QStringLiteral("Zeta %1").arg(i, 3, 10, QLatin1Char('0')), 1});
        for (const QString& t : longos)
            rows << QVariant(QVariantList{t, 1});
        cube.AddRowEx(rows);
        QStringList ordem = names(d.DataItems());
        // The filler names are removed so that both sizes can be compared with one expected list.
        ordem.removeIf([](const QString& t) { return t.startsWith(QLatin1String("Zeta")); });
        // The first three differ at their first letter and follow the locale, with the accented a
        // before b. The last three are alike for 512 characters and follow code points: B is 66, b
        // is 98 and the accented a is 225, so it comes last.
        EXPECT_EQ(ordem, (QStringList{QString::fromUtf8("á") + inicio, "b" + inicio, "B" + inicio, inicio + "B",
                                      inicio + "b", inicio + QString::fromUtf8("á")}))
            << enchimento;
    }
}

TEST(PivotOrder, RankingOrdersWithinEachParent)
{
    PivotCube cube;
    const Field region = cube.Fields().Add("Region", "Region", RowArea);
    const Field city = cube.Fields().Add("City", "City", RowArea);
    cube.Fields().Add("Sales", "Sales", DataArea);
    cube.setAutoDataRefresh(true);
    // The city e has two rows, 2 and 8. It beats d only if the ranking uses the sum of 10; taken
    // row by row, 9 would win.
    const QVariantList rows[] = {{"N", "a", 1}, {"N", "b", 5}, {"N", "c", 3}, {"S", "d", 9}, {"S", "e", 2}, {"S", "e", 8}};
    for (const auto& r : rows)
        cube.AddRow(r);
    // Each row field carries its own ranking, so cities can run descending inside regions that run
    // ascending. Both rank by data field 0, the sales.
    city.setRankStyle(2);
    city.setRankOn(0);
    region.setRankStyle(1);
    region.setRankOn(0);
    // Regions ascending by their totals (N 9, S 19); cities descending within each region (e 10 > d 9).
    EXPECT_EQ(rowItems(cube), QStringList({"b", "c", "a", "e", "d"}));
    EXPECT_EQ(cube.RowHeading(0, 1).value<DataItem>().Name(), "N");
}

TEST(PivotOrder, RankingByACalculatedField)
{
    RankCube f;
    f.sales.setVarName("S");
    f.qty.setVarName("Q");
    // The field is added after the rows, which hold no value for it. Its cells can still be
    // computed, because they come from the sums of S and Q.
    const Field ratio = f.cube.Fields().Add("S / Q", "Ratio", DataArea);
    ratio.setVarName("R");
    ratio.setCalculated(true);
    ratio.setVisible(false);
    f.region.setRankStyle(2);
    // Index 2 is the third data field, Ratio, which is hidden and can still be ranked by. E has no
    // sales, so its ratio is empty and it goes last.
    f.region.setRankOn(2);
    // Ratios: A 2, B 30, C 4, D 15, E empty.
    EXPECT_EQ(rowItems(f.cube), QStringList({"B", "D", "C", "A", "E"}));
}
