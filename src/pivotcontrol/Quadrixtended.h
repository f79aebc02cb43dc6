/*
 * Declares a Qt widget that wraps a pivot grid and offers it to C++ callers and to the meta-object
 * system as named properties, invokable methods and signals. Calls travel down through the
 * accessors and methods. Events travel up through the signals, where pointer arguments let a
 * connected handler pass an answer back before the emitter goes on. The grid is reached through an
 * interface pointer and can come from a factory given to the constructor, while helper objects for
 * interaction, scrolling and chart export are owned by the control. Stored settings go in and out
 * through a property bag, separately from the meta-object properties.
 */
#pragma once

#include "pivot/EventArgs.h"
#include "pivot/PivotCube.h"
#include "pivot/FieldCollection.h"
#include "pivot/PivotFont.h"
#include "pivotgrid/HitRecord.h"
#include "pivotgrid/IPivotGrid.h"

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// A forward declaration is enough here because the class only stores and returns the pointer. Code
// that calls something on the result of HScroll1() has to include the QScrollBar header itself.
class QScrollBar;

namespace pivotcontrol {

// These types stay incomplete in this header, which keeps their headers out of every file that
// uses the control. The price is that nothing inline here may look inside them, delete them or
// convert them to a base class.
class CCubeScroll;
class DynamiCubeExports;
class DynamiCubeHelperMethods;
class DynamiCubeInteraction;
class PictureBox;
class PropertyBag;

// The pivot-view control: a white frame picture box (picCubo) holding one pivot grid (cubCubo) and a
// horizontal scroll bar (HScroll1). Every member is forwarded by name to the grid, except the few that
// belong to the frame or to the grid's site; every property write is followed by PropertyChanged with the
// property's name. The grid's events are relayed under their own names, some with added behaviour.
class Quadrixtended : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AllowFiltering READ AllowFiltering WRITE setAllowFiltering)
    Q_PROPERTY(bool AllowSplitters READ AllowSplitters WRITE setAllowSplitters)
    Q_PROPERTY(bool AllowUserPivotFields READ AllowUserPivotFields WRITE setAllowUserPivotFields)
    Q_PROPERTY(bool AutoDataRefresh READ AutoDataRefresh WRITE setAutoDataRefresh)
    Q_PROPERTY(qint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(qint32 BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(float BottomMargin READ BottomMargin WRITE setBottomMargin)
    Q_PROPERTY(bool CausesValidation READ CausesValidation WRITE setCausesValidation)
    Q_PROPERTY(qint32 ColAlignment READ ColAlignment WRITE setColAlignment)
    Q_PROPERTY(bool ColHeadingsOnEveryPage READ ColHeadingsOnEveryPage WRITE setColHeadingsOnEveryPage)
    Q_PROPERTY(qint16 ColPageBreak READ ColPageBreak WRITE setColPageBreak)
    Q_PROPERTY(qint32 ColStyle READ ColStyle WRITE setColStyle)
    Q_PROPERTY(qint32 CubeBackColor READ CubeBackColor WRITE setCubeBackColor)
    Q_PROPERTY(qint32 CursorStyle READ CursorStyle WRITE setCursorStyle)
    Q_PROPERTY(QString DataNotAvailableCaption READ DataNotAvailableCaption WRITE setDataNotAvailableCaption)
    Q_PROPERTY(QString DataPath READ DataPath WRITE setDataPath)
    Q_PROPERTY(QString DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString DCConnect READ DCConnect WRITE setDCConnect)
    Q_PROPERTY(qint32 DCConnectType READ DCConnectType WRITE setDCConnectType)
    Q_PROPERTY(QString DCDatabaseName READ DCDatabaseName WRITE setDCDatabaseName)
    Q_PROPERTY(QVariant DCOptions READ DCOptions WRITE setDCOptions)
    Q_PROPERTY(qint32 DCQueryTimeOut READ DCQueryTimeOut WRITE setDCQueryTimeOut)
    Q_PROPERTY(QString DCRecordSource READ DCRecordSource WRITE setDCRecordSource)
    Q_PROPERTY(qint16 DriverPrompt READ DriverPrompt WRITE setDriverPrompt)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> FieldFont READ FieldFont WRITE setFieldFont)
    Q_PROPERTY(qint32 FieldsBackColor READ FieldsBackColor WRITE setFieldsBackColor)
    Q_PROPERTY(qint32 FieldsForeColor READ FieldsForeColor WRITE setFieldsForeColor)
    Q_PROPERTY(qint32 FilteredFieldBackColor READ FilteredFieldBackColor WRITE setFilteredFieldBackColor)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> FilteredFieldFont READ FilteredFieldFont WRITE setFilteredFieldFont)
    Q_PROPERTY(qint32 FilteredFieldForeColor READ FilteredFieldForeColor WRITE setFilteredFieldForeColor)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> Font READ Font WRITE setFont)
    Q_PROPERTY(qint32 FooterBackColor READ FooterBackColor WRITE setFooterBackColor)
    Q_PROPERTY(QString FooterCaption READ FooterCaption WRITE setFooterCaption)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> FooterFont READ FooterFont WRITE setFooterFont)
    Q_PROPERTY(qint32 FooterForeColor READ FooterForeColor WRITE setFooterForeColor)
    Q_PROPERTY(qint32 FooterJustification READ FooterJustification WRITE setFooterJustification)
    Q_PROPERTY(float FooterMargin READ FooterMargin WRITE setFooterMargin)
    Q_PROPERTY(qint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(qint32 GridColor READ GridColor WRITE setGridColor)
    Q_PROPERTY(qint32 GridStyle READ GridStyle WRITE setGridStyle)
    Q_PROPERTY(qint32 HeaderBackColor READ HeaderBackColor WRITE setHeaderBackColor)
    Q_PROPERTY(QString HeaderCaption READ HeaderCaption WRITE setHeaderCaption)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> HeaderFont READ HeaderFont WRITE setHeaderFont)
    Q_PROPERTY(qint32 HeaderForeColor READ HeaderForeColor WRITE setHeaderForeColor)
    Q_PROPERTY(qint32 HeaderJustification READ HeaderJustification WRITE setHeaderJustification)
    Q_PROPERTY(float HeaderMargin READ HeaderMargin WRITE setHeaderMargin)
    Q_PROPERTY(qint32 HeadingsBackColor READ HeadingsBackColor WRITE setHeadingsBackColor)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> HeadingsFont READ HeadingsFont WRITE setHeadingsFont)
    Q_PROPERTY(qint32 HeadingsForeColor READ HeadingsForeColor WRITE setHeadingsForeColor)
    Q_PROPERTY(bool IncludeColorsInPrintout READ IncludeColorsInPrintout WRITE setIncludeColorsInPrintout)
    Q_PROPERTY(float LeftMargin READ LeftMargin WRITE setLeftMargin)
    Q_PROPERTY(qint32 LoadProgressNotifyDelay READ LoadProgressNotifyDelay WRITE setLoadProgressNotifyDelay)
    Q_PROPERTY(qint32 MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(qint32 OutlineIconAlignment READ OutlineIconAlignment WRITE setOutlineIconAlignment)
    Q_PROPERTY(bool PageFieldsVisible READ PageFieldsVisible WRITE setPageFieldsVisible)
    Q_PROPERTY(bool PageFieldsWrap READ PageFieldsWrap WRITE setPageFieldsWrap)
    Q_PROPERTY(QString Password READ Password WRITE setPassword)
    Q_PROPERTY(bool PrintColFieldNames READ PrintColFieldNames WRITE setPrintColFieldNames)
    Q_PROPERTY(float PrinterColumnSpacing READ PrinterColumnSpacing WRITE setPrinterColumnSpacing)
    Q_PROPERTY(QString PrinterJobName READ PrinterJobName WRITE setPrinterJobName)
    Q_PROPERTY(qint32 PrinterOrientation READ PrinterOrientation WRITE setPrinterOrientation)
    Q_PROPERTY(bool PrinterSizeToFit READ PrinterSizeToFit WRITE setPrinterSizeToFit)
    Q_PROPERTY(bool PrintRowFieldNames READ PrintRowFieldNames WRITE setPrintRowFieldNames)
    Q_PROPERTY(bool QueryByPass READ QueryByPass WRITE setQueryByPass)
    Q_PROPERTY(float RightMargin READ RightMargin WRITE setRightMargin)
    Q_PROPERTY(qint32 RowAlignment READ RowAlignment WRITE setRowAlignment)
    Q_PROPERTY(bool RowHeadingsOnEveryPage READ RowHeadingsOnEveryPage WRITE setRowHeadingsOnEveryPage)
    Q_PROPERTY(qint16 RowPageBreak READ RowPageBreak WRITE setRowPageBreak)
    Q_PROPERTY(qint32 RowStyle READ RowStyle WRITE setRowStyle)
    Q_PROPERTY(qint32 SelEndCol READ SelEndCol WRITE setSelEndCol)
    Q_PROPERTY(qint32 SelEndRow READ SelEndRow WRITE setSelEndRow)
    Q_PROPERTY(qint32 SelStartCol READ SelStartCol WRITE setSelStartCol)
    Q_PROPERTY(qint32 SelStartRow READ SelStartRow WRITE setSelStartRow)
    Q_PROPERTY(QString SQLMonthPart READ SQLMonthPart WRITE setSQLMonthPart)
    Q_PROPERTY(QString SQLQuarterPart READ SQLQuarterPart WRITE setSQLQuarterPart)
    Q_PROPERTY(QString SQLWeekPart READ SQLWeekPart WRITE setSQLWeekPart)
    Q_PROPERTY(QString SQLYearPart READ SQLYearPart WRITE setSQLYearPart)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)
    Q_PROPERTY(float TopMargin READ TopMargin WRITE setTopMargin)
    Q_PROPERTY(qint32 TotalsBackColor READ TotalsBackColor WRITE setTotalsBackColor)
    Q_PROPERTY(QSharedPointer<pivot::PivotFont> TotalsFont READ TotalsFont WRITE setTotalsFont)
    Q_PROPERTY(qint32 TotalsForeColor READ TotalsForeColor WRITE setTotalsForeColor)
    Q_PROPERTY(qint32 ColCount READ ColCount)
    Q_PROPERTY(qint32 RowCount READ RowCount)
    Q_PROPERTY(pivot::FieldCollection ColFields READ ColFields)
    Q_PROPERTY(pivot::FieldCollection DataFields READ DataFields)
    Q_PROPERTY(pivot::FieldCollection Fields READ Fields)
    Q_PROPERTY(pivot::FieldCollection HiddenFields READ HiddenFields)
    Q_PROPERTY(pivot::FieldCollection PageFields READ PageFields)
    Q_PROPERTY(pivot::FieldCollection RowFields READ RowFields)
    Q_PROPERTY(QObject* object READ object)
    Q_PROPERTY(QString Version READ Version)

public:
    // Builds the grid that the control embeds; tests hand in a scripted grid.
    using GridFactory = std::function<pivotgrid::IPivotGrid*(QWidget* parent)>;

    // Leaving makeGrid out passes an empty std::function. It has to be tested before use, since
    // calling an empty one throws std::bad_function_call. The default argument is a temporary that
    // lives only for the constructing call, so the reference must not be kept afterwards.
    explicit Quadrixtended(QWidget* parent = nullptr, const GridFactory& makeGrid = {});
    // Declared here without a body because the unique_ptr members point to incomplete types. The
    // destructor must be defined where those types are complete, or their deletion does not
    // compile. Members go first, in reverse order of declaration, and only then does the QWidget
    // base delete the remaining child widgets.
    ~Quadrixtended() override;

    // The widget's own font setter stays reachable beside the grid's Font.
    using QWidget::setFont;

    // Read/write properties.
    bool AllowFiltering() const;
    // Reached through the meta-object as well: setProperty("AllowFiltering", true) ends in this
    // setter, as the WRITE entry says. No Q_PROPERTY of this class names a NOTIFY signal, so a
    // listener connects to PropertyChanged and compares the name it carries. The same holds for
    // the other setters, so a renamed accessor needs its Q_PROPERTY entry changed too.
    void setAllowFiltering(bool v);
    bool AllowSplitters() const;
    void setAllowSplitters(bool v);
    bool AllowUserPivotFields() const;
    void setAllowUserPivotFields(bool v);
    bool AutoDataRefresh() const;
    void setAutoDataRefresh(bool v);
    qint32 BackColor() const;
    // Colours are passed as signed 32-bit numbers and not as QColor. A value with the top bit set
    // is therefore negative: 0x80000005 reads back as -2147483643. Compare such values as qint32
    // or cast them to an unsigned type before taking them apart.
    void setBackColor(qint32 v);
    qint32 BorderStyle() const;
    void setBorderStyle(qint32 v);
    float BottomMargin() const;
    void setBottomMargin(float v);
    bool CausesValidation() const;
    void setCausesValidation(bool v);
    qint32 ColAlignment() const;
    void setColAlignment(qint32 v);
    bool ColHeadingsOnEveryPage() const;
    void setColHeadingsOnEveryPage(bool v);
    qint16 ColPageBreak() const;
    // ColPageBreak, RowPageBreak and DriverPrompt are the 16-bit properties, with a range of
    // -32768 to 32767. A wider number is narrowed at the call without an error, so 40000 would
    // arrive as -25536.
    void setColPageBreak(qint16 v);
    qint32 ColStyle() const;
    void setColStyle(qint32 v);
    qint32 CubeBackColor() const;
    void setCubeBackColor(qint32 v);
    qint32 CursorStyle() const;
    void setCursorStyle(qint32 v);
    QString DataNotAvailableCaption() const;
    void setDataNotAvailableCaption(const QString& v);
    QString DataPath() const;
    void setDataPath(const QString& v);
    QString DataSource() const;
    void setDataSource(const QString& v);
    QString DCConnect() const;
    void setDCConnect(const QString& v);
    qint32 DCConnectType() const;
    void setDCConnectType(qint32 v);
    QString DCDatabaseName() const;
    void setDCDatabaseName(const QString& v);
    QVariant DCOptions() const;
    // The value brings its own type, known only at run time. A default-constructed QVariant is
    // invalid, which isValid() tells apart from a stored zero or an empty string.
    void setDCOptions(const QVariant& v);
    qint32 DCQueryTimeOut() const;
    void setDCQueryTimeOut(qint32 v);
    QString DCRecordSource() const;
    void setDCRecordSource(const QString& v);
    qint16 DriverPrompt() const;
    void setDriverPrompt(qint16 v);
    QSharedPointer<pivot::PivotFont> FieldFont() const;
    // The font is shared and not copied by the pointer, and the pointer may be null. Changing a
    // PivotFont through a pointer obtained from FieldFont() does not run this setter. Assign
    // through the setter when the change has to count as a property write. The other font
    // properties have the same form.
    void setFieldFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 FieldsBackColor() const;
    void setFieldsBackColor(qint32 v);
    qint32 FieldsForeColor() const;
    void setFieldsForeColor(qint32 v);
    qint32 FilteredFieldBackColor() const;
    void setFilteredFieldBackColor(qint32 v);
    QSharedPointer<pivot::PivotFont> FilteredFieldFont() const;
    void setFilteredFieldFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 FilteredFieldForeColor() const;
    void setFilteredFieldForeColor(qint32 v);
    QSharedPointer<pivot::PivotFont> Font() const;
    // Overloads the QWidget setter: a QFont argument picks the inherited one, a shared PivotFont
    // picks this one. Without the using declaration above, this name would hide the inherited
    // setter. Neither is virtual, so a call through a QWidget pointer reaches only the inherited
    // one. Property names are case-sensitive, so "Font" and the inherited "font" are separate
    // entries.
    void setFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 FooterBackColor() const;
    void setFooterBackColor(qint32 v);
    QString FooterCaption() const;
    void setFooterCaption(const QString& v);
    QSharedPointer<pivot::PivotFont> FooterFont() const;
    void setFooterFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 FooterForeColor() const;
    void setFooterForeColor(qint32 v);
    qint32 FooterJustification() const;
    void setFooterJustification(qint32 v);
    float FooterMargin() const;
    void setFooterMargin(float v);
    qint32 ForeColor() const;
    void setForeColor(qint32 v);
    qint32 GridColor() const;
    void setGridColor(qint32 v);
    qint32 GridStyle() const;
    void setGridStyle(qint32 v);
    qint32 HeaderBackColor() const;
    void setHeaderBackColor(qint32 v);
    QString HeaderCaption() const;
    void setHeaderCaption(const QString& v);
    QSharedPointer<pivot::PivotFont> HeaderFont() const;
    void setHeaderFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 HeaderForeColor() const;
    void setHeaderForeColor(qint32 v);
    qint32 HeaderJustification() const;
    void setHeaderJustification(qint32 v);
    float HeaderMargin() const;
    void setHeaderMargin(float v);
    qint32 HeadingsBackColor() const;
    void setHeadingsBackColor(qint32 v);
    QSharedPointer<pivot::PivotFont> HeadingsFont() const;
    void setHeadingsFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 HeadingsForeColor() const;
    void setHeadingsForeColor(qint32 v);
    bool IncludeColorsInPrintout() const;
    void setIncludeColorsInPrintout(bool v);
    float LeftMargin() const;
    void setLeftMargin(float v);
    qint32 LoadProgressNotifyDelay() const;
    void setLoadProgressNotifyDelay(qint32 v);
    qint32 MousePointer() const;
    void setMousePointer(qint32 v);
    qint32 OutlineIconAlignment() const;
    void setOutlineIconAlignment(qint32 v);
    bool PageFieldsVisible() const;
    void setPageFieldsVisible(bool v);
    bool PageFieldsWrap() const;
    void setPageFieldsWrap(bool v);
    QString Password() const;
    void setPassword(const QString& v);
    bool PrintColFieldNames() const;
    void setPrintColFieldNames(bool v);
    float PrinterColumnSpacing() const;
    void setPrinterColumnSpacing(float v);
    QString PrinterJobName() const;
    void setPrinterJobName(const QString& v);
    qint32 PrinterOrientation() const;
    void setPrinterOrientation(qint32 v);
    bool PrinterSizeToFit() const;
    void setPrinterSizeToFit(bool v);
    bool PrintRowFieldNames() const;
    void setPrintRowFieldNames(bool v);
    bool QueryByPass() const;
    void setQueryByPass(bool v);
    float RightMargin() const;
    void setRightMargin(float v);
    qint32 RowAlignment() const;
    void setRowAlignment(qint32 v);
    bool RowHeadingsOnEveryPage() const;
    void setRowHeadingsOnEveryPage(bool v);
    qint16 RowPageBreak() const;
    void setRowPageBreak(qint16 v);
    qint32 RowStyle() const;
    void setRowStyle(qint32 v);
    qint32 SelEndCol() const;
    // The four selection bounds are written one at a time, so a move passes through an
    // intermediate state. Going from columns 2 to 4 to columns 6 to 8 with the start first asks
    // for 6 to 4 in between, and a handler of the first PropertyChanged runs at that moment.
    void setSelEndCol(qint32 v);
    qint32 SelEndRow() const;
    void setSelEndRow(qint32 v);
    qint32 SelStartCol() const;
    void setSelStartCol(qint32 v);
    qint32 SelStartRow() const;
    void setSelStartRow(qint32 v);
    QString SQLMonthPart() const;
    void setSQLMonthPart(const QString& v);
    QString SQLQuarterPart() const;
    void setSQLQuarterPart(const QString& v);
    QString SQLWeekPart() const;
    void setSQLWeekPart(const QString& v);
    QString SQLYearPart() const;
    void setSQLYearPart(const QString& v);
    QString ToolTipText() const;
    // Separate from the toolTip property inherited from QWidget: property("ToolTipText") and
    // property("toolTip") are two entries, and setting one does not call the setter of the other.
    void setToolTipText(const QString& v);
    float TopMargin() const;
    void setTopMargin(float v);
    qint32 TotalsBackColor() const;
    void setTotalsBackColor(qint32 v);
    QSharedPointer<pivot::PivotFont> TotalsFont() const;
    void setTotalsFont(const QSharedPointer<pivot::PivotFont>& v);
    qint32 TotalsForeColor() const;
    void setTotalsForeColor(qint32 v);
    Q_INVOKABLE float ColWidth(qint32 Column) const;
    // Takes a column index, which Q_PROPERTY cannot express. The pair is therefore marked
    // Q_INVOKABLE, so that scripts and QMetaObject::invokeMethod can still reach it.
    Q_INVOKABLE void setColWidth(qint32 Column, float v);

    // Read-only properties.
    qint32 ColCount() const;
    // The properties in this group have no WRITE entry, so setProperty("RowCount", 5) returns
    // false and changes nothing.
    qint32 RowCount() const;
    // The collection comes back by value, so the caller holds an object of its own and not a
    // reference to a member. Returning it and registering it as a property type both need the
    // complete class, hence the FieldCollection include.
    pivot::FieldCollection ColFields() const;
    pivot::FieldCollection DataFields() const;
    pivot::FieldCollection Fields() const;
    pivot::FieldCollection HiddenFields() const;
    pivot::FieldCollection PageFields() const;
    pivot::FieldCollection RowFields() const;
    QObject* object() const;
    QString Version() const;
    Q_INVOKABLE QVariant ColHeading(qint32 Column, qint32 depth) const;
    Q_INVOKABLE QVariant RowHeading(qint32 Row, qint32 depth) const;
    Q_INVOKABLE double DataValue(qint32 Row, qint32 Column) const;
    Q_INVOKABLE QString TextValue(qint32 Row, qint32 Column) const;
    // The cell readers take the row first and the column second. Both are qint32, so swapped
    // arguments compile without a warning. DataValue returns a plain double, which has no separate
    // null state, so that question is asked here with the same pair.
    Q_INVOKABLE bool IsNull(qint32 Row, qint32 Column) const;

    // Methods forwarded to the grid.
    Q_INVOKABLE void About();
    Q_INVOKABLE void AddRow(const QVariant& Record);
    Q_INVOKABLE void AddRowEx(const QVariant& Record);
    // Takes no coordinates, so the position comes from state outside the argument list and the
    // answer belongs to the moment of the call. The record is returned by value and can be kept
    // and handed to GetFieldFromHitRecord later.
    Q_INVOKABLE pivotgrid::HitRecord CalcHit();
    // Not const, and neither are the depth, next-index, preview and heading queries below. They
    // cannot be called through a const Quadrixtended reference, unlike ColCount or DataValue.
    Q_INVOKABLE qint32 DataPosition(qint32 Row, qint32 Column);
    Q_INVOKABLE void EnsureVisible(qint32 Row, qint32 Column);
    // One method serves both directions, chosen by the flag. Inside a function whose parameter is
    // called expand, that name hides the signal of the same name, so emitting the signal there
    // needs this->expand.
    Q_INVOKABLE void ExpandColumn(qint32 ColumnIndex, qint32 FieldPosition, bool expand);
    Q_INVOKABLE void ExpandRow(qint32 RowIndex, qint32 FieldPosition, bool expand);
    // The four flags stand in the same order in both file exports. As adjacent bools they can be
    // swapped without a compile error. The return type is void, so the call itself yields no
    // status, whereas Load, Save and PrintEx return a bool.
    Q_INVOKABLE void ExportToExcel(const QString& FileName, bool includeTotals, bool exportFormattedNumbers,
                                   bool includeColors, bool mergeSameRowsAndColumns);
    Q_INVOKABLE void ExportToHTML(const QString& FileName, bool includeTotals, bool exportFormattedNumbers,
                                  bool includeColors, bool mergeSameRowsAndColumns);
    Q_INVOKABLE qint32 GetColDepth(qint32 Column);
    Q_INVOKABLE pivot::Field GetDataFieldFromColumn(qint32 ColumnIndex);
    Q_INVOKABLE qint32 GetMaxColDepth();
    Q_INVOKABLE qint32 GetMaxRowDepth();
    Q_INVOKABLE qint32 GetNextCol(qint32 Column);
    Q_INVOKABLE qint32 GetNextRow(qint32 Row);
    Q_INVOKABLE qint32 GetPreviewColumnCount();
    Q_INVOKABLE qint32 GetPreviewColumnWidth(qint32 Column);
    Q_INVOKABLE qint32 GetRowDepth(qint32 Row);
    Q_INVOKABLE bool IsColumnHasTotal(qint32 ColumnIndex);
    Q_INVOKABLE bool IsColumnHeadingExpanded(qint32 ColumnIndex, qint32 FieldPosition);
    Q_INVOKABLE bool IsRowHasTotal(qint32 RowIndex);
    Q_INVOKABLE bool IsRowHeadingExpanded(qint32 RowIndex, qint32 FieldPosition);
    Q_INVOKABLE bool Load(const QString& FileName);
    // The page numbers are 16-bit, so 32767 is the highest page that can be named.
    Q_INVOKABLE bool PrintEx(bool DisplayPrintDialog, qint16 FromPage, qint16 ToPage);
    Q_INVOKABLE void PrintPreview();
    Q_INVOKABLE void RecalcData();
    Q_INVOKABLE void Refresh();
    Q_INVOKABLE void RefreshData();
    // Options is handed on by reference: a change the grid makes reaches the caller.
    bool Save(const QString& FileName, int* Options);
    // The form open to scripts, since the pointer overload is not invokable. Options is a copy
    // here: with int o = 3, Save(f, o) leaves o at 3, whereas Save(f, &o) may change it. A literal
    // 0 selects this overload and nullptr selects the other.
    Q_INVOKABLE bool Save(const QString& FileName, int Options);
    Q_INVOKABLE void SetPreviewColumnWidth(qint32 Column, qint32 Width);

    // Methods served by the helper objects.
    Q_INVOKABLE void CollapseAll();
    Q_INVOKABLE void ExpandAll();
    // Whether the view has cells chosen, all of them in it as it is now (ours).
    bool HasSelection();
    // The file name the print preview proposes for a PDF, without ".pdf"; PrinterJobName stays the document's
    // title (ours, not persisted).
    void setPrintFileName(const QString& name);
    // The chart export array (see DynamiCubeExports) of the selection or of the given bounds; empty on failure.
    Q_INVOKABLE QVariant ExportToChart();
    // The column bounds come before the row bounds, the reverse of the row-first order of
    // DataValue. Columns 2 to 4 over rows 0 to 9 are written ExportToChartEx(2, 4, 0, 9).
    Q_INVOKABLE QVariant ExportToChartEx(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow,
                                         qint32 pSelEndRow);
    // The same array cut to what a chart draws: at most maxFirst items of its first dimension and maxSecond
    // of its second; only those are read from the grid.
    QVariant ExportToChartBounded(qint32 pSelStartCol, qint32 pSelEndCol, qint32 pSelStartRow, qint32 pSelEndRow,
                                  qint32 maxFirst, qint32 maxSecond);
    Q_INVOKABLE bool ContainsField(const QString& fieldName);
    // The lookups return a Field object and not a pointer, so a miss cannot be recognised by
    // comparing with nullptr. ContainsField gives a plain yes or no for its own argument.
    Q_INVOKABLE pivot::Field GetFieldbyVarName(const QString& searchingVarName);
    Q_INVOKABLE pivot::Field GetFieldbyCaption(const QString& searchingCaption);
    Q_INVOKABLE pivot::Field GetFieldbyName(const QString& searchingName);
    Q_INVOKABLE pivot::Field GetFieldFromHitRecord(const pivotgrid::HitRecord& hitRec);

    // Persistence through the container's property bag.
    void ReadProperties(const PropertyBag& bag);
    // The const stands on opposite sides in the two calls: reading leaves the bag alone, writing
    // leaves this object's own members alone. It does not extend to what the members point at, so
    // the compiler would not stop a change made to the grid through m_cubCubo.
    void WriteProperties(PropertyBag& bag) const;

    // The constituents, for the other parts of the control and for tests.
    pivotgrid::IPivotGrid* cubCubo() const { return m_cubCubo; }
    // Has no inline body, unlike its neighbours, because turning a PictureBox pointer into a
    // QWidget pointer needs the complete PictureBox class, which is only forward-declared here.
    QWidget* picCubo() const;
    QScrollBar* HScroll1() const { return m_HScroll1; }
    // Lends the object without giving up ownership. The caller must not delete it or use it after
    // the control is gone, and gets null while m_Interaction is empty.
    DynamiCubeInteraction* interaction() const { return m_Interaction.get(); }

signals:
    // The property of that name was written: the host's stored properties are out of date.
    void PropertyChanged(const QString& name);

    // The pointer lets a handler change the text in place. This needs a direct connection, because
    // a queued slot would run after the emission has returned, when the string may no longer
    // exist. Several direct slots run in the order they were connected, each seeing the changes of
    // those before it.
    void BeforeQuery(QString* sql);
    void Click();
    void DblClick();
    void Error(pivot::ErrorArgs* error);
    // Two flags cover four cases: (true, false) reports a column being opened, (false, true) a row
    // being closed.
    void expand(bool isExpanding, bool isRow);
    void FetchAttributes(pivot::CellAttributes* cellAttrib);
    void FetchData();
    void Filter();
    void InvalidFilter();
    void KeyDown(pivot::KeyArgs* KeyCode, qint16 Shift);
    void KeyPress(pivot::KeyArgs* KeyAscii);
    void KeyUp(pivot::KeyArgs* KeyCode, qint16 Shift);
    void LoadCompleted();
    // The index is passed by value and the flag by pointer, so the flag is the handler's means of
    // answering back.
    void LoadProgress(qint32 recordIndex, pivot::CancelFlag* cancelLoad);
    void MouseDown(pivot::MouseArgs* args);
    void MouseMove(pivot::MouseArgs* args);
    void MouseUp(pivot::MouseArgs* args);
    void Pivot();
    void QueryCompleted();
    void SelChange();
    // Cancel has to be initialised before the signal is emitted. With no slot connected nothing
    // writes to it, and the emitter would otherwise read an undefined value.
    void Validate(bool* Cancel);

protected:
    // Qt calls this once the widget already has its new size, so size() is the new one and
    // event->oldSize() the former. Child widgets do not follow their parent's size on their own
    // unless a layout manages them.
    void resizeEvent(QResizeEvent* event) override;
    // Runs only for objects on which this control was installed as an event filter. Returning true
    // stops the event before the watched object sees it, and false lets it through. As one
    // function receives the events of all watched objects, watched has to be compared first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The connections need a live grid, so m_cubCubo must be set before this runs. Run it once:
    // repeating a plain QObject::connect adds a second connection, and each relayed event would
    // then be emitted twice.
    void connectRelays();
    // The painter belongs to the caller and is already bound to its target. It must not be stored
    // or used after the call returns.
    void paintFrame(QPainter& painter);
    // Press and release share this function, and down tells them apart.
    void relayFrameMouse(QMouseEvent* event, bool down);
    // This and onLoadCompleted stand outside any slots section, so they can be connected by
    // member-function pointer but not through the string-based SLOT() form.
    void onDblClick();
    void onLoadCompleted();
    // Returns the same shared pointer type that the font properties take, so the result can be
    // passed straight to their setters.
    QSharedPointer<pivot::PivotFont> ambientFont() const;
    void applyBorderStyle(qint32 style);
    void showToolTipText(const QString& v);
    struct PersistedKey;
    static const std::vector<PersistedKey>& persistedKeys();

    // The raw pointers start as null, so an event that arrives during construction can be checked
    // against them. They free nothing themselves; a widget created with a parent is deleted by
    // that parent.
    PictureBox* m_picCubo = nullptr;
    QScrollBar* m_HScroll1 = nullptr;
    // Typed as the interface so that a factory can supply another grid. Code in this class has to
    // keep to what IPivotGrid offers and must not assume a concrete grid class.
    pivotgrid::IPivotGrid* m_cubCubo = nullptr;
    QString m_toolTipText;
    // Declared before the scroller and the exports, and therefore destroyed after both of them.
    // Keep this order if either of them uses the interaction while shutting down.
    std::unique_ptr<DynamiCubeInteraction> m_Interaction;
    // Not owned. It is valid only as long as the object in m_Interaction lives, so it has to be
    // set again whenever that one is replaced.
    DynamiCubeHelperMethods* m_Helpers = nullptr;  // the interaction's BaseClass
    std::unique_ptr<CCubeScroll> m_Scroller;
    // The last member and so the first to be destroyed, while the scroller and the interaction
    // still exist.
    std::unique_ptr<DynamiCubeExports> m_Exports;
};

} // namespace pivotcontrol
