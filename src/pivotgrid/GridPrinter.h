#pragma once

#include <QString>

class QPrinter;

namespace pivotgrid {

class PivotGrid;

// Lays the whole grid out on printer pages (across first, then down) and draws them with the grid's
// print settings: margins, header and footer with page numbers, repeated headings, field names, colours,
// forced breaks and scaling to the page width.
class GridPrinter {
public:
    // Draws pages fromPage..toPage (1-based; 0 = from the first / to the last); returns the page count.
    static int print(PivotGrid& grid, QPrinter& printer, int fromPage, int toPage);
    // "&PP" becomes the page count, then "&P" the page number.
    static QString pageText(const QString& caption, int page, int pages);
};

} // namespace pivotgrid
