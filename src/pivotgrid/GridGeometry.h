#pragma once

#include "pivot/Field.h"
#include "pivotgrid/HitRecord.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>

#include <vector>

namespace pivot {
class PivotCube;
}

namespace pivotgrid {

// The fonts the grid draws with, resolved from the cube's font objects.
struct GridFonts {
    QFont cell, heading, total, field, filteredField;
};

// A field button of the page band, the column-button band, the row-button band or the data-button band.
struct FieldButton {
    QRect rect;           // table coordinates (the page, column and data buttons never scroll)
    pivot::Field field;
    int orientation = 0;  // 1 column, 2 row, 3 data, 4 page
    int position = 0;
    bool filtered = false;
};

// One heading as the grid shows it: an item of a field, or a text (total captions, data-field captions).
struct HeadingCell {
    QString text;
    bool item = false;
    quint64 key = 0;      // field id and item code of an item
};

// Where everything of the grid lies, in table coordinates (before scrolling). From the top: the page band,
// the band of column-field buttons (data-field buttons at its left), the column-heading bands (the row-field
// buttons sit in the last one, left of the data area), then the rows. Row-heading columns are one per row
// field. Rebuilt whenever the cube, the fonts, the widths or the viewport width change; what it measured of the
// content is kept until forgetMeasures().
class GridGeometry {
public:
    // Column widths in pixels: explicit widths (> 0) win; others are sized to their content.
    // liveLevel/liveWidth: a row-heading column being resized (its width in pixels), or -1.
    void build(pivot::PivotCube& cube, const GridFonts& fonts, int viewportWidth, const QHash<int, float>& colWidthTwips,
               bool pageFieldsVisible, bool pageFieldsWrap, int liveLevel = -1, int liveWidth = 0);

    int rowCount = 0;
    int colCount = 0;
    int rowLevels = 1;         // row-heading columns (at least one)
    int colFieldCount = 0;
    int rowFieldCount = 0;
    bool dataSplit = false;    // 2 or more visible data fields: the last heading band is the data level
    int headingBands = 1;
    int rowHeight = 22;
    int bandHeight = 22;
    int buttonHeight = 22;
    int pageBandHeight = 0;
    int buttonBandHeight = 0;
    int iconSize = 9;
    std::vector<int> levelX;   // prefix sums of row-heading column widths (rowLevels + 1)
    std::vector<int> colX;     // prefix sums of data column widths (colCount + 1)
    std::vector<FieldButton> buttons;

    int dataLeft() const { return levelX.back(); }
    int headingsTop() const { return pageBandHeight + buttonBandHeight; }
    int dataTop() const { return headingsTop() + headingBands * bandHeight; }
    int tableWidth() const { return dataLeft() + colX.back(); }
    int tableHeight() const { return dataTop() + rowCount * rowHeight; }
    int columnWidth(int c) const { return colX[std::size_t(c) + 1] - colX[std::size_t(c)]; }
    // Data column at a data-area x (0 = left edge of column 0), or -1.
    int columnAt(int x) const;
    int rowAt(int y) const { return y < 0 || rowHeight <= 0 ? -1 : (y / rowHeight < rowCount ? y / rowHeight : -1); }
    // Heading level (1-based) of a row-heading x, or 0.
    int levelAt(int x) const;

    // A text as `width` pixels show it, cut with an ellipsis where it is wider; no more of it is laid out than
    // that place shows (shownLength).
    static QString elide(const QFontMetrics& fm, const QString& text, int width);
    // The width of a text in pixels, measured no further than `limit`: a text wider than that may answer any width
    // above it. Headings, items and cells of a cube may be long; what no place of the grid shows is never measured.
    static int advance(const QFontMetrics& fm, const QString& text, int limit);
    // How many characters of a text a place `width` pixels wide can show: as many as its pixels (a character that
    // takes room takes a pixel at least), more while those prove narrower than the place, never more than
    // kMostShown; the whole text when it is shorter. A surrogate pair is never split.
    static qsizetype shownLength(const QFontMetrics& fm, const QString& text, int width);
    static constexpr qsizetype kMostShown = 4096;

    // The widths measured from the content (row-heading columns and data columns sized to their texts) are kept from
    // one build to the next, so that a resize or a scroll lays the grid out again without measuring a text; the
    // grid forgets them whenever the cube, its fonts or the widths change.
    void forgetMeasures();

private:
    int measuredLevel(int level, const QFontMetrics& fieldFm, const QFontMetrics& headFm, const pivot::Field& f);
    int measuredColumn(pivot::PivotCube& cube, int c, const QFontMetrics& headFm, const QFontMetrics& totalFm);

    std::vector<int> m_levelWidths;   // per row-heading column, -1 until measured
    std::vector<int> m_colWidths;     // per data column, -1 until measured
    int m_sharedWidth = -1;           // the sampled width of a grid of very many columns, -1 until measured
};

// Reads the heading cells of one line: levels 1..depth of a row or a column (the data level excluded).
std::vector<HeadingCell> rowHeadings(pivot::PivotCube& cube, int row);
std::vector<HeadingCell> colHeadings(pivot::PivotCube& cube, int col, int fieldLevels);
// Caption of a grand-total line of an axis whose position-0 field is given (null: no field).
QString grandTotalCaption(const pivot::Field& positionZero);

} // namespace pivotgrid
