// The column and dictionary storage that appends fill: encodings, bitmaps and item codes, read back row by row.

#include "PivotTestSupport.h"

#include "pivot/CubeData.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace pivot;
using namespace pivot_test;

namespace {

using Enc = MeasureColumn::Encoding;
using MKind = MeasureColumn::Kind;

// One row to append. The value of a Null or NonNumeric row is only a payload: it must read back as
// 0, so cases such as {7, Null} or {9, NonNumeric} would show a payload leaking into the column.
struct Pushed {
    double value;
    MKind kind;
};

// The filling mode must have no effect on the outcome: rows, flags and the final encoding are
// expected to be the same for all three.
enum class Fill { Growing, Reserved, Batches };

// Batches of an uneven size, so that their ends fall anywhere in a run.
constexpr std::size_t kBatch = 37;

// Appends the plain numbers of each batch of rows at once, the others one by one at their places.
void appendInBatches(MeasureColumn& col, const std::vector<Pushed>& in)
{
    for (std::size_t b = 0; b < in.size(); b += kBatch) {
        std::vector<double> run;
        // Hands over the plain numbers gathered so far. The run may be empty, as when a batch
        // starts with a null or two such rows are adjacent, so append must accept a count of zero
        // and add nothing.
        const auto flush = [&] {
            col.append(run.data(), run.size());
            run.clear();
        };
        // The bound clips the last batch: 300 rows make eight batches of 37 and one of 4.
        for (std::size_t r = b; r < std::min(in.size(), b + kBatch); ++r) {
            if (in[r].kind == MKind::Number) {
                run.push_back(in[r].value);
                continue;
            }
            // The waiting numbers must go in before this row, or they would land after it and
            // shift every row between.
            flush();
            col.push(in[r].value, in[r].kind);
        }
        // The run lives only as long as its batch, so numbers after the last null or non-numeric
        // row would be lost without this.
        flush();
    }
}

// Fills a column with every value: pushed with no room reserved (each growth through the slow path), pushed into a
// reserved column (the in-place path), and appended in batches; checks each reads back the same rows.
void checkMeasure(const char* what, const std::vector<Pushed>& in, Enc expected)
{
    for (const Fill fill : {Fill::Growing, Fill::Reserved, Fill::Batches}) {
        MeasureColumn col;
        // Reserving gives room, not rows: the size check below still expects exactly the rows
        // pushed.
        if (fill == Fill::Reserved)
            col.reserve(in.size());
        if (fill == Fill::Batches) {
            appendInBatches(col, in);
        } else {
            for (const Pushed& p : in)
                col.push(p.value, p.kind);
        }
        const std::string label = std::string(what)
            + (fill == Fill::Reserved ? " (reserved)" : fill == Fill::Growing ? " (growing)" : " (batches)");
        // The row loop below reads up to in.size(), so a wrong size has to stop here. The
        // assertion leaves only this helper; the caller goes on with its next case.
        ASSERT_EQ(col.size(), in.size()) << label;
        EXPECT_EQ(col.encoding(), expected) << label;
        // Gathered from the input while the rows are checked, then compared with the column's own
        // summary flags.
        bool anyNull = false, anyNonNumeric = false;
        for (std::size_t r = 0; r < in.size(); ++r) {
            const Pushed& p = in[r];
            anyNull |= p.kind == MKind::Null;
            anyNonNumeric |= p.kind == MKind::NonNumeric;
            EXPECT_EQ(col.isNull(r), p.kind == MKind::Null) << label << " row " << r;
            EXPECT_EQ(col.isNonNumeric(r), p.kind == MKind::NonNumeric) << label << " row " << r;
            const double want = p.kind == MKind::Number ? p.value : 0.0;
            EXPECT_EQ(col.value(r), want) << label << " row " << r;
            // -0.0 == 0.0 holds, so the comparison above can't see a lost sign; the sign bit is
            // compared apart. Null and non-numeric rows must give a positive zero.
            EXPECT_EQ(std::signbit(col.value(r)), std::signbit(want)) << label << " row " << r;
        }
        EXPECT_EQ(col.hasNulls(), anyNull) << label;
        EXPECT_EQ(col.hasNonNumeric(), anyNonNumeric) << label;
        // Bitmaps, once they exist, cover every row.
        const std::size_t words = (in.size() + 63) / 64;
        // The size is required only when the input has such a row. Example: 3 numbers, a null and
        // 200 numbers are 204 rows, so (204 + 63) / 64 = 4 words, even though the only set bit is
        // in the first. More words than needed are accepted.
        if (anyNull) {
            EXPECT_GE(col.nullBits().size(), words) << label;
        }
        if (anyNonNumeric) {
            EXPECT_GE(col.nonNumericBits().size(), words) << label;
        }
    }
}

// Values cycle through first to first + 99. With the default they stay within 1 to 100, so a run
// of any length fits in bytes and only the odd value put beside it can widen the column.
std::vector<Pushed> numbers(std::size_t n, double first = 1)
{
    std::vector<Pushed> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({first + double(i % 100), MKind::Number});
    return out;
}

// Joins runs of rows in order. The left side is taken by value so that it can be extended and
// returned. A bare braced list can't be an operand of +, which is why the cases spell out the
// vector type.
std::vector<Pushed> operator+(std::vector<Pushed> a, const std::vector<Pushed>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Each case names the narrowest encoding that holds all its numbers, and the value that forces it
// sits among others, so rows stored before the change must survive the conversion and rows after
// it must use the new width.
TEST(PivotColumns, MeasureEncodingsWidenInTheMiddleOfARun)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Pushed> values;
        Enc encoding;
    };
    // The bounds cases hold the last values that fit, and their neighbours go one past: 127 stays
    // in bytes, 128 needs shorts, and 2147483648 goes to doubles. In the last mixed case 40000
    // exceeds 32767, so the column goes from bytes straight to ints at row 65, then 0.5 at row 131
    // makes it double, with nulls on both sides of the changes.
    const Case cases[] = {
        {"small whole numbers", numbers(300), Enc::Int8},
        {"int8 bounds", {{-128, MKind::Number}, {127, MKind::Number}}, Enc::Int8},
        {"128 after bytes", numbers(100) + std::vector<Pushed>{{128, MKind::Number}} + numbers(100), Enc::Int16},
        {"-129 after bytes", numbers(70) + std::vector<Pushed>{{-129, MKind::Number}}, Enc::Int16},
        {"int16 bounds", {{-32768, MKind::Number}, {32767, MKind::Number}}, Enc::Int16},
        {"bytes, shorts, then ints",
         numbers(90) + std::vector<Pushed>{{300, MKind::Number}} + numbers(90)
             + std::vector<Pushed>{{70000, MKind::Number}} + numbers(90),
         Enc::Int32},
        {"int32 bounds", {{-2147483648.0, MKind::Number}, {2147483647.0, MKind::Number}}, Enc::Int32},
        {"past int32", numbers(10) + std::vector<Pushed>{{2147483648.0, MKind::Number}} + numbers(10), Enc::Double},
        {"a fraction mid-run", numbers(150) + std::vector<Pushed>{{2.5, MKind::Number}} + numbers(150), Enc::Double},
        {"negative zero keeps its sign", numbers(5) + std::vector<Pushed>{{-0.0, MKind::Number}}, Enc::Double},
        {"whole numbers after doubles stay exact",
         std::vector<Pushed>{{0.25, MKind::Number}} + numbers(200, 1e6), Enc::Double},
        {"a null then numbers past several bitmap words",
         numbers(3) + std::vector<Pushed>{{7, MKind::Null}} + numbers(200), Enc::Int8},
        {"a non-numeric value late, then more",
         numbers(130) + std::vector<Pushed>{{9, MKind::NonNumeric}} + numbers(130), Enc::Int8},
        {"nulls and non-numeric values while widening",
         std::vector<Pushed>{{0, MKind::Null}} + numbers(64) + std::vector<Pushed>{{40000, MKind::Number}}
             + std::vector<Pushed>{{0, MKind::NonNumeric}} + numbers(64) + std::vector<Pushed>{{0.5, MKind::Number}}
             + std::vector<Pushed>{{0, MKind::Null}},
         Enc::Double},
    };
    for (const Case& c : cases)
        checkMeasure(c.what, c.values, c.encoding);

    // NaN as a plain number goes to a double column like any fraction (the conversion of source values turns
    // NaN into null before it gets here).
    MeasureColumn col;
    // Checked apart from the table because NaN never equals itself, so the row comparison in
    // checkMeasure would fail. The 1 comes first so that NaN meets a column of whole numbers.
    col.push(1, MKind::Number);
    col.push(nan, MKind::Number);
    EXPECT_EQ(col.encoding(), Enc::Double);
    EXPECT_TRUE(std::isnan(col.value(1)));
}

// Codes are stored in 1, 2 or 4 bytes. The width is recorded after each push, which pins the
// change to the very code that needs it and not merely to the end result.
TEST(PivotColumns, CodeColumnsWidenWithOrWithoutReservedRoom)
{
    for (const bool reserved : {false, true}) {
        CodeColumn col;
        if (reserved)
            col.reserve(1000);
        CodeColumn batched;
        std::vector<std::uint32_t> codes;
        // Indices 0 to 299 reach 255, the largest code a byte holds, without passing it. Index 300
        // is then 256, indices 301 to 600 hold 0 to 299, index 601 is 65536, and the 5 at index
        // 602 checks that a small code still reads back from the widest storage.
        for (std::uint32_t i = 0; i < 300; ++i)
            codes.push_back(i % 256);
        codes.push_back(256);
        for (std::uint32_t i = 0; i < 300; ++i)
            codes.push_back(i);
        codes.push_back(65536);
        codes.push_back(5);
        std::vector<int> widths;
        for (const std::uint32_t c : codes) {
            col.push(c);
            widths.push_back(col.width());
        }
        EXPECT_EQ(widths[299], 1);
        EXPECT_EQ(widths[300], 2) << "the first code past a byte widens";
        EXPECT_EQ(widths[601], 4) << "the first code past a short widens";
        ASSERT_EQ(col.size(), codes.size());
        for (std::size_t r = 0; r < codes.size(); ++r)
            EXPECT_EQ(col.get(r), codes[r]) << (reserved ? "reserved" : "growing") << " row " << r;
        // The same codes appended in batches widen where a batch first holds a wider code, to the same rows.
        if (reserved)
            batched.reserve(1000);
        std::vector<int> batchWidths;
        for (std::size_t b = 0; b < codes.size(); b += kBatch) {
            // There are 603 codes, so the seventeenth and last batch starts at 592 and holds only
            // 11.
            batched.append(codes.data() + b, std::min(kBatch, codes.size() - b));
            batchWidths.push_back(batched.width());
        }
        // 299 / 37 is 8, and batch 8 covers indices 296 to 332, which include the 256 at index
        // 300. Batch 7, ending at 295, is therefore the last one still in bytes.
        EXPECT_EQ(batchWidths[299 / kBatch - 1], 1);
        EXPECT_EQ(batchWidths[300 / kBatch], 2);
        EXPECT_EQ(batchWidths.back(), 4);
        ASSERT_EQ(batched.size(), codes.size());
        for (std::size_t r = 0; r < codes.size(); ++r)
            EXPECT_EQ(batched.get(r), codes[r]) << "batches, row " << r;
    }
}

// Values go in through the cube, so their conversion to items is covered along with the
// dictionary. A code is the position at which its name was first seen, and a repeated name gets
// the earlier code.
TEST(PivotDictionary, TextsAreCodedByExactNameInFirstSeenOrder)
{
    const QString prefix(200, QLatin1Char('x'));
    struct Case {
        const char* what;
        QVariantList values;   // appended in this order
        QStringList names;     // expected items in code order
        std::vector<std::uint32_t> codes;
    };
    const Case cases[] = {
        {"texts that differ only past a long prefix",
         {prefix + "a", prefix + "b", prefix + "a", prefix, prefix + "b"},
         {prefix + "a", prefix + "b", prefix},
         {0, 1, 0, 2, 1}},
        {"texts that differ only by case", {"North", "north", "NORTH", "North"}, {"North", "north", "NORTH"},
         {0, 1, 2, 0}},
        {"null, empty texts and a null string are one item",
         {QVariant(), "a", QString(""), QString(), QVariant(QMetaType::fromType<QString>()), "a"},
         {"", "a"},
         {0, 1, 0, 0, 0, 1}},
        {"an empty text first, then null", {QString(""), QVariant(), "b"}, {"", "b"}, {0, 0, 1}},
        {"a text and a number with the same name share the first one's item", {"5", 5, 5.0, "5 "},
         {"5", "5 "}, {0, 0, 0, 1}},
        {"blanks are kept", {" a", "a", "a "}, {" a", "a", "a "}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        PivotCube cube;
        cube.Fields().Add("D", "D", RowArea);
        cube.Fields().Add("V", "V", DataArea);
        QVariantList rows;
        // The 1 only fills the data field; the value under test is the dimension's.
        for (const QVariant& v : c.values)
            rows << QVariant(QVariantList{v, 1});
        cube.AddRowEx(rows);
        const CubeData& data = *cube.factData();
        const Dictionary& dict = data.columns[0].dict;
        QStringList got;
        for (std::uint32_t k = 0; k < dict.size(); ++k)
            got << dict.value(k).name;
        EXPECT_EQ(got, c.names) << c.what;
        ASSERT_EQ(data.columns[0].codes.size(), c.codes.size()) << c.what;
        for (std::size_t r = 0; r < c.codes.size(); ++r)
            EXPECT_EQ(data.columns[0].codes.get(r), c.codes[r]) << c.what << " row " << r;
        for (std::uint32_t k = 0; k < dict.size(); ++k)
            EXPECT_EQ(dict.find(c.names[int(k)]), qint64(k)) << c.what;
        // No case holds this name, though some share its whole 200-character prefix, so a match on
        // the prefix alone would show here.
        EXPECT_EQ(dict.find(prefix + "zz"), -1) << c.what;
    }
}

// The steps depend on their order: each new name takes the next code, and whichever kind of value
// comes first under a name fixes the item's tag. Here null takes 0, "Abc" 1 and the number 12
// takes 2, and later values of the same name only find them.
TEST(PivotDictionary, KindsOfTextItemsAndNullsStayAsTheyWere)
{
    Dictionary dict;
    EXPECT_EQ(dict.find(""), -1) << "an empty dictionary finds nothing";
    EXPECT_EQ(dict.internText(QString()), 0u);
    EXPECT_EQ(dict.value(0).tag, ValueTag::Null);
    EXPECT_EQ(dict.internText("Abc"), 1u);
    EXPECT_EQ(dict.value(1).tag, ValueTag::Text);
    EXPECT_EQ(dict.value(1).kind(), ItemKind::Text);
    EXPECT_EQ(dict.intern(values::toDictValue(QVariant(QStringLiteral("Abc")))), 1u);
    EXPECT_EQ(dict.internInteger(12), 2u);
    EXPECT_EQ(dict.internText("12"), 2u) << "the text finds the number's item by its name";
    EXPECT_EQ(dict.value(2).tag, ValueTag::Int64);
    EXPECT_EQ(dict.internText(""), 0u);
}

TEST(PivotDictionary, LargeDictionaryKeepsCodesAndLookupsThroughItsGrowth)
{
    // Many texts with one long shared prefix, so the index grows many times and every name's hash and
    // comparison run over the whole text.
    const QString prefix = QStringLiteral("customer-with-a-long-common-prefix-");
    const int n = 50000;
    Dictionary dict;
    // The texts are all distinct, so the code equals the loop counter; the assertion stops at the
    // first wrong one instead of reporting thousands.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(dict.internText(prefix + QString::number(i)), std::uint32_t(i));
    ASSERT_EQ(dict.size(), std::uint32_t(n));
    for (int i = 0; i < n; i += 7) {
        // A fresh copy of the text (no data shared with the stored name) finds the same code.
        const QString again = prefix + QString::number(i);
        EXPECT_EQ(dict.internText(again), std::uint32_t(i));
        EXPECT_EQ(dict.find(again), qint64(i));
        EXPECT_EQ(dict.value(std::uint32_t(i)).name, again);
    }
    EXPECT_EQ(dict.size(), std::uint32_t(n)) << "lookups add nothing";
    EXPECT_EQ(dict.find(prefix + QString::number(n)), -1);
    // Lookup respects case: only the lower-case form of this text was stored.
    EXPECT_EQ(dict.find(prefix.toUpper() + "1"), -1);

    // A copy of the dictionary (data detached for an append) codes the same way and grows on its own.
    Dictionary copy = dict;
    EXPECT_EQ(copy.internText(prefix + "123"), 123u);
    // The codes in use are 0 to n - 1, so the next new text gets n. The original must still not
    // find it afterwards.
    EXPECT_EQ(copy.internText("new"), std::uint32_t(n));
    EXPECT_EQ(dict.find("new"), -1);
}

TEST(PivotData, AppendedRowsMatchAcrossEncodingChangesInOneBatch)
{
    // One batch whose measure widens twice and whose dimension passes 256 items, read back through the cube.
    PivotCube cube;
    const Field d = cube.Fields().Add("D", "D", RowArea);
    cube.Fields().Add("V", "V", DataArea);
    cube.setAutoDataRefresh(true);
    QVariantList rows;
    double total = 0;
    for (int i = 0; i < 600; ++i) {
        // Rows hold 0 to 49 except for 1000 at row 200, too large for a byte, and 0.5 at row 400,
        // which needs doubles.
        const double v = i == 200 ? 1000.0 : i == 400 ? 0.5 : double(i % 50);
        total += v;
        // Each of the 300 items occurs twice. Code 256 first appears at row 256, so the code
        // column widens between the two changes of the measure.
        rows << QVariant(QVariantList{QStringLiteral("item %1").arg(i % 300), v});
    }
    cube.AddRowEx(rows);
    EXPECT_EQ(d.DataItems().Count(), 300);
    // One row for each of the 300 items and one more, at index 300, that holds the total of them
    // all.
    ASSERT_EQ(cube.RowCount(), 301);
    EXPECT_DOUBLE_EQ(cube.DataValue(300, 0), total);
    const MeasureColumn& values = cube.factData()->columns[1].values;
    EXPECT_EQ(values.encoding(), MeasureColumn::Encoding::Double);
    // The rows read are the last one before the first widening, the two that cause a change, and
    // the final row; 199 % 50 and 599 % 50 are both 49.
    EXPECT_EQ(values.value(199), 199 % 50);
    EXPECT_EQ(values.value(200), 1000);
    EXPECT_EQ(values.value(400), 0.5);
    EXPECT_EQ(values.value(599), 599 % 50);
}
