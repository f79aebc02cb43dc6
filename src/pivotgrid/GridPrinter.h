#pragma once

#include <QPageLayout>
#include <QString>

#include <vector>

class QLocale;
class QPrinter;

namespace pivotgrid {

class PivotGrid;
struct GridFonts;

// Lays the whole grid out on printer pages (across first, then down) and draws them with the grid's
// print settings: margins, header and footer with page numbers, repeated headings, field names, colours,
// forced breaks and scaling to the page width.
class GridPrinter {
public:
    // Draws pages fromPage..toPage (1-based; 0 = from the first / to the last); returns the page count.
    static int print(PivotGrid& grid, QPrinter& printer, int fromPage, int toPage);
    // "&PP" becomes the page count, then "&P" the page number.
    static QString pageText(const QString& caption, int page, int pages);
    // The unit a page is set up in where the locale is: millimetres, or inches where it measures in them.
    static QPageLayout::Unit pageUnit(const QLocale& locale);

private:
    // Row-heading and data column widths on paper: the screen's, widened to what their texts take in the
    // print fonts (up to `widest`), so that a caption cut on screen is printed whole.
    struct Widths {
        std::vector<int> levels, columns;
    };
    static Widths fitWidths(PivotGrid& grid, const GridFonts& fonts, int widest);
};

} // namespace pivotgrid
