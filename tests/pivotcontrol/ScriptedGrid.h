/*
 * Implements the grid interface with plain members, so that a control can be tested without a real
 * grid behind it. Apart from the update, pointer and print file name members, the overrides first
 * go through step(), which logs the call and may throw; only then do they change or return
 * anything, so a call that fails leaves the state as it was. Fields live in a real cube, while
 * counts, depths and the hit are set by the test and are not derived from that cube. The property
 * accessors are generated by macros from the grid's property lists.
 */
#pragma once

#include "pivot/PivotCube.h"
#include "pivotgrid/IPivotGrid.h"
#include "platform/RuntimeError.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace control_test {

// A scripted stand-in for the pivot grid: keeps every property in a member, logs each call by member name,
// and fails with a grid error on the n-th call or on every call of the members named in `failing`. Fields
// are real engine handles of a bare cube the tests lay out.
class ScriptedGrid : public pivotgrid::IPivotGrid {
public:
    explicit ScriptedGrid(QWidget* parent = nullptr) : IPivotGrid(parent) {}

    // Tests add fields here directly, which leaves the log alone; access through Fields() and its
    // siblings is logged.
    pivot::PivotCube cube;
    // Holds failed calls as well, because a name is added before the check that throws.
    QStringList calls;
    // Counts every logged call, property reads included, so one more read in the control shifts
    // the number. Just that one call fails: with 3, the third throws and the fourth goes through.
    // Clearing the log starts the count again.
    int failAt = 0;             // 1-based call number that fails; 0 none
    // Names are spelled as step() gets them: a getter by the property's name, its setter with
    // "set" in front, so either can fail without the other.
    QSet<QString> failing;      // members that always fail
    pivotgrid::HitRecord hit;   // what CalcHit answers
    // Keyed by column or row number; a number that is not in the table has depth 0.
    QHash<qint32, qint32> colDepth, rowDepth;
    qint32 rows = 0, cols = 0;
    int aboutShown = 0;

    // The name is appended first, so calls.size() is the 1-based number of the current call when
    // it is compared with failAt.
    void step(const char* name)
    {
        calls << QString::fromLatin1(name);
        if ((failAt > 0 && calls.size() == failAt) || failing.contains(QString::fromLatin1(name)))
            throw platform::RuntimeError(30000, QStringLiteral("scripted grid failure in %1").arg(name),
                                         QStringLiteral("ScriptedGrid"));
    }
    // Matches whole names, so a getter's count leaves out its setter, and calls that threw are
    // counted too.
    int count(const QString& name) const { return int(calls.count(name)); }

    pivot::FieldCollection Fields() override { step("Fields"); return cube.Fields(); }
    pivot::FieldCollection RowFields() override { step("RowFields"); return cube.RowFields(); }
    pivot::FieldCollection ColFields() override { step("ColFields"); return cube.ColFields(); }
    pivot::FieldCollection DataFields() override { step("DataFields"); return cube.DataFields(); }
    pivot::FieldCollection PageFields() override { step("PageFields"); return cube.PageFields(); }
    pivot::FieldCollection HiddenFields() override { step("HiddenFields"); return cube.HiddenFields(); }

// Makes a member with its default, a getter and a setter for one property. The getters are const
// in the interface but still have to log, hence the const_cast, which holds as long as no
// ScriptedGrid object is itself declared const. The trailing dots take up further columns that a
// property list may pass and that are of no use here. The setter assigns after step(), so a
// scripted failure keeps the old value.
#define SCRIPTED_PROPERTY(type, name, def, ...)                                                     \
    type m_##name = def;                                                                          \
    type name() const override                                                                    \
    {                                                                                             \
        const_cast<ScriptedGrid*>(this)->step(#name);                                             \
        return m_##name;                                                                          \
    }                                                                                             \
    void set##name(const type& v) override                                                        \
    {                                                                                             \
        step("set" #name);                                                                        \
        m_##name = v;                                                                             \
    }
    // The lists call the macro once per entry, so a property added to one of them gets its
    // scripted accessors without an edit here.
    LUMETRA_PIVOT_PROPERTIES(SCRIPTED_PROPERTY)
    LUMETRA_GRID_PROPERTIES(SCRIPTED_PROPERTY)
#define SCRIPTED_FONT(name) SCRIPTED_PROPERTY(QSharedPointer<pivot::PivotFont>, name, QSharedPointer<pivot::PivotFont>::create())
    LUMETRA_PIVOT_FONTS(SCRIPTED_FONT)
#undef SCRIPTED_FONT
#define SCRIPTED_SCALAR(type, name, def)                                                          \
    type m_##name = def;                                                                          \
    type name() const override                                                                    \
    {                                                                                             \
        const_cast<ScriptedGrid*>(this)->step(#name);                                             \
        return m_##name;                                                                          \
    }                                                                                             \
    void set##name(type v) override                                                               \
    {                                                                                             \
        step("set" #name);                                                                        \
        m_##name = v;                                                                             \
    }
    SCRIPTED_SCALAR(bool, AutoDataRefresh, false)
    SCRIPTED_SCALAR(int, MousePointer, 0)
    SCRIPTED_SCALAR(qint32, SelStartRow, 0)
    SCRIPTED_SCALAR(qint32, SelStartCol, 0)
    SCRIPTED_SCALAR(qint32, SelEndRow, 0)
    SCRIPTED_SCALAR(qint32, SelEndCol, 1)
#undef SCRIPTED_SCALAR
#undef SCRIPTED_PROPERTY
    QString m_Password;
    QString Password() const override
    {
        // Only the member's name enters the log; the value does not.
        const_cast<ScriptedGrid*>(this)->step("Password");
        return m_Password;
    }
    void setPassword(const QString& v) override
    {
        step("setPassword");
        m_Password = v;
    }
    // In twips by column; a column whose width was never set reads as 0.
    QHash<qint32, float> widths;
    float ColWidth(qint32 column) const override
    {
        const_cast<ScriptedGrid*>(this)->step("ColWidth");
        return widths.value(column);
    }
    void setColWidth(qint32 column, float twips) override
    {
        step("setColWidth");
        widths[column] = twips;
    }

    qint32 RowCount() override { step("RowCount"); return rows; }
    qint32 ColCount() override { step("ColCount"); return cols; }
    // The text tells which cell was asked for: row 2 at level 1 gives "R2.1", and a column heading
    // starts with C instead.
    QVariant RowHeading(qint32 row, qint32 level) override { step("RowHeading"); return QStringLiteral("R%1.%2").arg(row).arg(level); }
    QVariant ColHeading(qint32 col, qint32 level) override { step("ColHeading"); return QStringLiteral("C%1.%2").arg(col).arg(level); }
    // Row 2, column 3 gives 203, and TextValue gives the same number as text. Values tell cells
    // apart as long as columns stay below 100: row 0, column 100 equals row 1, column 0.
    double DataValue(qint32 row, qint32 col) override { step("DataValue"); return row * 100 + col; }
    QString TextValue(qint32 row, qint32 col) override { step("TextValue"); return QString::number(row * 100 + col); }
    bool IsNull(qint32, qint32) override { step("IsNull"); return false; }
    QString Version() override { step("Version"); return QStringLiteral("scripted"); }

    // The counter moves only when the call did not fail.
    void AboutBox() override { step("AboutBox"); ++aboutShown; }
    bool Load(const QString&) override { step("Load"); return true; }
    // Writes through options without a test, so the caller must pass a valid pointer. No file is
    // written.
    bool Save(const QString&, int* options) override { step("Save"); *options = 3; return true; }
    void RefreshData() override { step("RefreshData"); }
    void RecalcData() override { step("RecalcData"); }
    void AddRow(const QVariantList&) override { step("AddRow"); }
    void AddRowEx(const QVariantList&) override { step("AddRowEx"); }
    qint32 DataPosition(qint32, qint32) override { step("DataPosition"); return 0; }
    // Simply the next number, with no end: a loop built on it has to stop at RowCount by itself,
    // and likewise for columns.
    qint32 GetNextRow(qint32 row) override { step("GetNextRow"); return row + 1; }
    qint32 GetNextCol(qint32 col) override { step("GetNextCol"); return col + 1; }
    qint32 GetRowDepth(qint32 row) override { step("GetRowDepth"); return rowDepth.value(row); }
    qint32 GetColDepth(qint32 col) override { step("GetColDepth"); return colDepth.value(col); }
    // Starts from 0, so an empty table gives 0 and a negative depth never wins.
    static qint32 deepest(const QHash<qint32, qint32>& depths)
    {
        qint32 m = 0;
        for (qint32 d : depths)
            m = std::max(m, d);
        return m;
    }
    qint32 GetMaxRowDepth() override { step("GetMaxRowDepth"); return deepest(rowDepth); }
    qint32 GetMaxColDepth() override { step("GetMaxColDepth"); return deepest(colDepth); }
    pivot::Field GetDataFieldFromColumn(qint32 col) override
    {
        step("GetDataFieldFromColumn");
        // Data fields repeat across the columns: with two of them, columns 0, 1, 2, 3 give fields
        // 0, 1, 0, 1. The max keeps the modulo from dividing by zero when there is no data field;
        // index 0 is then asked for.
        return cube.DataFields().Item(col % std::max(1, cube.DataFields().Count()));
    }
    bool IsRowHasTotal(qint32) override { step("IsRowHasTotal"); return false; }
    bool IsColumnHasTotal(qint32) override { step("IsColumnHasTotal"); return false; }
    bool IsRowHeadingExpanded(qint32, qint32) override { step("IsRowHeadingExpanded"); return false; }
    bool IsColumnHeadingExpanded(qint32, qint32) override { step("IsColumnHeadingExpanded"); return false; }
    void ExpandRow(qint32, qint32, bool) override { step("ExpandRow"); }
    void ExpandColumn(qint32, qint32, bool) override { step("ExpandColumn"); }
    // The answer is the record the test has set, wherever the pointer may be.
    pivotgrid::HitRecord CalcHit() override { step("CalcHit"); return hit; }
    void Refresh() override { step("Refresh"); }
    void EnsureVisible(qint32, qint32) override { step("EnsureVisible"); }
    // The exports and the printing below are logged but produce no output.
    void ExportToExcel(const QString&, bool, bool, bool, bool) override { step("ExportToExcel"); }
    void ExportToHTML(const QString&, bool, bool, bool, bool) override { step("ExportToHTML"); }
    void PrintPreview() override { step("PrintPreview"); }
    bool PrintEx(bool, qint16, qint16) override { step("PrintEx"); return true; }
    qint32 GetPreviewColumnCount() override { step("GetPreviewColumnCount"); return 0; }
    qint32 GetPreviewColumnWidth(qint32) override { step("GetPreviewColumnWidth"); return 0; }
    void SetPreviewColumnWidth(qint32, qint32) override { step("SetPreviewColumnWidth"); }

    // These three are not logged and cannot fail, so calls to them do not shift the numbers that
    // failAt counts.
    void beginUpdate() override {}
    void endUpdate() override {}
    void markPointerOutside() override {}
    // True whatever the SelStart and SelEnd properties hold.
    bool HasSelection() override { step("HasSelection"); return true; }
    // Neither this getter nor its setter is logged.
    QString PrintFileName() const override { return m_printFileName; }
    void setPrintFileName(const QString& name) override { m_printFileName = name; }
    QString m_printFileName;
};

} // namespace control_test
