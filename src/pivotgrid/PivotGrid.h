#pragma once

#include "pivot/PivotCube.h"
#include "pivotgrid/FilterPopup.h"
#include "pivotgrid/GridGeometry.h"
#include "pivotgrid/IPivotGrid.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <vector>

class QPrintPreviewDialog;
class QPrinter;

namespace pivotgrid {

// The pivot grid widget: draws one cube (which it owns), paints only the cells in view, and turns the
// mouse and the keys into hit records, selection, filtering, pivoting, splitters, outline toggles and the
// grid's events. The cube's members are served by delegation; its six events are re-emitted under the
// same names (the grid is the cube's first listener).
class PivotGrid : public IPivotGrid {
    Q_OBJECT
public:
    explicit PivotGrid(QWidget* parent = nullptr);
    ~PivotGrid() override;

    pivot::PivotCube* cube() const { return m_cube; }

    pivot::FieldCollection Fields() override { return m_cube->Fields(); }
    pivot::FieldCollection RowFields() override { return m_cube->RowFields(); }
    pivot::FieldCollection ColFields() override { return m_cube->ColFields(); }
    pivot::FieldCollection DataFields() override { return m_cube->DataFields(); }
    pivot::FieldCollection PageFields() override { return m_cube->PageFields(); }
    pivot::FieldCollection HiddenFields() override { return m_cube->HiddenFields(); }

#define LUMETRA_GRID_CUBE_PROPERTY(type, name, def, group)  \
    type name() const override { return m_cube->name(); }   \
    void set##name(const type& v) override { m_cube->set##name(v); }
    LUMETRA_PIVOT_PROPERTIES(LUMETRA_GRID_CUBE_PROPERTY)
#undef LUMETRA_GRID_CUBE_PROPERTY
#define LUMETRA_GRID_FONT(name)                                                          \
    QSharedPointer<pivot::PivotFont> name() const override { return m_cube->name(); }    \
    void set##name(const QSharedPointer<pivot::PivotFont>& f) override { m_cube->set##name(f); }
    LUMETRA_PIVOT_FONTS(LUMETRA_GRID_FONT)
#undef LUMETRA_GRID_FONT
    bool AutoDataRefresh() const override { return m_cube->AutoDataRefresh(); }
    void setAutoDataRefresh(bool v) override { m_cube->setAutoDataRefresh(v); }
    QString Password() const override { return m_cube->Password(); }
    void setPassword(const QString& v) override { m_cube->setPassword(v); }

#define LUMETRA_GRID_PROPERTY(type, name, def)           \
    type name() const override { return m_##name; }      \
    void set##name(const type& v) override;
    LUMETRA_GRID_PROPERTIES(LUMETRA_GRID_PROPERTY)
#undef LUMETRA_GRID_PROPERTY
    int MousePointer() const override { return m_mousePointer; }
    void setMousePointer(int v) override;
    qint32 SelStartRow() const override { return m_selStartRow; }
    void setSelStartRow(qint32 v) override { m_selStartRow = v; m_selectionChosen = true; viewport()->update(); }
    qint32 SelStartCol() const override { return m_selStartCol; }
    void setSelStartCol(qint32 v) override { m_selStartCol = v; m_selectionChosen = true; viewport()->update(); }
    qint32 SelEndRow() const override { return m_selEndRow; }
    void setSelEndRow(qint32 v) override { m_selEndRow = v; m_selectionChosen = true; viewport()->update(); }
    qint32 SelEndCol() const override { return m_selEndCol; }
    void setSelEndCol(qint32 v) override { m_selEndCol = v; m_selectionChosen = true; viewport()->update(); }
    float ColWidth(qint32 column) const override;
    void setColWidth(qint32 column, float twips) override;

    qint32 RowCount() override { return m_cube->RowCount(); }
    qint32 ColCount() override { return m_cube->ColCount(); }
    QVariant RowHeading(qint32 row, qint32 level) override { return m_cube->RowHeading(row, level); }
    QVariant ColHeading(qint32 column, qint32 level) override { return m_cube->ColHeading(column, level); }
    double DataValue(qint32 row, qint32 column) override { return m_cube->DataValue(row, column); }
    QString TextValue(qint32 row, qint32 column) override { return m_cube->TextValue(row, column); }
    bool IsNull(qint32 row, qint32 column) override { return m_cube->IsNull(row, column); }
    QString Version() override { return m_cube->Version(); }

    void AboutBox() override;
    bool Load(const QString& file) override { return m_cube->Load(file); }
    bool Save(const QString& file, int* options) override { return m_cube->Save(file, options); }
    void RefreshData() override;
    void RecalcData() override { m_cube->RecalcData(); }
    void AddRow(const QVariantList& record) override { m_cube->AddRow(record); }
    void AddRowEx(const QVariantList& records) override { m_cube->AddRowEx(records); }
    qint32 DataPosition(qint32 row, qint32 column) override { return m_cube->DataPosition(row, column); }
    qint32 GetNextRow(qint32 row) override { return pivot::PivotCube::GetNextRow(row); }
    qint32 GetNextCol(qint32 column) override { return pivot::PivotCube::GetNextCol(column); }
    qint32 GetRowDepth(qint32 row) override { return m_cube->GetRowDepth(row); }
    qint32 GetColDepth(qint32 column) override { return m_cube->GetColDepth(column); }
    qint32 GetMaxRowDepth() override { return m_cube->GetMaxRowDepth(); }
    qint32 GetMaxColDepth() override { return m_cube->GetMaxColDepth(); }
    pivot::Field GetDataFieldFromColumn(qint32 column) override { return m_cube->GetDataFieldFromColumn(column); }
    bool IsRowHasTotal(qint32 row) override { return m_cube->IsRowHasTotal(row); }
    bool IsColumnHasTotal(qint32 column) override { return m_cube->IsColumnHasTotal(column); }
    bool IsRowHeadingExpanded(qint32 row, qint32 pos) override { return m_cube->IsRowHeadingExpanded(row, pos); }
    bool IsColumnHeadingExpanded(qint32 col, qint32 pos) override { return m_cube->IsColumnHeadingExpanded(col, pos); }
    void ExpandRow(qint32 row, qint32 pos, bool flag) override { m_cube->ExpandRow(row, pos, flag); }
    void ExpandColumn(qint32 col, qint32 pos, bool flag) override { m_cube->ExpandColumn(col, pos, flag); }
    HitRecord CalcHit() override;
    void Refresh() override;
    void EnsureVisible(qint32 row, qint32 column) override;
    void ExportToExcel(const QString& file, bool includeTotals, bool exportFormattedNumbers, bool includeColors,
                       bool mergeSameRowsAndColumns) override;
    void ExportToHTML(const QString& file, bool includeTotals, bool exportFormattedNumbers, bool includeColors,
                      bool mergeSameRowsAndColumns) override;
    void PrintPreview() override;
    bool PrintEx(bool showDialog, qint16 fromPage, qint16 toPage) override;
    qint32 GetPreviewColumnCount() override;
    qint32 GetPreviewColumnWidth(qint32 column) override;
    void SetPreviewColumnWidth(qint32 column, qint32 width) override;

    void beginUpdate() override { m_cube->beginUpdate(); }
    void endUpdate() override { m_cube->endUpdate(); }
    void markPointerOutside() override { m_pointerInside = false; }
    bool HasSelection() override;
    QString PrintFileName() const override { return m_printFileName; }
    void setPrintFileName(const QString& name) override { m_printFileName = name; }

    // Ours, for the printer and the tests.
    // Lays the whole grid out on the printer's pages and draws them; returns the page count.
    int printTo(QPrinter& printer, int fromPage = 0, int toPage = 0);
    // Hit record of a viewport point.
    HitRecord hitAt(const QPoint& viewportPos);
    // The whole text of a cell, row heading or field button at a viewport point when it is shown cut, else "".
    QString cutTextAt(const QPoint& viewportPos);
    // The item filter list open on a field button, or nullptr.
    FilterPopup* filterPopup() const { return m_filterPopup && m_filterPopup->isVisible() ? m_filterPopup.data() : nullptr; }
    // The geometry as last built (table coordinates) and the scroll offsets.
    const GridGeometry& geometry();
    QPoint scrollOffset() const;
    // Viewport rectangle of a data cell, of a row heading at a level, of a field button.
    QRect cellRect(int row, int col);
    QRect rowHeadingRect(int row, int level);
    QRect colHeadingRect(int col, int band);
    QRect fieldButtonRect(const pivot::Field& field);
    // The outline icon of a heading, in viewport coordinates (empty when the heading has none).
    QRect rowOutlineIconRect(int row, int level);
    QRect colOutlineIconRect(int col, int level);
    // Print preview runner: tests replace the modal dialog with their own handling.
    using PreviewRunner = std::function<void(QPrintPreviewDialog&)>;
    static void setPreviewRunner(PreviewRunner runner);
    // FetchAttributes raised so far (diagnostics for paint tests).
    int fetchAttributesCount() const { return m_fetchCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class GridExporter;
    friend class GridPrinter;

    enum class Drag { None, Select, Button, Field, RowSplitter, ColSplitter };
    struct DropTarget {
        int orientation = -1;
        int position = 0;
        QRect marker;
    };
    struct CellPaint {
        QColor back, fore;
        QString text;
        bool total = false;
    };

    void onCubeChanged(int kind, bool suppressed);
    // What the grid shows changed: its texts are measured again at the next layout.
    void invalidateLayout();
    // Only where it lies changed (its size): laid out again with the widths measured before.
    void invalidatePlacement();
    void ensureGeometry();
    void updateScrollBars();
    GridFonts resolveFonts() const;
    void checkEmptyResult();
    // Shows why the cube's last recompute failed, if it did.
    void showComputeError();
    void emitMouse(void (IPivotGrid::*signal)(pivot::MouseArgs*), QMouseEvent* event, pivot::MouseArgs& args);
    static qint16 shiftState(Qt::KeyboardModifiers mods);
    static qint16 buttonCode(Qt::MouseButtons buttons);
    static qint16 vbKeyCode(const QKeyEvent* event);
    void setSelection(int startRow, int startCol, int endRow, int endCol, bool byUser);
    void moveSelection(int dRow, int dCol, bool extend, bool absolute = false);
    void pressAt(const QPoint& pos, Qt::KeyboardModifiers mods);
    const FieldButton* buttonAt(const QPoint& viewportPos);
    bool outlineToggleAt(const QPoint& viewportPos);
    int rowSplitterAt(const QPoint& viewportPos) const;
    int colSplitterAt(const QPoint& viewportPos) const;
    DropTarget dropTargetAt(const QPoint& viewportPos);
    void finishFieldDrag(const QPoint& viewportPos);
    void openFilter(const FieldButton& button);
    void applyFilter(const pivot::Field& field, const std::vector<bool>& visible);
    void updateCursor(const QPoint& viewportPos);
    CellPaint cellAttributes(int row, int col, pivot::CellAttributes& attrs, bool raise, bool* alive);

    // Painting
    void paintButtons(QPainter& p, int sx);
    void paintColumnHeadings(QPainter& p, int sx, int c0, int c1);
    void paintRowHeadings(QPainter& p, int sy, int r0, int r1);
    void paintCells(QPainter& p, int sx, int sy, int r0, int r1, int c0, int c1, bool* alive);
    void paintHeading(QPainter& p, const QRect& rect, const QString& text, bool total, bool rowAxis, int icon,
                      bool expanded, const QRect& clip);
    void paintButton(QPainter& p, const FieldButton& b, bool pressed, bool hovered = false);
    QRect dropZone(int orientation) const;
    void paintOutlineIcon(QPainter& p, const QRect& r, bool expanded, const QColor& fore) const;
    QRect outlineIconIn(const QRect& headingRect, bool rowAxis) const;

    QColor colour(qint32 vb, const QColor& fallback) const;
    // Total lines as the grid shows them: the single line of an axis without fields is the data itself.
    bool rowIsTotal(int row) { return m_geom.rowFieldCount > 0 && m_cube->IsRowHasTotal(row); }
    bool colIsTotal(int col) { return m_geom.colFieldCount > 0 && m_cube->IsColumnHasTotal(col); }
    static QFont qFont(const pivot::PivotFont* font);

    pivot::PivotCube* m_cube;
#define LUMETRA_GRID_MEMBER(type, name, def) type m_##name = def;
    LUMETRA_GRID_PROPERTIES(LUMETRA_GRID_MEMBER)
#undef LUMETRA_GRID_MEMBER
    int m_mousePointer = 0;
    qint32 m_selStartRow = 0, m_selStartCol = 0, m_selEndRow = 0, m_selEndCol = 1;
    // The selection is drawn once the user has made one; a freshly opened view shows none.
    bool m_selectionShown = false;
    // Cells were chosen, by the user or through the properties.
    bool m_selectionChosen = false;
    QString m_printFileName;
    QHash<int, float> m_colWidths;
    QHash<int, qint32> m_previewWidths;

    GridGeometry m_geom;
    bool m_geomValid = false;
    GridFonts m_fonts;

    QPoint m_lastPos;
    bool m_pointerInside = false;
    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    int m_dragIndex = -1;               // button index, row level or column being dragged
    int m_dragOrigin = 0;               // width at the start of a splitter drag
    int m_liveWidth = 0;                // row-heading column width while its splitter is dragged
    FieldButton m_dragButton;
    QRect m_hoverButton;                // the field button under the pointer
    DropTarget m_dropTarget;
    bool m_dblClickPending = false;
    QPointer<FilterPopup> m_filterPopup;

    // Attributes raised by Refresh(), used by the next paint when nothing changed in between.
    struct CachedAttributes {
        int r0 = 0, r1 = -1, c0 = 0, c1 = -1;
        std::vector<CellPaint> cells;
        bool valid = false;
    } m_attrCache;
    int m_fetchCount = 0;

    bool m_emptyCheckScheduled = false;
    bool m_lastCheckEmpty = false;
};

} // namespace pivotgrid
