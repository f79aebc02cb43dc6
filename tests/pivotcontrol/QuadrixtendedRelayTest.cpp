/*
 * Drives a Quadrixtended control around a scripted grid: the tests lay out fields and a hit
 * record, emit a signal on the grid, then look at what the control did to the fields and what it
 * passed on. Handlers connected with connectDirect read the state while the control's own signal
 * is being raised, which shows whether its work was done before the host was told. QSignalSpy
 * serves where only the number of signals matters. The last test leaves the script aside and moves
 * the keyboard focus about in a real window.
 */
#include "ControlTestSupport.h"

#include "pivotgrid/PivotGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

using control_test::ScriptedControl;
using pivotcontrol::Quadrixtended;

namespace {

// Three row fields and two data fields, no column fields; the host's view of the grid when it double-clicks.
struct SortFixture : ScriptedControl {
    // Handles into the scripted grid's own cube, so changes the control makes there can be read
    // back through them.
    pivot::Field region, city, store, sales, qty;
    SortFixture()
    {
        region = grid->cube.Fields().Add("Region", "Region", pivot::RowArea);
        city = grid->cube.Fields().Add("City", "City", pivot::RowArea);
        store = grid->cube.Fields().Add("Store", "Store", pivot::RowArea);
        sales = grid->cube.Fields().Add("Sales", "Sales", pivot::DataArea);
        qty = grid->cube.Fields().Add("Qty", "Qty", pivot::DataArea);
        grid->hit.Kind = pivotgrid::HitRecord::ColumnHeading;
        grid->hit.Column = 1;  // the scripted grid shows Qty over column 1
    }
    // The order region, city, store matches the lists of the test cases.
    QList<int> rankStyles() const { return {region.RankStyle(), city.RankStyle(), store.RankStyle()}; }
};

TEST(QuadrixtendedRelay, DoubleClickOnADataHeadingStepsTheSortOfEveryRowField)
{
    struct Case {
        QList<int> before, after;
    };
    // A style steps 0 to 1, 1 to 2 and 2 back to 0, each field from its own value. The 5 lies
    // outside that cycle and must end at 2, where a plain (5 + 1) % 3 would give 0.
    const Case cases[] = {
        {{0, 1, 2}, {1, 2, 0}},
        {{5, 0, 0}, {2, 1, 1}},
    };
    for (const Case& k : cases) {
        SortFixture f;
        f.region.setRankStyle(k.before[0]);
        f.city.setRankStyle(k.before[1]);
        f.store.setRankStyle(k.before[2]);
        f.region.setExpanded(true);
        QList<int> seen;
        bool collapsed = false;
        // If the control stepped the sort only after raising its signal, seen would still equal
        // k.before.
        pivot::connectDirect(f.control.get(), &Quadrixtended::DblClick, [&] {
            seen = f.rankStyles();
            collapsed = !f.region.Expanded();
        });
        emit f.grid->DblClick();
        EXPECT_EQ(seen, k.after);
        EXPECT_TRUE(collapsed);
        // The rows must now rank on the data field under the clicked column, Qty, and not simply
        // on the first one, Sales.
        for (const pivot::Field& row : {f.region, f.city, f.store})
            EXPECT_EQ(row.RankOn(), f.qty.Position());
    }
}

TEST(QuadrixtendedRelay, OtherDoubleClicksAreOnlyRelayed)
{
    // ColumnField keeps the hit on the data heading and changes the layout instead; the other
    // three setups change the hit.
    enum Setup { ColumnField, RowHeading, DataCell, Nothing };
    for (Setup s : {ColumnField, RowHeading, DataCell, Nothing}) {
        SortFixture f;
        if (s == ColumnField)
            f.grid->cube.Fields().Add("Month", "Month", pivot::ColumnArea);
        if (s == RowHeading) {
            f.grid->hit.Kind = pivotgrid::HitRecord::RowHeading;
            f.grid->hit.Field = f.region;
            // Gives row 0 a depth of its own, since GetRowDepth answers 0 for rows that are not in
            // the table.
            f.grid->rowDepth[0] = 3;
            f.grid->hit.Row = 0;
        }
        if (s == DataCell)
            f.grid->hit.Kind = pivotgrid::HitRecord::DataCell;
        if (s == Nothing)
            f.grid->hit = pivotgrid::HitRecord{};
        f.region.setExpanded(true);
        QSignalSpy relayed(f.control.get(), &Quadrixtended::DblClick);
        emit f.grid->DblClick();
        EXPECT_EQ(relayed.size(), 1) << s;
        // No style was set in this test, so zeros mean untouched: a single step would have turned
        // them into ones.
        EXPECT_EQ(f.rankStyles(), (QList<int>{0, 0, 0})) << s;
        EXPECT_TRUE(f.region.Expanded()) << s;
    }
}

TEST(QuadrixtendedRelay, DoubleClickOnADataHeadingWithoutRowFieldsStillCollapses)
{
    ScriptedControl c;
    // A page field, so the collapse is shown to reach beyond the row area, while the list of row
    // fields to sort is empty.
    const pivot::Field month = c.grid->cube.Fields().Add("Month", "Month", pivot::PageArea);
    c.grid->cube.Fields().Add("Sales", "Sales", pivot::DataArea);
    c.grid->hit.Kind = pivotgrid::HitRecord::ColumnHeading;
    c.grid->hit.Column = 0;
    month.setExpanded(true);
    QSignalSpy relayed(c.control.get(), &Quadrixtended::DblClick);
    emit c.grid->DblClick();
    EXPECT_EQ(relayed.size(), 1);
    EXPECT_FALSE(month.Expanded());
}

TEST(QuadrixtendedRelay, LoadCompletedShowsTheGridOnlyWithRowsOrColumns)
{
    // One count above zero is enough to show the grid; only 0 by 0 leaves it hidden.
    struct Case {
        qint32 rows, cols;
        bool visible;
    };
    for (const Case& k : {Case{0, 0, false}, Case{3, 0, true}, Case{0, 2, true}, Case{4, 5, true}}) {
        ScriptedControl c;
        const pivot::Field region = c.grid->cube.Fields().Add("Region", "Region", pivot::RowArea);
        region.setExpanded(true);
        c.control->resize(400, 200);
        // A child widget reports isVisible only while its parents are shown too, so without this
        // the expected true could not occur.
        c.control->show();
        // These counts are what RowCount and ColCount answer; they do not come from the cube,
        // which holds one field and no data here.
        c.grid->rows = k.rows;
        c.grid->cols = k.cols;
        bool collapsedWhenRaised = false;
        pivot::connectDirect(c.control.get(), &Quadrixtended::LoadCompleted,
                             [&] { collapsedWhenRaised = !region.Expanded(); });
        emit c.grid->LoadCompleted();
        EXPECT_EQ(c.grid->isVisible(), k.visible) << k.rows << "," << k.cols;
        EXPECT_TRUE(collapsedWhenRaised);
    }
}

TEST(QuadrixtendedRelay, FilterAndPivotReachTheHostWithEveryFieldCollapsed)
{
    for (auto signal : {&pivotgrid::IPivotGrid::Filter, &pivotgrid::IPivotGrid::Pivot}) {
        ScriptedControl c;
        const pivot::Field a = c.grid->cube.Fields().Add("A", "A", pivot::RowArea);
        const pivot::Field b = c.grid->cube.Fields().Add("B", "B", pivot::ColumnArea);
        a.setExpanded(true);
        b.setExpanded(true);
        int raised = 0;
        bool collapsed = false;
        // Shared by both host signals, so a total of 1 rules out a grid signal that is relayed
        // twice or raised as both.
        auto handler = [&] {
            ++raised;
            collapsed = !a.Expanded() && !b.Expanded();
        };
        pivot::connectDirect(c.control.get(), &Quadrixtended::Filter, handler);
        pivot::connectDirect(c.control.get(), &Quadrixtended::Pivot, handler);
        // The loop variable is a pointer to a member signal, hence the call through ->* with its
        // own parentheses; emit itself expands to nothing.
        emit(c.grid->*signal)();
        EXPECT_EQ(raised, 1);
        EXPECT_TRUE(collapsed);
    }
}

TEST(QuadrixtendedRelay, ByReferenceArgumentsAreTheGridsOwnVariables)
{
    ScriptedControl c;
    // The handlers write through the pointers they get. Had the control handed on copies, the
    // local variables checked after each emit would still hold their first values.
    pivot::connectDirect(c.control.get(), &Quadrixtended::BeforeQuery, [](QString* sql) { *sql += " WHERE 1=0"; });
    pivot::connectDirect(c.control.get(), &Quadrixtended::MouseMove, [](pivot::MouseArgs* a) {
        a->Button = 0;
        a->X = 12;
    });
    pivot::connectDirect(c.control.get(), &Quadrixtended::Error,
                         [](pivot::ErrorArgs* e) { e->CancelDisplay.Value = true; });
    // The key is cleared only for shift 2, so the check on key.Value also proves that the second
    // argument arrives.
    pivot::connectDirect(c.control.get(), &Quadrixtended::KeyDown, [](pivot::KeyArgs* k, qint16 shift) {
        if (shift == 2)
            k->Value = 0;
    });
    QString sql = "SELECT 1";
    emit c.grid->BeforeQuery(&sql);
    EXPECT_EQ(sql, "SELECT 1 WHERE 1=0");
    pivot::MouseArgs mouse{1, 0, 300, 400};
    emit c.grid->MouseMove(&mouse);
    EXPECT_EQ(mouse.Button, 0);
    EXPECT_EQ(mouse.X, 12.0f);
    EXPECT_EQ(mouse.y, 400.0f);
    pivot::ErrorArgs error;
    emit c.grid->Error(&error);
    EXPECT_TRUE(error.CancelDisplay.Value);
    pivot::KeyArgs key{65};
    emit c.grid->KeyDown(&key, 2);
    EXPECT_EQ(key.Value, 0);
}

// The host hears of an error before the control's interaction object, which then keeps the grid's
// own message away: a host that shows a message of its own clears the flag and is still the only one.
TEST(QuadrixtendedRelay, TheHostSeesAnErrorBeforeTheInteractionHidesTheGridsMessage)
{
    ScriptedControl c;
    bool hostSawIt = false;
    pivot::connectDirect(c.control.get(), &Quadrixtended::Error, [&](pivot::ErrorArgs* e) {
        hostSawIt = true;
        // The flag is true again after the emit, which only a receiver that runs later than this
        // handler can bring about.
        e->CancelDisplay.Value = false;
    });
    pivot::ErrorArgs error;
    emit c.grid->Error(&error);
    EXPECT_TRUE(hostSawIt);
    EXPECT_TRUE(error.CancelDisplay.Value);
}

TEST(QuadrixtendedRelay, ValidateOnLeavingTheGridCanKeepTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* control = new Quadrixtended(&window);
    auto* edit = new QLineEdit(&window);
    auto* quiet = new QLineEdit(&window);
    // Marks the widget as one that may take the focus from the grid without a Validate being
    // raised.
    quiet->setProperty("CausesValidation", false);
    layout->addWidget(control);
    layout->addWidget(edit);
    layout->addWidget(quiet);
    window.show();
    // Qt hands the keyboard focus to a widget only in the active window.
    QApplication::setActiveWindow(&window);
    control->cubCubo()->setFocusPolicy(Qt::StrongFocus);
    // A new control keeps its grid hidden, and a hidden widget cannot take the focus.
    control->cubCubo()->show();

    bool cancel = true;
    int raised = 0;
    pivot::connectDirect(control, &Quadrixtended::Validate, [&](bool* c) {
        ++raised;
        *c = cancel;
    });
    // Leaving for edit raises Validate once; the handler answers true, so the focus has to be back
    // on the grid.
    control->cubCubo()->setFocus();
    edit->setFocus();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(control->cubCubo()->hasFocus());

    // The grid still has the focus from the cancelled move. Going to quiet must leave the count at
    // 1, and so must coming back, as the next move to edit brings it to exactly 2.
    cancel = false;
    quiet->setFocus();
    EXPECT_EQ(raised, 1);  // a widget that causes no validation
    control->cubCubo()->setFocus();
    edit->setFocus();
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(edit->hasFocus());
}

} // namespace
