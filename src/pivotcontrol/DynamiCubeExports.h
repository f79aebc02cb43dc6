#pragma once

#include "pivotcontrol/DynamiCubeHelperMethods.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <limits>

namespace pivotgrid {
class IPivotGrid;
}

namespace pivotcontrol {

// Turns a rectangle of a grid into data for charts and other programs.
//
// The chart export array is a QVariant holding a QVariantList of QVariantLists: element i of the outer list
// is index i of the first dimension. Index 0 of each dimension holds the heading labels (all levels joined
// by " - "), element (0, 0) a field caption or "Total", every other element the grid's cell text; a label
// of a heading of depth 0 is an empty QVariant. The smaller side of the range in index terms (rows only when
// their index span is smaller than the columns') is the first dimension. An empty QVariant means the export
// failed.
class DynamiCubeExports {
public:
    void Init(pivotgrid::IPivotGrid* cube);

    // Whether the rows of that range form the first dimension of its chart export array.
    static bool RowsFirst(qint32 startCol, qint32 endCol, qint32 startRow, qint32 endRow);

    QVariant ExportToChartEx(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow, qint32 pSelEndRow);
    // The chart export array of the range cut to its first maxFirst items of the first dimension and maxSecond
    // of the second (negative counts as 0); orientation and element (0, 0) are the whole range's. The grid is
    // asked only for what is kept, so a range of any size costs what the cut holds; each heading and caption is
    // kept as a line of the chart shows it (platform::ShownLine).
    QVariant ExportToChartBounded(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow, qint32 pSelEndRow,
                                  qint32 maxFirst, qint32 maxSecond);
    QVariant ExportToChart();
    // The selection as numbers for a chart object with the properties ShowLegend and ChartData.
    void ExportToMSChart(QObject* chartTarget);
    // The whole grid as text with `delimiter` after every cell and CR LF after every line.
    void ExportToClipboard(const QString& delimiter);
    // The text ExportToClipboard puts on the clipboard.
    QString clipboardText(const QString& delimiter);

private:
    // lines: each heading and caption as a line shows it.
    QVariant buildArray(qint32 startCol, qint32 endCol, qint32 startRow, qint32 endRow, bool numbers,
                        qint32 maxFirst = std::numeric_limits<qint32>::max(),
                        qint32 maxSecond = std::numeric_limits<qint32>::max(), bool lines = false);

    QPointer<pivotgrid::IPivotGrid> m_cube;
    DynamiCubeHelperMethods m_methods;
};

} // namespace pivotcontrol
