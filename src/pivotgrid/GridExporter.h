#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace pivotgrid {

class PivotGrid;

// The whole grid (not only what is in view) as a table of cells with merged ranges, written as one .xlsx
// sheet or one HTML table. Both are written to a temporary file in the target folder and renamed over it.
class GridExporter {
public:
    struct Options {
        bool includeTotals = true;
        bool formattedNumbers = true;
        bool colors = true;
        bool merge = true;
    };
    struct Cell {
        QString text;
        double number = 0;
        bool isNumber = false;
        QString numberFormat;   // of a numeric cell when formatted numbers are asked for
        QColor back, fore;      // invalid: none
        bool heading = false;
        bool total = false;
    };
    struct Range {
        int r0, c0, r1, c1;
    };
    struct Sheet {
        QString title;   // what the sheet and the page are called
        int rows = 0, cols = 0;
        int titleRows = 0;
        std::vector<Cell> cells;
        std::vector<Range> merges;
        std::vector<int> widthsPx;   // per sheet column
        Cell& at(int r, int c) { return cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)]; }
        const Cell& at(int r, int c) const { return cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)]; }
    };

    // Reads the grid into a sheet; raises FetchAttributes per data cell when colours are asked for.
    static Sheet build(PivotGrid& grid, const Options& options);
    // Each throws PivotError 75 when the file cannot be written; the target is then unchanged.
    static void writeXlsx(const Sheet& sheet, const QString& file);
    static void writeHtml(const Sheet& sheet, const QString& file);
    static QString escapeHtml(const QString& text);
    // A title as a workbook takes it for a sheet's name: at most 31 characters, none of []:*?/\ nor a control
    // character, no apostrophe at either end, not "History"; "Sheet1" when nothing is left.
    static QString sheetName(const QString& title);
};

} // namespace pivotgrid
