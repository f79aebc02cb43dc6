#include "pivotgrid/GridPrinter.h"

#include "pivot/PivotError.h"
#include "pivotgrid/PivotGrid.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace pivotgrid {

namespace {

constexpr double kDefaultMarginInch = 0.5;
constexpr double kDefaultHeaderInch = 0.3;
constexpr int kPad = 5;

double orDefault(float v, double def) { return v > 0 ? double(v) : def; }

// The painter works in 1/96 inch units scaled to the device, so fonts are sized in those units.
QFont printFont(const QFont& f)
{
    QFont out = f;
    const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
    out.setPixelSize(std::max(1, int(std::lround(pt * 96.0 / 72.0))));
    return out;
}

// A run of lines (rows or columns) that go on one page.
struct Chunk {
    int first = 0, last = -1;
};

std::vector<Chunk> paginate(const std::vector<int>& sizes, double room, int forcedEvery)
{
    std::vector<Chunk> out;
    Chunk cur;
    cur.first = 0;
    double used = 0;
    int count = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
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
    if (!sizes.empty()) {
        cur.last = int(sizes.size()) - 1;
        out.push_back(cur);
    }
    if (out.empty())
        out.push_back({0, -1});
    return out;
}

} // namespace

QString GridPrinter::pageText(const QString& caption, int page, int pages)
{
    QString t = caption;
    t.replace(QLatin1String("&PP"), QString::number(pages));
    t.replace(QLatin1String("&P"), QString::number(page));
    return t;
}

int GridPrinter::print(PivotGrid& grid, QPrinter& printer, int fromPage, int toPage)
{
    pivot::PivotCube& cube = *grid.cube();
    const GridGeometry& g = grid.geometry();
    printer.setDocName(grid.PrinterJobName());
    if (grid.PrinterOrientation() == 1)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (grid.PrinterOrientation() == 2)
        printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(orDefault(grid.LeftMargin(), kDefaultMarginInch),
                                     orDefault(grid.TopMargin(), kDefaultMarginInch),
                                     orDefault(grid.RightMargin(), kDefaultMarginInch),
                                     orDefault(grid.BottomMargin(), kDefaultMarginInch)),
                           QPageLayout::Inch);

    QPainter p;
    if (!p.begin(&printer))
        throw pivot::PivotError::fileAccess(QStringLiteral("cannot print"), QStringLiteral("PivotGrid"));
    const double dpi = printer.resolution();
    const QRectF page = printer.pageLayout().paintRectPixels(int(dpi)).translated(
        -printer.pageLayout().paintRectPixels(int(dpi)).topLeft());
    // Work in screen pixels (1/96 inch), scaled to the device.
    double scale = dpi / 96.0;
    const double headerSpace = orDefault(grid.HeaderMargin(), kDefaultHeaderInch) * 96.0 + 14;
    const double footerSpace = orDefault(grid.FooterMargin(), kDefaultHeaderInch) * 96.0 + 14;
    const int spacing = int(std::lround(double(grid.PrinterColumnSpacing()) * 96.0));

    const int levels = g.rowLevels;
    std::vector<int> levelW(static_cast<std::size_t>(levels));
    for (int l = 0; l < levels; ++l)
        levelW[std::size_t(l)] = g.levelX[std::size_t(l) + 1] - g.levelX[std::size_t(l)];
    const int headW = g.dataLeft();
    std::vector<int> colW(static_cast<std::size_t>(g.colCount));
    int dataW = 0;
    for (int c = 0; c < g.colCount; ++c) {
        colW[std::size_t(c)] = g.columnWidth(c) + spacing;
        dataW += colW[std::size_t(c)];
    }
    const bool colNames = grid.PrintColFieldNames() && g.colFieldCount > 0;
    const int lineH = g.rowHeight;
    const int headH = (g.headingBands + (colNames ? 1 : 0)) * g.bandHeight;

    double pageW = page.width() / scale;
    double pageH = page.height() / scale - headerSpace - footerSpace;
    if (grid.PrinterSizeToFit() && headW + dataW > pageW) {
        scale *= pageW / double(headW + dataW);
        pageW = page.width() / scale;
        pageH = page.height() / scale - headerSpace - footerSpace;
    }
    const bool repeatRowHeads = grid.RowHeadingsOnEveryPage();
    const bool repeatColHeads = grid.ColHeadingsOnEveryPage();
    // Columns across: the first page always carries the row headings.
    std::vector<Chunk> colChunks;
    {
        std::vector<int> rest = colW;
        double room = pageW - headW;
        colChunks = paginate(rest, std::max(room, 40.0), grid.ColPageBreak());
        if (!repeatRowHeads && colChunks.size() > 1) {
            // Pages after the first use the full width.
            std::vector<int> tail(colW.begin() + colChunks[0].last + 1, colW.end());
            auto more = paginate(tail, std::max(pageW, 40.0), grid.ColPageBreak());
            colChunks.resize(1);
            for (Chunk ch : more)
                colChunks.push_back({ch.first + colChunks[0].last + 1, ch.last + colChunks[0].last + 1});
        }
    }
    std::vector<Chunk> rowChunks;
    {
        std::vector<int> rowH(static_cast<std::size_t>(g.rowCount), lineH);
        rowChunks = paginate(rowH, std::max(pageH - headH, double(lineH)), grid.RowPageBreak());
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
    const int to = toPage > 0 ? std::min(int(toPage), pages) : pages;

    const bool colours = grid.IncludeColorsInPrintout();
    const QColor gridColour = colours ? grid.colour(cube.GridColor(), QColor(0xC0, 0xC0, 0xC0)) : QColor(0x90, 0x90, 0x90);
    const QColor headBack = colours ? grid.colour(cube.HeadingsBackColor(), Qt::white) : QColor(Qt::white);
    const QColor headFore = colours ? grid.colour(cube.HeadingsForeColor(), Qt::black) : QColor(Qt::black);
    const QColor totalBack = colours ? grid.colour(cube.TotalsBackColor(), Qt::white) : QColor(Qt::white);
    const QColor totalFore = colours ? grid.colour(cube.TotalsForeColor(), Qt::black) : QColor(Qt::black);
    GridFonts fonts = grid.m_fonts;
    for (QFont* f : {&fonts.cell, &fonts.heading, &fonts.total, &fonts.field, &fonts.filteredField})
        *f = printFont(*f);
    const int split = g.dataSplit ? 1 : 0;
    const pivot::Field firstRow = g.rowFieldCount > 0 ? cube.RowFields().ItemByPosition(0) : pivot::Field();
    const pivot::Field firstCol = g.colFieldCount > 0 ? cube.ColFields().ItemByPosition(0) : pivot::Field();
    QPointer<PivotGrid> alive(&grid);
    pivot::CellAttributes attrs;

    auto cellBox = [&](const QRect& r, const QColor& back, const QColor& fore, const QFont& font, const QString& text,
                       Qt::Alignment align) {
        p.fillRect(r, back);
        p.setPen(QPen(gridColour, 0));
        p.drawRect(r);
        p.setFont(font);
        p.setPen(fore);
        p.drawText(r.adjusted(kPad, 0, -kPad, 0), align | Qt::AlignVCenter,
                   GridGeometry::elide(QFontMetrics(font), text, r.width() - 2 * kPad));
    };
    auto caption = [&](const QString& text, const QFont& font, const QColor& back, const QColor& fore, int justify,
                       double y, double h) {
        const QRectF r(0, y, pageW, h);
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
            ++pageNo;
            if (pageNo < from || pageNo > to)
                continue;
            if (!firstPrinted)
                printer.newPage();
            firstPrinted = false;
            p.save();
            p.scale(scale, scale);
            caption(pageText(grid.HeaderCaption(), pageNo, pages), headerFont,
                    grid.colour(cube.HeaderBackColor(), QColor()), grid.colour(cube.HeaderForeColor(), QColor()),
                    grid.HeaderJustification(), 0, headerSpace - 8);
            caption(pageText(grid.FooterCaption(), pageNo, pages), footerFont,
                    grid.colour(cube.FooterBackColor(), QColor()), grid.colour(cube.FooterForeColor(), QColor()),
                    grid.FooterJustification(), page.height() / scale - footerSpace + 8, footerSpace - 8);
            p.translate(0, headerSpace);
            const Chunk rows = rowChunks[rc];
            const Chunk cols = colChunks[cc];
            const bool withRowHeads = cc == 0 || repeatRowHeads;
            const bool withColHeads = rc == 0 || repeatColHeads;
            const int x0 = withRowHeads ? headW : 0;
            const int y0 = withColHeads ? headH : 0;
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
                        const int lx = g.levelX[std::size_t(l)];
                        const QString name = grid.PrintRowFieldNames() && l < g.rowFieldCount
                                                 ? cube.RowFields().ItemByPosition(l).Caption()
                                                 : QString();
                        cellBox(QRect(lx, headH - g.bandHeight, levelW[std::size_t(l)], g.bandHeight), headBack, headFore,
                                fonts.field, name, Qt::AlignLeft);
                    }
                }
                QString prev[16];
                for (int c = cols.first; c <= cols.last; ++c) {
                    const int cx = xs[std::size_t(c - cols.first)];
                    const auto heads = colHeadings(cube, c, cube.GetColDepth(c) - split);
                    const bool total = grid.colIsTotal(c);
                    for (int b = 0; b < g.headingBands; ++b) {
                        QString text;
                        bool isTotalText = false;
                        if (split && b == g.headingBands - 1) {
                            const pivot::Field df = cube.GetDataFieldFromColumn(c);
                            text = df.isNull() ? QString() : df.Caption();
                        } else if (g.colFieldCount == 0) {
                            const pivot::Field df = cube.GetDataFieldFromColumn(c);
                            text = df.isNull() ? QString() : df.Caption();
                        } else if (heads.empty()) {
                            text = b == 0 ? grandTotalCaption(firstCol) : QString();
                            isTotalText = true;
                        } else if (b < int(heads.size())) {
                            text = heads[std::size_t(b)].text;
                            isTotalText = !heads[std::size_t(b)].item;
                            // An item repeated over its neighbours is printed once per page.
                            const QString key = QString::number(heads[std::size_t(b)].key) + text;
                            if (heads[std::size_t(b)].item && b < 16 && c > cols.first && prev[b] == key)
                                text.clear();
                            if (b < 16)
                                prev[b] = key;
                        }
                        const bool t = total && isTotalText;
                        cellBox(QRect(cx, (band0 + b) * g.bandHeight, colW[std::size_t(c)], g.bandHeight),
                                t ? totalBack : headBack, t ? totalFore : headFore, t ? fonts.total : fonts.heading,
                                text, Qt::AlignLeft);
                    }
                }
            }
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
                            const QString key = QString::number(heads[std::size_t(l)].key) + text;
                            if (heads[std::size_t(l)].item && r > rows.first && prevRow[std::size_t(l)] == key)
                                text.clear();
                            prevRow[std::size_t(l)] = key;
                        }
                        const bool t = rowTotal && isTotalText;
                        // A total caption (and the grand total) reaches over the deeper heading columns.
                        const bool spans = isTotalText && (heads.empty() || l == int(heads.size()) - 1);
                        const int w = spans ? g.dataLeft() - g.levelX[std::size_t(l)] : levelW[std::size_t(l)];
                        cellBox(QRect(g.levelX[std::size_t(l)], ry, w, lineH), t ? totalBack : headBack,
                                t ? totalFore : headFore, t ? fonts.total : fonts.heading, text, Qt::AlignLeft);
                        if (spans)
                            break;
                    }
                }
                for (int c = cols.first; c <= cols.last; ++c) {
                    bool ok = true;
                    const PivotGrid::CellPaint cp = grid.cellAttributes(r, c, attrs, true, &ok);
                    if (!ok || !alive) {
                        p.restore();
                        p.end();
                        return pages;
                    }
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
