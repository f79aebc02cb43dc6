/*
 * Reads a rectangle of the grid into nested lists for charts, and the whole grid into delimited
 * text for the clipboard. The chart exports differ in the range and flags they hand to buildArray,
 * which steps through rows and columns with the grid's own next-index calls, fills one table and
 * orients it at the end. They turn a standard exception into an empty result or an unchanged
 * chart, while the clipboard path lets it reach the caller. Init has to come first, because the
 * other non-static methods read the grid it stores.
 */
#include "pivotcontrol/DynamiCubeExports.h"

#include "pivot/FieldCollection.h"
#include "pivot/PivotCube.h"
#include "pivotgrid/IPivotGrid.h"
#include "platform/RuntimeError.h"
#include "platform/ShownLine.h"
#include "platform/VbCompat.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>

#include <cstdlib>
#include <exception>
#include <limits>
#include <vector>

namespace pivotcontrol {

namespace {

const QString kJoin = QStringLiteral(" - ");

// Clipboard indices, depths and levels are 16-bit: a grid past that ends the export with an overflow.
qint32 small(qint32 v)
{
    // Both limits pass: 32767 comes back unchanged, 32768 throws.
    if (v > std::numeric_limits<qint16>::max() || v < std::numeric_limits<qint16>::min())
        throw platform::RuntimeError(platform::RuntimeError::Overflow, QStringLiteral("Overflow"),
                                     QStringLiteral("DynamiCubeExports"));
    return v;
}

} // namespace

void DynamiCubeExports::Init(pivotgrid::IPivotGrid* cube)
{
    m_cube = cube;
    // The helper must hold the same grid, because clipboardText combines its count of data fields
    // with depths read from m_cube.
    m_methods.Init(cube);
}

QVariant DynamiCubeExports::ExportToChartEx(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow,
                                            qint32 pSelEndRow)
{
    // The corners may come in any order; buildArray sorts them.
    try {
        return buildArray(pSelStartCol, pSelEndCol, pSelStartRow, pSelEndRow, false);
    } catch (const std::exception&) {
        return {};
    }
}

QVariant DynamiCubeExports::ExportToChartBounded(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow,
                                                 qint32 pSelEndRow, qint32 maxFirst, qint32 maxSecond)
{
    // Negative limits are raised to 0 here, before buildArray converts them to size_t, where they
    // would wrap to huge sizes. A limit of 0 still leaves index 0, the labels.
    try {
        return buildArray(pSelStartCol, pSelEndCol, pSelStartRow, pSelEndRow, false, std::max(maxFirst, 0),
                          std::max(maxSecond, 0), true);
    } catch (const std::exception&) {
        return {};
    }
}

QVariant DynamiCubeExports::ExportToChart()
{
    try {
        return buildArray(m_cube->SelStartCol(), m_cube->SelEndCol(), m_cube->SelStartRow(), m_cube->SelEndRow(),
                          false);
    } catch (const std::exception&) {
        return {};
    }
}

void DynamiCubeExports::ExportToMSChart(QObject* chartTarget)
{
    try {
        // The data is complete before the first property is set, so a failure while reading the
        // grid changes neither property.
        const QVariant data = buildArray(m_cube->SelStartCol(), m_cube->SelEndCol(), m_cube->SelStartRow(),
                                         m_cube->SelEndRow(), true);
        chartTarget->setProperty("ShowLegend", true);
        chartTarget->setProperty("ChartData", data);
    } catch (const std::exception&) {
        // The chart keeps what it had.
    }
}

bool DynamiCubeExports::RowsFirst(qint32 startCol, qint32 endCol, qint32 startRow, qint32 endRow)
{
    // Widened to 64 bits before subtracting, so distant indices cannot overflow. Columns 0 to 5
    // with rows 2 to 4 give 2 < 5, rows first; equal spans put the columns first.
    return std::abs(qint64(endRow) - startRow) < std::abs(qint64(endCol) - startCol);
}

QVariant DynamiCubeExports::buildArray(qint32 startCol, qint32 endCol, qint32 startRow, qint32 endRow, bool numbers,
                                       qint32 maxFirst, qint32 maxSecond, bool lines)
{
    const auto shown = [lines](const QString& text) { return lines ? platform::ShownLine::cut(text) : text; };
    const qint32 firstCol = std::min(startCol, endCol), lastCol = std::max(startCol, endCol);
    const qint32 firstRow = std::min(startRow, endRow), lastRow = std::max(startRow, endRow);
    const bool rowsFirst = RowsFirst(startCol, endCol, startRow, endRow);

    // Each side is stepped only as far as it is kept, and at least to its second item: the caption
    // rule below asks whether a side holds one item or more.
    const auto step = [](qint32 first, qint32 last, qint32 kept, auto next) {
        const size_t seen = size_t(std::max(kept, 2));
        std::vector<qint32> items;
        for (qint32 i = first; i <= last && items.size() < seen; i = next(i))
            items.push_back(i);
        return items;
    };
    // maxFirst limits whichever side becomes the first dimension, so the rows take it when they
    // come first and maxSecond otherwise.
    std::vector<qint32> rows = step(firstRow, lastRow, rowsFirst ? maxFirst : maxSecond,
                                    [this](qint32 r) { return m_cube->GetNextRow(r); });
    std::vector<qint32> cols = step(firstCol, lastCol, rowsFirst ? maxSecond : maxFirst,
                                    [this](qint32 c) { return m_cube->GetNextCol(c); });
    // Has to be decided before the cut below. For one row and five columns with maxSecond 1, two
    // columns were stepped, so this is true although one column remains.
    const bool oneRowSeveralColumns = cols.size() > 1 && rows.size() == 1;
    rows.resize(std::min(rows.size(), size_t(rowsFirst ? maxFirst : maxSecond)));
    cols.resize(std::min(cols.size(), size_t(rowsFirst ? maxSecond : maxFirst)));

    // Filled as [row][column] and turned round at the end when the columns come first.
    std::vector<std::vector<QVariant>> v(rows.size() + 1, std::vector<QVariant>(cols.size() + 1));

    // With numbers set, element (0, 0) stays an empty QVariant. Otherwise the first row field
    // names it, except that a single row across several columns takes the first column field.
    if (!numbers) {
        const pivot::FieldCollection rowFields = m_cube->RowFields();
        const pivot::FieldCollection colFields = m_cube->ColFields();
        if (oneRowSeveralColumns)
            v[0][0] = shown(colFields.ItemByPosition(0).Caption());
        else if (rowFields.Count() > 0)
            v[0][0] = shown(rowFields.ItemByPosition(0).Caption());
        else if (colFields.Count() == 0)
            v[0][0] = QStringLiteral("Total");
        else
            v[0][0] = shown(colFields.ItemByPosition(0).Caption());
    }

    auto label = [&](qint32 depth, auto heading) -> QVariant {
        if (depth < 1 && !numbers)
            return {};
        // In text mode the first level stands alone and later ones bring the separator, so A and B
        // give "A - B". In number mode the loop starts at level 1 and gives " - A - B"; depth 0
        // there gives an empty string, not an empty QVariant.
        QString text = numbers ? QString() : shown(heading(1).toString());
        for (qint32 level = numbers ? 1 : 2; level <= depth; ++level)
            text += kJoin + shown(heading(level).toString());
        // Each level was treated on its own above, so the joined text goes through the same
        // treatment once more.
        return shown(text);
    };
    for (size_t k = 0; k < cols.size(); ++k) {
        const qint32 c = cols[k];
        v[0][k + 1] = label(m_cube->GetColDepth(c), [&](qint32 level) { return m_cube->ColHeading(c, level); });
    }
    for (size_t j = 0; j < rows.size(); ++j) {
        const qint32 r = rows[j];
        v[j + 1][0] = label(m_cube->GetRowDepth(r), [&](qint32 level) { return m_cube->RowHeading(r, level); });
    }
    for (size_t k = 0; k < cols.size(); ++k)
        for (size_t j = 0; j < rows.size(); ++j)
            v[j + 1][k + 1] = numbers ? QVariant(m_cube->DataValue(rows[j], cols[k]))
                                      : QVariant(m_cube->TextValue(rows[j], cols[k]));

    QVariantList outer;
    if (rowsFirst) {
        for (const auto& line : v)
            outer.append(QVariant(QVariantList(line.begin(), line.end())));
    } else {
        // The bounds are inclusive because index 0 holds the labels. Five rows by two columns give
        // 3 lists of 6 elements.
        for (size_t k = 0; k <= cols.size(); ++k) {
            QVariantList line;
            for (size_t j = 0; j <= rows.size(); ++j)
                line.append(v[j][k]);
            // The QVariant wrapper keeps the line a single element; appending the bare list would
            // add its items one by one.
            outer.append(QVariant(line));
        }
    }
    return outer;
}

QString DynamiCubeExports::clipboardText(const QString& delimiter)
{
    const QString crlf = QStringLiteral("\r\n");
    // The range check runs before the narrowing to qint16, so a count that is too large throws
    // instead of wrapping.
    auto d = [&](qint32 n) { return DynamiCubeHelperMethods::GetDelimiters(qint16(small(n)), delimiter); };
    const bool several = m_methods.GetVisibleDataFieldCount() > 1;
    const qint32 rowCount = m_cube->RowCount();
    const qint32 colCount = m_cube->ColCount();

    qint32 maxRowDepth = 0;
    for (qint32 r = 0; r < rowCount; r = small(m_cube->GetNextRow(r)))
        maxRowDepth = std::max(maxRowDepth, small(m_cube->GetRowDepth(r)));
    // The column with the last index is not examined for the depth.
    qint32 maxColDepth = 0;
    for (qint32 c = 0; c < colCount - 1; c = small(m_cube->GetNextCol(c)))
        maxColDepth = std::max(maxColDepth, small(m_cube->GetColDepth(c)));
    // With several visible data fields the deepest column level is left to a line of its own
    // further down: depth 3 gives 2 heading lines here and then that line.
    const qint32 headingLines = several ? maxColDepth - 1 : maxColDepth;

    QString text = d(maxRowDepth);
    for (qint32 line = 1; line <= headingLines; ++line) {
        for (qint32 c = 0; c < colCount; c = small(m_cube->GetNextCol(c))) {
            const qint32 depth = m_cube->GetColDepth(c);
            if (several ? line < depth : line <= depth)
                text += m_cube->ColHeading(c, line).toString() + delimiter;
            else if (several)
                text += delimiter;
        }
        // No break after the last heading line, because the code that follows begins with its own.
        if (line < headingLines)
            text += crlf + d(maxRowDepth);
    }
    if (several) {
        text += crlf + d(maxRowDepth);
        const qint32 n = m_cube->ColFields().Count();
        for (qint32 c = 0; c < colCount; c = small(m_cube->GetNextCol(c)))
            text += m_cube->ColHeading(c, n + 1).toString() + delimiter;
    }
    text += crlf;

    const QLocale locale = QLocale();
    for (qint32 r = 0; r < rowCount; r = small(m_cube->GetNextRow(r))) {
        const qint32 depth = small(m_cube->GetRowDepth(r));
        for (qint32 level = 1; level <= depth; ++level) {
            text += m_cube->RowHeading(r, level).toString();
            // A shallow row is padded after its last heading so that its values line up. With
            // maxRowDepth 3 and depth 1, the heading is followed by 3 delimiters and the first
            // value is the fourth entry, as in a row of depth 3.
            text += level == depth && depth < maxRowDepth ? d(maxRowDepth - depth + 1) : delimiter;
        }
        for (qint32 c = 0; c < colCount; c = small(m_cube->GetNextCol(c))) {
            text += platform::VbCompat::CStr(m_cube->DataValue(r, c), locale) + delimiter;
        }
        text += crlf;
    }
    return text;
}

void DynamiCubeExports::ExportToClipboard(const QString& delimiter)
{
    const platform::WaitCursor busy;
    // The text is finished before the clipboard is touched, so an overflow leaves the clipboard's
    // content as it was.
    const QString text = clipboardText(delimiter);
    QApplication::clipboard()->setText(text);
}

} // namespace pivotcontrol
