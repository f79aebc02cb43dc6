/*
 * Drives a DynamiCubeInteraction over a scripted grid, so that no real widget or mouse is needed.
 * Each test on the fixture prepares the grid's state, emits one of the grid's signals as a user
 * action would, and then looks at what was recorded: grid calls, field positions, item captions,
 * or requests to the scripted services. The hit record has to be set before the emit, because the
 * handlers run inside it and take the place of the click from there. The last test looks at the
 * same interaction as the control sets it up.
 */
#include "ControlTestSupport.h"

#include "pivotcontrol/DynamiCubeInteraction.h"
#include "platform/ScriptedServices.h"

using control_test::ScriptedGrid;
using pivotcontrol::DynamiCubeInteraction;
using pivotgrid::HitRecord;

namespace {

// Region on the rows (items "R0.1", which the scripted grid shows as row 0's level-1 heading, and "Sul"),
// Sales and Qty as data fields over columns 0 and 1.
struct InteractionFixture {
    // Declared before the interaction, which is given a pointer to it: members are destroyed in
    // reverse order, so the grid outlives its user.
    ScriptedGrid grid;
    DynamiCubeInteraction interaction;
    platform::ScriptedServices services;
    pivot::Field region, sales, qty;
    InteractionFixture()
    {
        region = grid.cube.Fields().Add("Region", "Region", pivot::RowArea);
        // The order of the two data fields matters: Sales gets position 0 and Qty position 1,
        // which the drag tests expect to see swapped or left alone.
        sales = grid.cube.Fields().Add("Sales", "Sales", pivot::DataArea);
        qty = grid.cube.Fields().Add("Qty", "Qty", pivot::DataArea);
        // Each row gives the values in the order the fields were added, so "R0.1" has Sales 1 and
        // Qty 2. Its caption must match the heading text of the scripted grid, or the rename would
        // find no item to change.
        grid.cube.AddRowEx({QVariant(QVariantList{"R0.1", 1, 2}), QVariant(QVariantList{"Sul", 3, 4})});
        interaction.Init(&grid);
    }
    // Sends one mouse event of the given kind. The signal is a member pointer, so that press, move
    // and release share this code. The coordinates stay 0, since the scripted hit and not the
    // point tells where the mouse is. The arguments live on the stack and are valid only during
    // the emit.
    void mouse(void (pivotgrid::IPivotGrid::*signal)(pivot::MouseArgs*), qint16 button, int kind, qint32 column)
    {
        // Starts from a fresh record, so that a row or field left by an earlier event cannot leak
        // into this one.
        grid.hit = HitRecord{};
        grid.hit.Kind = kind;
        grid.hit.Column = column;
        pivot::MouseArgs args{button, 0, 0, 0};
        emit(grid.*signal)(&args);
    }
    // Reads the captions from the field's items in collection order, so a rename shows up at the
    // place of the item it changed.
    QStringList captions() const
    {
        QStringList out;
        const pivot::ItemCollection items = region.DataItems();
        for (int i = 0; i < items.Count(); ++i)
            out << items.Item(i).Caption();
        return out;
    }
};

// Compares the whole list of grid calls, so a missing, extra or reordered call fails the case.
// With action 1 on a row heading, the interaction asks for the depth and the expanded state before
// it calls ExpandRow, and refreshes last.
TEST(DynamiCubeInteraction, DoubleClickTogglesTheHeadingAtTheReportedLevel)
{
    struct Case {
        const char* what;
        qint32 action;
        int kind;
        // Whether the hit carries the Region field. Without it the field stays null, which means a
        // data-field heading on a column and ends the action on a row.
        bool withField;
        QStringList calls;
    };
    const Case cases[] = {
        {"row heading", 1, HitRecord::RowHeading, true,
         {"CalcHit", "GetRowDepth", "RowFields", "IsRowHeadingExpanded", "ExpandRow", "Refresh"}},
        {"data-field heading", 1, HitRecord::ColumnHeading, false,
         {"CalcHit", "GetDataFieldFromColumn", "Refresh"}},
        {"row heading without a field ends quietly", 1, HitRecord::RowHeading, false, {"CalcHit"}},
        {"action 0 does nothing at all", 0, HitRecord::RowHeading, true, {}},
        {"another action only refreshes", 7, HitRecord::DataCell, false,
         {"CalcHit", "GetDataFieldFromColumn", "Refresh"}},
    };
    for (const Case& k : cases) {
        InteractionFixture f;
        f.interaction.setDoubleClickAction(k.action);
        f.grid.hit.Kind = k.kind;
        f.grid.hit.Row = 0;
        f.grid.hit.Column = 0;
        if (k.withField)
            f.grid.hit.Field = f.region;
        // Row 0 reports depth 1, the level at which the scripted heading "R0.1" stands.
        f.grid.rowDepth[0] = 1;
        // Drops whatever the set-up recorded, so that the list holds the calls of the double click
        // alone.
        f.grid.calls.clear();
        emit f.grid.DblClick();
        EXPECT_EQ(f.grid.calls, k.calls) << k.what;
    }
}

// Only an answer with visible text renames the item: "Norte" replaces "R0.1", while blanks or no
// answer keep it. The box is shown once and the grid refreshed once in all three cases.
TEST(DynamiCubeInteraction, DoubleClickRenamesTheItemThroughAnInputBox)
{
    struct Case {
        std::optional<QString> answer;
        QStringList captions;
    };
    const Case cases[] = {
        {QString("Norte"), {"Norte", "Sul"}},
        {QString("   "), {"R0.1", "Sul"}},
        {std::nullopt, {"R0.1", "Sul"}},
    };
    for (const Case& k : cases) {
        InteractionFixture f;
        f.interaction.setDoubleClickAction(DynamiCubeInteraction::RenameItem);
        f.grid.hit.Kind = HitRecord::RowHeading;
        f.grid.hit.Row = 0;
        f.grid.hit.Field = f.region;
        f.grid.rowDepth[0] = 1;
        // Queued before the double click, because the box is answered while the handler is still
        // running.
        f.services.inputBoxAnswers.enqueue(k.answer);
        emit f.grid.DblClick();
        // Stops the test if there is no request, since the next lines read element 0.
        ASSERT_EQ(f.services.requestsOf("inputBox").size(), 1);
        EXPECT_EQ(f.services.requestsOf("inputBox")[0].text, "What would you like to change 'R0.1' to ?");
        EXPECT_EQ(f.services.requestsOf("inputBox")[0].title, "Change Data Display");
        EXPECT_EQ(f.captions(), k.captions);
        EXPECT_EQ(f.grid.count("Refresh"), 1);
    }
}

// Follows a whole drag: the press on column 0 picks up Sales, the move to column 1 makes Qty the
// target, and the release there swaps the two.
TEST(DynamiCubeInteraction, DraggingADataFieldOntoAnotherSwapsThem)
{
    InteractionFixture f;
    QStringList completed;
    QObject::connect(&f.interaction, &DynamiCubeInteraction::DataFieldDragComplete,
                     [&](const QString& name) { completed << name; });
    f.mouse(&pivotgrid::IPivotGrid::MouseDown, 1, HitRecord::ColumnHeading, 0);
    EXPECT_TRUE(f.interaction.dragging());
    EXPECT_EQ(f.grid.m_MousePointer, 13);
    f.mouse(&pivotgrid::IPivotGrid::MouseMove, 1, HitRecord::DataCell, 1);

    // Cells of the target data field are painted green while dragging; others keep their colours.
    pivot::CellAttributes target{0, "", 2, 0xFFFFFF, 0x123456, 0, 1};
    // The two cells differ only in their third and last values. Both start with back colour
    // 0xFFFFFF, so the green found in the first must have been written by the handler.
    pivot::CellAttributes other{0, "", 1, 0xFFFFFF, 0x123456, 0, 0};
    emit f.grid.FetchAttributes(&target);
    emit f.grid.FetchAttributes(&other);
    EXPECT_EQ(target.BackColor, 0x00FF00);
    EXPECT_EQ(target.ForeColor, 0);
    EXPECT_EQ(other.BackColor, 0xFFFFFF);

    f.mouse(&pivotgrid::IPivotGrid::MouseUp, 1, HitRecord::DataCell, 1);
    EXPECT_FALSE(f.interaction.dragging());
    EXPECT_EQ(f.grid.m_MousePointer, 0);
    // Sales goes from 0 to 1 and Qty from 1 to 0. The signal names the field that was dragged, not
    // the one it was dropped on.
    EXPECT_EQ(f.sales.Position(), 1);
    EXPECT_EQ(f.qty.Position(), 0);
    EXPECT_EQ(completed, QStringList{"Sales"});
}

TEST(DynamiCubeInteraction, DragsThatSwapNothing)
{
    {
        // Released where it began: no swap, no event.
        InteractionFixture f;
        QSignalSpy completed(&f.interaction, &DynamiCubeInteraction::DataFieldDragComplete);
        f.mouse(&pivotgrid::IPivotGrid::MouseDown, 1, HitRecord::ColumnHeading, 0);
        f.mouse(&pivotgrid::IPivotGrid::MouseUp, 1, HitRecord::ColumnHeading, 0);
        EXPECT_EQ(completed.size(), 0);
        EXPECT_EQ(f.sales.Position(), 0);
    }
    {
        // A right release clears the names but keeps the drag; the next left release swaps nothing.
        InteractionFixture f;
        QSignalSpy completed(&f.interaction, &DynamiCubeInteraction::DataFieldDragComplete);
        f.mouse(&pivotgrid::IPivotGrid::MouseDown, 1, HitRecord::ColumnHeading, 0);
        f.mouse(&pivotgrid::IPivotGrid::MouseMove, 1, HitRecord::DataCell, 1);
        f.mouse(&pivotgrid::IPivotGrid::MouseUp, 2, HitRecord::DataCell, 1);
        EXPECT_TRUE(f.interaction.dragging());
        // The left release still ends the drag, but with the names gone there is nothing to swap,
        // so Sales stays at 0.
        f.mouse(&pivotgrid::IPivotGrid::MouseUp, 1, HitRecord::DataCell, 1);
        EXPECT_FALSE(f.interaction.dragging());
        EXPECT_EQ(completed.size(), 0);
        EXPECT_EQ(f.sales.Position(), 0);
    }
    {
        // Drag and drop off: a press starts nothing.
        InteractionFixture f;
        f.interaction.setAllowDragDropDataField(false);
        f.mouse(&pivotgrid::IPivotGrid::MouseDown, 1, HitRecord::ColumnHeading, 0);
        EXPECT_FALSE(f.interaction.dragging());
        // The press is dropped before any hit test, so the grid is not even asked what lies under
        // the mouse.
        EXPECT_EQ(f.grid.count("CalcHit"), 0);
    }
}

TEST(DynamiCubeInteraction, GridErrorsShowNoMessageOfTheGridAndDropFailuresAreReported)
{
    InteractionFixture f;
    // The handler writes its answer into this object, which the emitter reads once the emit
    // returns.
    pivot::ErrorArgs error;
    emit f.grid.Error(&error);
    EXPECT_TRUE(error.CancelDisplay.Value);

    f.mouse(&pivotgrid::IPivotGrid::MouseDown, 1, HitRecord::ColumnHeading, 0);
    // Armed after the press, which changes the pointer too, so that only the release meets the
    // failure. The error ends in a message box and does not escape through the emit.
    f.grid.failing << "setMousePointer";
    f.mouse(&pivotgrid::IPivotGrid::MouseUp, 1, HitRecord::ColumnHeading, 0);
    ASSERT_EQ(f.services.requestsOf("messageBox").size(), 1);
    EXPECT_TRUE(f.services.requestsOf("messageBox")[0].text.startsWith("30000 : scripted grid failure"));
    EXPECT_EQ(f.services.requestsOf("messageBox")[0].title, "Error!");
}

// Inside the control the interaction starts with action 1 and with dragging off, so the drag tests
// above cover behaviour that has to be switched on. GetDelimiters repeats its text: 3 times ";"
// gives ";;;".
TEST(DynamiCubeInteraction, TheControlTogglesHeadingsAndDragsNothing)
{
    control_test::ScriptedControl c;
    EXPECT_EQ(c.control->interaction()->DoubleClickAction(), 1);
    EXPECT_FALSE(c.control->interaction()->AllowDragDropDataField());
    EXPECT_EQ(c.control->interaction()->BaseClass()->GetDelimiters(3, ";"), ";;;");
}

} // namespace
