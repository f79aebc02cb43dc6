/*
 * Shows a pivot cube as a scrolling grid of cells, headings and field buttons, and turns mouse and
 * keys into selection, column sizing, outline toggles, field moves and filters. A change in the
 * cube marks m_geom stale; ensureGeometry rebuilds it at the next need, and painting, hit testing
 * and scrolling all read that one layout. Listeners run synchronously and may destroy the grid, so
 * the press, move, release, key and paint handlers hold a QPointer and test it before going on.
 * Refresh collects the cell attributes ahead of time, and the next paint takes them from
 * m_attrCache.
 */
#include "pivotgrid/PivotGrid.h"

#include "pivot/DataItem.h"
#include "pivot/PivotError.h"
#include "pivot/UpdateBatch.h"
#include "pivotgrid/FilterPopup.h"
#include "pivotgrid/GridExporter.h"
#include "pivotgrid/GridPrinter.h"
#include "platform/Color.h"
#include "platform/Services.h"
#include "platform/ShownText.h"
#include "platform/TwipsPerPixel.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pivotgrid {

namespace {

// Pixels kept free left and right of a text. The painters and cutTextAt both take them off, so a
// change here reaches the painted text and its tip together.
constexpr int kPadX = 8;
// Pixels on either side of a boundary that still count as on it: a boundary at 100 is gripped from
// 96 to 104.
constexpr int kSplitterGrip = 4;

// Source given in the errors raised here, and handed to the message boxes as well.
const QString kSource = QStringLiteral("PivotGrid");

// The sheet an export writes, called after the title it was given, else after the file's name.
GridExporter::Sheet exportSheet(PivotGrid& grid, const GridExporter::Options& options, const QString& title,
                                const QString& file)
{
    GridExporter::Sheet sheet = GridExporter::build(grid, options);
    // completeBaseName drops the folder and the last suffix only: out/sales.q1.xlsx gives the
    // title sales.q1.
    sheet.title = title.isEmpty() ? QFileInfo(file).completeBaseName() : title;
    return sheet;
}

// Starts from the application font and lays the engine's settings over it, so a null font, an
// empty name or a size of zero or less leaves the application's own value standing.
QFont toQFontImpl(const pivot::PivotFont* f)
{
    QFont font = QApplication::font();
    if (!f)
        return font;
    const QString name = f->Name();
    // The classic bitmap families are not installed here; the application font looks the same and is crisp.
    if (!name.isEmpty() && name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0
        && name.compare(QLatin1String("Sans Serif"), Qt::CaseInsensitive) != 0)
        font.setFamily(name);
    // Steers Qt towards a sans-serif substitute when the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    if (f->Size() > 0)
        font.setPointSizeF(f->Size());
    font.setBold(f->Bold());
    font.setItalic(f->Italic());
    font.setUnderline(f->Underline());
    font.setStrikeOut(f->Strikethrough());
    return font;
}

// Text colour readable on a background when the configured one is not (same colour on both).
QColor readable(const QColor& fore, const QColor& back)
{
    // Weighted brightness of a colour, from 0 for black to 1 for white, with green counting most
    // and blue least.
    auto luma = [](const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); };
    // A difference of a quarter of the scale is enough to keep the configured colour. Black on
    // 0x808080 differs by about 0.50 and stays; 0x909090 on 0x808080 differs by about 0.06 and is
    // replaced.
    if (std::abs(luma(fore) - luma(back)) >= 0.25)
        return fore;
    // Light backgrounds get a near-black, the others white. With 0x808080 behind it (about 0.50,
    // not above 0.55) the text turns white.
    return luma(back) > 0.55 ? QColor(0x20, 0x26, 0x2e) : QColor(Qt::white);
}

// Any code but 1 and 2, 0 included, aligns left. Only the horizontal part is returned;
// paintHeading adds the vertical centring.
Qt::Alignment headingAlignment(int code)
{
    switch (code) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// Codes without a case, 0 and 4 among them, show the arrow. For 0 that is just the starting shape,
// since updateCursor then picks one as the pointer moves.
Qt::CursorShape cursorFor(int pointer)
{
    switch (pointer) {
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5: case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

QFont toQFont(const pivot::PivotFont* f) { return toQFontImpl(f); }

// One runner for the whole process, shared by all grids and empty until setPreviewRunner fills it.
// It is handed out by reference, so the setter and PrintPreview work on the same object.
PivotGrid::PreviewRunner& previewRunner()
{
    static PivotGrid::PreviewRunner runner;
    return runner;
}

} // namespace

// The cube is made with the grid as its parent, so it lives as long as the grid does. Six of its
// signals pass straight through to the interface's; changed goes to onCubeChanged, which keeps the
// layout in step with the data.
PivotGrid::PivotGrid(QWidget* parent) : IPivotGrid(parent), m_cube(new pivot::PivotCube(this))
{
    // First listener of every engine event: re-emit under the same name with the same arguments.
    pivot::connectDirect(m_cube, &pivot::PivotCube::Filter, this, &IPivotGrid::Filter);
    pivot::connectDirect(m_cube, &pivot::PivotCube::LoadCompleted, this, &IPivotGrid::LoadCompleted);
    pivot::connectDirect(m_cube, &pivot::PivotCube::LoadProgress, this, &IPivotGrid::LoadProgress);
    pivot::connectDirect(m_cube, &pivot::PivotCube::FetchData, this, &IPivotGrid::FetchData);
    pivot::connectDirect(m_cube, &pivot::PivotCube::BeforeQuery, this, &IPivotGrid::BeforeQuery);
    pivot::connectDirect(m_cube, &pivot::PivotCube::QueryCompleted, this, &IPivotGrid::QueryCompleted);
    pivot::connectDirect(m_cube, &pivot::PivotCube::changed, this, &PivotGrid::onCubeChanged);

    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and MouseMove, the hover
    // shade of the buttons and the splitter cursor would miss all the others.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover every pixel
    // itself. Its first fillRect does that; leaving it out would show remains of earlier frames.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    // Columns differ in width, so the horizontal step is a fixed number of pixels. The vertical
    // step is one row and is set in updateScrollBars, where the row height is known.
    horizontalScrollBar()->setSingleStep(24);
}

// The list of a field's items may still be open. It is deleted here, while the grid's members
// still exist, and not left to the base class.
PivotGrid::~PivotGrid()
{
    if (m_filterPopup)
        delete m_filterPopup.data();
}

// ---- properties ---------------------------------------------------------------------------------------

#define LUMETRA_GRID_SETTER(type, name, def)      \
    void PivotGrid::set##name(const type& v)      \
    {                                             \
        m_##name = v;                             \
        viewport()->update();                     \
    }
// Gives each listed property a setter that stores the value and asks for a repaint, even when the
// value is the same. The layout stays as it is, so a property that changes sizes or positions
// needs a setter of its own that also calls invalidateLayout.
LUMETRA_GRID_PROPERTIES(LUMETRA_GRID_SETTER)
#undef LUMETRA_GRID_SETTER

void PivotGrid::setMousePointer(int v)
{
    // Any value but 0 holds until the next call, because updateCursor returns early for it. With 0
    // the arrow shows at once and the shape follows the pointer from the next move on.
    m_mousePointer = v;
    viewport()->setCursor(cursorFor(v));
}

// Returns the width set for a column in twips, or 0 when none is set. Only a negative index is
// refused: the widths are kept by index, whatever number of columns the cube has at the moment.
float PivotGrid::ColWidth(qint32 column) const
{
    if (column < 0)
        throw pivot::PivotError::invalidCall(kSource);
    return m_colWidths.value(column, 0.0f);
}

void PivotGrid::setColWidth(qint32 column, float twips)
{
    if (column < 0)
        throw pivot::PivotError::invalidCall(kSource);
    // Zero or less takes the set width away, so ColWidth answers 0 again and the next layout is
    // built without it. The map thus holds positive widths only.
    if (twips > 0)
        m_colWidths.insert(column, twips);
    else
        m_colWidths.remove(column);
    invalidateLayout();
}

// ---- change tracking ----------------------------------------------------------------------------------

void PivotGrid::onCubeChanged(int kind, bool suppressed)
{
    // kind is a set of flags: one call may carry several, so each is tested on its own.
    if (kind & pivot::PivotCube::LookChanged) {
        const QFrame::Shape frame = m_cube->BorderStyle() == 1 ? QFrame::Box : QFrame::NoFrame;
        if (frameShape() != frame) {
            setFrameShape(frame);
            setLineWidth(1);
        }
    }
    // Done for every kind of change. It costs little here, since the layout is built again only
    // when something asks for it.
    invalidateLayout();
    // Several filter changes before the event loop runs lead to one check: the flag stays up until
    // checkEmptyResult takes it down. The timer has the grid as its context, so it does not fire
    // once the grid is gone.
    if ((kind & pivot::PivotCube::FilterChanged) && !suppressed && !m_emptyCheckScheduled) {
        m_emptyCheckScheduled = true;
        QTimer::singleShot(0, this, [this] { checkEmptyResult(); });
    }
    // From the event loop: the recompute that failed may have run inside a paint or a listener.
    if (kind & pivot::PivotCube::ComputeFailed)
        QTimer::singleShot(0, this, [this] { showComputeError(); });
}

// Reads the error when the timer fires, not when the failure was reported, and stays silent if
// there is no text by then.
void PivotGrid::showComputeError()
{
    const QString text = m_cube->lastComputeError();
    if (!text.isEmpty())
        platform::Services::instance().messageBox(text, platform::vbOKOnly | platform::vbCritical, kSource);
}

// For changes that can alter text or fonts: the measures kept in m_geom go as well as the
// placement. Use invalidatePlacement where only the room has changed.
void PivotGrid::invalidateLayout()
{
    m_geom.forgetMeasures();
    invalidatePlacement();
}

// Keeps the measures and marks only the positions as stale. The fetched attributes go too, because
// they belong to a range of visible cells that the new placement may shift.
void PivotGrid::invalidatePlacement()
{
    m_geomValid = false;
    m_attrCache.valid = false;
    viewport()->update();
}

// Read again at each rebuild, so a changed font takes effect as soon as the layout is dropped. The
// same set then serves measuring and painting, which keeps measured widths and drawn text in
// agreement.
GridFonts PivotGrid::resolveFonts() const
{
    GridFonts f;
    f.cell = toQFont(m_cube->Font().data());
    f.heading = toQFont(m_cube->HeadingsFont().data());
    f.total = toQFont(m_cube->TotalsFont().data());
    f.field = toQFont(m_cube->FieldFont().data());
    f.filteredField = toQFont(m_cube->FilteredFieldFont().data());
    return f;
}

// Every reader of m_geom depends on this having run since the last invalidation. The const
// helpers, such as rowSplitterAt and outlineIconIn, cannot call it, so their callers must do so
// first.
void PivotGrid::ensureGeometry()
{
    if (m_geomValid)
        return;
    m_fonts = resolveFonts();
    // While a row splitter is dragged, its level number and live width go along, so the layout
    // follows the pointer although the field's own width has not been written yet. At other times
    // -1 says that no level is being dragged.
    m_geom.build(*m_cube, m_fonts, viewport()->width(), m_colWidths, m_cube->PageFieldsVisible(),
                 m_cube->PageFieldsWrap(), m_drag == Drag::RowSplitter ? m_dragIndex : -1, m_liveWidth);
    m_geomValid = true;
    // The new ranges can make a bar appear or vanish, which resizes the viewport. resizeEvent then
    // drops the placement again and the next call builds it for the new width.
    updateScrollBars();
}

// The reference is to the grid's own layout, which the next rebuild overwrites. Callers should ask
// again after any change rather than keep it, or pointers into it.
const GridGeometry& PivotGrid::geometry()
{
    ensureGeometry();
    return m_geom;
}

// Both offsets are in pixels, not in rows or columns, so a row or column can be partly scrolled
// out of view.
QPoint PivotGrid::scrollOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Works out the ranges in pixels from the area right of the row headings and below the column
// headings, since only that part scrolls. It needs a built layout.
void PivotGrid::updateScrollBars()
{
    const int rowsShown = std::max(0, viewport()->height() - m_geom.dataTop());
    const int colsShown = std::max(0, viewport()->width() - m_geom.dataLeft());
    QScrollBar* v = verticalScrollBar();
    // With 100 rows of 20 pixels, a viewport 500 high and dataTop at 100, 400 pixels show and the
    // range is 0 to 1600. When all rows fit, the maximum is 0 and there is nothing to scroll.
    v->setRange(0, std::max(0, m_geom.rowCount * m_geom.rowHeight - rowsShown));
    v->setPageStep(std::max(m_geom.rowHeight, rowsShown));
    v->setSingleStep(m_geom.rowHeight);
    QScrollBar* h = horizontalScrollBar();
    // The last entry of colX is the right edge of the last column, and so the width of all columns
    // together.
    h->setRange(0, std::max(0, m_geom.colX.back() - colsShown));
    h->setPageStep(std::max(1, colsShown));
}

void PivotGrid::resizeEvent(QResizeEvent* event)
{
    IPivotGrid::resizeEvent(event);
    // The measured texts do not depend on the size of the viewport, so they are kept and only the
    // positions are worked out again.
    invalidatePlacement();
}

// The buttons and headings stand still in at least one direction, so the whole viewport is
// repainted instead of being shifted. The fetched attributes were for the cells visible before and
// no longer apply.
void PivotGrid::scrollContentsBy(int, int)
{
    m_attrCache.valid = false;
    viewport()->update();
}

// Runs once after a burst of filter changes and raises Error when the filter has just left no
// rows.
void PivotGrid::checkEmptyResult()
{
    // Lowered first, so a filter change made by an Error listener, or while the message box is
    // open, can schedule a check of its own.
    m_emptyCheckScheduled = false;
    QPointer<PivotGrid> self(this);
    try {
        // A recompute that ran out of memory shows nothing, and says so itself.
        const bool empty = m_cube->factRowCount() > 0 && m_cube->RowCount() == 0
            && m_cube->lastComputeStatus() == pivot::PivotCube::ComputeStatus::Ok;
        // Only the step from some rows to none is reported. Three filter changes in a row that
        // each leave nothing raise one Error; after a result with rows, the next empty one is
        // reported again.
        const bool raise = empty && !m_lastCheckEmpty;
        m_lastCheckEmpty = empty;
        if (!raise)
            return;
        pivot::ErrorArgs e;
        e.Number = pivot::PivotError::NoResults;
        e.Description = QStringLiteral("No results for the selected filter");
        e.Scode = 0;
        e.Source = kSource;
        // The listener gets the arguments by pointer: it may reword Description, or set
        // CancelDisplay to keep the message box away.
        emit Error(&e);
        if (!self)
            return;
        if (!e.CancelDisplay.Value)
            platform::Services::instance().messageBox(e.Description, platform::vbOKOnly | platform::vbExclamation,
                                                      kSource);
    } catch (const std::exception&) {
        // The check runs from the event loop: a failing read only skips it.
    }
}

// ---- geometry queries -----------------------------------------------------------------------------------

QRect PivotGrid::cellRect(int row, int col)
{
    // Turns a cell's place in the content into viewport coordinates. With dataLeft 200, a column
    // starting at 160 and a scroll of 40, the left edge is 320. Row and column must lie within the
    // layout, as nothing checks them here.
    ensureGeometry();
    const QPoint s = scrollOffset();
    return QRect(m_geom.dataLeft() + m_geom.colX[std::size_t(col)] - s.x(),
                 m_geom.dataTop() + row * m_geom.rowHeight - s.y(), m_geom.columnWidth(col), m_geom.rowHeight);
}

// level counts from 1, as in HitRecord, so level 1 spans levelX[0] to levelX[1]. Only the vertical
// offset is taken off: the row headings do not move sideways.
QRect PivotGrid::rowHeadingRect(int row, int level)
{
    ensureGeometry();
    const int y = m_geom.dataTop() + row * m_geom.rowHeight - scrollOffset().y();
    return QRect(m_geom.levelX[std::size_t(level - 1)], y,
                 m_geom.levelX[std::size_t(level)] - m_geom.levelX[std::size_t(level - 1)], m_geom.rowHeight);
}

// band counts from 0, unlike the level of rowHeadingRect, and callers with a level pass level - 1.
// Only the horizontal offset is taken off, as the column headings do not move up or down.
QRect PivotGrid::colHeadingRect(int col, int band)
{
    ensureGeometry();
    const int x = m_geom.dataLeft() + m_geom.colX[std::size_t(col)] - scrollOffset().x();
    return QRect(x, m_geom.headingsTop() + band * m_geom.bandHeight, m_geom.columnWidth(col), m_geom.bandHeight);
}

// A field that has no button in the current layout gives a null rectangle.
QRect PivotGrid::fieldButtonRect(const pivot::Field& field)
{
    ensureGeometry();
    for (const FieldButton& b : m_geom.buttons)
        if (b.field == field)
            return b.rect;
    return {};
}

// Mode 2 puts the icon at the right, any other at the left, with six free pixels either way: in a
// cell from 0 to 99 a 10-pixel icon takes 84 to 93, or 6 to 15. The height used is that of one
// line, not of r, so a heading over many rows has its icon beside the text in the first line.
QRect PivotGrid::outlineIconIn(const QRect& r, bool rowAxis) const
{
    const int s = m_geom.iconSize;
    const int mode = m_cube->OutlineIconAlignment();
    const int h = rowAxis ? m_geom.rowHeight : m_geom.bandHeight;
    const int y = r.top() + (h - s) / 2;
    if (mode == 2)
        return QRect(r.right() - 5 - s, y, s, s);
    return QRect(r.left() + 6, y, s, s);
}

// Visible part of the heading run that contains row r at a level (the run is cut at the viewport's top, so
// its text and icon stay in view while it scrolls).
QRect PivotGrid::rowOutlineIconRect(int row, int level)
{
    ensureGeometry();
    if (m_cube->OutlineIconAlignment() == 0 || level < 1 || level >= m_geom.rowFieldCount || row < 0
        || row >= m_geom.rowCount)
        return {};
    const auto heads = rowHeadings(*m_cube, row);
    if (int(heads.size()) < level || !heads[std::size_t(level - 1)].item)
        return {};
    // paintEvent finds its first visible row by the same division, so the search stops where the
    // painted run begins.
    const int first = scrollOffset().y() / m_geom.rowHeight;
    int start = row;
    while (start > first) {
        const auto prev = rowHeadings(*m_cube, start - 1);
        bool same = int(prev.size()) >= level;
        // The outer levels must match as well. The same item under another parent starts a new
        // run, although its own key is equal.
        for (int l = 0; same && l < level; ++l)
            same = prev[std::size_t(l)].item && prev[std::size_t(l)].key == heads[std::size_t(l)].key;
        if (!same)
            break;
        --start;
    }
    return outlineIconIn(rowHeadingRect(start, level), true);
}

// The counterpart of rowOutlineIconRect along the columns. The innermost field has no icon, which
// is why a level equal to the number of column fields is turned away along with those out of
// range.
QRect PivotGrid::colOutlineIconRect(int col, int level)
{
    ensureGeometry();
    if (m_cube->OutlineIconAlignment() == 0 || level < 1 || level >= m_geom.colFieldCount || col < 0
        || col >= m_geom.colCount)
        return {};
    // With the data fields split over columns, the depth counts their band too; it is taken off to
    // leave the levels that belong to column fields.
    const int fieldLevels = m_cube->GetColDepth(col) - (m_geom.dataSplit ? 1 : 0);
    if (fieldLevels < level)
        return {};
    const auto heads = colHeadings(*m_cube, col, level);
    if (!heads[std::size_t(level - 1)].item)
        return {};
    // columnAt answers with a negative number where there is no column, and the search then goes
    // back as far as column 0.
    const int first = std::max(0, m_geom.columnAt(scrollOffset().x()));
    int start = col;
    while (start > first) {
        // A shallower column, such as a total, has no heading at this level and so ends the run.
        // The test also keeps the reads of prev within its entries.
        if (m_cube->GetColDepth(start - 1) - (m_geom.dataSplit ? 1 : 0) < level)
            break;
        const auto prev = colHeadings(*m_cube, start - 1, level);
        bool same = true;
        for (int l = 0; same && l < level; ++l)
            same = prev[std::size_t(l)].item && prev[std::size_t(l)].key == heads[std::size_t(l)].key;
        if (!same)
            break;
        --start;
    }
    return outlineIconIn(colHeadingRect(start, level - 1), false);
}

// ---- hit testing ----------------------------------------------------------------------------------------

HitRecord PivotGrid::CalcHit()
{
    // m_lastPos is set before the mouse signals go out, so a MouseDown or MouseMove listener that
    // calls this gets the hit under the pointer. Once the pointer has left, the answer is an empty
    // record.
    if (!m_pointerInside)
        return {};
    return hitAt(m_lastPos);
}

// Splits the viewport at dataTop. Above it lie the column headings at the right and the field
// buttons; below it the row headings at the left and the data cells. Wherever none of these is hit
// the record comes back as constructed, so callers test Kind before the other fields.
HitRecord PivotGrid::hitAt(const QPoint& pos)
{
    ensureGeometry();
    HitRecord hit;
    if (!viewport()->rect().contains(pos))
        return hit;
    const GridGeometry& g = m_geom;
    const QPoint s = scrollOffset();
    const int x = pos.x(), y = pos.y();
    if (y < g.dataTop()) {
        if (y >= g.headingsTop() && x >= g.dataLeft()) {
            const int c = g.columnAt(x - g.dataLeft() + s.x());
            if (c < 0)
                return hit;
            const int band = (y - g.headingsTop()) / g.bandHeight;
            hit.Kind = HitRecord::ColumnHeading;
            hit.Column = c;
            // The bottom band names the data fields and counts as one level below the column
            // fields: with two column fields it is level 3. No Field is given here.
            if ((g.dataSplit && band == g.headingBands - 1) || g.colFieldCount == 0) {
                hit.Level = g.dataSplit ? g.colFieldCount + 1 : 1;
                return hit;
            }
            const int depth = m_cube->GetColDepth(c) - (g.dataSplit ? 1 : 0);
            const int level = band + 1;
            // The last heading of a shallow column reaches down over the bands below it, so a hit
            // there counts for that heading. With three column fields and a depth of 1, a click in
            // the third band (level 3) reports level 1.
            const int shown = depth <= 0 ? 1 : std::min(level, depth);
            // Level 0 marks the grand total, which has no level of its own. Field is then the
            // outermost one, because shown was set to 1.
            hit.Level = depth <= 0 ? 0 : shown;
            hit.Field = m_cube->ColFields().ItemByPosition(shown - 1);
            return hit;
        }
        for (const FieldButton& b : g.buttons) {
            if (!b.rect.contains(pos))
                continue;
            switch (b.orientation) {
            // A button's position within its area goes into Column for page and column fields, but
            // into Row for row fields.
            case pivot::PageArea: hit.Kind = HitRecord::PageFieldButton; hit.Column = b.position; break;
            case pivot::ColumnArea: hit.Kind = HitRecord::ColumnFieldButton; hit.Column = b.position; break;
            case pivot::RowArea: hit.Kind = HitRecord::RowFieldButton; hit.Row = b.position; break;
            default: return hit;   // data-field buttons are not part of the table
            }
            hit.Field = b.field;
            return hit;
        }
        return hit;
    }
    // The scroll offset is added back to get from the viewport into the content. The space below
    // the last row gives a negative number and counts as no hit.
    const int r = g.rowAt(y - g.dataTop() + s.y());
    if (r < 0)
        return hit;
    if (x < g.dataLeft()) {
        const int level = g.levelAt(x);
        hit.Kind = HitRecord::RowHeading;
        hit.Row = r;
        // Without row fields only Kind and Row are filled in; there is no field to look up.
        if (g.rowFieldCount == 0)
            return hit;
        const int depth = m_cube->GetRowDepth(r);
        // A row of smaller depth than the number of fields stretches its last heading to the data
        // area, so a click further right still belongs to it: at depth 1, level 3 becomes 1.
        const int shown = depth <= 0 ? 1 : std::min(level, depth);
        hit.Level = depth <= 0 ? 0 : shown;
        hit.Field = m_cube->RowFields().ItemByPosition(shown - 1);
        return hit;
    }
    const int c = g.columnAt(x - g.dataLeft() + s.x());
    if (c < 0)
        return hit;
    hit.Kind = HitRecord::DataCell;
    hit.Row = r;
    hit.Column = c;
    return hit;
}

// The pointer is into m_geom.buttons and is good only until the next rebuild. mousePressEvent
// therefore copies the button it starts a drag with.
const FieldButton* PivotGrid::buttonAt(const QPoint& pos)
{
    ensureGeometry();
    if (pos.y() >= m_geom.dataTop())
        return nullptr;
    for (const FieldButton& b : m_geom.buttons)
        if (b.rect.contains(pos))
            return &b;
    return nullptr;
}

// Returns the level, counted from 0, whose right edge is within the grip, or -1. The edges can be
// gripped from the top of the headings down to the last pixel, so also beside the data rows.
int PivotGrid::rowSplitterAt(const QPoint& pos) const
{
    if (!m_AllowSplitters || m_geom.rowFieldCount == 0 || pos.y() < m_geom.headingsTop())
        return -1;
    for (int l = 0; l < m_geom.rowLevels; ++l)
        if (std::abs(pos.x() - m_geom.levelX[std::size_t(l) + 1]) <= kSplitterGrip)
            return l;
    return -1;
}

int PivotGrid::colSplitterAt(const QPoint& pos) const
{
    // The strip next to the row headings is left out, because the edge there belongs to the last
    // row level.
    if (!m_AllowSplitters || pos.y() < m_geom.headingsTop() || pos.y() >= m_geom.dataTop()
        || pos.x() < m_geom.dataLeft() + kSplitterGrip)
        return -1;
    const int x = pos.x() - m_geom.dataLeft() + horizontalScrollBar()->value();
    // Looking four pixels further right brings a pointer just before a boundary into the next
    // column, so that column and the one before it are the two candidates. With a boundary at 100
    // between columns 0 and 1, both 97 and 103 land in column 1, and the second candidate, 0, is
    // found 3 pixels away.
    const int c = m_geom.columnAt(x + kSplitterGrip);
    for (int cand : {c, c - 1}) {
        if (cand >= 0 && cand < m_geom.colCount && std::abs(x - m_geom.colX[std::size_t(cand) + 1]) <= kSplitterGrip)
            return cand;
    }
    return -1;
}

// Opens or closes the group whose icon lies under pos and returns true, or changes nothing and
// returns false, so that mousePressEvent can go on to select.
bool PivotGrid::outlineToggleAt(const QPoint& pos)
{
    const HitRecord hit = hitAt(pos);
    if (hit.Kind == HitRecord::RowHeading && hit.Level >= 1) {
        const int level = m_geom.levelAt(pos.x());
        // levelAt gives the level actually under the pointer, and it must equal the reported one:
        // a heading stretched over deeper levels is not toggled from there. The icon's rectangle
        // is widened by three pixels on each side to make it easier to hit.
        if (level != hit.Level || !rowOutlineIconRect(hit.Row, level).adjusted(-3, -3, 3, 3).contains(pos))
            return false;
        const bool expanding = !m_cube->IsRowHeadingExpanded(hit.Row, level - 1);
        // HitRecord counts levels from 1 and the cube from 0, hence level - 1.
        m_cube->ExpandRow(hit.Row, level - 1, expanding);
        invalidateLayout();
        // Sent last, after the change is made and the layout dropped, so a listener sees the new
        // state. The second argument tells rows (true) from columns (false).
        emit expand(expanding, true);
        return true;
    }
    // The upper bound keeps out the data-field band, whose level is one above the number of column
    // fields, and level 0 is the grand total.
    if (hit.Kind == HitRecord::ColumnHeading && hit.Level >= 1 && hit.Level <= m_geom.colFieldCount) {
        const int band = (pos.y() - m_geom.headingsTop()) / m_geom.bandHeight;
        if (band + 1 != hit.Level || !colOutlineIconRect(hit.Column, hit.Level).adjusted(-3, -3, 3, 3).contains(pos))
            return false;
        const bool expanding = !m_cube->IsColumnHeadingExpanded(hit.Column, hit.Level - 1);
        m_cube->ExpandColumn(hit.Column, hit.Level - 1, expanding);
        invalidateLayout();
        emit expand(expanding, false);
        return true;
    }
    return false;
}

// ---- selection ----------------------------------------------------------------------------------------

void PivotGrid::setSelection(int startRow, int startCol, int endRow, int endCol, bool byUser)
{
    // The start is the fixed corner and the end the moving one, so either may be the larger;
    // readers sort them with min and max. Comparing before storing lets a repeated selection go
    // without a SelChange.
    const bool same = startRow == m_selStartRow && startCol == m_selStartCol && endRow == m_selEndRow
                      && endCol == m_selEndCol;
    m_selStartRow = startRow;
    m_selStartCol = startCol;
    m_selEndRow = endRow;
    m_selEndCol = endCol;
    // Once the user has selected something, the selection is drawn from then on; a selection set
    // by code alone does not turn the drawing on. m_selectionChosen is what HasSelection goes by,
    // and any call sets it.
    m_selectionShown = m_selectionShown || byUser;
    m_selectionChosen = true;
    viewport()->update();
    // Last step on purpose: the listener may select again or destroy the grid, and nothing is read
    // after it returns.
    if (byUser && !same)
        emit SelChange();
}

// True only while both corners still exist in the cube. After a filter has cut 10 rows to 5, a
// selection of rows 2 to 7 no longer counts, since 7 is not below 5, although its corners stay
// stored.
bool PivotGrid::HasSelection()
{
    if (!m_selectionChosen)
        return false;
    const auto dentro = [](qint32 a, qint32 b, int n) { return std::min(a, b) >= 0 && std::max(a, b) < n; };
    return dentro(m_selStartRow, m_selEndRow, m_cube->RowCount()) && dentro(m_selStartCol, m_selEndCol, m_cube->ColCount());
}

// Moves the end corner by a distance, or to a given cell when absolute is set. With extend the
// start corner stays and the range grows or shrinks; without it both corners go to the new cell.
void PivotGrid::moveSelection(int dRow, int dCol, bool extend, bool absolute)
{
    const int rows = m_cube->RowCount(), cols = m_cube->ColCount();
    if (rows == 0 || cols == 0)
        return;
    // The stored corner may lie outside a cube that has shrunk, so it is brought inside before the
    // step. With 10 rows left and a stored row of 14, one step up gives 9 - 1 = 8; without the
    // first clamp it would stop at 9.
    int r = absolute ? dRow : std::clamp(m_selEndRow, 0, rows - 1) + dRow;
    int c = absolute ? dCol : std::clamp(m_selEndCol, 0, cols - 1) + dCol;
    r = std::clamp(r, 0, rows - 1);
    c = std::clamp(c, 0, cols - 1);
    QPointer<PivotGrid> self(this);
    if (extend)
        setSelection(m_selStartRow, m_selStartCol, r, c, true);
    else
        setSelection(r, c, r, c, true);
    // SelChange has run by now, and its listener may have destroyed the grid.
    if (self)
        EnsureVisible(r, c);
}

// Scrolls no further than it takes to bring the whole cell into view, and not at all when it is
// visible already. A cell outside the cube is refused.
void PivotGrid::EnsureVisible(qint32 row, qint32 column)
{
    if (row < 0 || column < 0 || row >= m_cube->RowCount() || column >= m_cube->ColCount())
        throw pivot::PivotError::invalidCall(kSource);
    ensureGeometry();
    const int top = row * m_geom.rowHeight;
    const int rowsShown = std::max(0, viewport()->height() - m_geom.dataTop());
    QScrollBar* v = verticalScrollBar();
    if (top < v->value())
        v->setValue(top);
    else if (top + m_geom.rowHeight > v->value() + rowsShown)
        v->setValue(top + m_geom.rowHeight - rowsShown);
    const int left = m_geom.colX[std::size_t(column)];
    const int right = m_geom.colX[std::size_t(column) + 1];
    const int colsShown = std::max(0, viewport()->width() - m_geom.dataLeft());
    QScrollBar* h = horizontalScrollBar();
    if (left < h->value())
        h->setValue(left);
    else if (right > h->value() + colsShown)
        h->setValue(std::min(left, right - colsShown));
}

// ---- mouse --------------------------------------------------------------------------------------------

qint16 PivotGrid::shiftState(Qt::KeyboardModifiers mods)
{
    // Shift, Ctrl and Alt are bits 1, 2 and 4, so Ctrl with Shift gives 3.
    return qint16(((mods & Qt::ShiftModifier) ? 1 : 0) | ((mods & Qt::ControlModifier) ? 2 : 0)
                  | ((mods & Qt::AltModifier) ? 4 : 0));
}

// Left, right and middle are bits 1, 2 and 4. A press or release passes its one button, a move all
// that are held, so left and right together give 3.
qint16 PivotGrid::buttonCode(Qt::MouseButtons buttons)
{
    return qint16(((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0)
                  | ((buttons & Qt::MiddleButton) ? 4 : 0));
}

// Fills in the modifiers and the position in twips, while the caller sets Button beforehand. The
// arguments belong to the caller, who can read back what a listener changed in them.
void PivotGrid::emitMouse(void (IPivotGrid::*signal)(pivot::MouseArgs*), QMouseEvent* event, pivot::MouseArgs& args)
{
    const QPoint pos = event->position().toPoint();
    args.Shift = shiftState(event->modifiers());
    args.X = float(pos.x() * platform::TwipsPerPixel::x());
    args.y = float(pos.y() * platform::TwipsPerPixel::y());
    (this->*signal)(&args);
}

// Tells the listeners first, then decides what the press starts. No exception is let out into Qt's
// event loop; one that comes up ends the drag instead.
void PivotGrid::mousePressEvent(QMouseEvent* event)
{
    QPointer<PivotGrid> self(this);
    try {
        m_lastPos = event->position().toPoint();
        m_pointerInside = true;
        // A new press ends whatever was left of a double click, so its release sends Click again.
        m_dblClickPending = false;
        pivot::MouseArgs args;
        args.Button = buttonCode(event->button());
        emitMouse(&IPivotGrid::MouseDown, event, args);
        // A listener that sets Button to 0 takes the press for itself, and the grid then does
        // nothing with it.
        if (!self || args.Button == 0 || event->button() != Qt::LeftButton)
            return;
        ensureGeometry();
        const QPoint pos = m_lastPos;
        m_pressPos = pos;
        // The splitters are asked first because their grips lie over headings and buttons; asked
        // later, a press on a grip would start a field drag or a selection.
        if (const int l = rowSplitterAt(pos); l >= 0) {
            m_drag = Drag::RowSplitter;
            m_dragIndex = l;
            m_dragOrigin = m_geom.levelX[std::size_t(l) + 1] - m_geom.levelX[std::size_t(l)];
            // Starting at the present width lets the release see whether the splitter moved at
            // all.
            m_liveWidth = m_dragOrigin;
            return;
        }
        if (const int c = colSplitterAt(pos); c >= 0) {
            m_drag = Drag::ColSplitter;
            m_dragIndex = c;
            m_dragOrigin = m_geom.columnWidth(c);
            return;
        }
        if (const FieldButton* b = buttonAt(pos)) {
            m_drag = Drag::Button;
            // Copied, because a rebuild of the layout during the drag replaces the buttons.
            m_dragButton = *b;
            viewport()->update();
            return;
        }
        if (outlineToggleAt(pos))
            return;
        pressAt(pos, event->modifiers());
    } catch (const std::exception&) {
        m_drag = Drag::None;
    }
}

// Handles a press that hit no splitter, button or icon. Only a press on a data cell starts a drag
// that widens the selection; a heading selects its whole row or column at once.
void PivotGrid::pressAt(const QPoint& pos, Qt::KeyboardModifiers mods)
{
    const HitRecord hit = hitAt(pos);
    const int rows = m_cube->RowCount(), cols = m_cube->ColCount();
    switch (hit.Kind) {
    case HitRecord::DataCell:
        // Set before setSelection, whose SelChange listener may destroy the grid.
        m_drag = Drag::Select;
        if (mods & Qt::ShiftModifier)
            setSelection(m_selStartRow, m_selStartCol, hit.Row, hit.Column, true);
        else
            setSelection(hit.Row, hit.Column, hit.Row, hit.Column, true);
        break;
    case HitRecord::RowHeading:   // the whole line
        if (cols > 0)
            setSelection(hit.Row, 0, hit.Row, cols - 1, true);
        break;
    case HitRecord::ColumnHeading:
        // In a cube without rows there is nothing to select, and rows - 1 would be -1.
        if (rows > 0)
            setSelection(0, hit.Column, rows - 1, hit.Column, true);
        break;
    default:
        break;
    }
}

// Reports the move, then continues the drag begun by the press, or tracks the button under the
// pointer when there is none.
void PivotGrid::mouseMoveEvent(QMouseEvent* event)
{
    QPointer<PivotGrid> self(this);
    try {
        m_lastPos = event->position().toPoint();
        m_pointerInside = true;
        pivot::MouseArgs args;
        args.Button = buttonCode(event->buttons());
        emitMouse(&IPivotGrid::MouseMove, event, args);
        if (!self)
            return;
        ensureGeometry();
        const QPoint pos = m_lastPos;
        const int tpp = platform::TwipsPerPixel::x();
        switch (m_drag) {
        case Drag::RowSplitter:
            // The field's Width is written once at the release: a write makes the engine recompute.
            m_liveWidth = std::max(16, m_dragOrigin + pos.x() - m_pressPos.x());
            invalidateLayout();
            break;
        case Drag::ColSplitter: {
            const int w = std::max(12, m_dragOrigin + pos.x() - m_pressPos.x());
            // Unlike a row level, a column's width belongs to the grid and not the engine, so it
            // can be written at every move. It is stored in twips: 100 pixels at 15 twips each are
            // 1500.
            setColWidth(m_dragIndex, float(w * tpp));
            break;
        }
        case Drag::Button:
            // Up to the platform's drag distance the press still counts as a click, and its
            // release opens the filter list. Beyond it the press becomes a field move, if the user
            // may move fields.
            if (m_AllowUserPivotFields && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                m_drag = Drag::Field;
                m_dropTarget = dropTargetAt(pos);
                viewport()->update();
            }
            break;
        case Drag::Field:
            m_dropTarget = dropTargetAt(pos);
            viewport()->update();
            break;
        case Drag::Select: {
            const HitRecord hit = hitAt(pos);
            // Only a change of cell is passed on, so moving within one cell does no work. Off the
            // data cells the last end corner stays.
            if (hit.Kind == HitRecord::DataCell && (hit.Row != m_selEndRow || hit.Column != m_selEndCol))
                setSelection(m_selStartRow, m_selStartCol, hit.Row, hit.Column, true);
            break;
        }
        case Drag::None: {
            const FieldButton* b = buttonAt(pos);
            const QRect hover = b ? b->rect : QRect();
            // Repaints when the pointer enters or leaves a button, not at every move.
            if (hover != m_hoverButton) {
                m_hoverButton = hover;
                viewport()->update();
            }
            break;
        }
        }
        // setSelection above may have run a listener that destroyed the grid.
        if (self)
            updateCursor(pos);
    } catch (const std::exception&) {
        m_drag = Drag::None;
    }
}

// Ends the drag and does what it was for: writes a width, drops a field or opens a filter. Click
// follows for every kind of drag, unless this release closes a double click.
void PivotGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QPointer<PivotGrid> self(this);
    try {
        m_lastPos = event->position().toPoint();
        pivot::MouseArgs args;
        args.Button = buttonCode(event->button());
        emitMouse(&IPivotGrid::MouseUp, event, args);
        if (!self)
            return;
        const Drag drag = m_drag;
        // Cleared before anything acts on it, so the calls below, and the listeners they run,
        // already see the grid at rest. The local copy tells what the drag was.
        m_drag = Drag::None;
        const bool afterDouble = m_dblClickPending;
        m_dblClickPending = false;
        if (drag == Drag::RowSplitter) {
            // A press on the grip without a move writes nothing and so causes no recompute.
            // ItemByPosition counts from 0, as the splitter's level does, and the width goes in as
            // twips.
            if (m_liveWidth != m_dragOrigin)
                m_cube->RowFields().ItemByPosition(m_dragIndex).setWidth(m_liveWidth * platform::TwipsPerPixel::x());
            // Needed even without a write: the layout was built with the live width and must be
            // built from the field's own.
            invalidateLayout();
        } else if (drag == Drag::Field) {
            finishFieldDrag(m_lastPos);
            if (!self)
                return;
        } else if (drag == Drag::Button) {
            viewport()->update();
            // Released away from its button, the press is given up without opening anything.
            if (m_dragButton.rect.contains(m_lastPos))
                openFilter(m_dragButton);
            if (!self)
                return;
        }
        if (!afterDouble)
            emit Click();
    } catch (const std::exception&) {
        m_drag = Drag::None;
    }
}

// Qt sends press, release, double click, release. The flag set here makes the second release leave
// out its Click, so a double click gives one Click and one DblClick.
void PivotGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    try {
        m_lastPos = event->position().toPoint();
        m_pointerInside = true;
        m_dblClickPending = true;
        emit DblClick();
    } catch (const std::exception&) {
    }
}

void PivotGrid::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    IPivotGrid::leaveEvent(event);
}

// Returns the whole text under pos when it is too wide for its place, else an empty string. It
// picks the font the painter would use, since a total in another font can be cut where a normal
// cell is not.
QString PivotGrid::cutTextAt(const QPoint& pos)
{
    ensureGeometry();
    if (const FieldButton* b = buttonAt(pos)) {
        const QFontMetrics fm(b->filtered ? m_fonts.filteredField : m_fonts.field);
        const int room = b->rect.width() - 2 * kPadX - (b->orientation != pivot::DataArea && m_AllowFiltering ? 14 : 0)
                         - (b->filtered ? 19 : 0);
        return GridGeometry::advance(fm, b->field.Caption(), room + 1) > room ? b->field.Caption() : QString();
    }
    const HitRecord hit = hitAt(pos);
    if (hit.Kind == HitRecord::DataCell) {
        const QString text = m_cube->TextValue(hit.Row, hit.Column);
        const bool total = rowIsTotal(hit.Row) || colIsTotal(hit.Column);
        const QFontMetrics fm(total ? m_fonts.total : m_fonts.cell);
        const int room = m_geom.columnWidth(hit.Column) - 2 * kPadX;
        return GridGeometry::advance(fm, text, room + 1) > room ? text : QString();
    }
    if (hit.Kind == HitRecord::RowHeading && hit.Level >= 1) {
        const auto heads = rowHeadings(*m_cube, hit.Row);
        if (hit.Level > int(heads.size()))
            return {};
        const HeadingCell& h = heads[std::size_t(hit.Level - 1)];
        const bool last = hit.Level == int(heads.size());
        const int x0 = m_geom.levelX[std::size_t(hit.Level - 1)];
        // The last heading of a row reaches to the data area, as paintRowHeadings draws it, and so
        // has more room than its level alone.
        const int x1 = last ? m_geom.dataLeft() : m_geom.levelX[std::size_t(hit.Level)];
        // An outline icon takes its width and a gap away from the text; the innermost level has
        // none.
        const int icon = h.item && m_cube->OutlineIconAlignment() != 0 && hit.Level < m_geom.rowFieldCount
                             ? m_geom.iconSize + 6 : 0;
        const QFontMetrics fm(h.item ? m_fonts.heading : m_fonts.total);
        const int room = x1 - x0 - 2 * kPadX - icon;
        return GridGeometry::advance(fm, h.text, room + 1) > room ? h.text : QString();
    }
    return {};
}

// Answers tool tips and the pointer's leaving before the base class sees them. A failed read of
// the text counts as no tip.
bool PivotGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A text shown cut is offered whole in a tip (the host's own tip text takes precedence).
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        try {
            text = cutTextAt(help->pos());
        } catch (const std::exception&) {
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), platform::ShownText::tip(text), viewport());
        // True marks the event as handled, so the base class does not show or hide a tip as well.
        return true;
    }
    if (event->type() == QEvent::Leave) {
        m_pointerInside = false;
        if (!m_hoverButton.isNull()) {
            m_hoverButton = QRect();
            viewport()->update();
        }
    }
    return IPivotGrid::viewportEvent(event);
}

void PivotGrid::wheelEvent(QWheelEvent* event)
{
    // Dropped before the base class scrolls, so that no paint on the way can use attributes
    // fetched for the old range.
    m_attrCache.valid = false;
    IPivotGrid::wheelEvent(event);
}

// Picks the shape for the current drag, or for what lies under the pointer. A splitter drag keeps
// its shape even when the pointer runs off the grip, as it does once the minimum width is reached.
void PivotGrid::updateCursor(const QPoint& pos)
{
    if (m_mousePointer != 0)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_drag == Drag::RowSplitter || m_drag == Drag::ColSplitter || rowSplitterAt(pos) >= 0
        || colSplitterAt(pos) >= 0)
        shape = Qt::SplitHCursor;
    else if (m_drag == Drag::Field)
        shape = m_dropTarget.orientation < 0 ? Qt::ForbiddenCursor : Qt::DragMoveCursor;
    viewport()->setCursor(shape);
}

// ---- field moves --------------------------------------------------------------------------------------

PivotGrid::DropTarget PivotGrid::dropTargetAt(const QPoint& pos)
{
    // Stays at its default, with a negative orientation, when nothing can be dropped here; the
    // cursor, the painting and the release all test for that.
    DropTarget t;
    const GridGeometry& g = m_geom;
    int area = -1;
    // The order of the tests carries the bounds: each branch relies on the ones above having
    // failed. Left of the data area only the lowest heading band takes row fields, so the rest of
    // that corner has no target.
    if (pos.y() < g.pageBandHeight)
        area = pivot::PageArea;
    else if (pos.y() < g.headingsTop())
        area = pos.x() < g.dataLeft() ? pivot::DataArea : pivot::ColumnArea;
    else if (pos.x() < g.dataLeft() && pos.y() >= g.dataTop() - g.bandHeight)
        area = pivot::RowArea;
    else if (pos.y() < g.dataTop() && pos.x() >= g.dataLeft())
        area = pivot::ColumnArea;
    // A drag goes on outside the viewport, where a negative y would otherwise pass for the page
    // band.
    if (area < 0 || !viewport()->rect().contains(pos))
        return t;
    // Data fields can be dropped only among data fields, and the others only outside that area.
    const bool measure = m_dragButton.orientation == pivot::DataArea;
    if (measure != (area == pivot::DataArea))
        return t;   // a field keeps its role
    // Insertion point among the area's other buttons, in reading order.
    int index = 0;
    QRect last;
    QRect before;
    for (const FieldButton& b : g.buttons) {
        // The dragged button is not counted, so the index is its position once it has been taken
        // out. With A, B, C and A dropped just past the middle of B, only B is passed: index 1,
        // giving B, A, C.
        if (b.orientation != area || b.field == m_dragButton.field)
            continue;
        const bool after = pos.y() > b.rect.bottom() || (pos.y() >= b.rect.top() && pos.x() > b.rect.center().x());
        if (after) {
            ++index;
            last = b.rect;
        } else if (before.isNull()) {
            before = b.rect;
        }
    }
    t.orientation = area;
    t.position = index;
    int x, y, h;
    // The marker stands left of the first button not passed, else right of the last one passed,
    // else where the first button of an empty area would begin.
    if (!before.isNull()) {
        x = before.left() - 3;
        y = before.top();
        h = before.height();
    } else if (!last.isNull()) {
        x = last.right() + 3;
        y = last.top();
        h = last.height();
    } else {
        x = area == pivot::ColumnArea ? g.dataLeft() + 4 : 4;
        y = area == pivot::PageArea ? 6 : area == pivot::RowArea ? g.dataTop() - g.bandHeight + 3 : g.pageBandHeight + 6;
        h = g.buttonHeight;
    }
    // Three pixels wide, and two taller than the button at the top and at the bottom.
    t.marker = QRect(x - 1, y - 2, 3, h + 4);
    return t;
}

// Works the target out again from the release position, and clears the stored one so that the tint
// and marker vanish even when nothing is moved.
void PivotGrid::finishFieldDrag(const QPoint& pos)
{
    const DropTarget t = dropTargetAt(pos);
    m_dropTarget = {};
    viewport()->update();
    updateCursor(pos);
    if (t.orientation < 0)
        return;
    const pivot::Field f = m_dragButton.field;
    if (f.isNull())
        return;
    const int oldOrientation = f.Orientation();
    const int oldPosition = f.Position();
    if (oldOrientation == t.orientation && oldPosition == t.position)
        return;   // dropped where it was
    {
        // Both writes fall into one batch, and the block ends it before the layout is dropped and
        // Pivot goes out. The area is written first, since the position counts within the area the
        // field is then in.
        const pivot::UpdateBatch batch(m_cube);
        if (oldOrientation != t.orientation)
            f.setOrientation(t.orientation);
        f.setPosition(t.position);
    }
    invalidateLayout();
    emit Pivot();
}

// ---- user filtering -----------------------------------------------------------------------------------

void PivotGrid::openFilter(const FieldButton& button)
{
    // Data fields have no list of items to choose from, and a null field has nothing to show.
    if (!m_AllowFiltering || button.orientation == pivot::DataArea || button.field.isNull())
        return;
    if (m_filterPopup)
        m_filterPopup->close();
    const pivot::ItemCollection items = button.field.DataItems();
    QStringList captions;
    std::vector<bool> visible;
    const int n = items.Count();
    captions.reserve(n);
    visible.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // captions and visible are filled in step: entry i of each stands for item i, and
        // applyFilter hands the states back in that same order.
        const pivot::DataItem item = items.Item(i);
        captions << item.Caption();
        visible.push_back(item.Visible());
    }
    QPointer<PivotGrid> self(this);
    const pivot::Field field = button.field;
    auto* popup = new FilterPopup(button.field.Caption(), captions, visible,
                                  [self, field](const std::vector<bool>& states) {
                                      if (self)
                                          self->applyFilter(field, states);
                                  },
                                  this);
    m_filterPopup = popup;
    popup->move(viewport()->mapToGlobal(button.rect.bottomLeft() + QPoint(0, 2)));
    popup->show();
}

void PivotGrid::applyFilter(const pivot::Field& field, const std::vector<bool>& states)
{
    QPointer<PivotGrid> self(this);
    try {
        // Hiding every item would leave an empty grid, so InvalidFilter is raised and the field is
        // left as it was. An empty list of states ends here too.
        if (std::none_of(states.begin(), states.end(), [](bool b) { return b; })) {
            emit InvalidFilter();
            return;
        }
        // One write: one recompute and one Filter event, however many items change.
        field.setItemsVisible(states);
        // The write runs Filter listeners, and one of them may have destroyed the grid.
        if (self)
            invalidateLayout();
    } catch (const std::exception&) {
        // The field went away while the list was open (a load or a rebuild): nothing to apply.
    }
}

// ---- keys ---------------------------------------------------------------------------------------------

qint16 PivotGrid::vbKeyCode(const QKeyEvent* event)
{
    const int k = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // The keypad comes first because its keys share Qt's codes with the main block but need
    // numbers of their own: the keypad's 5 becomes 101, the main one stays 53.
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9)
        return qint16(96 + (k - Qt::Key_0));
    if (keypad) {
        switch (k) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        // Keypad arrows and the like fall through to the shared table below.
        default: break;
        }
    }
    // Qt numbers these letters and digits by their ASCII codes, which are the wanted values
    // already: A is 65, 0 is 48.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return qint16(k);
    // F1 is 112 and the others follow on, so F5 gives 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return qint16(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    // Cuts the code to 15 bits, so that the 16-bit result cannot come out negative.
    default: return qint16(k & 0x7FFF);
    }
}

// Sends KeyDown, moves the selection, then sends KeyPress if the key has a character. An exception
// on the way ends the handling quietly.
void PivotGrid::keyPressEvent(QKeyEvent* event)
{
    QPointer<PivotGrid> self(this);
    try {
        pivot::KeyArgs key;
        key.Value = vbKeyCode(event);
        emit KeyDown(&key, shiftState(event->modifiers()));
        if (!self)
            return;
        // A listener that sets Value to 0 stops the movement, though KeyPress still follows. Any
        // other value it puts there has no effect, since the switch goes by the event's own key.
        if (key.Value != 0) {
            const bool extend = event->modifiers() & Qt::ShiftModifier;
            const bool ctrl = event->modifiers() & Qt::ControlModifier;
            ensureGeometry();
            // One row less than fits, so a line of the last page stays in sight: 400 pixels of
            // rows at 20 each give 20 - 1 = 19. A very low view still moves by one row.
            const int page = std::max(1, (viewport()->height() - m_geom.dataTop()) / std::max(1, m_geom.rowHeight) - 1);
            switch (event->key()) {
            case Qt::Key_Left: moveSelection(0, -1, extend); break;
            case Qt::Key_Right: moveSelection(0, 1, extend); break;
            case Qt::Key_Up: moveSelection(-1, 0, extend); break;
            case Qt::Key_Down: moveSelection(1, 0, extend); break;
            case Qt::Key_PageUp: moveSelection(-page, 0, extend); break;
            case Qt::Key_PageDown: moveSelection(page, 0, extend); break;
            case Qt::Key_Home:
                // Home and End pass a target cell, not a distance: column 0 or the last, in the
                // current row, or with Ctrl in the first or last row. moveSelection returns early
                // for an empty cube, so RowCount() - 1 is not used as -1.
                moveSelection(ctrl ? 0 : std::max(0, m_selEndRow), 0, extend, true);
                break;
            case Qt::Key_End:
                moveSelection(ctrl ? m_cube->RowCount() - 1 : std::max(0, m_selEndRow), m_cube->ColCount() - 1,
                              extend, true);
                break;
            case Qt::Key_Escape:
                // Gives up a field move before it is dropped; other drags are not affected.
                if (m_drag == Drag::Field) {
                    m_drag = Drag::None;
                    m_dropTarget = {};
                    viewport()->update();
                }
                break;
            default: break;
            }
            if (!self)
                return;
        }
        const QString text = event->text();
        // Keys such as the arrows bring no text. The null character and 127, which Delete can
        // produce, are not passed on as typed characters.
        if (!text.isEmpty() && text.at(0).unicode() != 0 && text.at(0).unicode() != 127) {
            pivot::KeyArgs ascii;
            ascii.Value = qint16(text.at(0).unicode());
            emit KeyPress(&ascii);
        }
    } catch (const std::exception&) {
    }
}

void PivotGrid::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends a release with each repeat; dropping those leaves one KeyUp, for the real
    // release.
    if (event->isAutoRepeat())
        return;
    try {
        pivot::KeyArgs key;
        key.Value = vbKeyCode(event);
        emit KeyUp(&key, shiftState(event->modifiers()));
    } catch (const std::exception&) {
    }
}

// Gives code outside this source the same translation that the grid measures and paints with.
QFont PivotGrid::qFont(const pivot::PivotFont* font)
{
    return toQFont(font);
}

// ---- misc methods -------------------------------------------------------------------------------------

void PivotGrid::RefreshData()
{
    m_cube->RefreshData();
}

void PivotGrid::AboutBox()
{
    platform::Services::instance().messageBox(
        QStringLiteral("Lumetra pivot grid %1").arg(m_cube->Version()), platform::vbOKOnly | platform::vbInformation,
        kSource);
}

// The four switches are put into the options by position. All are bool, so their order must match
// the fields of GridExporter::Options: a swapped pair would still compile. Errors are not caught
// here and reach the caller.
void PivotGrid::ExportToExcel(const QString& file, bool includeTotals, bool exportFormattedNumbers, bool includeColors,
                              bool mergeSameRowsAndColumns)
{
    GridExporter::writeXlsx(exportSheet(*this, {includeTotals, exportFormattedNumbers, includeColors, mergeSameRowsAndColumns},
                                        m_ExportTitle, file),
                            file);
}

void PivotGrid::ExportToHTML(const QString& file, bool includeTotals, bool exportFormattedNumbers, bool includeColors,
                             bool mergeSameRowsAndColumns)
{
    GridExporter::writeHtml(exportSheet(*this, {includeTotals, exportFormattedNumbers, includeColors, mergeSameRowsAndColumns},
                                        m_ExportTitle, file),
                            file);
}

int PivotGrid::printTo(QPrinter& printer, int fromPage, int toPage)
{
    return GridPrinter::print(*this, printer, fromPage, toPage);
}

// Replaces how previews are shown for every grid in the process. An empty runner brings the
// dialog's own exec back.
void PivotGrid::setPreviewRunner(PreviewRunner runner)
{
    previewRunner() = std::move(runner);
}

// Opens a preview whose pages are drawn anew each time the dialog asks for them, so the printer's
// name and output format must be set before it is built.
void PivotGrid::PrintPreview()
{
    QPrinter printer(QPrinter::ScreenResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer: the pages are laid out for PDF output of the default page size.
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    // The print dialog proposes its PDF file after the document's name, which the pages then carry as the
    // document's title: the file name between the drawings, the job name while they are drawn.
    const QString arquivo = m_printFileName.isEmpty() ? m_PrinterJobName : m_printFileName;
    printer.setDocName(arquivo);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(m_PrinterJobName);
    // The slot can run while the dialog is open, and events handled then may destroy the grid.
    QPointer<PivotGrid> self(this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [self, arquivo](QPrinter* target) {
        if (!self)
            return;
        // Laying out a long grid's pages takes a while: the pointer says so.
        const platform::WaitCursor ampulheta;
        try {
            self->printTo(*target);
        } catch (const std::exception&) {
            // A page that cannot be drawn leaves the preview blank rather than ending the dialog.
        }
        // Also reached after a failed drawing, so the name is put back either way.
        target->setDocName(arquivo);
    });
    // A runner gets the finished dialog and decides how to show it, in place of the blocking exec.
    if (previewRunner())
        previewRunner()(dialog);
    else
        dialog.exec();
}

// Returns false only when the user leaves the dialog without accepting. No installed printer is an
// error, not a false, even when no dialog is asked for.
bool PivotGrid::PrintEx(bool showDialog, qint16 fromPage, qint16 toPage)
{
    if (QPrinterInfo::availablePrinters().isEmpty())
        throw pivot::PivotError(pivot::PivotError::NoPrinter, QStringLiteral("No printer available"), kSource);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_PrinterJobName);
    if (fromPage > 0 || toPage > 0)
        printer.setFromTo(std::max<int>(fromPage, 1), std::max<int>(toPage, std::max<int>(fromPage, 1)));
    if (showDialog) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Read from the printer and not from the arguments, because the dialog may have changed the
    // range.
    printTo(printer, printer.fromPage(), printer.toPage());
    return true;
}

// Preview columns are the row levels followed by the data columns. With 2 levels and 5 columns
// there are 7, and number 2 is the first data column.
qint32 PivotGrid::GetPreviewColumnCount()
{
    ensureGeometry();
    return m_geom.rowLevels + m_geom.colCount;
}

// A width set for the preview wins; otherwise the width on screen is given, turned into twips.
qint32 PivotGrid::GetPreviewColumnWidth(qint32 column)
{
    ensureGeometry();
    if (column < 0 || column >= m_geom.rowLevels + m_geom.colCount)
        throw pivot::PivotError::invalidCall(kSource);
    if (m_previewWidths.contains(column))
        return m_previewWidths.value(column);
    const int px = column < m_geom.rowLevels
                       ? m_geom.levelX[std::size_t(column) + 1] - m_geom.levelX[std::size_t(column)]
                       : m_geom.columnWidth(column - m_geom.rowLevels);
    return px * platform::TwipsPerPixel::x();
}

// Kept apart from the column widths of the grid, so neither the layout nor the screen changes. The
// value is stored as given.
void PivotGrid::SetPreviewColumnWidth(qint32 column, qint32 width)
{
    ensureGeometry();
    if (column < 0 || column >= m_geom.rowLevels + m_geom.colCount)
        throw pivot::PivotError::invalidCall(kSource);
    m_previewWidths.insert(column, width);
}

// ---- painting -----------------------------------------------------------------------------------------

QColor PivotGrid::colour(qint32 vb, const QColor& fallback) const
{
    // A number that gives no valid colour yields the fallback, so the painters can count on a
    // usable one.
    const QColor c = platform::Color::fromVb(vb);
    return c.isValid() ? c : fallback;
}

// Collects what one cell shows and, when raise is set, lets FetchAttributes listeners change it
// first. alive is written only when a listener has destroyed the grid; the caller must then stop
// without touching any member.
PivotGrid::CellPaint PivotGrid::cellAttributes(int row, int col, pivot::CellAttributes& a, bool raise, bool* alive)
{
    const bool rowTotal = rowIsTotal(row);
    const bool colTotal = colIsTotal(col);
    const bool total = rowTotal || colTotal;
    const pivot::Field df = m_cube->GetDataFieldFromColumn(col);
    a.Value = m_cube->DataValue(row, col);
    a.Text = m_cube->TextValue(row, col);
    // Counted from 1 so that the sign can mark totals: the second data field gives 2 in a normal
    // cell and -2 in a total. 0 means the column has no data field.
    a.DataFieldNumber = df.isNull() ? 0 : (df.Position() + 1) * (total ? -1 : 1);
    a.BackColor = total ? m_cube->TotalsBackColor() : m_cube->BackColor();
    a.ForeColor = total ? m_cube->TotalsForeColor() : m_cube->ForeColor();
    // Listeners are handed real colours: an unset one, -1, becomes white behind and black in
    // front.
    if (a.BackColor == -1)
        a.BackColor = 0xFFFFFF;
    if (a.ForeColor == -1)
        a.ForeColor = 0;
    // The callers use one object for all cells, so each field set here is written again per cell;
    // a listener's change to one cell then does not show in the next.
    a.Row = row;
    a.Column = col;
    if (raise) {
        QPointer<PivotGrid> self(this);
        ++m_fetchCount;
        emit FetchAttributes(&a);
        if (!self) {
            *alive = false;
            return {};
        }
    }
    CellPaint cp;
    cp.back = colour(a.BackColor, Qt::white);
    cp.fore = colour(a.ForeColor, Qt::black);
    // Text and colours are taken after the listener has run. Whether the cell counts as a total,
    // and so its font, stays with the cube.
    cp.text = a.Text;
    cp.total = total;
    return cp;
}

// Recomputes when needed and raises FetchAttributes for each visible cell before returning, not at
// some later paint. The results go into m_attrCache, so the next paint of the same range does not
// raise the event again.
void PivotGrid::Refresh()
{
    QPointer<PivotGrid> self(this);
    m_cube->RowCount();   // recomputes when due
    invalidateLayout();
    ensureGeometry();
    const GridGeometry& g = m_geom;
    const QPoint s = scrollOffset();
    CachedAttributes cache;
    if (g.rowCount > 0 && g.colCount > 0) {
        // These bounds must come out as in paintEvent: paintCells uses the cache only when all
        // four are equal, and would otherwise fetch every cell a second time.
        cache.r0 = s.y() / g.rowHeight;
        cache.r1 = std::min(g.rowCount - 1, (s.y() + std::max(0, viewport()->height() - g.dataTop())) / g.rowHeight);
        cache.c0 = std::max(0, g.columnAt(s.x()));
        const int lastX = s.x() + std::max(0, viewport()->width() - g.dataLeft()) - 1;
        cache.c1 = g.columnAt(lastX) < 0 ? g.colCount - 1 : g.columnAt(lastX);
        pivot::CellAttributes a;
        bool alive = true;
        for (int r = cache.r0; r <= cache.r1; ++r) {
            for (int c = cache.c0; c <= cache.c1; ++c) {
                cache.cells.push_back(cellAttributes(r, c, a, true, &alive));
                if (!alive || !self)
                    return;
            }
        }
    }
    // Built in a local object and moved in whole, so the paint never meets a half-filled cache,
    // even if a listener interrupts the loop.
    cache.valid = true;
    m_attrCache = std::move(cache);
    viewport()->update();
}

// Fills the background, then draws the cells, the headings and last the buttons, so that drop
// marks and the dragged button lie on top. Each part is clipped to its own area, because partly
// scrolled rows and columns would otherwise run into the headings.
void PivotGrid::paintEvent(QPaintEvent*)
{
    QPointer<PivotGrid> self(this);
    try {
        ensureGeometry();
        QPainter p(viewport());
        const GridGeometry& g = m_geom;
        const QRect vr = viewport()->rect();
        const QPoint s = scrollOffset();
        p.fillRect(vr, colour(m_cube->CubeBackColor(), QColor(0xF0, 0xF0, 0xF0)));

        // The last index starts below the first, which means nothing to draw and lets the tests
        // below skip the part.
        int r0 = 0, r1 = -1, c0 = 0, c1 = -1;
        if (g.rowCount > 0) {
            // A row cut off at the top still counts: a scroll of 50 with rows of 20 starts at row
            // 2, and with 400 visible pixels it ends at row 22.
            r0 = s.y() / g.rowHeight;
            r1 = std::min(g.rowCount - 1, (s.y() + std::max(0, vr.height() - g.dataTop())) / g.rowHeight);
        }
        if (g.colCount > 0) {
            c0 = std::max(0, g.columnAt(s.x()));
            const int lastX = s.x() + std::max(0, vr.width() - g.dataLeft()) - 1;
            // When the columns end before the view does, the last one closes the range.
            c1 = g.columnAt(lastX) < 0 ? g.colCount - 1 : g.columnAt(lastX);
        }
        bool alive = true;
        if (r1 >= r0 && c1 >= c0) {
            p.save();
            p.setClipRect(QRect(g.dataLeft(), g.dataTop(), vr.width() - g.dataLeft(), vr.height() - g.dataTop()));
            paintCells(p, s.x(), s.y(), r0, r1, c0, c1, &alive);
            p.restore();
            // The cells are the only part that runs listeners. If one has destroyed the grid,
            // neither g nor any member may be read again.
            if (!alive || !self)
                return;
        }
        if (c1 >= c0) {
            p.save();
            p.setClipRect(QRect(g.dataLeft(), g.headingsTop(), vr.width() - g.dataLeft(), g.dataTop() - g.headingsTop()));
            paintColumnHeadings(p, s.x(), c0, c1);
            p.restore();
        }
        if (r1 >= r0) {
            p.save();
            p.setClipRect(QRect(0, g.dataTop(), g.dataLeft(), vr.height() - g.dataTop()));
            paintRowHeadings(p, s.y(), r0, r1);
            p.restore();
        }
        paintButtons(p, s.x());
    } catch (const std::exception&) {
        // A read that fails mid-paint leaves the rest unpainted; the next change repaints.
    }
}

// Takes the cells from Refresh's cache, or fetches them, then draws them, the total rules and the
// selection. The fetching is finished before the first cell is drawn.
void PivotGrid::paintCells(QPainter& p, int sx, int sy, int r0, int r1, int c0, int c1, bool* alive)
{
    const GridGeometry& g = m_geom;
    const bool useCache = m_attrCache.valid && m_attrCache.r0 == r0 && m_attrCache.r1 == r1
                          && m_attrCache.c0 == c0 && m_attrCache.c1 == c1;
    const QColor gridColour = colour(m_cube->GridColor(), QColor(0xC0, 0xC0, 0xC0));
    const int gridStyle = m_cube->GridStyle();
    const int ncols = c1 - c0 + 1;
    pivot::CellAttributes a;
    std::vector<CellPaint> cells;
    if (!useCache) {
        cells.reserve(std::size_t((r1 - r0 + 1) * ncols));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                cells.push_back(cellAttributes(r, c, a, true, alive));
                if (!*alive)
                    return;
            }
    }
    const std::vector<CellPaint>& use = useCache ? m_attrCache.cells : cells;
    // The cache serves one paint only, and the next one asks the listeners again. Clearing the
    // flag leaves the cells in place, so the reference above stays good.
    m_attrCache.valid = false;

    std::vector<bool> colTotal(static_cast<std::size_t>(ncols));
    for (int c = c0; c <= c1; ++c)
        colTotal[std::size_t(c - c0)] = colIsTotal(c);
    const QFontMetrics cellFm(m_fonts.cell), totalFm(m_fonts.total);
    for (int r = r0; r <= r1; ++r) {
        const int y = g.dataTop() + r * g.rowHeight - sy;
        const bool rowTotal = rowIsTotal(r);
        for (int c = c0; c <= c1; ++c) {
            // The cells lie row after row. With r0 10 and columns 2 to 5 there are 4 per row, so
            // row 12, column 3 is at 2 * 4 + 1 = 9.
            const CellPaint& cp = use[std::size_t((r - r0) * ncols + (c - c0))];
            const QRect rect(g.dataLeft() + g.colX[std::size_t(c)] - sx, y, g.columnWidth(c), g.rowHeight);
            p.fillRect(rect, cp.back);
            if (!cp.text.isEmpty()) {
                p.setFont(cp.total ? m_fonts.total : m_fonts.cell);
                p.setPen(cp.fore);
                const QFontMetrics& fm = cp.total ? totalFm : cellFm;
                p.drawText(rect.adjusted(kPadX, 0, -kPadX, 0), Qt::AlignRight | Qt::AlignVCenter,
                           GridGeometry::elide(fm, cp.text, rect.width() - 2 * kPadX));
            }
            // Styles 1 and 3 draw the vertical lines, 1 and 2 the horizontal ones; any other style
            // draws none.
            if (gridStyle == 1 || gridStyle == 3) {
                p.setPen(gridColour);
                p.drawLine(rect.topRight(), rect.bottomRight());
            }
            if (gridStyle == 1 || gridStyle == 2) {
                p.setPen(gridColour);
                p.drawLine(rect.bottomLeft(), rect.bottomRight());
            }
            // Only the first of several neighbouring total columns gets the firmer line at its
            // left; the first visible one counts as such when the run starts further left.
            if (colTotal[std::size_t(c - c0)] && (c == c0 || !colTotal[std::size_t(c - c0 - 1)])) {
                p.setPen(gridColour.darker(135));
                p.drawLine(rect.topLeft(), rect.bottomLeft());
            }
        }
        if (rowTotal) {
            // A total line opens with a firmer rule, so groups read as blocks.
            const int x0 = g.dataLeft() + g.colX[std::size_t(c0)] - sx;
            const int x1 = g.dataLeft() + g.colX[std::size_t(c1) + 1] - sx - 1;
            p.setPen(gridColour.darker(135));
            p.drawLine(x0, y, x1, y);
        }
    }

    // Selection
    const int cursor = m_cube->CursorStyle();
    // Cursor style 2 hides the selection, 0 draws a tinted block with a solid frame, and the
    // others a dotted frame.
    if (cursor != 2 && m_selectionShown && g.rowCount > 0 && g.colCount > 0) {
        // The stored corners are sorted and may lie beyond a cube that has shrunk, so they are
        // brought into range before they index colX.
        const int sr0 = std::clamp(std::min(m_selStartRow, m_selEndRow), 0, g.rowCount - 1);
        const int sr1 = std::clamp(std::max(m_selStartRow, m_selEndRow), 0, g.rowCount - 1);
        const int sc0 = std::clamp(std::min(m_selStartCol, m_selEndCol), 0, g.colCount - 1);
        const int sc1 = std::clamp(std::max(m_selStartCol, m_selEndCol), 0, g.colCount - 1);
        const QRect sel(g.dataLeft() + g.colX[std::size_t(sc0)] - sx, g.dataTop() + sr0 * g.rowHeight - sy,
                        g.colX[std::size_t(sc1) + 1] - g.colX[std::size_t(sc0)], (sr1 - sr0 + 1) * g.rowHeight);
        QColor hl = palette().color(QPalette::Highlight);
        if (cursor == 0) {
            QColor fill = hl;
            fill.setAlpha(46);
            p.fillRect(sel, fill);
            p.setPen(QPen(hl, 2));
            p.drawRect(sel.adjusted(1, 1, -1, -1));
        } else {
            QPen pen(hl, 1, Qt::DotLine);
            p.setPen(pen);
            p.drawRect(sel.adjusted(0, 0, -1, -1));
        }
    }
}

// A box with a minus sign when expanded; the upright stroke is added for a collapsed group, which
// makes it a plus.
void PivotGrid::paintOutlineIcon(QPainter& p, const QRect& r, bool expanded, const QColor& fore) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor frame = fore;
    frame.setAlpha(150);
    p.setPen(QPen(frame, 1));
    p.setBrush(Qt::white);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, where smoothing does not
    // blur it over two.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(fore, 1));
    const int cx = r.left() + r.width() / 2, cy = r.top() + r.height() / 2;
    const int arm = r.width() / 2 - 2;
    p.drawLine(cx - arm, cy, cx + arm, cy);
    if (!expanded)
        p.drawLine(cx, cy - arm, cx, cy + arm);
    p.restore();
}

// Draws one heading cell over the whole run it stands for. icon is 0 for none, 1 for left and 2
// for right; clip is the visible area, used to keep text and icon in sight when the run reaches
// beyond it.
void PivotGrid::paintHeading(QPainter& p, const QRect& rect, const QString& text, bool total, bool rowAxis, int icon,
                             bool expanded, const QRect& clip)
{
    const QColor back = total ? colour(m_cube->TotalsBackColor(), Qt::white) : colour(m_cube->HeadingsBackColor(), Qt::white);
    const QColor fore = readable(total ? colour(m_cube->TotalsForeColor(), Qt::black)
                                       : colour(m_cube->HeadingsForeColor(), Qt::black), back);
    const QColor gridColour = colour(m_cube->GridColor(), QColor(0xC0, 0xC0, 0xC0));
    const int style = rowAxis ? m_cube->RowStyle() : m_cube->ColStyle();
    if (style == 1 && !rowAxis) {
        // Raised column headings: a soft vertical shade within the band.
        QLinearGradient grad(rect.topLeft(), rect.topLeft() + QPoint(0, std::min(rect.height(), 3 * m_geom.bandHeight)));
        grad.setColorAt(0, back.lighter(102));
        grad.setColorAt(1, back.darker(104));
        p.fillRect(rect, grad);
    } else {
        p.fillRect(rect, back);
        if (style == 1) {
            // Raised row headings: a shaded inner bottom edge (no gradient, which would fade over tall cells).
            p.setPen(back.darker(106));
            p.drawLine(rect.bottomLeft() + QPoint(0, -1), rect.bottomRight() + QPoint(-1, -1));
        }
    }
    p.setPen(gridColour);
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (total) {
        p.setPen(gridColour.darker(135));
        if (rowAxis)
            p.drawLine(rect.topLeft(), rect.topRight());
        else
            p.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    // The text stays in the visible part of a long run.
    QRect shown = rect.intersected(clip);
    if (shown.isEmpty())
        return;
    const int lineH = rowAxis ? m_geom.rowHeight : m_geom.bandHeight;
    // A row heading writes in the first visible line of its run; a column heading keeps its full
    // height and is centred in it.
    QRect textRect(shown.left(), shown.top(), shown.width(), std::min(lineH, shown.height()));
    if (!rowAxis)
        textRect = QRect(shown.left(), rect.top(), shown.width(), rect.height());
    if (icon != 0) {
        // The icon is placed within one line. For columns it then moves down by half the spare
        // height, to stand level with the centred text: a cell of 60 with bands of 20 shifts it by
        // 20.
        const QRect ir = outlineIconIn(QRect(textRect.left(), textRect.top(), textRect.width(), lineH), rowAxis)
                             .translated(0, rowAxis ? 0 : (rect.height() - lineH) / 2);
        paintOutlineIcon(p, ir, expanded, fore);
        if (icon == 1)
            textRect.setLeft(ir.right() + 1);
        else
            textRect.setRight(ir.left() - 1);
    }
    p.setFont(total ? m_fonts.total : m_fonts.heading);
    p.setPen(fore);
    const QFontMetrics fm(p.font());
    const Qt::Alignment align = headingAlignment(rowAxis ? m_cube->RowAlignment() : m_cube->ColAlignment());
    const QRect inner = textRect.adjusted(icon == 1 ? 5 : kPadX, 0, -kPadX, 0);
    p.drawText(inner, align | Qt::AlignVCenter, GridGeometry::elide(fm, text, inner.width()));
}

// Joins neighbouring rows with the same item path into one tall cell for each level. Only visible
// rows are read, so a run that began above is drawn from the first visible one.
void PivotGrid::paintRowHeadings(QPainter& p, int sy, int r0, int r1)
{
    const GridGeometry& g = m_geom;
    const int n = r1 - r0 + 1;
    std::vector<std::vector<HeadingCell>> heads(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        heads[std::size_t(i)] = rowHeadings(*m_cube, r0 + i);
    const QRect clip(0, g.dataTop(), g.dataLeft(), viewport()->height() - g.dataTop());
    const int iconMode = m_cube->OutlineIconAlignment();
    const pivot::Field first = g.rowFieldCount > 0 ? m_cube->RowFields().ItemByPosition(0) : pivot::Field();
    // True when two rows share the same items on every level down to the given one. Totals have no
    // item and so never match here.
    auto sameGroup = [&](int a, int b, int level) {
        const auto& ha = heads[std::size_t(a)];
        const auto& hb = heads[std::size_t(b)];
        if (int(ha.size()) < level || int(hb.size()) < level)
            return false;
        for (int l = 0; l < level; ++l)
            if (!ha[std::size_t(l)].item || !hb[std::size_t(l)].item || ha[std::size_t(l)].key != hb[std::size_t(l)].key)
                return false;
        return true;
    };
    auto yOf = [&](int r) { return g.dataTop() + r * g.rowHeight - sy; };
    for (int i = 0; i < n; ++i) {
        const auto& h = heads[std::size_t(i)];
        const int r = r0 + i;
        const int depth = int(h.size());
        if (depth == 0) {   // grand total: one cell over every level
            paintHeading(p, QRect(0, yOf(r), g.dataLeft(), g.rowHeight), grandTotalCaption(first), true, true, 0,
                         false, clip);
            continue;
        }
        // A row can be a total and still have outer headings with items; only its last, item-less
        // cell is then drawn as a total.
        const bool total = rowIsTotal(r);
        for (int l = 1; l <= depth; ++l) {
            const HeadingCell& cell = h[std::size_t(l - 1)];
            const bool last = l == depth;
            // Runs of the same item path are drawn once, from the run's first visible line.
            if (cell.item && i > 0 && sameGroup(i - 1, i, l))
                continue;
            int end = i;
            if (cell.item)
                while (end + 1 < n && sameGroup(end + 1, i, l))
                    ++end;
            const int x0 = g.levelX[std::size_t(l - 1)];
            const int x1 = last ? g.dataLeft() : g.levelX[std::size_t(l)];
            const QRect rect(x0, yOf(r), x1 - x0, (end - i + 1) * g.rowHeight);
            int icon = 0;
            bool expanded = false;
            if (cell.item && iconMode != 0 && l < g.rowFieldCount) {
                icon = iconMode == 2 ? 2 : 1;
                expanded = m_cube->IsRowHeadingExpanded(r, l - 1);
            }
            paintHeading(p, rect, cell.text, total && last && !cell.item, true, icon, expanded, clip);
        }
    }
}

// The same joining as for rows, with two additions: neighbouring totals that differ only in their
// data field share a cell, and the data fields may have a band of their own at the bottom.
void PivotGrid::paintColumnHeadings(QPainter& p, int sx, int c0, int c1)
{
    const GridGeometry& g = m_geom;
    const int n = c1 - c0 + 1;
    const int split = g.dataSplit ? 1 : 0;
    std::vector<std::vector<HeadingCell>> heads(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        heads[std::size_t(i)] = colHeadings(*m_cube, c0 + i, m_cube->GetColDepth(c0 + i) - split);
    const QRect clip(g.dataLeft(), g.headingsTop(), viewport()->width() - g.dataLeft(), g.dataTop() - g.headingsTop());
    const int iconMode = m_cube->OutlineIconAlignment();
    const pivot::Field first = g.colFieldCount > 0 ? m_cube->ColFields().ItemByPosition(0) : pivot::Field();
    const int fieldBands = g.colFieldCount;
    auto sameGroup = [&](int a, int b, int level) {
        const auto& ha = heads[std::size_t(a)];
        const auto& hb = heads[std::size_t(b)];
        if (int(ha.size()) < level || int(hb.size()) < level)
            return false;
        for (int l = 0; l < level; ++l)
            if (!ha[std::size_t(l)].item || !hb[std::size_t(l)].item || ha[std::size_t(l)].key != hb[std::size_t(l)].key)
                return false;
        return true;
    };
    auto xOf = [&](int c) { return g.dataLeft() + g.colX[std::size_t(c)] - sx; };
    auto bandY = [&](int band) { return g.headingsTop() + band * g.bandHeight; };
    for (int i = 0; i < n; ++i) {
        const int c = c0 + i;
        const auto& h = heads[std::size_t(i)];
        const int depth = int(h.size());
        const bool total = colIsTotal(c);
        if (fieldBands == 0 || depth == 0) {
            // Grand total column, or no column fields: one cell over the field bands.
            const int bands = fieldBands == 0 ? (g.dataSplit ? 0 : 1) : fieldBands;
            if (bands > 0) {
                QString text = grandTotalCaption(first);
                if (fieldBands == 0) {
                    const pivot::Field df = m_cube->GetDataFieldFromColumn(c);
                    text = df.isNull() ? QString() : df.Caption();
                }
                // Neighbouring columns of one line (one per data field) share the cell.
                int end = i;
                if (g.dataSplit)
                    while (end + 1 < n && heads[std::size_t(end + 1)].empty() && fieldBands > 0)
                        ++end;
                if (i > 0 && g.dataSplit && fieldBands > 0 && heads[std::size_t(i - 1)].empty())
                    ;   // drawn with the first column of the run
                else
                    paintHeading(p, QRect(xOf(c), bandY(0), xOf(c0 + end + 1) - xOf(c), bands * g.bandHeight), text,
                                 fieldBands > 0, false, 0, false, clip);
            }
        } else {
            for (int l = 1; l <= depth; ++l) {
                const HeadingCell& cell = h[std::size_t(l - 1)];
                const bool last = l == depth;
                if (cell.item && i > 0 && sameGroup(i - 1, i, l))
                    continue;
                // A total cell has no item to compare, so its text and the path above it decide.
                // At level 1 there is nothing above, and sameGroup with level 0 is true.
                if (!cell.item && i > 0 && int(heads[std::size_t(i - 1)].size()) == depth
                    && !heads[std::size_t(i - 1)][std::size_t(l - 1)].item
                    && heads[std::size_t(i - 1)][std::size_t(l - 1)].text == cell.text && sameGroup(i - 1, i, l - 1))
                    continue;   // the same total text over its data-field columns
                int end = i;
                if (cell.item) {
                    while (end + 1 < n && sameGroup(end + 1, i, l))
                        ++end;
                } else {
                    while (end + 1 < n && int(heads[std::size_t(end + 1)].size()) == depth
                           && !heads[std::size_t(end + 1)][std::size_t(l - 1)].item
                           && heads[std::size_t(end + 1)][std::size_t(l - 1)].text == cell.text
                           && sameGroup(end + 1, i, l - 1))
                        ++end;
                }
                // The last heading takes the remaining bands: with three field bands, one that
                // ends at level 2 covers 3 - 1 = 2 of them.
                const int bands = last ? fieldBands - (l - 1) : 1;
                // colX has one entry more than there are columns, so end + 1 is valid for the last
                // one too and gives its right edge.
                const QRect rect(xOf(c), bandY(l - 1), xOf(c0 + end + 1) - xOf(c), bands * g.bandHeight);
                int icon = 0;
                bool expanded = false;
                if (cell.item && iconMode != 0 && l < g.colFieldCount) {
                    icon = iconMode == 2 ? 2 : 1;
                    expanded = m_cube->IsColumnHeadingExpanded(c, l - 1);
                }
                paintHeading(p, rect, cell.text, total && last && !cell.item, false, icon, expanded, clip);
            }
        }
        if (g.dataSplit) {
            const pivot::Field df = m_cube->GetDataFieldFromColumn(c);
            paintHeading(p, QRect(xOf(c), bandY(g.headingBands - 1), g.columnWidth(c), g.bandHeight),
                         df.isNull() ? QString() : df.Caption(), total, false, 0, false, clip);
        }
    }
}

// A pressed button is darkened, whether hovered or not. Hovering darkens a light colour and
// lightens a dark one, so the change shows on both.
void PivotGrid::paintButton(QPainter& p, const FieldButton& b, bool pressed, bool hovered)
{
    const bool filtered = b.filtered;
    QColor back = filtered ? colour(m_cube->FilteredFieldBackColor(), QColor(0xFF, 0xF4, 0xCE))
                           : colour(m_cube->FieldsBackColor(), QColor(0x80, 0x80, 0x80));
    if (pressed)
        back = back.darker(112);
    else if (hovered)
        back = back.value() > 200 ? back.darker(106) : back.lighter(118);
    const QColor fore = readable(filtered ? colour(m_cube->FilteredFieldForeColor(), Qt::black)
                                          : colour(m_cube->FieldsForeColor(), Qt::white),
                                 back);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient grad(b.rect.topLeft(), b.rect.bottomLeft());
    grad.setColorAt(0, back.lighter(106));
    grad.setColorAt(1, back.darker(106));
    p.setPen(QPen(back.darker(130), 1));
    p.setBrush(grad);
    p.drawRoundedRect(QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont& font = filtered ? m_fonts.filteredField : m_fonts.field;
    p.setFont(font);
    p.setPen(fore);
    QRect textRect = b.rect.adjusted(kPadX, 0, -kPadX, 0);
    if (b.orientation != pivot::DataArea && m_AllowFiltering) {
        // Drop-down chevron; a filtered field shows a small funnel beside it.
        const int cx = b.rect.right() - 10, cy = b.rect.center().y();
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath chevron;
        chevron.moveTo(cx - 3.5, cy - 1.5);
        chevron.lineTo(cx, cy + 2);
        chevron.lineTo(cx + 3.5, cy - 1.5);
        p.setPen(QPen(fore, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
        textRect.setRight(cx - 7);
        if (filtered) {
            const int fx = cx - 13;
            QPainterPath funnel;
            funnel.moveTo(fx - 4, cy - 4);
            funnel.lineTo(fx + 4, cy - 4);
            funnel.lineTo(fx + 1, cy);
            funnel.lineTo(fx + 1, cy + 4);
            funnel.lineTo(fx - 1, cy + 3);
            funnel.lineTo(fx - 1, cy);
            funnel.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(fore);
            p.drawPath(funnel);
            textRect.setRight(fx - 6);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(fore);
    }
    const QFontMetrics fm(font);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, GridGeometry::elide(fm, b.field.Caption(), textRect.width()));
    p.restore();
}

// Draws the page band's line, the drop zone, the buttons and, during a field move, the copy under
// the pointer. The zone comes before the buttons so that its tint does not cover them.
void PivotGrid::paintButtons(QPainter& p, int)
{
    const GridGeometry& g = m_geom;
    const QColor sep = colour(m_cube->GridColor(), QColor(0xC0, 0xC0, 0xC0));
    if (g.pageBandHeight > 0) {
        p.setPen(sep);
        p.drawLine(0, g.pageBandHeight - 1, viewport()->width(), g.pageBandHeight - 1);
    }
    const QColor hl = palette().color(QPalette::Highlight);
    if (m_drag == Drag::Field && m_dropTarget.orientation >= 0) {
        // The area that takes the drop, tinted.
        QColor tint = hl;
        tint.setAlpha(28);
        const QRect zone = dropZone(m_dropTarget.orientation);
        p.fillRect(zone, tint);
        QColor edge = hl;
        edge.setAlpha(140);
        p.setPen(QPen(edge, 1, Qt::DashLine));
        p.drawRect(zone.adjusted(0, 0, -1, -1));
    }
    for (const FieldButton& b : g.buttons) {
        const bool dragged = (m_drag == Drag::Field || m_drag == Drag::Button) && b.field == m_dragButton.field;
        // Faded are the button being moved, whose copy follows the pointer, and data fields that
        // are switched off.
        if ((m_drag == Drag::Field && dragged) || (b.orientation == pivot::DataArea && !b.field.Visible()))
            p.setOpacity(0.45);
        paintButton(p, b, dragged && m_drag == Drag::Button, m_drag == Drag::None && b.rect == m_hoverButton);
        p.setOpacity(1.0);
    }
    if (m_drag == Drag::Field) {
        // The dragged button follows the pointer.
        FieldButton ghost = m_dragButton;
        ghost.rect.moveCenter(m_lastPos);
        p.setOpacity(0.85);
        paintButton(p, ghost, false);
        p.setOpacity(1.0);
        if (m_dropTarget.orientation >= 0)
            p.fillRect(m_dropTarget.marker, hl);
    }
}

// The area to tint for a drop target. Column fields can be dropped on the column headings as well,
// but only their button band is tinted.
QRect PivotGrid::dropZone(int orientation) const
{
    const GridGeometry& g = m_geom;
    const int w = viewport()->width();
    switch (orientation) {
    case pivot::PageArea: return QRect(0, 0, w, g.pageBandHeight);
    case pivot::ColumnArea: return QRect(g.dataLeft(), g.pageBandHeight, w - g.dataLeft(), g.buttonBandHeight);
    case pivot::DataArea: return QRect(0, g.pageBandHeight, g.dataLeft(), g.buttonBandHeight);
    case pivot::RowArea: return QRect(0, g.dataTop() - g.bandHeight, g.dataLeft(), g.bandHeight);
    default: return {};
    }
}

} // namespace pivotgrid
