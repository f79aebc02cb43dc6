#include "pivot/Field.h"
#include "pivot/FieldCollection.h"
#include "pivot/ItemCollection.h"
#include "pivot/PivotCube.h"
#include "pivot/UpdateBatch.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

using namespace pivot;

namespace {

// Two regions on rows and a value: hiding one region is a filter change.
Field addRegions(PivotCube& cube)
{
    const Field region = cube.Fields().Add("Region", "Region", RowArea);
    cube.Fields().Add("Sales", "Sales", DataArea);
    cube.setAutoDataRefresh(true);
    cube.AddRow({"North", 1});
    cube.AddRow({"South", 2});
    cube.AddRow({"East", 3});
    return region;
}

struct RegionCube {
    std::unique_ptr<PivotCube> cube = std::make_unique<PivotCube>();
    Field region = addRegions(*cube);
    void hide(const char* name) const { region.DataItems().Item(QString::fromLatin1(name)).setVisible(false); }
};

} // namespace

// Changes inside the scope raise one Filter at its end, and the cube is out of the batch afterwards, however the
// scope was left: the next change on its own raises its Filter at once.
TEST(UpdateBatch, ClosesTheBatchOnEveryWayOut)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "left by an exception" : "left normally");
        RegionCube f;
        QSignalSpy filters(f.cube.get(), &PivotCube::Filter);
        try {
            const UpdateBatch batch(f.cube.get());
            f.hide("North");
            f.hide("South");
            EXPECT_EQ(filters.count(), 0) << "nothing before the batch closes";
            if (fails)
                throw std::runtime_error("work failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(filters.count(), 1);
        f.hide("East");
        EXPECT_EQ(filters.count(), 2) << "the cube is still in a batch";
    }
}

// On a normal way out the failure of a Filter listener reaches the caller, as endUpdate's would; when the scope is
// left by an exception, that exception goes on and the listener's is dropped.
TEST(UpdateBatch, ReportsTheFailureOfTheCloseOnlyWhenNothingElseFailed)
{
    RegionCube f;
    connectDirect(f.cube.get(), &PivotCube::Filter, [] { throw std::runtime_error("listener failed"); });
    try {
        {
            const UpdateBatch batch(f.cube.get());
            f.hide("North");
        }
        ADD_FAILURE() << "the listener's failure did not reach the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "listener failed");
    }
    try {
        const UpdateBatch batch(f.cube.get());
        f.hide("South");
        throw std::logic_error("work failed");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "work failed");
    } catch (const std::runtime_error&) {
        ADD_FAILURE() << "the listener's failure replaced the work's";
    }
}

// No cube is left alone, and so is a cube deleted while the batch is open: its close never reaches the cube that
// took the deleted one's place in memory, whose own batch stays open until it closes it.
TEST(UpdateBatch, ToleratesNoCubeAndACubeDeletedMeanwhile)
{
    { const UpdateBatch batch(nullptr); }
    struct Release {
        void operator()(void* p) const { ::operator delete(p); }
    };
    const std::unique_ptr<void, Release> storage(::operator new(sizeof(PivotCube)));
    PivotCube* successor = nullptr;
    std::unique_ptr<QSignalSpy> filters;
    {
        auto* deleted = new (storage.get()) PivotCube;
        const UpdateBatch batch(deleted);
        deleted->~PivotCube();
        successor = new (storage.get()) PivotCube;
        ASSERT_EQ(static_cast<void*>(successor), static_cast<void*>(deleted));
        const Field region = addRegions(*successor);
        filters = std::make_unique<QSignalSpy>(successor, &PivotCube::Filter);
        successor->beginUpdate();
        region.DataItems().Item(QStringLiteral("North")).setVisible(false);
    }
    EXPECT_EQ(filters->count(), 0) << "the batch closed the successor's";
    successor->endUpdate();
    EXPECT_EQ(filters->count(), 1);
    filters.reset();
    successor->~PivotCube();
}
