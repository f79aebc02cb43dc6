// Painting and hit-testing charts of growing size, the work a dashboard does on every refill,
// resize and mouse move over a chart.
#include "charts/chartcontrol/ChartHitMap.h"
#include "charts/chartcontrol/ChartModel.h"
#include "charts/chartcontrol/ChartRenderer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Replaces the model's data with sine waves between 20 and 180, each series shifted by one radian
// from the one before. Nothing is random, so every run draws the same chart.
void fill(charts::ChartModel& m, int series, int points)
{
    m.ClearData(charts::ClearAllData);
    m.OpenData(charts::ValuesData, series, points);
    for (int s = 0; s < series; ++s)
        for (int p = 0; p < points; ++p)
            m.setValue(s, p, 100 + 80 * std::sin(p * 0.1 + s));
    for (int p = 0; p < points; ++p)
        m.setLegend(p, QString("Item %1").arg(p));
    m.CloseData(charts::ValuesData);
}

// Model, image and hit map are set up once outside the timed loop and reused. Each iteration times
// one painter's whole life plus a render that is also handed the hit map.
void renderKind(benchmark::State& state, int gallery)
{
    charts::ChartModel m;
    m.setGallery(gallery);
    m.setSerLegBox(true);
    fill(m, 4, static_cast<int>(state.range(0)));
    QImage image(800, 500, QImage::Format_RGB32);
    charts::ChartHitMap hits;
    for (auto _ : state) {
        QPainter p(&image);
        charts::ChartRenderer::render(m, p, QRectF(0, 0, 800, 500), &hits);
        benchmark::DoNotOptimize(hits.itemCount());
    }
    // Counts data points, not frames: with 1000 points, each iteration adds 4 * 1000 = 4000 items.
    // The 4 must match the series count passed to fill.
    state.SetItemsProcessed(state.iterations() * 4 * state.range(0));
}

void BM_RenderBars(benchmark::State& state) { renderKind(state, charts::Bars); }
void BM_RenderLines(benchmark::State& state) { renderKind(state, charts::Lines); }
void BM_RenderArea(benchmark::State& state) { renderKind(state, charts::Area); }

void BM_HitTest(benchmark::State& state)
{
    charts::ChartModel m;
    fill(m, 4, static_cast<int>(state.range(0)));
    QImage image(800, 500, QImage::Format_RGB32);
    charts::ChartHitMap hits;
    QPainter p(&image);
    // One untimed render gives the loop its hit map.
    charts::ChartRenderer::render(m, p, QRectF(0, 0, 800, 500), &hits);
    int x = 0;
    for (auto _ : state) {
        // Probes run along mid-height at x = 0, 7, ... 798, then wrap to 5, so successive lookups
        // differ.
        benchmark::DoNotOptimize(hits.hitTest(QPointF(x % 800, 250)));
        x += 7;
    }
}

} // namespace

BENCHMARK(BM_RenderBars)->Arg(12)->Arg(100)->Arg(1000);
BENCHMARK(BM_RenderLines)->Arg(12)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RenderArea)->Arg(12)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HitTest)->Arg(12)->Arg(1000);

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin on construction; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
