/*
 * Measures a pivot grid for paper, splits it into pages and paints them on a printer. Layout is
 * done in units of 1/96 inch, and the painter is scaled to the device, so widths, fonts and row
 * heights share one measure whatever the resolution. Printing first widens columns to their texts,
 * then optionally scales the grid to the page width, cuts columns and rows into runs, and paints
 * one page for each pair of runs. Widths, scale and runs must be settled in that order, because
 * each is computed from the one before.
 */
#include "pivotgrid/GridPrinter.h"

#include "pivot/PivotError.h"
#include "pivotgrid/PivotGrid.h"

#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace pivotgrid {

namespace {

constexpr double kDefaultMarginInch = 0.5;
constexpr double kDefaultHeaderInch = 0.3;
// Space left and right of a cell's text. Measuring in widen and eliding in cellBox both count it
// twice, so the two must stay in step or captions that were measured to fit would be cut.
constexpr int kPad = 5;
constexpr double kMostGrowth = 2.0;

// Zero and negative values mean "not set". The margin properties start at 0, so an untouched page
// margin prints as half an inch, and a margin of exactly zero cannot be asked for this way.
double orDefault(float v, double def) { return v > 0 ? double(v) : def; }

// A column wide enough for its texts in the print fonts, never narrower than on screen nor wider than the page.
void widen(int& width, const QFontMetrics& fm, const QString& text, int widest)
{
    // A text 100 units wide asks for 112: 5 of padding on each side and 2 to spare. The cap
    // applies to what the text asks for; a width that comes in larger than the cap is kept.
    width = std::max(width, std::min(GridGeometry::advance(fm, text, widest) + 2 * kPad + 2, widest));
}

// Two columns show the same items down to a heading band: an item over several columns is one cell across them.
bool sameItems(const std::vector<HeadingCell>& a, const std::vector<HeadingCell>& b, std::size_t band)
{
    // Columns whose headings end above this band, such as totals at a shallower level, do not
    // merge with a neighbour here.
    if (a.size() <= band || b.size() <= band)
        return false;
    // The levels above the band are compared too. Otherwise the same item under two different
    // parents, standing side by side, would be drawn as one cell.
    for (std::size_t l = 0; l <= band; ++l)
        if (!a[l].item || !b[l].item || a[l].key != b[l].key)
            return false;
    return true;
}

// The painter works in 1/96 inch units scaled to the device, so fonts are sized in those units.
QFont printFont(const QFont& f)
{
    QFont out = f;
    // A font sized in pixels reports no point size, so 9 points stand in for it. 9 points become
    // 12 units; at 600 dpi the painter's scale of 6.25 turns them into 75 device pixels, which is
    // 9 points on paper again.
    const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
    out.setPixelSize(std::max(1, int(std::lround(pt * 96.0 / 72.0))));
    return out;
}

// A run of lines (rows or columns) that go on one page.
struct Chunk {
    // Both ends are inclusive, so last = -1 with first = 0 is an empty run and loops over it do
    // nothing.
    int first = 0, last = -1;
};

// Fills pages greedily in order. Sizes 40, 40, 40 in a room of 100 give the runs 0..1 and 2..2. A
// forcedEvery of 0 or less sets no limit on the number of lines; otherwise whichever limit is
// reached first ends the page.
std::vector<Chunk> paginate(const std::vector<int>& sizes, double room, int forcedEvery)
{
    std::vector<Chunk> out;
    Chunk cur;
    cur.first = 0;
    double used = 0;
    int count = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        // A page is closed only once it holds a line, so a line larger than the room gets a page
        // to itself instead of producing an empty one before it. A line that fits exactly stays.
        const bool full = count > 0 && (used + sizes[std::size_t(i)] > room || (forcedEvery > 0 && count >= forcedEvery));
        if (full) {
            cur.last = i - 1;
            out.push_back(cur);
            cur.first = i;
            used = 0;
            count = 0;
        }
        used += sizes[std::size_t(i)];
        ++count;
    }
    // The loop closes a run only when the next line does not fit, so the last run is still open
    // here.
    if (!sizes.empty()) {
        cur.last = int(sizes.size()) - 1;
        out.push_back(cur);
    }
    // Without lines there is still one empty run. The page count is a product of two run counts,
    // so a grid without rows still gets a page with its captions and column headings.
    if (out.empty())
        out.push_back({0, -1});
    return out;
}

} // namespace

QPageLayout::Unit GridPrinter::pageUnit(const QLocale& locale)
{
    // Both the US and the UK imperial systems count as inches here.
    return locale.measurementSystem() == QLocale::MetricSystem ? QPageLayout::Millimeter : QPageLayout::Inch;
}

// Measures every row and column of the grid, not just the pages asked for, so a column has the
// same width and the page breaks fall in the same places whatever range is printed. The fonts must
// already be sized by printFont, since the results are in layout units.
GridPrinter::Widths GridPrinter::fitWidths(PivotGrid& grid, const GridFonts& fonts, int widest)
{
    pivot::PivotCube& cube = *grid.cube();
    const GridGeometry& g = grid.geometry();
    const QFontMetrics headFm(fonts.heading), totalFm(fonts.total), cellFm(fonts.cell), fieldFm(fonts.field);
    Widths out;
    for (int l = 0; l < g.rowLevels; ++l) {
        int w = g.levelX[std::size_t(l) + 1] - g.levelX[std::size_t(l)];
        if (grid.PrintRowFieldNames() && l < g.rowFieldCount)
            widen(w, fieldFm, cube.RowFields().ItemByPosition(l).Caption(), widest);
        out.levels.push_back(w);
    }
    for (int r = 0; r < g.rowCount; ++r) {
        const auto heads = rowHeadings(cube, r);
        // Total captions are left out: they are drawn across the deeper heading columns and need
        // not fit into their own.
        for (std::size_t l = 0; l < heads.size() && l < out.levels.size(); ++l)
            if (heads[l].item)
                widen(out.levels[l], headFm, heads[l].text, widest);
    }
    // A column's own texts: its data field's caption, a total's caption and its cells.
    const int split = g.dataSplit ? 1 : 0;
    std::vector<std::vector<HeadingCell>> heads;
    for (int c = 0; c < g.colCount; ++c) {
        int w = g.columnWidth(c);
        const pivot::Field df = cube.GetDataFieldFromColumn(c);
        // With split data the deepest heading level is the data field's, which is measured and
        // drawn separately, so one level less is asked for.
        heads.push_back(colHeadings(cube, c, cube.GetColDepth(c) - split));
        // The same condition under which print draws the data field's caption in a column; the two
        // must change together.
        if ((split || g.colFieldCount == 0) && !df.isNull())
            widen(w, headFm, df.Caption(), widest);
        if (!heads.back().empty() && !heads.back().back().item)
            widen(w, totalFm, heads.back().back().text, widest);
        for (int r = 0; r < g.rowCount; ++r)
            widen(w, grid.rowIsTotal(r) || grid.colIsTotal(c) ? totalFm : cellFm, cube.TextValue(r, c), widest);
        out.columns.push_back(w);
    }
    // An item is drawn across the run of columns under it: what its caption lacks is shared out among them.
    for (std::size_t band = 0; band < std::size_t(std::max(g.colFieldCount, 0)); ++band) {
        for (std::size_t c = 0; c < heads.size();) {
            std::size_t end = c;
            while (end + 1 < heads.size() && sameItems(heads[end + 1], heads[c], band))
                ++end;
            if (heads[c].size() > band && heads[c][band].item) {
                int run = 0;
                for (std::size_t k = c; k <= end; ++k)
                    run += out.columns[k];
                // Starting from zero yields what the caption alone asks for, to be held against
                // the whole run rather than against one column.
                int needed = 0;
                widen(needed, headFm, heads[c][band].text, widest);
                const int missing = needed - run;
                const int n = int(end - c + 1);
                // The last column takes the remainder: 11 units missing over 3 columns are shared
                // out as 3, 3 and 5.
                for (std::size_t k = c; k <= end && missing > 0; ++k)
                    out.columns[k] += missing / n + (k == end ? missing % n : 0);
            }
            c = end + 1;
        }
    }
    return out;
}

QString GridPrinter::pageText(const QString& caption, int page, int pages)
{
    QString t = caption;
    // The longer mark goes first, or its "&P" would be taken for the page number and leave a stray
    // "P". "&P de &PP" on page 2 of 7 becomes "&P de 7", then "2 de 7".
    t.replace(QLatin1String("&PP"), QString::number(pages));
    t.replace(QLatin1String("&P"), QString::number(page));
    return t;
}

// The grid must have a cube. The result is the page count of the whole layout, even if only a
// range was drawn or drawing stopped midway. Throws a PivotError when painting cannot begin on the
// printer.
int GridPrinter::print(PivotGrid& grid, QPrinter& printer, int fromPage, int toPage)
{
    pivot::PivotCube& cube = *grid.cube();
    const GridGeometry& g = grid.geometry();
    printer.setDocName(grid.PrinterJobName());
    // The grid's orientation and margins go onto a printer that nobody laid out yet (its layout still in
    // points, Qt's mark of a default one); the choices of the preview's page setup stay after that.
    if (printer.pageLayout().units() == QPageLayout::Point) {
        // Any value other than 1 or 2 leaves the printer's own orientation.
        if (grid.PrinterOrientation() == 1)
            printer.setPageOrientation(QPageLayout::Portrait);
        else if (grid.PrinterOrientation() == 2)
            printer.setPageOrientation(QPageLayout::Landscape);
        const QMarginsF inches(orDefault(grid.LeftMargin(), kDefaultMarginInch), orDefault(grid.TopMargin(), kDefaultMarginInch),
                               orDefault(grid.RightMargin(), kDefaultMarginInch),
                               orDefault(grid.BottomMargin(), kDefaultMarginInch));
        const QPageLayout::Unit unit = pageUnit(QLocale());
        // The margins are held in inches: 0.5 becomes 12.7 where the page is set up in
        // millimetres.
        printer.setPageMargins(unit == QPageLayout::Inch ? inches : inches * 25.4, unit);
    }

    QPainter p;
    if (!p.begin(&printer))
        throw pivot::PivotError::fileAccess(QStringLiteral("cannot print"), QStringLiteral("PivotGrid"));
    const double dpi = printer.resolution();
    // The painter's origin is the corner of the printable area, so the rectangle is moved to 0,0
    // and only its size matters from here on.
    const QRectF page = printer.pageLayout().paintRectPixels(int(dpi)).translated(
        -printer.pageLayout().paintRectPixels(int(dpi)).topLeft());
    // Work in screen pixels (1/96 inch), scaled to the device: the page's size in them; the grid may be
    // scaled again (scale) to fit its width, its header and footer not.
    const double pageScale = dpi / 96.0;
    // At 600 dpi the page scale is 6.25, so a printable width of 4800 device pixels is 768 units,
    // or 8 inches.
    const QSizeF paper = page.size() / pageScale;
    double scale = 1.0;
    // The unset margin of 0.3 inch gives 28.8 + 14 = 42.8 units. The caption is drawn 8 units less
    // high, which leaves a gap between it and the grid.
    const double headerSpace = orDefault(grid.HeaderMargin(), kDefaultHeaderInch) * 96.0 + 14;
    const double footerSpace = orDefault(grid.FooterMargin(), kDefaultHeaderInch) * 96.0 + 14;
    const int spacing = int(std::lround(double(grid.PrinterColumnSpacing()) * 96.0));

    // A copy, so that resizing the fonts for print leaves the grid's screen fonts alone.
    GridFonts fonts = grid.m_fonts;
    for (QFont* f : {&fonts.cell, &fonts.heading, &fonts.total, &fonts.field, &fonts.filteredField})
        *f = printFont(*f);
    const int split = g.dataSplit ? 1 : 0;
    const pivot::Field firstRow = g.rowFieldCount > 0 ? cube.RowFields().ItemByPosition(0) : pivot::Field();
    const pivot::Field firstCol = g.colFieldCount > 0 ? cube.ColFields().ItemByPosition(0) : pivot::Field();

    const Widths widths = fitWidths(grid, fonts, std::max(40, int(paper.width()) - 2 * kPad));
    const int levels = g.rowLevels;
    const std::vector<int>& levelW = widths.levels;
    // Holds one edge more than there are levels: widths 80 and 60 give 0, 80, 140. The last edge
    // is the width of the whole row-heading block.
    std::vector<int> levelX(1, 0);
    for (int w : levelW)
        levelX.push_back(levelX.back() + w);
    const int headW = levelX.back();
    std::vector<int> colW = widths.columns;
    int dataW = 0;
    for (int& w : colW) {
        // The spacing becomes part of the column, so the cell's fill and border cover it and
        // pagination counts it.
        w += spacing;
        dataW += w;
    }
    const bool colNames = grid.PrintColFieldNames() && g.colFieldCount > 0;
    const int lineH = g.rowHeight;
    const int headH = (g.headingBands + (colNames ? 1 : 0)) * g.bandHeight;

    double pageW = paper.width();
    double pageH = paper.height() - headerSpace - footerSpace;
    // Sized to fit, the grid's width is the page's: a wide grid shrinks onto it, a narrow one grows to
    // fill it (a landscape page especially), at most to twice its size so that few columns do not print
    // in poster letters.
    if (grid.PrinterSizeToFit() && headW + dataW > 0) {
        // Dividing the page by the scale lets pagination go on with unscaled widths. On 768 units,
        // a grid 1536 wide gets scale 0.5 and a page 1536 wide; one 300 wide would get 2.56, is
        // held at 2, and sees a page 384 wide.
        scale = std::min(pageW / double(headW + dataW), kMostGrowth);
        pageW /= scale;
        pageH /= scale;
    }
    const bool repeatRowHeads = grid.RowHeadingsOnEveryPage();
    const bool repeatColHeads = grid.ColHeadingsOnEveryPage();
    // Columns across: the first page always carries the row headings.
    std::vector<Chunk> colChunks;
    {
        std::vector<int> rest = colW;
        double room = pageW - headW;
        // Assumes row headings on each page. If they are not repeated, only the first run holds
        // good and the rest is cut again below. The floor of 40 keeps some room when the headings
        // fill the page.
        colChunks = paginate(rest, std::max(room, 40.0), grid.ColPageBreak());
        if (!repeatRowHeads && colChunks.size() > 1) {
            // Pages after the first use the full width.
            std::vector<int> tail(colW.begin() + colChunks[0].last + 1, colW.end());
            auto more = paginate(tail, std::max(pageW, 40.0), grid.ColPageBreak());
            colChunks.resize(1);
            // The tail was numbered from 0, so its runs are moved behind the first one. Eight
            // columns of 150 on a page of 700 with 200 of headings: the first run is 0..2, the
            // tail gives 0..3 and 4..4, which become 3..6 and 7..7.
            for (Chunk ch : more)
                colChunks.push_back({ch.first + colChunks[0].last + 1, ch.last + colChunks[0].last + 1});
        }
    }
    std::vector<Chunk> rowChunks;
    {
        std::vector<int> rowH(static_cast<std::size_t>(g.rowCount), lineH);
        rowChunks = paginate(rowH, std::max(pageH - headH, double(lineH)), grid.RowPageBreak());
        // The same second pass as for the columns: without repeated column headings, later pages
        // have the heading height free for rows.
        if (!repeatColHeads && rowChunks.size() > 1) {
            std::vector<int> tail(rowH.begin() + rowChunks[0].last + 1, rowH.end());
            auto more = paginate(tail, std::max(pageH, double(lineH)), grid.RowPageBreak());
            rowChunks.resize(1);
            for (Chunk ch : more)
                rowChunks.push_back({ch.first + rowChunks[0].last + 1, ch.last + rowChunks[0].last + 1});
        }
    }
    const int pages = int(colChunks.size() * rowChunks.size());
    const int from = fromPage > 0 ? fromPage : 1;
    // The end is cut to the page count, the start is not, so a start beyond the last page draws
    // nothing.
    const int to = toPage > 0 ? std::min(int(toPage), pages) : pages;

    const bool colours = grid.IncludeColorsInPrintout();
    const QColor gridColour = colours ? grid.colour(cube.GridColor(), QColor(0xC0, 0xC0, 0xC0)) : QColor(0x90, 0x90, 0x90);
    const QColor headBack = colours ? grid.colour(cube.HeadingsBackColor(), Qt::white) : QColor(Qt::white);
    const QColor headFore = colours ? grid.colour(cube.HeadingsForeColor(), Qt::black) : QColor(Qt::black);
    const QColor totalBack = colours ? grid.colour(cube.TotalsBackColor(), Qt::white) : QColor(Qt::white);
    const QColor totalFore = colours ? grid.colour(cube.TotalsForeColor(), Qt::black) : QColor(Qt::black);
    // Becomes null if the grid is destroyed while its cells are being asked for. The cell loop
    // checks it before touching the grid again.
    QPointer<PivotGrid> alive(&grid);
    pivot::CellAttributes attrs;

    // Fill, border and text go in this order so that the fill covers neither of the others. Text
    // too long for the padded width is elided.
    auto cellBox = [&](const QRect& r, const QColor& back, const QColor& fore, const QFont& font, const QString& text,
                       Qt::Alignment align) {
        p.fillRect(r, back);
        // A pen of width 0 is one device pixel wide at any scale, so lines do not thicken when the
        // grid is enlarged.
        p.setPen(QPen(gridColour, 0));
        p.drawRect(r);
        p.setFont(font);
        p.setPen(fore);
        p.drawText(r.adjusted(kPad, 0, -kPad, 0), align | Qt::AlignVCenter,
                   GridGeometry::elide(QFontMetrics(font), text, r.width() - 2 * kPad));
    };
    // Works in page units across the full paper width, so it must be called before the grid's own
    // scale is applied. A justification other than 0 or 2 centres, and an invalid background
    // colour means no fill.
    auto caption = [&](const QString& text, const QFont& font, const QColor& back, const QColor& fore, int justify,
                       double y, double h) {
        const QRectF r(0, y, paper.width(), h);
        if (colours && back.isValid())
            p.fillRect(r, back);
        p.setFont(font);
        p.setPen(colours && fore.isValid() ? fore : QColor(Qt::black));
        const Qt::Alignment a = justify == 0 ? Qt::AlignLeft : justify == 2 ? Qt::AlignRight : Qt::AlignHCenter;
        p.drawText(r, a | Qt::AlignVCenter, text);
    };
    const QFont headerFont = printFont(grid.qFont(cube.HeaderFont().data()));
    const QFont footerFont = printFont(grid.qFont(cube.FooterFont().data()));

    int pageNo = 0;
    bool firstPrinted = true;
    for (std::size_t rc = 0; rc < rowChunks.size(); ++rc) {
        for (std::size_t cc = 0; cc < colChunks.size(); ++cc) {
            // Skipped pages are counted too, so printing pages 3 to 4 of 10 shows the numbers 3
            // and 4. With three column runs, page 4 is the second row run with the first column
            // run.
            ++pageNo;
            if (pageNo < from || pageNo > to)
                continue;
            // Beginning to paint already opened the first page; a break before it would put out a
            // blank sheet.
            if (!firstPrinted)
                printer.newPage();
            firstPrinted = false;
            p.save();
            p.scale(pageScale, pageScale);
            caption(pageText(grid.HeaderCaption(), pageNo, pages), headerFont,
                    grid.colour(cube.HeaderBackColor(), QColor()), grid.colour(cube.HeaderForeColor(), QColor()),
                    grid.HeaderJustification(), 0, headerSpace - 8);
            caption(pageText(grid.FooterCaption(), pageNo, pages), footerFont,
                    grid.colour(cube.FooterBackColor(), QColor()), grid.colour(cube.FooterForeColor(), QColor()),
                    grid.FooterJustification(), paper.height() - footerSpace + 8, footerSpace - 8);
            p.translate(0, headerSpace);
            // Applied after the move below the header, so the header's space keeps its size and
            // only the grid is scaled. The save and restore around the page keep these transforms
            // from piling up.
            p.scale(scale, scale);
            const Chunk rows = rowChunks[rc];
            const Chunk cols = colChunks[cc];
            const bool withRowHeads = cc == 0 || repeatRowHeads;
            const bool withColHeads = rc == 0 || repeatColHeads;
            const int x0 = withRowHeads ? headW : 0;
            const int y0 = withColHeads ? headH : 0;
            // Indexed from the page's first column, whereas colW is indexed by grid column; the
            // drawing below has to convert between the two.
            std::vector<int> xs;   // left edge of each printed column
            int x = x0;
            for (int c = cols.first; c <= cols.last; ++c) {
                xs.push_back(x);
                x += colW[std::size_t(c)];
            }
            if (withColHeads) {
                int band0 = 0;
                if (colNames) {
                    QStringList names;
                    for (int i = 0; i < g.colFieldCount; ++i)
                        names << cube.ColFields().ItemByPosition(i).Caption();
                    cellBox(QRect(x0, 0, std::max(x - x0, 1), g.bandHeight), headBack, headFore, fonts.field,
                            names.join(QLatin1String(" / ")), Qt::AlignLeft);
                    band0 = 1;
                }
                if (withRowHeads) {
                    for (int l = 0; l < levels; ++l) {
                        const int lx = levelX[std::size_t(l)];
                        const QString name = grid.PrintRowFieldNames() && l < g.rowFieldCount
                                                 ? cube.RowFields().ItemByPosition(l).Caption()
                                                 : QString();
                        // Field names stand in the lowest band, directly above the first row.
                        // Levels without a row field get an empty cell, so the block stays filled.
                        cellBox(QRect(lx, headH - g.bandHeight, levelW[std::size_t(l)], g.bandHeight), headBack, headFore,
                                fonts.field, name, Qt::AlignLeft);
                    }
                }
                std::vector<std::vector<HeadingCell>> heads;
                for (int c = cols.first; c <= cols.last; ++c)
                    heads.push_back(colHeadings(cube, c, cube.GetColDepth(c) - split));
                for (std::size_t i = 0; i < heads.size(); ++i) {
                    const int c = cols.first + int(i);
                    const bool total = grid.colIsTotal(c);
                    for (int b = 0; b < g.headingBands; ++b) {
                        QString text;
                        bool isTotalText = false;
                        std::size_t last = i;
                        // The data field's caption takes the lowest band when data is split, and
                        // each band when there are no column fields.
                        if ((split && b == g.headingBands - 1) || g.colFieldCount == 0) {
                            const pivot::Field df = cube.GetDataFieldFromColumn(c);
                            text = df.isNull() ? QString() : df.Caption();
                        } else if (heads[i].empty()) {
                            text = b == 0 ? grandTotalCaption(firstCol) : QString();
                            isTotalText = true;
                        } else if (b < int(heads[i].size())) {
                            const HeadingCell& h = heads[i][std::size_t(b)];
                            text = h.text;
                            isTotalText = !h.item;
                            // An item over several columns is one cell across them, once on each page.
                            if (h.item && i > 0 && sameItems(heads[i - 1], heads[i], std::size_t(b)))
                                continue;
                            while (h.item && last + 1 < heads.size() && sameItems(heads[last + 1], heads[i], std::size_t(b)))
                                ++last;
                        }
                        // Both must hold: in a subtotal column, the items above the total's
                        // caption keep the heading look.
                        const bool t = total && isTotalText;
                        // From the first column's left edge to the last one's right edge: three
                        // columns of 100 from 0 give 200 + 100 - 0 = 300. Without a merge, last
                        // equals i and this is the column's own width.
                        const int width = xs[last] + colW[std::size_t(cols.first) + last] - xs[i];
                        cellBox(QRect(xs[i], (band0 + b) * g.bandHeight, width, g.bandHeight),
                                t ? totalBack : headBack, t ? totalFore : headFore, t ? fonts.total : fonts.heading,
                                text, Qt::AlignLeft);
                    }
                }
            }
            // Starts afresh on each page, and the first row of a page is not compared either, so
            // every page names its items in full at the top.
            std::vector<QString> prevRow(static_cast<std::size_t>(levels));
            for (int r = rows.first; r <= rows.last; ++r) {
                const int ry = y0 + (r - rows.first) * lineH;
                const bool rowTotal = grid.rowIsTotal(r);
                if (withRowHeads) {
                    const auto heads = rowHeadings(cube, r);
                    for (int l = 0; l < levels; ++l) {
                        QString text;
                        bool isTotalText = false;
                        if (heads.empty()) {
                            text = l == 0 ? grandTotalCaption(firstRow) : QString();
                            isTotalText = true;
                        } else if (l < int(heads.size())) {
                            text = heads[std::size_t(l)].text;
                            isTotalText = !heads[std::size_t(l)].item;
                            // Built before the text may be cleared, so in a run of three equal
                            // rows the third still matches and is left blank like the second.
                            const QString key = QString::number(heads[std::size_t(l)].key) + text;
                            if (heads[std::size_t(l)].item && r > rows.first && prevRow[std::size_t(l)] == key)
                                text.clear();
                            prevRow[std::size_t(l)] = key;
                        }
                        const bool t = rowTotal && isTotalText;
                        // A total caption (and the grand total) reaches over the deeper heading columns.
                        const bool spans = isTotalText && (heads.empty() || l == int(heads.size()) - 1);
                        // With level edges 0, 80, 140, 200, a total at the second level is 200 -
                        // 80 = 120 wide. The loop then stops, since cells of deeper levels would
                        // paint over the caption.
                        const int w = spans ? headW - levelX[std::size_t(l)] : levelW[std::size_t(l)];
                        cellBox(QRect(levelX[std::size_t(l)], ry, w, lineH), t ? totalBack : headBack,
                                t ? totalFore : headFore, t ? fonts.total : fonts.heading, text, Qt::AlignLeft);
                        if (spans)
                            break;
                    }
                }
                for (int c = cols.first; c <= cols.last; ++c) {
                    bool ok = true;
                    const PivotGrid::CellPaint cp = grid.cellAttributes(r, c, attrs, true, &ok);
                    // A failed cell or a vanished grid ends the printing here. The painter is
                    // closed first, and nothing of the grid is used on the way out.
                    if (!ok || !alive) {
                        p.restore();
                        p.end();
                        return pages;
                    }
                    // Without colours the cell's own colours are ignored, but its text and its
                    // total font still apply.
                    const QColor back = colours ? cp.back : QColor(Qt::white);
                    const QColor fore = colours ? cp.fore : QColor(Qt::black);
                    cellBox(QRect(xs[std::size_t(c - cols.first)], ry, colW[std::size_t(c)], lineH), back, fore,
                            cp.total ? fonts.total : fonts.cell, cp.text, Qt::AlignRight);
                }
            }
            p.restore();
        }
    }
    p.end();
    return pages;
}

} // namespace pivotgrid
