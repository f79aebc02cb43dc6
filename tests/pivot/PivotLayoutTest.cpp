#include "PivotTestSupport.h"

#include <QRandomGenerator>

using namespace pivot;
using pivot_test::errorOf;
using pivot_test::names;

namespace {

// A cube with five row fields A..E, one column field, one page field and two measures.
struct LayoutCube {
    PivotCube cube;
    LayoutCube()
    {
        for (const char* n : {"A", "B", "C", "D", "E"})
            cube.Fields().Add(n, n, RowArea);
        cube.Fields().Add("Col", "Col", ColumnArea);
        cube.Fields().Add("Page", "Page", PageArea);
        cube.Fields().Add("M1", "M1", DataArea);
        cube.Fields().Add("M2", "M2", DataArea);
    }
};

void expectDense(PivotCube& cube)
{
    for (FieldCollection c : {cube.RowFields(), cube.ColFields(), cube.DataFields(), cube.PageFields(),
                              cube.HiddenFields()}) {
        for (int i = 0; i < c.Count(); ++i) {
            EXPECT_EQ(c.Item(i).Position(), i);
            EXPECT_EQ(c.ItemByPosition(i), c.Item(i));
        }
    }
}

} // namespace

TEST(PivotLayout, PositionWritesClampAndKeepTheOthersInOrder)
{
    struct Case {
        const char* field;
        int position;
        QStringList expected;
    };
    const Case cases[] = {
        {"A", 5, {"B", "C", "D", "E", "A"}},    // beyond the last: last
        {"E", -1, {"E", "A", "B", "C", "D"}},   // -1: first
        {"C", 1, {"A", "C", "B", "D", "E"}},
        {"B", 3, {"A", "C", "D", "B", "E"}},
        {"D", 3, {"A", "B", "C", "D", "E"}},    // its own place: nothing moves
        {"A", 100000, {"B", "C", "D", "E", "A"}},
        {"E", -7, {"E", "A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        LayoutCube f;
        f.cube.RowFields().Item(QString::fromLatin1(c.field)).setPosition(c.position);
        EXPECT_EQ(names(f.cube.RowFields()), c.expected) << c.field << " -> " << c.position;
        expectDense(f.cube);
        EXPECT_EQ(names(f.cube.Fields()), QStringList({"A", "B", "C", "D", "E", "Col", "Page", "M1", "M2"}));
    }
}

TEST(PivotLayout, OrientationMovesToTheEndOfTheNewAreaAndKeepsTheRole)
{
    struct Case {
        const char* field;
        int orientation;
        int error;
        QStringList rows, cols, pages, hidden, data;
    };
    const Case cases[] = {
        {"B", ColumnArea, 0, {"A", "C", "D", "E"}, {"Col", "B"}, {"Page"}, {}, {"M1", "M2"}},
        {"A", PageArea, 0, {"B", "C", "D", "E"}, {"Col"}, {"Page", "A"}, {}, {"M1", "M2"}},
        {"Page", RowArea, 0, {"A", "B", "C", "D", "E", "Page"}, {"Col"}, {}, {}, {"M1", "M2"}},
        {"C", Hidden, 0, {"A", "B", "D", "E"}, {"Col"}, {"Page"}, {"C"}, {"M1", "M2"}},
        {"M1", Hidden, 0, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {"M1"}, {"M2"}},
        {"A", RowArea, 0, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {}, {"M1", "M2"}},   // same value
        {"A", DataArea, 5, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {}, {"M1", "M2"}},  // role change
        {"M2", RowArea, 5, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {}, {"M1", "M2"}},
        {"M2", PageArea, 5, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {}, {"M1", "M2"}},
        {"A", 5, 5, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {}, {"M1", "M2"}},
        {"A", -1, 5, {"A", "B", "C", "D", "E"}, {"Col"}, {"Page"}, {}, {"M1", "M2"}},
    };
    for (const Case& c : cases) {
        LayoutCube f;
        const Field field = f.cube.Fields().Item(QString::fromLatin1(c.field));
        EXPECT_EQ(errorOf([&] { field.setOrientation(c.orientation); }), c.error) << c.field;
        EXPECT_EQ(names(f.cube.RowFields()), c.rows) << c.field;
        EXPECT_EQ(names(f.cube.ColFields()), c.cols) << c.field;
        EXPECT_EQ(names(f.cube.PageFields()), c.pages) << c.field;
        EXPECT_EQ(names(f.cube.HiddenFields()), c.hidden) << c.field;
        EXPECT_EQ(names(f.cube.DataFields()), c.data) << c.field;
        expectDense(f.cube);
    }
}

TEST(PivotLayout, HiddenMeasureGoesBackToTheDataArea)
{
    LayoutCube f;
    const Field m1 = f.cube.DataFields().Item("M1");
    m1.setOrientation(Hidden);
    m1.setOrientation(DataArea);
    EXPECT_EQ(names(f.cube.DataFields()), QStringList({"M2", "M1"}));
    EXPECT_EQ(errorOf([&] { m1.setOrientation(RowArea); }), 5);
}

TEST(PivotLayout, StoredOrdersComeBackWhenRestoredInAscendingOrder)
{
    // The dashboard loader writes each stored place + 1 in ascending stored order; whatever the current order,
    // the stored one must come back.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 200; ++round) {
        LayoutCube f;
        QStringList stored = names(f.cube.RowFields());
        QStringList current = stored;
        for (int i = stored.size() - 1; i > 0; --i) {
            stored.swapItemsAt(i, int(rng.bounded(i + 1)));
            current.swapItemsAt(i, int(rng.bounded(i + 1)));
        }
        for (int i = 0; i < current.size(); ++i)
            f.cube.RowFields().Item(current[i]).setPosition(i);
        ASSERT_EQ(names(f.cube.RowFields()), current);
        for (int place = 0; place < stored.size(); ++place)
            f.cube.Fields().Item(stored[place]).setPosition(place + 1);
        EXPECT_EQ(names(f.cube.RowFields()), stored) << "from " << current.join(',').toStdString();
        expectDense(f.cube);
    }
}

TEST(PivotLayout, BuilderStyleDeclarationWithGapsAndDuplicates)
{
    // Fields declared in one order, then given positions with gaps and duplicates as a builder might.
    PivotCube cube;
    const Field a = cube.Fields().Add("a", "a", RowArea);
    const Field b = cube.Fields().Add("b", "b", RowArea);
    const Field c = cube.Fields().Add("c", "c", RowArea);
    c.setPosition(0);
    a.setPosition(7);
    b.setPosition(7);
    EXPECT_EQ(names(cube.RowFields()), QStringList({"c", "a", "b"}));
    a.setPosition(0);
    c.setPosition(0);
    EXPECT_EQ(names(cube.RowFields()), QStringList({"c", "a", "b"}));
    expectDense(cube);
}

TEST(PivotLayout, CollectionLookupsAndErrors)
{
    LayoutCube f;
    PivotCube& cube = f.cube;
    EXPECT_EQ(cube.Fields().Count(), 9);
    EXPECT_EQ(cube.RowFields().Count(), 5);
    EXPECT_EQ(cube.Fields().Item("M1").Orientation(), DataArea);
    EXPECT_EQ(cube.RowFields().Item(2).Name(), "C");

    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case bad[] = {
        {"index -1", [&] { cube.Fields().Item(-1); }},
        {"index Count", [&] { cube.Fields().Item(9); }},
        {"area index", [&] { cube.RowFields().Item(5); }},
        {"name case", [&] { cube.Fields().Item("a"); }},
        {"unknown name", [&] { cube.Fields().Item("Nope"); }},
        {"name of another area", [&] { cube.RowFields().Item("M1"); }},
        {"position", [&] { cube.PageFields().ItemByPosition(1); }},
        {"add orientation", [&] { cube.Fields().Add("x", "x", 5); }},
        {"add to an area collection", [&] { cube.RowFields().Add("x", "x", RowArea); }},
        {"clear of an area collection", [&] { cube.RowFields().Clear(); }},
        {"items of a missing name", [&] { cube.Fields().Item("A").DataItems().Item("x"); }},
        {"item index", [&] { cube.Fields().Item("A").DataItems().Item(0); }},
    };
    for (const Case& c : bad)
        EXPECT_EQ(errorOf(c.call), 5) << c.what;
    EXPECT_EQ(cube.Fields().Count(), 9) << "no failed call may add a field";
}

TEST(PivotLayout, ClearInvalidatesHandlesAndEmptiesTheCube)
{
    LayoutCube f;
    PivotCube& cube = f.cube;
    cube.AddRow({"a", "b", "c", "d", "e", "x", "p", 1, 2});
    const Field a = cube.Fields().Item("A");
    const DataItem item = a.DataItems().Item(0);
    cube.Fields().Clear();
    EXPECT_EQ(cube.Fields().Count(), 0);
    EXPECT_EQ(cube.RowCount(), 0);
    EXPECT_EQ(cube.ColCount(), 0);
    EXPECT_EQ(errorOf([&] { a.Name(); }), 5);
    EXPECT_EQ(errorOf([&] { a.setPosition(0); }), 5);
    EXPECT_EQ(errorOf([&] { item.Visible(); }), 5);
    EXPECT_EQ(errorOf([&] { item.setCaption("x"); }), 5);
    // A new field never resurrects an old handle.
    cube.Fields().Add("A", "A", RowArea);
    EXPECT_EQ(errorOf([&] { a.Name(); }), 5);
}

TEST(PivotLayout, FieldPropertiesReadBackAndHaveTheirDefaults)
{
    PivotCube cube;
    const Field dim = cube.Fields().Add("Region", "Região", RowArea);
    const Field mea = cube.Fields().Add("Valor", "Valor", DataArea);
    EXPECT_EQ(dim.Caption(), "Região");
    EXPECT_EQ(dim.VarName(), "");
    EXPECT_TRUE(dim.Visible());
    EXPECT_EQ(dim.Width(), 1500);
    EXPECT_TRUE(dim.Expanded());
    EXPECT_TRUE(dim.GroupFooterVisible());
    EXPECT_EQ(dim.GroupFooterCaption(), "Total");
    EXPECT_EQ(dim.RankStyle(), 0);
    EXPECT_EQ(dim.RankOn(), -1);
    EXPECT_EQ(dim.SortType(), 0);
    EXPECT_EQ(dim.DataType(), 1);
    EXPECT_EQ(mea.DataType(), 2);
    EXPECT_EQ(dim.AggregateFunc(), -1);
    EXPECT_EQ(mea.AggregateFunc(), 0);
    EXPECT_EQ(mea.NumberFormat(), "");
    EXPECT_EQ(mea.DisplayAs(), 0);
    EXPECT_FALSE(mea.Calculated());
    EXPECT_EQ(dim.GroupFooterType("ID3_Valor"), 0);
    EXPECT_EQ(dim.GroupFooterExpression("ID3_Valor"), "");

    // Values outside the code tables are stored as written.
    dim.setVarName("ID1_Regiao");
    dim.setWidth(-3);
    dim.setRankStyle(9);
    dim.setRankOn(4);
    dim.setSortType(7);
    dim.setGroupFooterCaption("Subtotal");
    dim.setGroupFooterType("ID3_Valor", 42);
    dim.setGroupFooterExpression("ID3_Valor", "groupsum(ID3_Valor)/2");
    mea.setAggregateFunc(12);
    mea.setDisplayAs(-4);
    mea.setNumberFormat("#,##0.00");
    mea.setVisible(false);
    EXPECT_EQ(dim.VarName(), "ID1_Regiao");
    EXPECT_EQ(dim.Width(), -3);
    EXPECT_EQ(dim.RankStyle(), 9);
    EXPECT_EQ(dim.RankOn(), 4);
    EXPECT_EQ(dim.SortType(), 7);
    EXPECT_EQ(dim.GroupFooterCaption(), "Subtotal");
    EXPECT_EQ(dim.GroupFooterType("ID3_Valor"), 42);
    EXPECT_EQ(dim.GroupFooterExpression("ID3_Valor"), "groupsum(ID3_Valor)/2");
    EXPECT_EQ(mea.AggregateFunc(), 12);
    EXPECT_EQ(mea.DisplayAs(), -4);
    EXPECT_EQ(mea.NumberFormat(), "#,##0.00");
    EXPECT_FALSE(mea.Visible());
}

TEST(PivotLayout, CubePropertiesStartAtTheirDefaultsAndReadBack)
{
    PivotCube cube;
    EXPECT_FALSE(cube.AutoDataRefresh());
    EXPECT_EQ(cube.LoadProgressNotifyDelay(), 1000);
    EXPECT_EQ(cube.BackColor(), 0xFFFFFF);
    EXPECT_EQ(cube.CubeBackColor(), 0xF0F0F0);
    EXPECT_EQ(cube.FieldsBackColor(), 0x808080);
    EXPECT_EQ(cube.GridColor(), 0xC0C0C0);
    EXPECT_EQ(cube.ColStyle(), 1);
    EXPECT_EQ(cube.OutlineIconAlignment(), 1);
    EXPECT_TRUE(cube.PageFieldsVisible());
    EXPECT_EQ(cube.DCOptions(), QVariant(0));
    EXPECT_EQ(cube.SQLYearPart(), "datepart('yyyy',<field>)");
    EXPECT_EQ(cube.Version(), "1.0");

    cube.setBackColor(-1);
    cube.setGridColor(qint32(0x80000005));
    cube.setDataNotAvailableCaption("n/a");
    cube.setDCOptions(QVariant(QStringLiteral("x")));
    EXPECT_EQ(cube.BackColor(), -1);
    EXPECT_EQ(cube.GridColor(), qint32(0x80000005));
    EXPECT_EQ(cube.DataNotAvailableCaption(), "n/a");
    EXPECT_EQ(cube.DCOptions(), QVariant(QStringLiteral("x")));

    // Fonts are shared by reference: a change on the object read changes the cube's font.
    cube.Font()->setBold(true);
    EXPECT_TRUE(cube.Font()->Bold());
    auto mine = QSharedPointer<PivotFont>::create();
    mine->setName("Arial");
    cube.setHeadingsFont(mine);
    EXPECT_EQ(cube.HeadingsFont().data(), mine.data());
    mine->setSize(12);
    EXPECT_EQ(cube.HeadingsFont()->Size(), 12);
}
