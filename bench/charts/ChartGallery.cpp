// Draws sheets of the chart kinds, for a person to look at after a change to the chart drawing:
//   chart_gallery <folder>     writes chartcontrol-gallery.png and chartcontrol-small.png there.
#include "chartcontrol/ChartFixtures.h"
#include "charts/chartcontrol/ChartExporter.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <functional>

using namespace charts;

namespace {

// One label per point: the count has to stay equal to the six values in each series that is paired
// with this list.
const QStringList Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};

// Settings common to the charts of both sheets. It runs before a chart's own setup, so a panel can
// replace what is set here, as the scatter panel does with the number format.
void styled(ChartModel& m, const QString& title)
{
    m.SetMessage("NoData", "Sem dados disponíveis.");
    m.Titles(0).setText(title);
    m.Titles(0).setLineGap(30);
    m.AxisY().setGridlines(true);
    m.AxisY().LabelsFormat().setCustomFormat("#,##0");
    m.BorderObject().setType(1);
}

// Every chart kind with its options, three to a row.
QImage sheetOfKinds()
{
    const QSize panel(420, 300);
    struct Panel {
        QString title;
        std::function<void(ChartModel&)> setup;
    };
    // Stacked month by month, these series add up to 2400, 3420, 3520, 4250, 4780 and 4800. The
    // goal of 4000 in the stacked bars therefore has three columns below it and three above.
    const std::vector<std::vector<double>> three = {
        {1200, 1850, 1640, 2100, 2420, 1980}, {800, 950, 1300, 1250, 1600, 1720}, {400, 620, 580, 900, 760, 1100}};
    // The lambdas capture by reference and use `three`, so they may run only while this function
    // is active. The loop below calls them in time; returning or storing the list would leave them
    // with a dangling reference.
    const std::vector<Panel> panels = {
        {"Bars (grouped, gradient)", [&](ChartModel& m) {
             chart_test::fill(m, three, Months, {"North", "South", "East"});
             // Colours tell the regions apart here, so the box that names the series is shown and
             // the one that names the points is switched off.
             m.setSerLegBox(true);
             m.setLegendBox(false);
             m.SerLegBoxObj().Titles(0).setText("Region");
             m.setPointLabels(false);
         }},
        {"Stacked bars, goal line", [&](ChartModel& m) {
             chart_test::fill(m, three, Months, {"North", "South", "East"});
             m.setStacked(1);
             m.setSerLegBox(true);
             m.setLegendBox(false);
             ChartConstantLine& goal = m.ConstantLines().item(0);
             goal.setValue(4000.0);
             goal.setColor(0x2B30C4);
             goal.setText("Meta");
             goal.setWidth(2);
             goal.setStyle(1);
         }},
        {"Lines", [&](ChartModel& m) {
             chart_test::fill(m, three, Months, {"North", "South", "East"});
             m.setGallery(Lines);
             m.setSerLegBox(true);
             m.setLegendBox(false);
         }},
        {"Area, 3-D", [&](ChartModel& m) {
             chart_test::fill(m, {three[0]}, Months);
             m.setGallery(Area);
             m.setView3D(true);
             m.setView3DDepth(20);
             m.setLegendBox(false);
             m.setPointLabels(false);
         }},
        {"One series, many colours, 3-D", [&](ChartModel& m) {
             chart_test::fill(m, {three[0]}, Months);
             // With a single series the colours go by point instead, which is why this panel keeps
             // the point legend and titles it "Month".
             m.setMultipleColors(true);
             m.setChart3D(true);
             m.setView3DDepth(20);
             m.LegendBoxObj().Titles(0).setText("Month");
         }},
        {"Horizontal bars", [&](ChartModel& m) {
             chart_test::fill(m, {{35.5, 62.25, 48, 80.75}}, {"Paper", "Ink", "Toner", "Staples"});
             m.setGallery(HorizontalBars);
             m.setMultipleColors(true);
             m.setLegendBox(false);
             // Replaces the whole-number format from styled(), which has no place for the decimals
             // of 35.5, 62.25 and 80.75.
             m.AxisY().LabelsFormat().setCustomFormat("#,##0.00");
         }},
        {"Pie", [&](ChartModel& m) {
             // The values add up to 95, not 100, so a slice's share is not its value: 30 takes
             // about 31.6% of the circle.
             chart_test::fill(m, {{30, 22, 18, 15, 10}}, {"A", "B", "C", "D", "E"});
             m.setGallery(Pie);
             m.setPalette("Vivid.Vivid");
             m.LegendBoxObj().Titles(0).setText("Product");
         }},
        {"Doughnut, 3-D", [&](ChartModel& m) {
             chart_test::fill(m, {{30, 22, 18, 15, 10}}, {"A", "B", "C", "D", "E"});
             m.setGallery(Doughnut);
             m.setView3D(true);
             m.setView3DDepth(20);
             m.setPalette("Default.ModernBusiness");
         }},
        {"Pyramid", [&](ChartModel& m) {
             chart_test::fill(m, {{50, 30, 20, 10}}, {"Leads", "Visits", "Offers", "Sales"});
             m.setGallery(Pyramid);
             m.setPalette("Nature.Sky");
         }},
        {"Scatter", [&](ChartModel& m) {
             // This panel needs X values besides the Y values, so it fills the model by hand. Both
             // blocks are opened for 1 series of 8 points; those sizes, the two arrays and the
             // loop limit must change together.
             m.ClearData(ClearAllData);
             m.OpenData(ValuesData, 1, 8);
             m.OpenData(XValuesData, 1, 8);
             const double xs[] = {12, 18, 25, 31, 40, 44, 52, 60};
             const double ys[] = {3.1, 4.0, 5.2, 5.0, 6.8, 7.5, 8.1, 9.4};
             for (int i = 0; i < 8; ++i) {
                 m.setXValue(0, i, xs[i]);
                 m.setValue(0, i, ys[i]);
                 m.setLegend(i, QString("Store %1").arg(i + 1));
             }
             m.setGallery(Scatter);
             m.setLegendBox(false);
             // Title 0 already carries the panel's name from styled(), so the caption for the X
             // values goes into title 1.
             m.Titles(1).setText("Area (m²)");
             m.Titles(1).setDockArea(3);
             m.AxisX().setGridlines(true);
             m.AxisY().LabelsFormat().setCustomFormat("#,##0.0");
         }},
        {"Vertical labels, data grid", [&](ChartModel& m) {
             chart_test::fill(m, {three[0], three[1]}, {"January", "February", "March", "April", "May", "June"},
                              {"2025", "2026"});
             m.AxisX().setLabelAngle(90);
             m.setDataEditor(true);
             m.setSerLegBox(true);
             m.setLegendBox(false);
             m.setPointLabels(false);
             m.AxisY().setInterlaced(true);
         }},
        {"Stacked area, X goal line", [&](ChartModel& m) {
             chart_test::fill(m, three, Months, {"North", "South", "East"});
             m.setGallery(Area);
             m.setStacked(1);
             m.setSerLegBox(true);
             m.setLegendBox(false);
             m.setPointLabels(false);
             ChartConstantLine& goal = m.ConstantLines().item(0);
             // The line stands on the X axis, not at a height. With the months counted from 1, 3.5
             // is halfway between Mar and Apr.
             goal.setValue(3.5);
             goal.setAxis(2);
             goal.setColor(0x71B33C);
             goal.setText("Mid-year");
             goal.setWidth(2);
         }},
        {"Lines, 3-D", [&](ChartModel& m) {
             chart_test::fill(m, {three[0], three[2]}, Months, {"North", "East"});
             m.setGallery(Lines);
             m.setChart3D(true);
             m.setView3DDepth(20);
             m.setSerLegBox(true);
             m.setLegendBox(false);
             m.setPointLabels(false);
         }},
        {"Comparison: old bars, new line", [&](ChartModel& m) {
             chart_test::fill(m, {three[1], three[0]}, Months);
             m.series(0).setGallery(Bars);
             // The line series is about to move to the second Y axis, so that axis first takes the
             // range and step of the main one, read after the data is in. With different ranges,
             // equal values would be drawn at different heights and the comparison would mislead.
             // The second scale is hidden because it repeats the first.
             m.AxisY2().setMin(m.AxisY().Min());
             m.AxisY2().setMax(m.AxisY().Max());
             m.AxisY2().setStep(m.AxisY().Step());
             m.AxisY2().setVisible(false);
             m.series(1).setGallery(Lines);
             m.series(1).setYAxis(1);
             m.setLegendBox(false);
             m.setPointLabels(false);
         }},
        {"Pies of two series", [&](ChartModel& m) {
             chart_test::fill(m, {{30, 22, 18}, {12, 25, 40}}, {"A", "B", "C"}, {"2025", "2026"});
             m.setGallery(Pie);
             m.GalleryObj().setLabelsInside(true);
         }},
        {"No data", [&](ChartModel& m) { m.ClearData(ClearAllData); }},
    };

    const int cols = 3;
    // Division rounded up, so a last row that is not full still gets its space: 16 panels give (16
    // + 2) / 3 = 6 rows, and the sheet is 1260 by 1800 pixels.
    const int rows = static_cast<int>((panels.size() + cols - 1) / cols);
    QImage sheet(panel.width() * cols, panel.height() * rows, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the last row may have cells that no panel covers.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (size_t i = 0; i < panels.size(); ++i) {
        // A new model for each panel keeps one panel's options from carrying over into the next.
        // The fixed locale keeps the number separators the same on every machine.
        ChartModel m;
        m.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        styled(m, panels[i].title);
        panels[i].setup(m);
        const QImage img = ChartExporter::renderImage(m, panel);
        // Panels fill the sheet left to right, then down: index 7 lands in column 1 of row 2, at
        // (420, 600).
        painter.drawImage(QPoint(static_cast<int>(i % cols) * panel.width(), static_cast<int>(i / cols) * panel.height()), img);
    }
    // The painter has to release the image here, since its destructor would run only after the
    // return value has been made from the sheet.
    painter.end();
    return sheet;
}

// One chart at the size a chart placed on a dashboard starts with, and a little larger.
QImage smallCharts()
{
    const QSize sizes[] = {QSize(145, 105), QSize(220, 150), QSize(300, 200)};
    // The charts start at x = 5, 155 and 380, so the last one ends exactly at 680, and the tallest
    // ends at 205 of 220. A larger or an additional size needs a bigger sheet, or it is cut off.
    QImage sheet(680, 220, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    int x = 5;
    for (const QSize& size : sizes) {
        ChartModel m;
        m.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        styled(m, "Sales by month");
        chart_test::fill(m, {{1200, 1850, 1640, 2100, 2420, 1980}}, Months);
        m.setMultipleColors(true);
        m.LegendBoxObj().Titles(0).setText("Month");
        const QImage img = ChartExporter::renderImage(m, size);
        painter.drawImage(QPoint(x, 5), img);
        x += size.width() + 5;
    }
    painter.end();
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication chooses its platform plugin while it is constructed, so this must come first.
    // Offscreen lets the program run without a display; a value already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication is made, because it takes argc by reference and removes the
    // options it handles itself, such as -platform.
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_gallery <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    // Both sheets are drawn while this list is built, before the first file is written.
    for (const auto& [name, sheet] : {std::pair{"chartcontrol-gallery.png", sheetOfKinds()},
                                      std::pair{"chartcontrol-small.png", smallCharts()}}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // The format follows from the .png suffix. The folder is not created, so a missing one
        // makes save() return false; the loop still tries the other sheet, and the exit code
        // becomes 1.
        const bool saved = sheet.save(path);
        ok = ok && saved;
        std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    }
    return ok ? 0 : 1;
}
