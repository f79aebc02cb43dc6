// Views of one cube file on threads of their own (as dashboards of a batch may run them) share the file's data and
// the engine's worker pool: their recomputes run at the same time, each with its own thread count and layout, and
// each gives the cells it gives alone.

#include "PivotTestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdint>
#include <thread>
#include <vector>

using namespace pivot;

namespace {

// Regions and products on rows or columns by a layout number; two measures, one with a few texts.
void showLayout(PivotCube& cube, int layout)
{
    cube.beginUpdate();
    cube.Fields().Item("region").setOrientation(layout == 0 ? RowArea : ColumnArea);
    cube.Fields().Item("product").setOrientation(RowArea);
    cube.Fields().Item("month").setOrientation(layout == 0 ? ColumnArea : PageArea);
    cube.endUpdate();
}
} // namespace

TEST(PivotConcurrentCubes, ViewsOfOneFileRecomputeAtOnceOnTheSharedPool)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.cub"));
    {
        PivotCube source;
        source.Fields().Add("region", "region", RowArea);
        source.Fields().Add("product", "product", RowArea);
        source.Fields().Add("month", "month", ColumnArea);
        source.Fields().Add("q", "q", DataArea);
        source.Fields().Add("a", "a", DataArea);
        QRandomGenerator rng(8);
        QVariantList rows;
        for (int i = 0; i < 120000; ++i) {
            rows << QVariant(QVariantList{QStringLiteral("Region %1").arg(rng.bounded(20)), int(rng.bounded(300)),
                                          int(rng.bounded(24)), int(rng.bounded(100)),
                                          i % 997 == 0 ? QVariant("n/a") : QVariant(double(rng.bounded(100000)) / 100.0)});
        }
        source.AddRowEx(rows);
        int withData = 3;
        ASSERT_TRUE(source.Save(file, &withData));
    }

    // Each view alone first, then all of them at once, several times each.
    struct View {
        int layout, threads;
        std::vector<std::uint64_t> alone;
    };
    std::vector<View> views{{0, 1, {}}, {0, 4, {}}, {1, 2, {}}, {1, 8, {}}};
    for (View& v : views) {
        PivotCube cube;
        ASSERT_TRUE(cube.Load(file));
        cube.setAutoDataRefresh(true);
        showLayout(cube, v.layout);
        cube.setWorkerThreads(v.threads);
        cube.setAggregateLimits(std::size_t(1) << 24, 1000);
        v.alone = pivot_test::cellBits(cube);
        ASSERT_GT(v.alone.size(), 10000u);
    }
    std::vector<int> differing(views.size(), 0);
    std::vector<int> failedLoads(views.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < views.size(); ++k) {
        threads.emplace_back([&, k] {
            // The cube lives on this thread, as every cube lives on the thread that made it.
            PivotCube cube;
            if (!cube.Load(file)) {
                ++failedLoads[k];
                return;
            }
            cube.setAutoDataRefresh(true);
            showLayout(cube, views[k].layout);
            cube.setWorkerThreads(views[k].threads);
            for (int round = 0; round < 4; ++round) {
                cube.setAggregateLimits(std::size_t(1) << 24, 1000);   // recompute from the fact rows
                differing[k] += pivot_test::cellBits(cube) != views[k].alone;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (std::size_t k = 0; k < views.size(); ++k) {
        EXPECT_EQ(failedLoads[k], 0) << "view " << k;
        EXPECT_EQ(differing[k], 0) << "view " << k;
    }
}
