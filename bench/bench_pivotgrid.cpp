// Paint and scroll costs of the pivot grid on a 100,000-line cube: only the cells in view are painted, so the
// time per frame should not depend on the number of lines.
#include "pivotgrid/PivotGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <memory>

namespace {

// Customer x Month (12) with Sales, one row line per customer: lines rows plus the grand total.
std::unique_ptr<pivotgrid::PivotGrid> makeGrid(int lines)
{
    auto grid = std::make_unique<pivotgrid::PivotGrid>();
    pivot::PivotCube& cube = *grid->cube();
    cube.Fields().Add("Segment", "Segment", pivot::RowArea);
    cube.Fields().Add("Customer", "Customer", pivot::RowArea);
    cube.Fields().Add("Month", "Month", pivot::ColumnArea);
    cube.Fields().Add("Sales", "Sales", pivot::DataArea).setNumberFormat("#,##0.00");
    QVariantList rows;
    rows.reserve(lines * 3);
    std::uint32_t seed = 42;
    for (int i = 0; i < lines; ++i)
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            rows << QVariant(QVariantList{QStringLiteral("Segment %1").arg(i % 20),
                                          QStringLiteral("Customer %1").arg(i, 6, 10, QLatin1Char('0')),
                                          int(1 + (seed >> 8) % 12), double((seed >> 4) % 100000) / 100.0});
        }
    cube.AddRowEx(rows);
    cube.setAutoDataRefresh(true);
    grid->resize(1280, 800);
    grid->show();
    QApplication::processEvents();
    return grid;
}

pivotgrid::PivotGrid& sharedGrid(int lines)
{
    static std::unique_ptr<pivotgrid::PivotGrid> grid;
    static int built = 0;
    if (!grid || built != lines) {
        grid = makeGrid(lines);
        built = lines;
    }
    return *grid;
}

void paintOnce(pivotgrid::PivotGrid& grid, QImage& target)
{
    QPainter p(&target);
    grid.viewport()->render(&p);
}

// One full frame of the viewport at the top of the grid.
void BM_PaintTop(benchmark::State& state)
{
    pivotgrid::PivotGrid& grid = sharedGrid(int(state.range(0)));
    grid.verticalScrollBar()->setValue(0);
    QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintOnce(grid, target);   // lays out and recomputes once
    const int before = grid.fetchAttributesCount();
    for (auto _ : state)
        paintOnce(grid, target);
    state.counters["cells/frame"] = double(grid.fetchAttributesCount() - before) / double(state.iterations());
    state.counters["rows"] = grid.RowCount();
}

// Scrolling a page down and painting, across the whole grid.
void BM_ScrollAndPaint(benchmark::State& state)
{
    pivotgrid::PivotGrid& grid = sharedGrid(int(state.range(0)));
    QScrollBar* bar = grid.verticalScrollBar();
    QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintOnce(grid, target);
    int value = 0;
    for (auto _ : state) {
        value += bar->pageStep();
        if (value > bar->maximum())
            value = 0;
        bar->setValue(value);
        paintOnce(grid, target);
    }
}

// A jump to the far end (the scroll bar's maximum) and one frame there.
void BM_JumpToEnd(benchmark::State& state)
{
    pivotgrid::PivotGrid& grid = sharedGrid(int(state.range(0)));
    QScrollBar* bar = grid.verticalScrollBar();
    QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintOnce(grid, target);
    bool end = false;
    for (auto _ : state) {
        end = !end;
        bar->setValue(end ? bar->maximum() : 0);
        paintOnce(grid, target);
    }
}

// Layout after a column width change (a splitter step): column widths and buttons are rebuilt, then one frame.
void BM_RelayoutAndPaint(benchmark::State& state)
{
    pivotgrid::PivotGrid& grid = sharedGrid(int(state.range(0)));
    QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintOnce(grid, target);
    float width = 1500;
    for (auto _ : state) {
        width = width == 1500 ? 1800 : 1500;
        grid.setColWidth(2, width);
        paintOnce(grid, target);
    }
}

} // namespace

BENCHMARK(BM_PaintTop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAndPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToEnd)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAndPaint)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
