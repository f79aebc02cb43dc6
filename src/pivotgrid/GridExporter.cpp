/*
 * Exports a pivot grid as an Excel workbook or an HTML page. `build` reads the grid and its cube
 * once into a Sheet, a plain table of cells with merged ranges and column widths, and both writers
 * work from that Sheet alone. The Sheet has an optional title line on top, then the heading bands,
 * then the data lines, with the row headings in the leftmost columns. Each writer fills a
 * temporary file and commits it as its last step, so an earlier failure throws before the target
 * is replaced. File failures leave as PivotError.
 */
#include "pivotgrid/GridExporter.h"

#include "pivot/PivotError.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/UserFile.h"
#include "platform/VbFormat.h"

#include <QFile>
#include <QHash>

#include <charconv>
#include <cmath>
#include <optional>

#include <xlsxwriter.h>
#include <zip.h>

namespace pivotgrid {

namespace {

const QString kSource = QStringLiteral("PivotGrid");

// One heading cell of the export: its text, the key that decides merging with its neighbours ("" never merges)
// and how far it reaches across the other direction (bands of a column heading, levels of a row heading).
struct HeadPlan {
    QString text;
    // For fields that do merge this is the whole path from the outermost level, so equal captions
    // under different parents stay apart.
    QString key;
    int span = 1;
    bool total = false;
    // False where a longer heading of the same line already covers the position, or where there is
    // nothing to show; layOut skips such entries.
    bool present = false;
};

// Joins the first `upto` headings into one key, stopping early when there are fewer. The prefix
// keeps an item's key from matching a total's text: an item with key 3 followed by a heading
// "Total" gives "i3/tTotal/".
QString pathKey(const std::vector<HeadingCell>& heads, int upto)
{
    QString k;
    for (int l = 0; l < upto && l < int(heads.size()); ++l)
        k += heads[std::size_t(l)].item ? QStringLiteral("i%1/").arg(heads[std::size_t(l)].key)
                                         : QStringLiteral("t%1/").arg(heads[std::size_t(l)].text);
    return k;
}

// For DisplayAs 1 to 3 the field's own format counts only if it has a percent sign; "#,##0" is
// replaced by "0.00%", while "0.0%" stays. A null field gives an empty format, which the workbook
// writer leaves unset.
QString dataFormat(const pivot::Field& f)
{
    if (f.isNull())
        return {};
    const int displayAs = f.DisplayAs();
    if (displayAs >= 1 && displayAs <= 3)
        return f.NumberFormat().contains(QLatin1Char('%')) ? f.NumberFormat() : QStringLiteral("0.00%");
    return f.NumberFormat();
}

// The text that gives a number back: libxlsxwriter writes every number with 16 significant digits, which give back
// most doubles but not all (1000000000000000.125 reads back as 1e15); those are written again with the fewest digits
// that do, 17 at most. Empty when 16 do.
QByteArray textGivingBack(double v)
{
    // to_chars writes no terminating zero, so the end pointer marks the length. 32 bytes hold the
    // longest case: sign, 17 digits, point and exponent.
    char text[32];
    const auto sixteen = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 16);
    double back = 0;
    std::from_chars(text, sixteen.ptr, back);
    // 0.1 reads back unchanged and returns empty. 0.30000000000000004 becomes 0.3 at 16 digits,
    // which is another double, so it goes on to the shortest form with its 17 digits.
    if (back == v)
        return {};
    const auto shortest = std::to_chars(text, text + sizeof text, v);
    return QByteArray(text, int(shortest.ptr - text));
}

// Writes the numbers of the workbook's sheet named in `texts` (by cell reference) with those texts, in place of what
// libxlsxwriter wrote; false when the workbook cannot be read or written again.
bool rewriteNumbers(const QString& workbook, const QHash<QByteArray, QByteArray>& texts)
{
    // writeXlsx adds a single worksheet, so its cells are in this entry of the archive.
    constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(workbook).constData(), 0, &error);
    if (!z)
        return false;
    QByteArray xml;
    zip_stat_t st;
    const zip_int64_t index = zip_name_locate(z, kSheet, 0);
    zip_file_t* f = index < 0 || zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0
        ? nullptr : zip_fopen_index(z, zip_uint64_t(index), 0);
    if (f) {
        xml.resize(qsizetype(st.size));
        // A short read counts as failure: an incomplete sheet must never be written back. The
        // empty `xml` also covers an entry that was not found, so `index` is valid from here on.
        if (zip_fread(f, xml.data(), st.size) != zip_int64_t(st.size))
            xml.clear();
        zip_fclose(f);
    }
    if (xml.isEmpty()) {
        zip_discard(z);
        return false;
    }
    // Number cells read <c r="B3" s="2"><v>...</v></c>.
    QByteArray out;
    out.reserve(xml.size() + texts.size() * 2);
    // `at` is the first byte of the old XML not yet copied to `out`. It moves only when a number
    // is replaced, so everything between two replacements is copied as it stands.
    qsizetype at = 0;
    for (qsizetype c = xml.indexOf("<c r=\""); c >= 0; c = xml.indexOf("<c r=\"", c + 1)) {
        const qsizetype refStart = c + 6, refEnd = xml.indexOf('"', refStart);
        const auto it = refEnd < 0 ? texts.cend() : texts.constFind(xml.mid(refStart, refEnd - refStart));
        if (it == texts.cend())
            continue;
        // The value must start before the cell's closing tag; otherwise it belongs to a later cell
        // and this one is left alone.
        const qsizetype v = xml.indexOf("<v>", refEnd), close = xml.indexOf("</c>", refEnd);
        const qsizetype vEnd = v < 0 ? -1 : xml.indexOf("</v>", v);
        if (v < 0 || vEnd < 0 || (close >= 0 && close < v))
            continue;
        // Copies up to and including <v>, adds the new digits and resumes at </v>. For
        // 1000000000000000.125, <v>1000000000000000</v> becomes <v>1000000000000000.1</v>, the
        // shortest text that reads back as the same double.
        out += xml.mid(at, v + 3 - at);
        out += it.value();
        at = vEnd;
    }
    out += xml.mid(at);
    // With the last argument 0 libzip neither copies nor frees the buffer. It reads it during
    // zip_close, so `out` must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(z, out.constData(), zip_uint64_t(out.size()), 0);
    if (!source || zip_file_replace(z, zip_uint64_t(index), source, 0) != 0) {
        // The archive owns the source only once the replacement succeeds; before that it has to be
        // freed here.
        if (source)
            zip_source_free(source);
        zip_discard(z);
        return false;
    }
    // The changes reach the disk here. A failed close leaves the archive open, so it still has to
    // be discarded.
    if (zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

// A file for the user written beside the target and put in its place at the end.
class TempTarget {
public:
    // Throws at once when the temporary file could not be opened, so a writer that gets past this
    // line has a path to write to.
    explicit TempTarget(const QString& file) : m_file(file)
    {
        if (!m_file.isOpen())
            throw pivot::PivotError::fileAccess(m_file.errorString(), kSource);
    }
    const QString& temp() const { return m_file.path(); }
    // Call it after everything written to temp() is flushed and closed.
    void commit()
    {
        if (!m_file.commit())
            throw pivot::PivotError::fileAccess(m_file.errorString(), kSource);
    }

private:
    platform::UserFile m_file;
};

} // namespace

// Copies headings, values, formats and colours out of the grid; the writers never go back to it.
// The grid must have a cube. Headings are first planned per line and then laid out, because
// merging needs to see the neighbouring lines. sheet.title is not filled here, though both writers
// use it.
GridExporter::Sheet GridExporter::build(PivotGrid& grid, const Options& options)
{
    pivot::PivotCube& cube = *grid.cube();
    const GridGeometry& g = grid.geometry();
    // These lists map sheet lines to cube lines. Without totals, if cube row 2 is a total, `rows`
    // is 0, 1, 3 and the third data line reads cube row 3. Anything asked of the cube or grid must
    // go through them.
    std::vector<int> rows, cols;
    for (int r = 0; r < cube.RowCount(); ++r)
        if (options.includeTotals || !grid.rowIsTotal(r))
            rows.push_back(r);
    for (int c = 0; c < cube.ColCount(); ++c)
        if (options.includeTotals || !grid.colIsTotal(c))
            cols.push_back(c);
    const int levels = g.rowLevels;
    // When the data fields have a heading line of their own, the last band belongs to them.
    const int split = g.dataSplit ? 1 : 0;
    const int fieldBands = g.colFieldCount;
    const int bands = g.headingBands;

    Sheet sheet;
    sheet.titleRows = grid.HeaderCaption().isEmpty() ? 0 : 1;
    sheet.rows = sheet.titleRows + bands + int(rows.size());
    sheet.cols = levels + int(cols.size());
    sheet.cells.assign(std::size_t(sheet.rows) * std::size_t(sheet.cols), Cell());
    // With colours off these stay invalid QColors, which both writers take as "set no colour".
    const QColor headBack = options.colors ? grid.colour(cube.HeadingsBackColor(), Qt::white) : QColor();
    const QColor headFore = options.colors ? grid.colour(cube.HeadingsForeColor(), Qt::black) : QColor();
    const QColor totalBack = options.colors ? grid.colour(cube.TotalsBackColor(), Qt::white) : QColor();
    const QColor totalFore = options.colors ? grid.colour(cube.TotalsForeColor(), Qt::black) : QColor();

    auto placeHeading = [&](int r, int c, const QString& text, bool total) {
        Cell& cell = sheet.at(r, c);
        cell.text = text;
        cell.heading = true;
        cell.total = total;
        cell.back = total ? totalBack : headBack;
        cell.fore = total ? totalFore : headFore;
    };
    // Lays out a grid of heading plans (one line per entry, `across` cells each) with merged runs.
    // lineMajor: plans[line][k]; a run merges equal keys along the lines, span reaches across k.
    auto layOut = [&](const std::vector<std::vector<HeadPlan>>& plans, int across, bool columnsAxis) {
        const int n = int(plans.size());
        for (int k = 0; k < across; ++k) {
            for (int i = 0; i < n;) {
                const HeadPlan& h = plans[std::size_t(i)][std::size_t(k)];
                if (!h.present) {
                    ++i;
                    continue;
                }
                int end = i;
                // Equal spans are required too, since a merged range has to be a rectangle.
                if (!h.key.isEmpty())
                    while (end + 1 < n && plans[std::size_t(end + 1)][std::size_t(k)].present
                           && plans[std::size_t(end + 1)][std::size_t(k)].key == h.key
                           && plans[std::size_t(end + 1)][std::size_t(k)].span == h.span)
                        ++end;
                Range range;
                // The same plan serves both axes: for columns the lines run to the right and the
                // levels down, for rows the other way round.
                if (columnsAxis)
                    range = {sheet.titleRows + k, levels + i, sheet.titleRows + k + h.span - 1, levels + end};
                else
                    range = {sheet.titleRows + bands + i, k, sheet.titleRows + bands + end, k + h.span - 1};
                // Without merging, every cell of the range repeats the text. With merging only the
                // first cell has it, and the rest keep just the heading flag and colours.
                for (int r = range.r0; r <= range.r1; ++r)
                    for (int c = range.c0; c <= range.c1; ++c)
                        if (!options.merge || (r == range.r0 && c == range.c0))
                            placeHeading(r, c, h.text, h.total);
                        else
                            placeHeading(r, c, QString(), h.total);
                // A single cell is not recorded: libxlsxwriter refuses a merge of one cell, and
                // writeXlsx skips cells that lie in a range, so its text would be lost.
                if (options.merge && (range.r1 > range.r0 || range.c1 > range.c0))
                    sheet.merges.push_back(range);
                i = end + 1;
            }
        }
    };

    if (sheet.titleRows) {
        placeHeading(0, 0, grid.HeaderCaption(), false);
        // The writers know the title by its line number, so the heading flag and colours set by
        // placeHeading are taken back. The title spans the full width even when options.merge is
        // off.
        sheet.at(0, 0).heading = false;
        sheet.at(0, 0).back = QColor();
        sheet.at(0, 0).fore = QColor();
        if (sheet.cols > 1)
            sheet.merges.push_back({0, 0, 0, sheet.cols - 1});
    }

    // Corner: the row fields' captions on the last heading line.
    const pivot::FieldCollection rowFields = cube.RowFields();
    for (int b = 0; b < bands; ++b)
        for (int l = 0; l < levels; ++l)
            placeHeading(sheet.titleRows + b, l,
                         b == bands - 1 && l < g.rowFieldCount ? rowFields.ItemByPosition(l).Caption() : QString(), false);
    if (options.merge && bands > 1)
        sheet.merges.push_back({sheet.titleRows, 0, sheet.titleRows + bands - 2, levels - 1});

    // Column headings.
    const pivot::Field firstCol = fieldBands > 0 ? cube.ColFields().ItemByPosition(0) : pivot::Field();
    std::vector<std::vector<HeadPlan>> colPlans;
    for (int c : cols) {
        std::vector<HeadPlan> plan(static_cast<std::size_t>(bands));
        // The depth given by the cube counts the data field's level when that has its own band; it
        // is taken off so that `heads` has only column fields.
        const auto heads = colHeadings(cube, c, cube.GetColDepth(c) - split);
        const int depth = int(heads.size());
        const bool total = grid.colIsTotal(c);
        const pivot::Field df = cube.GetDataFieldFromColumn(c);
        // Without column fields the data field's caption is the whole heading, unless the split
        // band below already shows it.
        if (fieldBands == 0) {
            if (!split)
                plan[0] = {df.isNull() ? QString() : df.Caption(), QString(), 1, false, true};
        } else if (depth == 0) {
            // All grand total columns share the key "g", so with several data fields they merge
            // into one heading above the data captions.
            plan[0] = {grandTotalCaption(firstCol), QStringLiteral("g"), fieldBands, true, true};
        } else {
            for (int l = 1; l <= depth; ++l) {
                const HeadingCell& h = heads[std::size_t(l - 1)];
                const bool last = l == depth;
                // The last heading reaches down over the unused bands: with 3 field bands and a
                // depth of 2, level 1 has span 1 and level 2 has span 2. Only a last heading that
                // is no item is styled as a total. Its key is the path as well, so neighbouring
                // columns of one total merge.
                plan[std::size_t(l - 1)] = {h.text, pathKey(heads, l), last ? fieldBands - (l - 1) : 1,
                                            total && last && !h.item, true};
            }
        }
        // The empty key keeps equal data captions in neighbouring columns apart.
        if (split)
            plan[std::size_t(bands - 1)] = {df.isNull() ? QString() : df.Caption(), QString(), 1, total, true};
        colPlans.push_back(std::move(plan));
    }
    layOut(colPlans, bands, true);

    // Row headings.
    const pivot::Field firstRow = g.rowFieldCount > 0 ? rowFields.ItemByPosition(0) : pivot::Field();
    std::vector<std::vector<HeadPlan>> rowPlans;
    for (int r : rows) {
        std::vector<HeadPlan> plan(static_cast<std::size_t>(levels));
        const auto heads = rowHeadings(cube, r);
        const int depth = int(heads.size());
        const bool total = grid.rowIsTotal(r);
        if (depth == 0) {
            plan[0] = {grandTotalCaption(firstRow), QStringLiteral("g"), levels, true, true};
        } else {
            for (int l = 1; l <= depth; ++l) {
                const HeadingCell& h = heads[std::size_t(l - 1)];
                const bool last = l == depth;
                // Unlike in the columns, a heading that is no item gets an empty key here, so row
                // totals never merge with the line below.
                plan[std::size_t(l - 1)] = {h.text, h.item ? pathKey(heads, l) : QString(),
                                            last ? levels - (l - 1) : 1, total && last && !h.item, true};
            }
        }
        rowPlans.push_back(std::move(plan));
    }
    layOut(rowPlans, levels, false);

    // Data cells.
    QPointer<PivotGrid> alive(&grid);
    pivot::CellAttributes attrs;
    std::vector<QString> formats(cols.size());
    // The format depends on the column's data field only, so it is looked up once per column and
    // not for every cell.
    for (std::size_t j = 0; j < cols.size(); ++j)
        formats[j] = dataFormat(cube.GetDataFieldFromColumn(cols[j]));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < cols.size(); ++j) {
            const int r = rows[i], c = cols[j];
            Cell& cell = sheet.at(sheet.titleRows + bands + int(i), levels + int(j));
            cell.total = grid.rowIsTotal(r) || grid.colIsTotal(c);
            if (options.colors) {
                bool ok = true;
                const PivotGrid::CellPaint cp = grid.cellAttributes(r, c, attrs, true, &ok);
                // Tested right after the call, before its result is used or the grid and cube are
                // read again.
                if (!ok || !alive)
                    throw pivot::PivotError::fileAccess(QStringLiteral("the grid went away"), kSource);
                cell.back = cp.back;
                cell.fore = cp.fore;
            }
            // An empty cell stays a non-number. Without formatted numbers it gets no text either,
            // and the writers leave it blank.
            if (cube.IsNull(r, c)) {
                if (options.formattedNumbers)
                    cell.text = cube.TextValue(r, c);   // the empty-cell caption or an error mark
                continue;
            }
            const double value = cube.DataValue(r, c);
            if (!std::isfinite(value)) {
                cell.text = cube.TextValue(r, c);   // an overflow or an undefined value: no number holds it
                continue;
            }
            cell.isNumber = true;
            // `number` goes to the workbook and `text` to the HTML page, so both are filled for
            // each number.
            if (const std::optional<platform::Decimal> exact = cube.exactValue(r, c)) {
                // A sum taken exactly: the double nearest to it, and every digit it has.
                cell.number = value;
                cell.text = options.formattedNumbers ? cube.TextValue(r, c) : exact->toString();
            } else {
                // Other values carry noise in their last bits that no source value had: the file holds the value
                // to the 15 digits a double keeps of a decimal.
                cell.number = platform::VbFormat::roundShown(value, platform::VbFormat::GeneralDecimals);
                cell.text = options.formattedNumbers ? cube.TextValue(r, c) : QString::number(cell.number, 'g', 15);
            }
            if (options.formattedNumbers)
                cell.numberFormat = formats[j];
        }
    }

    sheet.widthsPx.resize(std::size_t(sheet.cols));
    // levelX holds edges, one more than there are levels: edges 0, 80, 150 give widths 80 and 70.
    for (int l = 0; l < levels; ++l)
        sheet.widthsPx[std::size_t(l)] = g.levelX[std::size_t(l) + 1] - g.levelX[std::size_t(l)];
    for (std::size_t j = 0; j < cols.size(); ++j)
        sheet.widthsPx[std::size_t(levels) + j] = g.columnWidth(cols[j]);
    return sheet;
}

// The order at the end matters: workbook_close writes the file, rewriteNumbers then edits the
// finished archive, and commit puts it in place. An error in any of these steps throws.
void GridExporter::writeXlsx(const Sheet& sheet, const QString& file)
{
    TempTarget target(file);
    const QByteArray path = QFile::encodeName(target.temp());
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb)
        throw pivot::PivotError::fileAccess(QStringLiteral("cannot create the workbook"), kSource);
    QByteArray title = sheet.title.toUtf8();   // the workbook copies it
    lxw_doc_properties properties{};
    properties.title = title.data();
    workbook_set_properties(wb, &properties);
    const QByteArray name = sheetName(sheet.title).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
    QHash<QString, lxw_format*> formats;
    std::vector<QByteArray> keep;   // format strings live until the workbook is closed
    // Cells that look alike share one format. Whatever changes the look must be part of the key,
    // or a cell would get the format of the first one cached under it.
    auto formatFor = [&](const Cell& cell, bool title) -> lxw_format* {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(cell.numberFormat, cell.back.isValid() ? cell.back.name() : QString(),
                                     cell.fore.isValid() ? cell.fore.name() : QString())
                                .arg(cell.heading).arg(cell.total).arg(title).arg(cell.isNumber);
        if (lxw_format* f = formats.value(key))
            return f;
        lxw_format* f = workbook_add_format(wb);
        if (title) {
            format_set_bold(f);
            format_set_font_size(f, 13);
        } else {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, 0xC0C0C0);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (cell.total)
            format_set_bold(f);
        if (cell.heading)
            format_set_align(f, LXW_ALIGN_LEFT);
        if (!cell.numberFormat.isEmpty()) {
            keep.push_back(cell.numberFormat.toUtf8());
            format_set_num_format(f, keep.back().constData());
        }
        if (cell.back.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // QColor::rgb carries alpha in its top byte, while libxlsxwriter takes 0xRRGGBB.
            format_set_bg_color(f, lxw_color_t(cell.back.rgb() & 0xFFFFFF));
        }
        if (cell.fore.isValid())
            format_set_font_color(f, lxw_color_t(cell.fore.rgb() & 0xFFFFFF));
        formats.insert(key, f);
        return f;
    };

    // One flag per cell, row by row. Merging already writes the text and formats of the whole
    // range, so the loop below must not write those cells again.
    std::vector<char> merged(sheet.cells.size(), 0);
    QHash<QByteArray, QByteArray> longNumbers;   // by cell reference
    for (const Range& m : sheet.merges) {
        const Cell& cell = sheet.at(m.r0, m.c0);
        const QByteArray text = cell.text.toUtf8();
        worksheet_merge_range(ws, lxw_row_t(m.r0), lxw_col_t(m.c0), lxw_row_t(m.r1), lxw_col_t(m.c1), text.constData(),
                              formatFor(cell, m.r0 < sheet.titleRows));
        for (int r = m.r0; r <= m.r1; ++r)
            for (int c = m.c0; c <= m.c1; ++c)
                merged[std::size_t(r) * std::size_t(sheet.cols) + std::size_t(c)] = 1;
    }
    for (int r = 0; r < sheet.rows; ++r) {
        for (int c = 0; c < sheet.cols; ++c) {
            if (merged[std::size_t(r) * std::size_t(sheet.cols) + std::size_t(c)])
                continue;
            const Cell& cell = sheet.at(r, c);
            lxw_format* f = formatFor(cell, r < sheet.titleRows);
            if (cell.isNumber) {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.number, f);
                // Remembered under the cell's reference, as the sheet's XML names it: row 2,
                // column 1, counted from zero, is "B3". Most sheets need none, and the archive is
                // then not opened a second time.
                if (QByteArray text = textGivingBack(cell.number); !text.isEmpty()) {
                    char ref[16];
                    lxw_rowcol_to_cell(ref, lxw_row_t(r), lxw_col_t(c));
                    longNumbers.insert(QByteArray(ref), text);
                }
            } else if (!cell.text.isEmpty()) {
                // Always a string: a text that looks like a formula stays text.
                const QByteArray text = cell.text.toUtf8();
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.constData(), f);
            } else if (r >= sheet.titleRows) {
                // Blank cells are still written so that they get their border and fill; the title
                // line needs neither.
                worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), f);
            }
        }
    }
    // Widths go to libxlsxwriter in characters, at 7 pixels each and 4 at least: 140 pixels give
    // 20, while 20 pixels give 4.
    for (int c = 0; c < sheet.cols && c < int(sheet.widthsPx.size()); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, sheet.widthsPx[std::size_t(c)] / 7.0), nullptr);
    // Frees the workbook whether or not it succeeds, so `wb`, `ws` and the cached formats are dead
    // from here on.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw pivot::PivotError::fileAccess(QString::fromUtf8(lxw_strerror(err)), kSource);
    if (!longNumbers.isEmpty() && !rewriteNumbers(target.temp(), longNumbers))
        throw pivot::PivotError::fileAccess(QStringLiteral("cannot write the numbers of the workbook"), kSource);
    target.commit();
}

// Makes a name Excel accepts as a sheet name from any title. Characters it forbids become spaces,
// runs of spaces shrink to one, and outer apostrophes go: "'Q1/Q2'" turns into "Q1 Q2".
QString GridExporter::sheetName(const QString& title)
{
    QString name = title;
    for (QChar& ch : name)
        if (QStringView(u"[]:*?/\\").contains(ch) || ch.category() == QChar::Other_Control)
            ch = QLatin1Char(' ');
    name = name.simplified();
    // One apostrophe is removed per turn and the spaces behind it trimmed, which may bring up
    // another one. An empty name ends the loop.
    while (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) {
        name = name.startsWith(QLatin1Char('\'')) ? name.mid(1) : name.chopped(1);
        name = name.trimmed();
    }
    // Characters, not UTF-16 units: a pair stays whole.
    const QList<uint> characters = name.toUcs4();
    if (characters.size() > 31)
        name = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), 31).trimmed();
    // Excel reserves this name in any case, so "history" becomes "history 1".
    if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        name += QLatin1String(" 1");
    // Reached with an empty name when the title was empty or had nothing but removed characters.
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// Works in one pass over the source, so the ampersands it adds are not escaped again: "a<b & c"
// gives "a&lt;b &amp; c".
QString GridExporter::escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += ch;
        }
    }
    return out;
}

void GridExporter::writeHtml(const Sheet& sheet, const QString& file)
{
    std::vector<int> span(sheet.cells.size(), 0);   // 0 plain, -1 covered, else index + 1 of the merge
    for (std::size_t i = 0; i < sheet.merges.size(); ++i) {
        const Range& m = sheet.merges[i];
        for (int r = m.r0; r <= m.r1; ++r)
            for (int c = m.c0; c <= m.c1; ++c)
                span[std::size_t(r) * std::size_t(sheet.cols) + std::size_t(c)] = -1;
        // Must follow the loop, which has just marked this corner as covered too.
        span[std::size_t(m.r0) * std::size_t(sheet.cols) + std::size_t(m.c0)] = int(i) + 1;
    }
    QString html;
    html += QLatin1String(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    html += escapeHtml(sheet.title);
    html += QLatin1String(
        "</title>\n<style>\n"
        "table { border-collapse: collapse; font-family: sans-serif; font-size: 10pt; }\n"
        "th, td { border: 1px solid #c0c0c0; padding: 3px 8px; }\n"
        "th { text-align: left; font-weight: normal; vertical-align: top; }\n"
        "td { text-align: right; }\n"
        ".total { font-weight: bold; }\n"
        ".title { border: none; font-size: 13pt; font-weight: bold; }\n"
        "</style>\n</head>\n<body>\n<table>\n");
    for (int r = 0; r < sheet.rows; ++r) {
        html += QLatin1String("<tr>");
        for (int c = 0; c < sheet.cols; ++c) {
            const int s = span[std::size_t(r) * std::size_t(sheet.cols) + std::size_t(c)];
            if (s == -1)
                continue;
            const Cell& cell = sheet.at(r, c);
            const bool title = r < sheet.titleRows;
            const QLatin1String tag(cell.heading || title ? "th" : "td");
            html += QLatin1Char('<') + tag;
            if (s > 0) {
                const Range& m = sheet.merges[std::size_t(s - 1)];
                if (m.r1 > m.r0)
                    html += QStringLiteral(" rowspan=\"%1\"").arg(m.r1 - m.r0 + 1);
                if (m.c1 > m.c0)
                    html += QStringLiteral(" colspan=\"%1\"").arg(m.c1 - m.c0 + 1);
            }
            // The title class is bold already and wins over the total class, so a cell has one
            // class at most.
            if (title)
                html += QLatin1String(" class=\"title\"");
            else if (cell.total)
                html += QLatin1String(" class=\"total\"");
            QStringList style;
            if (cell.back.isValid())
                style << QStringLiteral("background-color: %1").arg(cell.back.name().toUpper());
            if (cell.fore.isValid())
                style << QStringLiteral("color: %1").arg(cell.fore.name().toUpper());
            if (!style.isEmpty())
                html += QStringLiteral(" style=\"%1\"").arg(style.join(QLatin1String("; ")));
            html += QLatin1Char('>') + escapeHtml(cell.text) + QLatin1String("</") + tag + QLatin1Char('>');
        }
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</table>\n</body>\n</html>\n");

    TempTarget target(file);
    QFile out(target.temp());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw pivot::PivotError::fileAccess(out.errorString(), kSource);
    const QByteArray bytes = html.toUtf8();
    // Flushed explicitly because close() does not report a failed flush. The reason is taken
    // before closing, which clears the error text.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const QString why = out.errorString();
        out.close();
        throw pivot::PivotError::fileAccess(why, kSource);
    }
    // Closed before the commit, so that the temporary file is complete and no longer held open
    // here when it takes the target's place.
    out.close();
    target.commit();
}

} // namespace pivotgrid
