/*
 * Wraps a pivot grid in a control with a frame and a scroll bar, and offers the grid's properties,
 * methods and events as its own. Calls go straight to the grid or through helper objects that work
 * on the same grid. Grid signals come back through relays, some of which collapse the cube or
 * change the sort before the host hears of them. A table of keys drives loading and saving,
 * turning each value to its key's type on the way. The constructor's order matters, as signals
 * reach their receivers in the order they were connected.
 */
#include "pivotcontrol/Quadrixtended.h"

#include "pivotcontrol/CCubeScroll.h"
#include "pivotcontrol/DynamiCubeExports.h"
#include "pivotcontrol/DynamiCubeHelperMethods.h"
#include "pivotcontrol/DynamiCubeInteraction.h"
#include "pivotcontrol/PictureBox.h"
#include "pivotcontrol/PropertyBag.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/RuntimeError.h"
#include "platform/ShownText.h"
#include "platform/TwipsPerPixel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace pivotcontrol {

namespace {

// Given as the source of the runtime errors raised in this code, both by the border style check
// and by the conversions of stored values.
const QString kSource = QStringLiteral("Quadrix.Quadrixtended");
const QColor kFrameColour(0xE0, 0xE0, 0xE0);

// Builds a bit mask with left as 1, right as 2 and middle as 4, so left and right held together
// give 3. Other buttons add nothing, and no button gives 0.
qint16 vbButton(Qt::MouseButtons buttons)
{
    qint16 code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

// Builds a bit mask with Shift as 1, Control as 2 and Alt as 4, so Control with Alt gives 6. Other
// modifiers are left out.
qint16 vbShift(Qt::KeyboardModifiers mods)
{
    qint16 code = 0;
    if (mods & Qt::ShiftModifier)
        code |= 1;
    if (mods & Qt::ControlModifier)
        code |= 2;
    if (mods & Qt::AltModifier)
        code |= 4;
    return code;
}

} // namespace

// Builds the widgets, then the relays, then the objects that work on the grid. The widgets hang on
// Qt's parent chain, while the helper objects are held by unique_ptr members; members are
// destroyed before the QWidget base deletes its children, so those objects go while the grid still
// exists.
Quadrixtended::Quadrixtended(QWidget* parent, const GridFactory& makeGrid) : QWidget(parent)
{
    m_picCubo = new PictureBox(this);
    m_picCubo->setObjectName(QStringLiteral("picCubo"));
    m_HScroll1 = new QScrollBar(Qt::Horizontal, m_picCubo);
    m_HScroll1->setObjectName(QStringLiteral("HScroll1"));
    // A caller may supply another grid through makeGrid; with no factory given, a PivotGrid is
    // created.
    m_cubCubo = makeGrid ? makeGrid(m_picCubo) : new pivotgrid::PivotGrid(m_picCubo);
    // Repeated for a grid that the factory made without using the given parent: from here on the
    // box owns it either way.
    m_cubCubo->setParent(m_picCubo);
    m_cubCubo->setObjectName(QStringLiteral("cubCubo"));
    // The grid stays hidden until onLoadCompleted finds at least one column or row to show.
    m_cubCubo->setVisible(false);
    // The filter lets eventFilter see the grid lose the focus, from which the Validate signal is
    // made.
    m_cubCubo->installEventFilter(this);
    // The relay listens first, then the scroller and the interaction object: the interaction's
    // CancelDisplay True comes after the host's handler, so a host's own error message is the only one.
    connectRelays();

    m_Scroller = std::make_unique<CCubeScroll>();
    m_Scroller->Init(m_cubCubo, m_picCubo, m_HScroll1);
    m_Interaction = std::make_unique<DynamiCubeInteraction>();
    // Init resets the double-click action to NoAction, so the action for this control has to be
    // set after this call, as done below.
    m_Interaction->Init(m_cubCubo);
    // This pointer leads to a member of the interaction object and owns nothing; it is valid only
    // while m_Interaction lives. The relays connected above read it when they run, so it has to be
    // set before the grid sends its first Filter, Pivot, LoadCompleted or DblClick.
    m_Helpers = m_Interaction->BaseClass();
    m_Exports = std::make_unique<DynamiCubeExports>();
    m_Exports->Init(m_cubCubo);
    // A double click on a heading toggles its expansion; data fields are not dragged.
    m_Interaction->setDoubleClickAction(DynamiCubeInteraction::ToggleExpansion);
    m_Interaction->setAllowDragDropDataField(false);

    // The box has no knowledge of this class: its painting and its mouse events reach the control
    // through these two callbacks.
    m_picCubo->onPaint = [this](QPainter& painter) { paintFrame(painter); };
    m_picCubo->onMouse = [this](QMouseEvent* event, bool down) { relayFrameMouse(event, down); };
}

// Defined here because unique_ptr needs the complete types of the objects it deletes, and their
// headers are included above.
Quadrixtended::~Quadrixtended() = default;

QWidget* Quadrixtended::picCubo() const
{
    return m_picCubo;
}

// ---------------------------------------------------------------------------------------------------
// Shell: resize, paint, the frame's mouse presses

void Quadrixtended::resizeEvent(QResizeEvent* event)
{
    // The frame takes the control's whole size; the scroller follows the frame's own resize and the next
    // paint places the grid.
    QWidget::resizeEvent(event);
    m_picCubo->resize(width(), height());
}

void Quadrixtended::paintFrame(QPainter& painter)
{
    // A one-pixel light grey frame along the inner edges of the scale area.
    const QRect scale = m_picCubo->contentsRect();
    painter.setPen(kFrameColour);
    // The last pixel inside the area, not the first one past it: a left edge of 0 and a width of
    // 200 give 199. Using 200 would put the line outside the area.
    const int right = scale.left() + scale.width() - 1;
    const int bottom = scale.top() + scale.height() - 1;
    painter.drawLine(scale.left(), scale.top(), right, scale.top());
    painter.drawLine(scale.left(), scale.top(), scale.left(), bottom);
    painter.drawLine(right, scale.top(), right, bottom);
    painter.drawLine(scale.left(), bottom, right, bottom);

    // The grid follows the outer size; the strip below it holds the scroll bar. A box too small for the
    // margins gives the grid no size rather than a negative one.
    using platform::TwipsPerPixel;
    // The margins are in twips, so the size is turned into twips, reduced and turned back. At 15
    // twips per pixel, 30 twips are 2 pixels and 240 are 16, so a box of 400 by 300 pixels gives a
    // grid of 398 by 284.
    const int widthTwips = TwipsPerPixel::toTwipsX(m_picCubo->width());
    const int heightTwips = TwipsPerPixel::toTwipsY(m_picCubo->height());
    m_cubCubo->setGeometry(TwipsPerPixel::toPixelsX(8), TwipsPerPixel::toPixelsY(8),
                           std::max(0, TwipsPerPixel::toPixelsX(widthTwips - 30)),
                           std::max(0, TwipsPerPixel::toPixelsY(heightTwips - 240)));
}

// Passes a press or release on the frame to the host as the control's own MouseDown or MouseUp.
// The argument object lives on the stack, so a handler may use it only while the signal is being
// delivered.
void Quadrixtended::relayFrameMouse(QMouseEvent* event, bool down)
{
    pivot::MouseArgs args;
    // A press reports every button held at that moment. On a release Qt has already taken the
    // released button out of buttons(), so button() is used to name it.
    args.Button = vbButton(down ? event->buttons() : event->button());
    args.Shift = vbShift(event->modifiers());
    // Qt gives pixels and the host receives twips: at 15 twips per pixel, an x of 10 becomes 150.
    args.X = float(event->position().x() * platform::TwipsPerPixel::x());
    args.y = float(event->position().y() * platform::TwipsPerPixel::y());
    if (down)
        emit MouseDown(&args);
    else
        emit MouseUp(&args);
}

void Quadrixtended::About()
{
    m_cubCubo->AboutBox();
}

// ---------------------------------------------------------------------------------------------------
// Properties forwarded to the grid by name

#define QUADRIX_FORWARD(type, name)                            \
    type Quadrixtended::name() const                           \
    {                                                          \
        return m_cubCubo->name();                              \
    }                                                          \
    void Quadrixtended::set##name(type v)                      \
    {                                                          \
        m_cubCubo->set##name(v);                               \
        emit PropertyChanged(QStringLiteral(#name));           \
    }
// The same pair for types passed by const reference. In both macros the name has to match the
// grid's getter and setter exactly, and its text is also what PropertyChanged carries. The grid is
// set first, so a setter that throws sends no signal. Old and new values are not compared, so
// setting the same value again signals too.
#define QUADRIX_FORWARD_REF(type, name)                        \
    type Quadrixtended::name() const                           \
    {                                                          \
        return m_cubCubo->name();                              \
    }                                                          \
    void Quadrixtended::set##name(const type& v)               \
    {                                                          \
        m_cubCubo->set##name(v);                               \
        emit PropertyChanged(QStringLiteral(#name));           \
    }
// This line becomes AllowFiltering() and setAllowFiltering(bool), both acting on the grid. A
// property added to this list is not stored by that alone: it also needs an entry in
// persistedKeys. The type has to suit the grid's getter and setter, since the generated code
// passes values through without a check of its own.
QUADRIX_FORWARD(bool, AllowFiltering)
QUADRIX_FORWARD(bool, AllowSplitters)
QUADRIX_FORWARD(bool, AllowUserPivotFields)
QUADRIX_FORWARD(bool, AutoDataRefresh)
QUADRIX_FORWARD(qint32, BackColor)
QUADRIX_FORWARD(float, BottomMargin)
QUADRIX_FORWARD(qint32, ColAlignment)
QUADRIX_FORWARD(bool, ColHeadingsOnEveryPage)
QUADRIX_FORWARD(qint16, ColPageBreak)
QUADRIX_FORWARD(qint32, ColStyle)
QUADRIX_FORWARD(qint32, CubeBackColor)
QUADRIX_FORWARD(qint32, CursorStyle)
QUADRIX_FORWARD_REF(QString, DataNotAvailableCaption)
QUADRIX_FORWARD_REF(QString, DataPath)
QUADRIX_FORWARD_REF(QString, DataSource)
QUADRIX_FORWARD_REF(QString, DCConnect)
QUADRIX_FORWARD(qint32, DCConnectType)
QUADRIX_FORWARD_REF(QString, DCDatabaseName)
QUADRIX_FORWARD_REF(QVariant, DCOptions)
QUADRIX_FORWARD(qint32, DCQueryTimeOut)
QUADRIX_FORWARD_REF(QString, DCRecordSource)
QUADRIX_FORWARD(qint16, DriverPrompt)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, FieldFont)
QUADRIX_FORWARD(qint32, FieldsBackColor)
QUADRIX_FORWARD(qint32, FieldsForeColor)
QUADRIX_FORWARD(qint32, FilteredFieldBackColor)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, FilteredFieldFont)
QUADRIX_FORWARD(qint32, FilteredFieldForeColor)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, Font)
QUADRIX_FORWARD(qint32, FooterBackColor)
QUADRIX_FORWARD_REF(QString, FooterCaption)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, FooterFont)
QUADRIX_FORWARD(qint32, FooterForeColor)
QUADRIX_FORWARD(qint32, FooterJustification)
QUADRIX_FORWARD(float, FooterMargin)
QUADRIX_FORWARD(qint32, ForeColor)
QUADRIX_FORWARD(qint32, GridColor)
QUADRIX_FORWARD(qint32, GridStyle)
QUADRIX_FORWARD(qint32, HeaderBackColor)
QUADRIX_FORWARD_REF(QString, HeaderCaption)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, HeaderFont)
QUADRIX_FORWARD(qint32, HeaderForeColor)
QUADRIX_FORWARD(qint32, HeaderJustification)
QUADRIX_FORWARD(float, HeaderMargin)
QUADRIX_FORWARD(qint32, HeadingsBackColor)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, HeadingsFont)
QUADRIX_FORWARD(qint32, HeadingsForeColor)
QUADRIX_FORWARD(bool, IncludeColorsInPrintout)
QUADRIX_FORWARD(float, LeftMargin)
QUADRIX_FORWARD(qint32, LoadProgressNotifyDelay)
QUADRIX_FORWARD(qint32, MousePointer)
QUADRIX_FORWARD(qint32, OutlineIconAlignment)
QUADRIX_FORWARD(bool, PageFieldsVisible)
QUADRIX_FORWARD(bool, PageFieldsWrap)
QUADRIX_FORWARD_REF(QString, Password)
QUADRIX_FORWARD(bool, PrintColFieldNames)
QUADRIX_FORWARD(float, PrinterColumnSpacing)
QUADRIX_FORWARD_REF(QString, PrinterJobName)
QUADRIX_FORWARD(qint32, PrinterOrientation)
QUADRIX_FORWARD(bool, PrinterSizeToFit)
QUADRIX_FORWARD(bool, PrintRowFieldNames)
QUADRIX_FORWARD(bool, QueryByPass)
QUADRIX_FORWARD(float, RightMargin)
QUADRIX_FORWARD(qint32, RowAlignment)
QUADRIX_FORWARD(bool, RowHeadingsOnEveryPage)
QUADRIX_FORWARD(qint16, RowPageBreak)
QUADRIX_FORWARD(qint32, RowStyle)
QUADRIX_FORWARD(qint32, SelEndCol)
QUADRIX_FORWARD(qint32, SelEndRow)
QUADRIX_FORWARD(qint32, SelStartCol)
QUADRIX_FORWARD(qint32, SelStartRow)
QUADRIX_FORWARD_REF(QString, SQLMonthPart)
QUADRIX_FORWARD_REF(QString, SQLQuarterPart)
QUADRIX_FORWARD_REF(QString, SQLWeekPart)
QUADRIX_FORWARD_REF(QString, SQLYearPart)
QUADRIX_FORWARD(float, TopMargin)
QUADRIX_FORWARD(qint32, TotalsBackColor)
QUADRIX_FORWARD_REF(QSharedPointer<pivot::PivotFont>, TotalsFont)
QUADRIX_FORWARD(qint32, TotalsForeColor)
#undef QUADRIX_FORWARD
#undef QUADRIX_FORWARD_REF

float Quadrixtended::ColWidth(qint32 Column) const
{
    return m_cubCubo->ColWidth(Column);
}

void Quadrixtended::setColWidth(qint32 Column, float v)
{
    m_cubCubo->setColWidth(Column, v);
    // The signal gives only the property's name, not the column. Of all the widths, only that of
    // column 0 is stored, under the key ColWidth0.
    emit PropertyChanged(QStringLiteral("ColWidth"));
}

// The frame's border style: 0 none, 1 a single line drawn inside the box's outer size.
qint32 Quadrixtended::BorderStyle() const
{
    // Read back from the box's frame shape, so there is no second copy of the style to keep in
    // step.
    return m_picCubo->frameShape() == QFrame::NoFrame ? 0 : 1;
}

void Quadrixtended::setBorderStyle(qint32 v)
{
    // An invalid style throws here, before the signal, so PropertyChanged is sent only for a style
    // that was applied.
    applyBorderStyle(v);
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

// Kept apart from the setter so that loading stored properties can apply a style without sending
// PropertyChanged. Both checks come before the box is touched, so a refused value leaves the old
// border.
void Quadrixtended::applyBorderStyle(qint32 style)
{
    // The style has to fit 16 bits first: 40000 ends here as an overflow, while 2 passes on to the
    // next check and raises error 380.
    if (style < std::numeric_limits<qint16>::min() || style > std::numeric_limits<qint16>::max())
        throw platform::RuntimeError(platform::RuntimeError::Overflow, QStringLiteral("Overflow"), kSource);
    if (style != 0 && style != 1)
        throw platform::RuntimeError(380, QStringLiteral("Invalid property value"), kSource);
    // Style 1 also narrows the box's contents rectangle by the line width on each side, and
    // paintFrame draws its grey lines along that rectangle, so they move inside the border.
    m_picCubo->setFrameStyle(style == 1 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    m_picCubo->setLineWidth(1);
    m_picCubo->update();
}

// The site's properties: kept on the grid widget itself, which is the control's wrapper of the grid.
bool Quadrixtended::CausesValidation() const
{
    // A grid on which the property was never set counts as causing validation.
    const QVariant v = m_cubCubo->property("CausesValidation");
    return !v.isValid() || v.toBool();
}

void Quadrixtended::setCausesValidation(bool v)
{
    // Held as a dynamic Qt property on the grid widget, because eventFilter looks for a property
    // of this name on the widget that receives the focus. As a field of this class it could not be
    // found that way.
    m_cubCubo->setProperty("CausesValidation", v);
    emit PropertyChanged(QStringLiteral("CausesValidation"));
}

QString Quadrixtended::ToolTipText() const
{
    return m_toolTipText;
}

void Quadrixtended::setToolTipText(const QString& v)
{
    // Loading stored properties calls showToolTipText directly and so sends no signal; only this
    // setter announces the change.
    showToolTipText(v);
    emit PropertyChanged(QStringLiteral("ToolTipText"));
}

void Quadrixtended::showToolTipText(const QString& v)
{
    // The text may come from a cube file: the grid's tip shows it as it stands.
    m_toolTipText = v;
    // Only the shown tip goes through ShownText. The text kept above stays as given, so
    // ToolTipText and the stored property return exactly what was set.
    m_cubCubo->setToolTip(platform::ShownText::tip(v));
}

QObject* Quadrixtended::object() const
{
    // Hands out the grid itself, not this control. The control keeps ownership, and changes made
    // through this pointer bypass the PropertyChanged signals sent by the setters above.
    return m_cubCubo;
}

// ---------------------------------------------------------------------------------------------------
// Read-only properties and methods forwarded to the grid

qint32 Quadrixtended::ColCount() const { return m_cubCubo->ColCount(); }
// These forwards keep no copy of the grid's state: each call asks the grid anew, so a result can
// change after a load, a filter or an expansion.
qint32 Quadrixtended::RowCount() const { return m_cubCubo->RowCount(); }
pivot::FieldCollection Quadrixtended::ColFields() const { return m_cubCubo->ColFields(); }
pivot::FieldCollection Quadrixtended::DataFields() const { return m_cubCubo->DataFields(); }
pivot::FieldCollection Quadrixtended::Fields() const { return m_cubCubo->Fields(); }
pivot::FieldCollection Quadrixtended::HiddenFields() const { return m_cubCubo->HiddenFields(); }
pivot::FieldCollection Quadrixtended::PageFields() const { return m_cubCubo->PageFields(); }
pivot::FieldCollection Quadrixtended::RowFields() const { return m_cubCubo->RowFields(); }
QString Quadrixtended::Version() const { return m_cubCubo->Version(); }
QVariant Quadrixtended::ColHeading(qint32 Column, qint32 depth) const { return m_cubCubo->ColHeading(Column, depth); }
QVariant Quadrixtended::RowHeading(qint32 Row, qint32 depth) const { return m_cubCubo->RowHeading(Row, depth); }
double Quadrixtended::DataValue(qint32 Row, qint32 Column) const { return m_cubCubo->DataValue(Row, Column); }
QString Quadrixtended::TextValue(qint32 Row, qint32 Column) const { return m_cubCubo->TextValue(Row, Column); }
bool Quadrixtended::IsNull(qint32 Row, qint32 Column) const { return m_cubCubo->IsNull(Row, Column); }

// A Record that cannot be converted to a list reaches the grid as an empty list, since toList()
// reports no error.
void Quadrixtended::AddRow(const QVariant& Record) { m_cubCubo->AddRow(Record.toList()); }
void Quadrixtended::AddRowEx(const QVariant& Record) { m_cubCubo->AddRowEx(Record.toList()); }
pivotgrid::HitRecord Quadrixtended::CalcHit() { return m_cubCubo->CalcHit(); }
qint32 Quadrixtended::DataPosition(qint32 Row, qint32 Column) { return m_cubCubo->DataPosition(Row, Column); }
void Quadrixtended::EnsureVisible(qint32 Row, qint32 Column) { m_cubCubo->EnsureVisible(Row, Column); }
void Quadrixtended::ExpandColumn(qint32 ColumnIndex, qint32 FieldPosition, bool expand)
{
    m_cubCubo->ExpandColumn(ColumnIndex, FieldPosition, expand);
}
void Quadrixtended::ExpandRow(qint32 RowIndex, qint32 FieldPosition, bool expand)
{
    m_cubCubo->ExpandRow(RowIndex, FieldPosition, expand);
}
void Quadrixtended::ExportToExcel(const QString& FileName, bool includeTotals, bool exportFormattedNumbers,
                                  bool includeColors, bool mergeSameRowsAndColumns)
{
    m_cubCubo->ExportToExcel(FileName, includeTotals, exportFormattedNumbers, includeColors, mergeSameRowsAndColumns);
}
void Quadrixtended::ExportToHTML(const QString& FileName, bool includeTotals, bool exportFormattedNumbers,
                                 bool includeColors, bool mergeSameRowsAndColumns)
{
    m_cubCubo->ExportToHTML(FileName, includeTotals, exportFormattedNumbers, includeColors, mergeSameRowsAndColumns);
}
qint32 Quadrixtended::GetColDepth(qint32 Column) { return m_cubCubo->GetColDepth(Column); }
pivot::Field Quadrixtended::GetDataFieldFromColumn(qint32 ColumnIndex) { return m_cubCubo->GetDataFieldFromColumn(ColumnIndex); }
qint32 Quadrixtended::GetMaxColDepth() { return m_cubCubo->GetMaxColDepth(); }
qint32 Quadrixtended::GetMaxRowDepth() { return m_cubCubo->GetMaxRowDepth(); }
qint32 Quadrixtended::GetNextCol(qint32 Column) { return m_cubCubo->GetNextCol(Column); }
qint32 Quadrixtended::GetNextRow(qint32 Row) { return m_cubCubo->GetNextRow(Row); }
qint32 Quadrixtended::GetPreviewColumnCount() { return m_cubCubo->GetPreviewColumnCount(); }
qint32 Quadrixtended::GetPreviewColumnWidth(qint32 Column) { return m_cubCubo->GetPreviewColumnWidth(Column); }
qint32 Quadrixtended::GetRowDepth(qint32 Row) { return m_cubCubo->GetRowDepth(Row); }
bool Quadrixtended::IsColumnHasTotal(qint32 ColumnIndex) { return m_cubCubo->IsColumnHasTotal(ColumnIndex); }
bool Quadrixtended::IsColumnHeadingExpanded(qint32 ColumnIndex, qint32 FieldPosition)
{
    return m_cubCubo->IsColumnHeadingExpanded(ColumnIndex, FieldPosition);
}
bool Quadrixtended::IsRowHasTotal(qint32 RowIndex) { return m_cubCubo->IsRowHasTotal(RowIndex); }
bool Quadrixtended::IsRowHeadingExpanded(qint32 RowIndex, qint32 FieldPosition)
{
    return m_cubCubo->IsRowHeadingExpanded(RowIndex, FieldPosition);
}
bool Quadrixtended::Load(const QString& FileName) { return m_cubCubo->Load(FileName); }
bool Quadrixtended::PrintEx(bool DisplayPrintDialog, qint16 FromPage, qint16 ToPage)
{
    return m_cubCubo->PrintEx(DisplayPrintDialog, FromPage, ToPage);
}
void Quadrixtended::PrintPreview() { m_cubCubo->PrintPreview(); }
void Quadrixtended::setPrintFileName(const QString& name) { m_cubCubo->setPrintFileName(name); }
bool Quadrixtended::HasSelection() { return m_cubCubo->HasSelection(); }
void Quadrixtended::RecalcData() { m_cubCubo->RecalcData(); }
void Quadrixtended::Refresh() { m_cubCubo->Refresh(); }
void Quadrixtended::RefreshData() { m_cubCubo->RefreshData(); }
// The caller's pointer goes to the grid unchanged, so whatever the grid writes through it reaches
// the caller.
bool Quadrixtended::Save(const QString& FileName, int* Options) { return m_cubCubo->Save(FileName, Options); }
// For callers with a plain value: the grid gets the address of this method's own parameter, so
// anything written to it is dropped on return.
bool Quadrixtended::Save(const QString& FileName, int Options) { return Save(FileName, &Options); }
void Quadrixtended::SetPreviewColumnWidth(qint32 Column, qint32 Width) { m_cubCubo->SetPreviewColumnWidth(Column, Width); }

// ---------------------------------------------------------------------------------------------------
// Methods served by the helpers

void Quadrixtended::CollapseAll() { m_Helpers->CollapseCube(); }
// Goes through the helper object, like CollapseAll, and not to the grid directly. The relays use
// the same helper to collapse the cube.
void Quadrixtended::ExpandAll() { m_Helpers->ExpandCube(); }
QVariant Quadrixtended::ExportToChart() { return m_Exports->ExportToChart(); }
QVariant Quadrixtended::ExportToChartEx(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow, qint32 pSelEndRow)
{
    // The export object works on the same grid as this control, having received it in the
    // constructor, so no grid has to be passed along.
    return m_Exports->ExportToChartEx(pSelStartCol, pSelEndCol, pSelStartRow, pSelEndRow);
}
QVariant Quadrixtended::ExportToChartBounded(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow,
                                             qint32 pSelEndRow, qint32 maxFirst, qint32 maxSecond)
{
    return m_Exports->ExportToChartBounded(pSelStartCol, pSelEndCol, pSelStartRow, pSelEndRow, maxFirst, maxSecond);
}
bool Quadrixtended::ContainsField(const QString& fieldName) { return m_Helpers->ContainsField(fieldName); }
pivot::Field Quadrixtended::GetFieldbyVarName(const QString& searchingVarName)
{
    return m_Helpers->GetFieldbyVarName(searchingVarName);
}
pivot::Field Quadrixtended::GetFieldbyCaption(const QString& searchingCaption)
{
    return m_Helpers->GetFieldbyCaption(searchingCaption);
}
pivot::Field Quadrixtended::GetFieldbyName(const QString& searchingName) { return m_Helpers->GetFieldbyName(searchingName); }
pivot::Field Quadrixtended::GetFieldFromHitRecord(const pivotgrid::HitRecord& hitRec)
{
    return m_Helpers->GetFieldFromHitRecord(hitRec);
}

// ---------------------------------------------------------------------------------------------------
// Event relay

void Quadrixtended::connectRelays()
{
    using G = pivotgrid::IPivotGrid;
    // Signals that need no work are tied to the control's signal of the same name, arguments and
    // all, so what a host writes into an argument object is seen by the grid. Filter, Pivot,
    // LoadCompleted and DblClick pass through code of this class first.
    G* g = m_cubCubo;
    pivot::connectDirect(g, &G::BeforeQuery, this, &Quadrixtended::BeforeQuery);
    pivot::connectDirect(g, &G::Click, this, &Quadrixtended::Click);
    // Connected before the interaction object's own handler, so the sort step and the host's
    // DblClick handlers run first, and only then is the heading's expansion toggled.
    pivot::connectDirect(g, &G::DblClick, this, &Quadrixtended::onDblClick);
    pivot::connectDirect(g, &G::Error, this, &Quadrixtended::Error);
    pivot::connectDirect(g, &G::expand, this, &Quadrixtended::expand);
    pivot::connectDirect(g, &G::FetchAttributes, this, &Quadrixtended::FetchAttributes);
    pivot::connectDirect(g, &G::FetchData, this, &Quadrixtended::FetchData);
    pivot::connectDirect(g, &G::Filter, this, [this] {
        // The cube is collapsed before the host is told, so a host that reads columns or rows in
        // its Filter handler sees the collapsed layout.
        m_Helpers->CollapseCube();
        emit Filter();
    });
    pivot::connectDirect(g, &G::InvalidFilter, this, &Quadrixtended::InvalidFilter);
    pivot::connectDirect(g, &G::KeyDown, this, &Quadrixtended::KeyDown);
    pivot::connectDirect(g, &G::KeyPress, this, &Quadrixtended::KeyPress);
    pivot::connectDirect(g, &G::KeyUp, this, &Quadrixtended::KeyUp);
    pivot::connectDirect(g, &G::LoadCompleted, this, &Quadrixtended::onLoadCompleted);
    pivot::connectDirect(g, &G::LoadProgress, this, &Quadrixtended::LoadProgress);
    pivot::connectDirect(g, &G::MouseDown, this, &Quadrixtended::MouseDown);
    pivot::connectDirect(g, &G::MouseMove, this, &Quadrixtended::MouseMove);
    pivot::connectDirect(g, &G::MouseUp, this, &Quadrixtended::MouseUp);
    pivot::connectDirect(g, &G::Pivot, this, [this] {
        // As with Filter, the collapse comes first, so the host's Pivot handler meets the new
        // arrangement already collapsed.
        m_Helpers->CollapseCube();
        emit Pivot();
    });
    pivot::connectDirect(g, &G::QueryCompleted, this, &Quadrixtended::QueryCompleted);
    pivot::connectDirect(g, &G::SelChange, this, &Quadrixtended::SelChange);
}

void Quadrixtended::onLoadCompleted()
{
    // Whether there are lines at all does not depend on what is expanded: collapsing first lets the count be
    // computed on the few collapsed lines instead of the file's whole layout, which nothing would show.
    m_Helpers->CollapseCube();
    // One column or one row is enough to show the grid; with neither, it is hidden, even if an
    // earlier load had made it visible.
    const bool any = m_cubCubo->ColCount() != 0 || m_cubCubo->RowCount() != 0;
    m_cubCubo->setVisible(any);
    // Sent last, so the host finds the cube collapsed and the grid's visibility settled, and may
    // still change both.
    emit LoadCompleted();
}

// A double click on the heading of a data field, while no field lies on the columns, steps the sort order
// of every row field (none, ascending, descending, none) by that data field before the host hears of it.
void Quadrixtended::onDblClick()
{
    // The hit is taken at once, before the sorting and the event processing below can change what
    // lies under the mouse.
    const pivotgrid::HitRecord hit = m_cubCubo->CalcHit();
    const pivot::Field field = m_Helpers->GetFieldFromHitRecord(hit);
    // Orientation 3 stands for a data field. With any field on the columns the sort is left alone
    // and the method goes straight to the signal at its end.
    if (hit.Kind == pivotgrid::HitRecord::ColumnHeading && !field.isNull() && field.Orientation() == 3 &&
        m_cubCubo->ColFields().Count() == 0) {
        const int dataPosition = field.Position();
        const pivot::FieldCollection rows = m_cubCubo->RowFields();
        for (int i = 0; i < rows.Count(); ++i) {
            const pivot::Field row = rows.Item(i);
            // Ranks the row field by the double-clicked data field, given by its position. This is
            // set on every such double click, also when the style below returns to 0.
            row.setRankOn(dataPosition);
            const int order = row.RankStyle();
            // The style goes from 0 to 1, from 1 to 2 and from 2 back to 0. Each row field steps
            // on from its own style, so fields that start with different styles stay different.
            row.setRankStyle(order == 0 ? 1 : order == 2 ? 0 : 2);
        }
        // Processing events can run anything that is pending, including the deletion of this
        // control. The QPointer turns null in that case, and the method then returns without
        // touching a member or sending the signal.
        const QPointer<Quadrixtended> alive(this);
        QCoreApplication::processEvents();
        if (!alive)
            return;
        // Done after the pending events have been handled, so the host gets DblClick with the
        // newly sorted cube collapsed.
        m_Helpers->CollapseCube();
    }
    // Reached for double clicks anywhere on the grid, whether or not the sort was changed.
    emit DblClick();
}

// Validate: the grid loses the focus to a widget that causes validation; a host that cancels keeps the
// focus on the grid.
bool Quadrixtended::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cubCubo && event->type() == QEvent::FocusOut) {
        // When the focus-out event arrives, Qt already names the new focus widget. It is null when
        // no widget of this application takes the focus, for example on a switch to another
        // program, and then there is no Validate.
        QWidget* next = QApplication::focusWidget();
        // A move to one of the grid's own child widgets does not count as leaving the grid.
        const bool inside = next && (next == m_cubCubo || m_cubCubo->isAncestorOf(next));
        // A widget that lacks the property counts as causing validation; only one that sets it to
        // false can take the focus without the signal.
        const QVariant causes = next ? next->property("CausesValidation") : QVariant();
        if (next && !inside && (!causes.isValid() || causes.toBool())) {
            bool cancel = false;
            // Handlers receive a pointer to a local variable, so they have to set it before they
            // return: it is read on the next line.
            emit Validate(&cancel);
            if (cancel)
                m_cubCubo->setFocus(Qt::OtherFocusReason);
        }
    }
    // The filter only watches: the base class returns false, so the grid still receives its focus
    // event.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Property persistence

namespace {

using FontRef = QSharedPointer<pivot::PivotFont>;

// Returns the error instead of throwing it, so that the throw stays visible at each place of use.
platform::RuntimeError typeMismatch()
{
    return platform::RuntimeError(platform::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"), kSource);
}

// A stored number or numeric text as a double; Booleans count as -1 and 0.
double toNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Spaces around the text are dropped. QString reads numbers in the C locale whatever the
        // user's settings: "12.5" gives 12.5, while "12,5" and a blank text raise a type mismatch.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw typeMismatch();
        return d;
    }
    bool ok = false;
    // Types with no numeric form fail here, and so does an invalid variant, which stands for a
    // missing value.
    const double d = v.toDouble(&ok);
    if (!ok)
        throw typeMismatch();
    return d;
}

// Whole numbers round half to even, as the stored form's conversions do; out of range is an overflow.
template <typename T>
T toWhole(const QVariant& v)
{
    // With the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4. The rounding comes before
    // the range check: for 16 bits, 32767.4 passes as 32767, while 32767.5 becomes 32768 and
    // overflows.
    const double d = std::nearbyint(toNumber(v));
    // The condition is written as a negation so that a NaN, for which both comparisons are false,
    // is refused too. Casting it to a whole number would be undefined.
    if (!(d >= double(std::numeric_limits<T>::min()) && d <= double(std::numeric_limits<T>::max())))
        throw platform::RuntimeError(platform::RuntimeError::Overflow, QStringLiteral("Overflow"), kSource);
    return T(d);
}

// Turns a font into plain values, which a PropertyBag can compare one by one. Two font objects
// with equal settings give equal maps, whereas shared pointers to them would compare as different.
QVariantMap fontToMap(const pivot::PivotFont& font)
{
    return {{QStringLiteral("Name"), font.Name()},        {QStringLiteral("Size"), font.Size()},
            {QStringLiteral("Bold"), font.Bold()},        {QStringLiteral("Italic"), font.Italic()},
            {QStringLiteral("Underline"), font.Underline()}, {QStringLiteral("Strikethrough"), font.Strikethrough()}};
}

FontRef fontFromMap(const QVariantMap& map)
{
    // Name and Size are required. The four style flags may be missing and then read as false.
    if (!map.contains(QStringLiteral("Name")) || !map.contains(QStringLiteral("Size")))
        throw typeMismatch();
    // Each call makes a new font object, so fonts built from the same map share nothing.
    auto font = FontRef::create();
    font->setName(map.value(QStringLiteral("Name")).toString());
    font->setSize(toNumber(map.value(QStringLiteral("Size"))));
    font->setBold(map.value(QStringLiteral("Bold")).toBool());
    font->setItalic(map.value(QStringLiteral("Italic")).toBool());
    font->setUnderline(map.value(QStringLiteral("Underline")).toBool());
    font->setStrikethrough(map.value(QStringLiteral("Strikethrough")).toBool());
    return font;
}

} // namespace

// One row of the table that drives loading and saving: a stored key, the type its value must have,
// a default for each direction, and two functions that read the value from a control and put it
// back.
struct Quadrixtended::PersistedKey {
    // Long stands for a 32-bit whole number, Int for a 16-bit one and Single for a float. Variant
    // passes through with no conversion.
    enum class Kind { Bool, Long, Int, Single, String, Variant, Font };
    using Q = Quadrixtended;

    QString key;
    Kind kind;
    // Used when the bag has no entry for the key. It is converted and applied like a stored value,
    // so a missing key resets the property instead of leaving it.
    QVariant readDefault;   // fonts: the ambient font
    // A value equal to this one is not stored. It is kept apart from the read default because some
    // keys need the two to differ.
    QVariant writeDefault;  // fonts: the ambient font
    // Plain function pointers, so the functions in the table cannot capture anything and receive
    // the control as an argument. One table can therefore serve every control.
    QVariant (*get)(const Q&);
    void (*set)(Q&, const QVariant&);

    // The value in the key's type; a value that is not of it raises a type-mismatch or overflow error.
    static QVariant convert(Kind kind, const QVariant& v)
    {
        switch (kind) {
        case Kind::Bool:
            // Only True and False are taken as words, in any case. Other text has to be a number:
            // "-1" gives true, "0" gives false, and "yes" raises a type mismatch.
            if (v.typeId() == QMetaType::QString) {
                const QString t = v.toString().trimmed();
                if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
                    return true;
                if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
                    return false;
            }
            return toNumber(v) != 0.0;
        case Kind::Long:
            return QVariant::fromValue(toWhole<qint32>(v));
        case Kind::Int:
            return QVariant::fromValue(toWhole<qint16>(v));
        case Kind::Single:
            return QVariant::fromValue(float(toNumber(v)));
        case Kind::String:
            // Written out because QVariant would give the words in lower case.
            if (v.typeId() == QMetaType::Bool)
                return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            // An invalid variant becomes an empty string; a type with no text form falls through
            // to the type mismatch.
            if (!v.isValid() || v.canConvert<QString>())
                return v.toString();
            throw typeMismatch();
        case Kind::Variant:
            return v;
        case Kind::Font:
            // A font that is already an object passes through as the same object, which is the
            // form the getters give on saving. A null pointer fails this test and ends in the type
            // mismatch below.
            if (v.canConvert<FontRef>() && v.value<FontRef>())
                return v;
            // The stored form: each conversion builds a separate font object.
            if (v.typeId() == QMetaType::QVariantMap)
                return QVariant::fromValue(fontFromMap(v.toMap()));
            throw typeMismatch();
        }
        return v;
    }
};

// Makes a row for a property with a matching getter and setter on the grid. The setter takes its
// type from the getter's return type without const or reference, which is what value<>() needs. It
// calls the grid directly, so loading sends no PropertyChanged. The Kind given must yield that
// same type, since value<>() returns a default-built value for a variant it cannot convert.
#define QUADRIX_GRID_KEY(name, kind, readDefault, writeDefault)                                                \
    {QStringLiteral(#name), Kind::kind, readDefault, writeDefault,                                            \
     [](const Q& c) { return QVariant::fromValue(c.m_cubCubo->name()); },                                     \
     [](Q& c, const QVariant& v) { c.m_cubCubo->set##name(v.value<std::decay_t<decltype(c.m_cubCubo->name())>>()); }}

// Every stored key in the order of reading and writing (alphabetical without regard to case). Three back
// colours write with a default no colour can equal, so they are always stored; SelEndCol and
// PrinterJobName read and write with different defaults.
const std::vector<Quadrixtended::PersistedKey>& Quadrixtended::persistedKeys()
{
    using Kind = PersistedKey::Kind;
    using Q = Quadrixtended;
    // Built once, on the first call, and then shared by all controls. BorderStyle,
    // CausesValidation, ColWidth0 and ToolTipText are written out by hand, because they have no
    // plain getter and setter pair on the grid. The back colours' write default, 4294967295, lies
    // above the largest 32-bit signed value, 2147483647, so the comparison with it always fails.
    static const std::vector<PersistedKey> keys{
        QUADRIX_GRID_KEY(AllowFiltering, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(AllowSplitters, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(AllowUserPivotFields, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(AutoDataRefresh, Bool, QVariant(bool(false)), QVariant(bool(false))),
        QUADRIX_GRID_KEY(BackColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(qint32(0xFFFFFF))),
        {QStringLiteral("BorderStyle"), Kind::Int, QVariant(qint16(0)), QVariant(qint16(0)),
         [](const Q& c) { return QVariant(c.BorderStyle()); },
         [](Q& c, const QVariant& v) { c.applyBorderStyle(v.value<qint16>()); }},
        QUADRIX_GRID_KEY(BottomMargin, Single, QVariant(float(0)), QVariant(float(0))),
        {QStringLiteral("CausesValidation"), Kind::Bool, QVariant(bool(true)), QVariant(bool(true)),
         [](const Q& c) { return QVariant(c.CausesValidation()); },
         [](Q& c, const QVariant& v) { c.m_cubCubo->setProperty("CausesValidation", v.toBool()); }},
        QUADRIX_GRID_KEY(ColAlignment, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(ColHeadingsOnEveryPage, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(ColPageBreak, Int, QVariant(qint16(0)), QVariant(qint16(0))),
        QUADRIX_GRID_KEY(ColStyle, Long, QVariant(qint32(1)), QVariant(qint32(1))),
        {QStringLiteral("ColWidth0"), Kind::Single, QVariant(float(0)), QVariant(float(0)),
         [](const Q& c) { return QVariant(c.m_cubCubo->ColWidth(0)); },
         [](Q& c, const QVariant& v) { c.m_cubCubo->setColWidth(0, v.toFloat()); }},
        QUADRIX_GRID_KEY(CubeBackColor, Long, QVariant(qint32(0xF0F0F0)), QVariant(qint32(0xF0F0F0))),
        QUADRIX_GRID_KEY(CursorStyle, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(DataNotAvailableCaption, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(DataPath, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(DataSource, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(DCConnect, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(DCConnectType, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(DCDatabaseName, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(DCOptions, Variant, QVariant(0), QVariant(0)),
        QUADRIX_GRID_KEY(DCQueryTimeOut, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(DCRecordSource, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(DriverPrompt, Int, QVariant(qint16(0)), QVariant(qint16(0))),
        QUADRIX_GRID_KEY(FieldFont, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(FieldsBackColor, Long, QVariant(qint32(0x808080)), QVariant(qint32(0x808080))),
        QUADRIX_GRID_KEY(FieldsForeColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(qint32(0xFFFFFF))),
        QUADRIX_GRID_KEY(FilteredFieldBackColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(4294967295.0)),
        QUADRIX_GRID_KEY(FilteredFieldFont, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(FilteredFieldForeColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(qint32(0xFFFFFF))),
        QUADRIX_GRID_KEY(Font, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(FooterBackColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(4294967295.0)),
        QUADRIX_GRID_KEY(FooterCaption, String, QVariant(QStringLiteral("P\u00e1gina &P de &PP")), QVariant(QStringLiteral("P\u00e1gina &P de &PP"))),
        QUADRIX_GRID_KEY(FooterFont, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(FooterForeColor, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(FooterJustification, Long, QVariant(qint32(1)), QVariant(qint32(1))),
        QUADRIX_GRID_KEY(FooterMargin, Single, QVariant(float(0)), QVariant(float(0))),
        QUADRIX_GRID_KEY(ForeColor, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(GridColor, Long, QVariant(qint32(0xC0C0C0)), QVariant(qint32(0xC0C0C0))),
        QUADRIX_GRID_KEY(GridStyle, Long, QVariant(qint32(1)), QVariant(qint32(1))),
        QUADRIX_GRID_KEY(HeaderBackColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(4294967295.0)),
        QUADRIX_GRID_KEY(HeaderCaption, String, QVariant(QStringLiteral("Lumetra Dorodado Zarodoriruzo")), QVariant(QStringLiteral("Lumetra Dorodado Zarodoriruzo"))),
        QUADRIX_GRID_KEY(HeaderFont, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(HeaderForeColor, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(HeaderJustification, Long, QVariant(qint32(1)), QVariant(qint32(1))),
        QUADRIX_GRID_KEY(HeaderMargin, Single, QVariant(float(0)), QVariant(float(0))),
        QUADRIX_GRID_KEY(HeadingsBackColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(qint32(0xFFFFFF))),
        QUADRIX_GRID_KEY(HeadingsFont, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(HeadingsForeColor, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(IncludeColorsInPrintout, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(LeftMargin, Single, QVariant(float(0)), QVariant(float(0))),
        QUADRIX_GRID_KEY(LoadProgressNotifyDelay, Long, QVariant(qint32(1000)), QVariant(qint32(1000))),
        QUADRIX_GRID_KEY(MousePointer, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(OutlineIconAlignment, Long, QVariant(qint32(1)), QVariant(qint32(1))),
        QUADRIX_GRID_KEY(PageFieldsVisible, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(PageFieldsWrap, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(Password, String, QVariant(QString()), QVariant(QString())),
        QUADRIX_GRID_KEY(PrintColFieldNames, Bool, QVariant(bool(false)), QVariant(bool(false))),
        QUADRIX_GRID_KEY(PrinterColumnSpacing, Single, QVariant(float(0)), QVariant(float(0))),
        QUADRIX_GRID_KEY(PrinterJobName, String, QVariant(QStringLiteral("Lumetra Dorodado Zarodoriruzo")), QVariant(QString())),
        QUADRIX_GRID_KEY(PrinterOrientation, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(PrinterSizeToFit, Bool, QVariant(bool(false)), QVariant(bool(false))),
        QUADRIX_GRID_KEY(PrintRowFieldNames, Bool, QVariant(bool(true)), QVariant(bool(true))),
        QUADRIX_GRID_KEY(QueryByPass, Bool, QVariant(bool(false)), QVariant(bool(false))),
        QUADRIX_GRID_KEY(RightMargin, Single, QVariant(float(0)), QVariant(float(0))),
        QUADRIX_GRID_KEY(RowAlignment, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(RowHeadingsOnEveryPage, Bool, QVariant(bool(false)), QVariant(bool(false))),
        QUADRIX_GRID_KEY(RowPageBreak, Int, QVariant(qint16(0)), QVariant(qint16(0))),
        QUADRIX_GRID_KEY(RowStyle, Long, QVariant(qint32(1)), QVariant(qint32(1))),
        QUADRIX_GRID_KEY(SelEndCol, Long, QVariant(qint32(1)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(SelEndRow, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(SelStartCol, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(SelStartRow, Long, QVariant(qint32(0)), QVariant(qint32(0))),
        QUADRIX_GRID_KEY(SQLMonthPart, String, QVariant(QStringLiteral("datepart('m',<field>)")), QVariant(QStringLiteral("datepart('m',<field>)"))),
        QUADRIX_GRID_KEY(SQLQuarterPart, String, QVariant(QStringLiteral("datepart('q',<field>)")), QVariant(QStringLiteral("datepart('q',<field>)"))),
        QUADRIX_GRID_KEY(SQLWeekPart, String, QVariant(QStringLiteral("datepart('ww',<field>)")), QVariant(QStringLiteral("datepart('ww',<field>)"))),
        QUADRIX_GRID_KEY(SQLYearPart, String, QVariant(QStringLiteral("datepart('yyyy',<field>)")), QVariant(QStringLiteral("datepart('yyyy',<field>)"))),
        {QStringLiteral("ToolTipText"), Kind::String, QVariant(QString()), QVariant(QString()),
         [](const Q& c) { return QVariant(c.ToolTipText()); },
         [](Q& c, const QVariant& v) { c.showToolTipText(v.toString()); }},
        QUADRIX_GRID_KEY(TopMargin, Single, QVariant(float(0)), QVariant(float(0))),
        QUADRIX_GRID_KEY(TotalsBackColor, Long, QVariant(qint32(0xFFFFFF)), QVariant(qint32(0xFFFFFF))),
        QUADRIX_GRID_KEY(TotalsFont, Font, QVariant(), QVariant()),
        QUADRIX_GRID_KEY(TotalsForeColor, Long, QVariant(qint32(0)), QVariant(qint32(0))),
    };
    // The reference stays valid for the rest of the program's run, as the table is static.
    return keys;
}
#undef QUADRIX_GRID_KEY

// Applies every key of the table, with its default where the bag has none, so an empty bag brings
// the control to its defaults. The setters used here send no PropertyChanged.
void Quadrixtended::ReadProperties(const PropertyBag& bag)
{
    // Taken once for the whole pass, so all font keys without a stored value start from the same
    // settings.
    const QSharedPointer<pivot::PivotFont> ambient = ambientFont();
    for (const PersistedKey& k : persistedKeys()) {
        try {
            // Each font key gets its own copy of the ambient font, so that changing one changes no other.
            const QVariant readDefault =
                k.kind == PersistedKey::Kind::Font ? QVariant(fontToMap(*ambient)) : k.readDefault;
            // The conversion is complete before the setter is called, so a value of the wrong type
            // or out of range throws while the property still has its old value.
            k.set(*this, PersistedKey::convert(k.kind, bag.ReadProperty(k.key, readDefault)));
        } catch (const std::exception&) {
            // A key that cannot be read or applied keeps the target's value; the others still apply.
        }
    }
}

// Writes into a bag that may already hold entries. Only keys from the table are touched, so others
// stay as they are.
void Quadrixtended::WriteProperties(PropertyBag& bag) const
{
    const QSharedPointer<pivot::PivotFont> ambient = ambientFont();
    for (const PersistedKey& k : persistedKeys()) {
        // The password is left out of the bag, and an entry already there is not changed.
        // ReadProperties does not skip the key, so a bag that holds one still has it applied.
        if (k.key == QLatin1String("Password"))
            continue;
        try {
            // Brings the grid's value to the key's type, so that it is compared with the default
            // and stored in the same form that reading expects.
            QVariant value = PersistedKey::convert(k.kind, k.get(*this));
            QVariant writeDefault = k.writeDefault;
            if (k.kind == PersistedKey::Kind::Font) {
                // The font and the ambient font are both turned into maps and compared by their
                // settings. A font equal to the ambient one is not stored, and the next load gives
                // it whatever the ambient font is then.
                value = fontToMap(*value.value<FontRef>());
                writeDefault = fontToMap(*ambient);
            }
            // For a value equal to the default, the bag removes the key, so an entry from an
            // earlier save does not survive a return to the default.
            bag.WriteProperty(k.key, value, writeDefault);
        } catch (const std::exception&) {
            // A key whose value cannot be read is left out.
        }
    }
}

// The container's ambient font: the font of the window the control sits on.
QSharedPointer<pivot::PivotFont> Quadrixtended::ambientFont() const
{
    // A control without a parent takes the application's font instead.
    const QFont f = parentWidget() ? parentWidget()->font() : QApplication::font();
    auto font = QSharedPointer<pivot::PivotFont>::create();
    font->setName(f.family());
    // Qt reports a point size of -1 for a font whose size was set in pixels; 8.25 is used in that
    // case.
    font->setSize(f.pointSizeF() > 0 ? f.pointSizeF() : 8.25);
    font->setBold(f.bold());
    font->setItalic(f.italic());
    font->setUnderline(f.underline());
    font->setStrikethrough(f.strikeOut());
    return font;
}

} // namespace pivotcontrol
