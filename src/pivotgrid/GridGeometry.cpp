/*
 * Works out in pixels where the parts of a pivot table lie and how wide its columns must be for
 * their text. A build reads counts, captions, headings and sample cells from the cube, then
 * derives the band heights, the running sums levelX and colX, and the field buttons, in an order
 * where later figures rest on earlier ones. Position lookups search those sums, so a build has to
 * come first. Measured widths outlive a build in caches that forgetMeasures empties. Text widths
 * go through shownPart, which bounds how much of a long string is laid out.
 */
#include "pivotgrid/GridGeometry.h"

#include "pivot/DataItem.h"
#include "pivot/FieldCollection.h"
#include "pivot/PivotCube.h"
#include "platform/TwipsPerPixel.h"

#include <QFontMetrics>

#include <algorithm>

namespace pivotgrid {

namespace {

constexpr int kPadX = 8;              // text inset of cells and headings
constexpr int kButtonGap = 6;
constexpr int kMinColumn = 44;
constexpr int kMaxAutoColumn = 360;
constexpr int kSampleRows = 64;       // rows measured for an automatic column width
constexpr int kManyColumns = 2000;    // beyond this, automatic widths come from a sample of columns
constexpr int kMaxItemsMeasured = 2000;

constexpr int kMostButton = 260;

// The result lies between 56 and kMostButton: a caption 100 pixels wide gives 100 + 16 + 16 = 132.
// Measuring stops at kMostButton because a wider caption is clamped to it anyway.
int buttonWidth(const QFontMetrics& fm, const QString& text)
{
    // text, the filter chevron and the padding
    return std::clamp(GridGeometry::advance(fm, text, kMostButton) + 2 * kPadX + 16, 56, kMostButton);
}

// The first n UTF-16 units of s, one fewer where the n-th would split a surrogate pair.
qsizetype whole(const QString& s, qsizetype n)
{
    // Only a cut inside the text can split a pair, so n at or past the end is returned as it is.
    return n < s.size() && n > 0 && s.at(n - 1).isHighSurrogate() ? n - 1 : n;
}

// The part of a text a place `width` pixels wide can show (shownLength), and its width when it had to be measured
// to know that, else -1.
struct ShownPart {
    qsizetype length = 0;
    int advance = -1;
};

// Tries width + 1 characters first, then doubles until the part overflows the width or kMostShown
// is reached. For width 100 the tries are 101, 202, 404 and so on; a text of 101 characters or
// fewer skips the loop and comes back whole, unmeasured.
ShownPart shownPart(const QFontMetrics& fm, const QString& text, int width)
{
    // Qt lays out the whole string it is handed, whatever length it is asked to measure: each try is a copy.
    for (qsizetype n = std::clamp<qsizetype>(qsizetype(width) + 1, 1, GridGeometry::kMostShown); n < text.size();
         n = std::min(2 * n, GridGeometry::kMostShown)) {
        const qsizetype k = whole(text, n);
        const int advance = fm.horizontalAdvance(text.left(k));
        if (advance > width || n == GridGeometry::kMostShown)
            return {k, advance};
    }
    return {text.size(), -1};
}

} // namespace

qsizetype GridGeometry::shownLength(const QFontMetrics& fm, const QString& text, int width)
{
    return shownPart(fm, text, width).length;
}

QString GridGeometry::elide(const QFontMetrics& fm, const QString& text, int width)
{
    // A column narrower than its padding can yield a negative width, which is treated as no room
    // at all.
    width = std::max(0, width);
    const qsizetype n = shownLength(fm, text, width);
    if (n == text.size())
        return fm.elidedText(text, Qt::ElideRight, width);
    // The part laid out ends in an ellipsis of its own: the text goes on past it.
    return fm.elidedText(text.left(n) + QChar(0x2026), Qt::ElideRight, width);
}

int GridGeometry::advance(const QFontMetrics& fm, const QString& text, int limit)
{
    const ShownPart part = shownPart(fm, text, std::max(0, limit));
    // A part of -1 means the loop ended without settling the width, so the whole text is short
    // enough to be measured here.
    return part.advance >= 0 ? part.advance : fm.horizontalAdvance(text);
}

int GridGeometry::columnAt(int x) const
{
    if (x < 0 || colCount == 0 || x >= colX.back())
        return -1;
    // upper_bound finds the first edge right of x, so a column owns its left edge but not its
    // right one. With colX {0, 50, 120}, x = 49 gives column 0 and x = 50 gives column 1.
    auto it = std::upper_bound(colX.begin(), colX.end(), x);
    return int(it - colX.begin()) - 1;
}

int GridGeometry::levelAt(int x) const
{
    if (x < 0 || x >= dataLeft())
        return 0;
    // The same search as in columnAt without the final subtraction, since levels count from 1:
    // with levelX {0, 100, 180}, x = 100 gives level 2.
    auto it = std::upper_bound(levelX.begin(), levelX.end(), x);
    return int(it - levelX.begin());
}

std::vector<HeadingCell> rowHeadings(pivot::PivotCube& cube, int row)
{
    std::vector<HeadingCell> out;
    const int depth = cube.GetRowDepth(row);
    out.reserve(std::size_t(depth));
    for (int l = 1; l <= depth; ++l) {
        const QVariant v = cube.RowHeading(row, l);
        HeadingCell h;
        if (v.metaType() == QMetaType::fromType<pivot::DataItem>()) {
            const auto item = v.value<pivot::DataItem>();
            h.item = true;
            // The field id fills the upper 32 bits, so items of different fields get different
            // keys even with equal codes, provided the code fits the lower half. colHeadings must
            // build its keys the same way for them to be comparable.
            h.key = quint64(quint32(item.fieldId())) << 32 | item.code();
            h.text = item.Caption();
        } else {
            h.text = v.toString();
        }
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<HeadingCell> colHeadings(pivot::PivotCube& cube, int col, int fieldLevels)
{
    std::vector<HeadingCell> out;
    // A negative level count would turn into a huge size once cast, hence the floor of 0; the loop
    // below then adds nothing.
    out.reserve(std::size_t(std::max(fieldLevels, 0)));
    for (int l = 1; l <= fieldLevels; ++l) {
        const QVariant v = cube.ColHeading(col, l);
        HeadingCell h;
        if (v.metaType() == QMetaType::fromType<pivot::DataItem>()) {
            const auto item = v.value<pivot::DataItem>();
            h.item = true;
            h.key = quint64(quint32(item.fieldId())) << 32 | item.code();
            h.text = item.Caption();
        } else {
            h.text = v.toString();
        }
        out.push_back(std::move(h));
    }
    return out;
}

QString grandTotalCaption(const pivot::Field& positionZero)
{
    return positionZero.isNull() ? QStringLiteral("Total") : positionZero.GroupFooterCaption();
}

void GridGeometry::forgetMeasures()
{
    // An emptied vector no longer matches the size build expects, which makes build refill it with
    // -1 and measure again.
    m_levelWidths.clear();
    m_colWidths.clear();
    m_sharedWidth = -1;
}

int GridGeometry::measuredLevel(int level, const QFontMetrics& fieldFm, const QFontMetrics& headFm, const pivot::Field& f)
{
    // A reference into the cache, so each assignment to w below is also what the next call
    // returns. build must have sized the vector before this runs.
    int& w = m_levelWidths[std::size_t(level)];
    if (w >= 0)
        return w;
    const pivot::ItemCollection items = f.VisibleItems();
    const int n = std::min(items.Count(), kMaxItemsMeasured);
    w = advance(fieldFm, f.Caption(), kMaxAutoColumn) + 2 * kPadX + 16;
    // Once the column is as wide as it may be, no other caption can widen it.
    for (int i = 0; i < n && w < kMaxAutoColumn; ++i)
        w = std::max(w, advance(headFm, items.Item(i).Caption(), kMaxAutoColumn) + 2 * kPadX + iconSize + 6);
    // The padding and icon are added after the text was measured, so the sum can pass the limit
    // and is cut back here.
    w = std::min(w, kMaxAutoColumn);
    return w;
}

// Sizes one column from its deepest heading and a sample of cells, caching the result as
// measuredLevel does. Cells are all measured in the totals font, whichever font they are drawn
// with.
int GridGeometry::measuredColumn(pivot::PivotCube& cube, int c, const QFontMetrics& headFm, const QFontMetrics& totalFm)
{
    int& w = m_colWidths[std::size_t(c)];
    if (w >= 0)
        return w;
    w = kMinColumn;
    const int depth = cube.GetColDepth(c);
    if (depth > 0) {
        const QVariant v = cube.ColHeading(c, depth);
        w = std::max(w, advance(headFm, v.toString(), kMaxAutoColumn) + 2 * kPadX + iconSize + 4);
    }
    const int sample = std::min(rowCount, kSampleRows);
    for (int r = 0; r < sample && w < kMaxAutoColumn; ++r)
        w = std::max(w, advance(totalFm, cube.TextValue(r, c), kMaxAutoColumn) + 2 * kPadX + 8);
    // The last row is read even when it lies beyond the sample: with 1000 rows, rows 0 to 63 and
    // row 999 count. A wider text in between does not widen the column.
    if (rowCount > sample)
        w = std::max(w, advance(totalFm, cube.TextValue(rowCount - 1, c), kMaxAutoColumn) + 2 * kPadX + 8);
    w = std::min(w, kMaxAutoColumn);
    return w;
}

void GridGeometry::build(pivot::PivotCube& cube, const GridFonts& fonts, int viewportWidth,
                         const QHash<int, float>& colWidthTwips, bool pageFieldsVisible, bool pageFieldsWrap,
                         int liveLevel, int liveWidth)
{
    const QFontMetrics cellFm(fonts.cell), headFm(fonts.heading), totalFm(fonts.total), fieldFm(fonts.field);
    rowCount = cube.RowCount();
    colCount = cube.ColCount();
    rowFieldCount = cube.RowFields().Count();
    colFieldCount = cube.ColFields().Count();
    int visibleData = 0;
    const pivot::FieldCollection dataFields = cube.DataFields();
    for (int i = 0; i < dataFields.Count(); ++i)
        visibleData += dataFields.Item(i).Visible() ? 1 : 0;
    dataSplit = visibleData >= 2;
    rowLevels = std::max(rowFieldCount, 1);
    // Two column fields with two visible data fields give 3 bands; no column field and one data
    // field still give 1.
    headingBands = std::max(colFieldCount + (dataSplit ? 1 : 0), 1);
    rowHeight = std::max({cellFm.height(), headFm.height(), totalFm.height()}) + 10;
    bandHeight = std::max(headFm.height(), fieldFm.height()) + 12;
    buttonHeight = fieldFm.height() + 10;
    iconSize = std::clamp(headFm.height() / 2 + 3, 9, 15) | 1;   // odd, so the +/- bars sit on a pixel

    // Row-heading columns: the field's Width, or its widest visible item caption.
    if (m_levelWidths.size() != std::size_t(rowLevels))
        m_levelWidths.assign(std::size_t(rowLevels), -1);
    levelX.assign(1, 0);
    const pivot::FieldCollection rowFields = cube.RowFields();
    for (int l = 0; l < rowLevels; ++l) {
        // This default holds only when there are no row fields, where rowLevels is still 1 and the
        // single heading column needs some width.
        int w = 100;
        // The width being dragged wins over the field's own and the measured one, and leaves the
        // cache untouched.
        if (l == liveLevel) {
            w = liveWidth;
        } else if (l < rowFieldCount) {
            const pivot::Field f = rowFields.ItemByPosition(l);
            if (f.Width() > 0) {
                w = platform::TwipsPerPixel::toPixelsX(f.Width());
            } else {
                w = measuredLevel(l, fieldFm, headFm, f);
            }
        }
        levelX.push_back(levelX.back() + std::max(w, 16));
    }

    // Data columns: explicit widths, else sized to the leaf heading and a sample of cells.
    const int tpp = platform::TwipsPerPixel::x();
    // Only a changed column count resets the cache here. New content in the same number of columns
    // keeps the old widths unless forgetMeasures was called.
    if (m_colWidths.size() != std::size_t(colCount)) {
        m_colWidths.assign(std::size_t(colCount), -1);
        m_sharedWidth = -1;
    }
    if (colCount > kManyColumns && m_sharedWidth < 0) {
        m_sharedWidth = 0;
        // The stride keeps the sample to at most 64 columns: 10000 columns give a step of 157 and
        // 64 measured columns.
        for (int c = 0; c < colCount; c += colCount / 64 + 1)
            m_sharedWidth = std::max(m_sharedWidth, measuredColumn(cube, c, headFm, totalFm));
    }
    colX.assign(std::size_t(colCount) + 1, 0);
    for (int c = 0; c < colCount; ++c) {
        const float twips = colWidthTwips.value(c, 0.0f);
        int w;
        // With 15 twips to the pixel, 1500 twips become 100 pixels. The floor of 1 keeps a tiny
        // explicit width from collapsing to nothing.
        if (twips > 0)
            w = std::max(1, int(std::lround(double(twips) / tpp)));
        else
            w = m_sharedWidth > 0 ? m_sharedWidth : measuredColumn(cube, c, headFm, totalFm);
        colX[std::size_t(c) + 1] = colX[std::size_t(c)] + w;
    }

    // Field buttons.
    buttons.clear();
    auto isFiltered = [](const pivot::Field& f) { return f.HiddenItems().Count() > 0; };
    const int gap = kButtonGap;
    pageBandHeight = 0;
    if (pageFieldsVisible) {
        const pivot::FieldCollection page = cube.PageFields();
        int x = gap, y = gap;
        const int right = std::max(viewportWidth, 200) - gap;
        for (int p = 0; p < page.Count(); ++p) {
            const pivot::Field f = page.ItemByPosition(p);
            const int w = buttonWidth(fieldFm, f.Caption()) + (isFiltered(f) ? 16 : 0);
            // The first button of a line is never wrapped, however wide, as that would only leave
            // an empty line above it.
            if (pageFieldsWrap && x > gap && x + w > right) {
                x = gap;
                y += buttonHeight + gap;
            }
            buttons.push_back({QRect(x, y, w, buttonHeight), f, pivot::PageArea, p, isFiltered(f)});
            x += w + gap;
        }
        // Visible page fields reserve one line of buttons even when the page area holds no field.
        pageBandHeight = y + buttonHeight + gap;
    }
    const int by = pageBandHeight + gap;
    // Data-field buttons share the corner at their captions' widths, wrapping onto further lines when it is too
    // narrow for them side by side; only a caption wider than the whole corner is cut.
    int dataLines = 1;
    {
        const int right = dataLeft() - gap;
        // The floor keeps a button's width positive when the row-heading columns leave hardly any
        // room.
        const int widest = std::max(right - gap, 12);
        int x = gap, y = by;
        for (int p = 0; p < dataFields.Count(); ++p) {
            const pivot::Field f = dataFields.ItemByPosition(p);
            const int w = std::min(buttonWidth(fieldFm, f.Caption()), widest);
            if (x > gap && x + w > right) {
                x = gap;
                y += buttonHeight + gap;
                ++dataLines;
            }
            buttons.push_back({QRect(x, y, w, buttonHeight), f, pivot::DataArea, p, false});
            x += w + gap;
        }
    }
    // This must be set before the row buttons are placed, because dataTop() adds it in.
    buttonBandHeight = dataLines * (buttonHeight + gap) + gap;
    {
        const pivot::FieldCollection cols = cube.ColFields();
        // Column buttons start right of the row headings and stay on one line, running on past the
        // viewport if need be.
        int x = dataLeft() + gap;
        for (int p = 0; p < cols.Count(); ++p) {
            const pivot::Field f = cols.ItemByPosition(p);
            const int w = buttonWidth(fieldFm, f.Caption()) + (isFiltered(f) ? 16 : 0);
            buttons.push_back({QRect(x, by, w, buttonHeight), f, pivot::ColumnArea, p, isFiltered(f)});
            x += w + gap;
        }
    }
    {
        // Top of the last heading band. bandHeight exceeds buttonHeight by at least 2, so the
        // centred buttons keep a margin above and below.
        const int y = dataTop() - bandHeight;
        for (int p = 0; p < rowFieldCount; ++p) {
            const pivot::Field f = rowFields.ItemByPosition(p);
            const int x0 = levelX[std::size_t(p)];
            const int x1 = levelX[std::size_t(p) + 1];
            buttons.push_back({QRect(x0 + 3, y + (bandHeight - buttonHeight) / 2, std::max(x1 - x0 - 6, 8), buttonHeight),
                               f, pivot::RowArea, p, isFiltered(f)});
        }
    }
}

} // namespace pivotgrid
