/*
 * Adds mouse behaviour to a pivot grid by handling the grid's own signals. A double click is
 * turned into a hit record, then into a field, and then toggles a heading or renames items. A drag
 * runs from press through moves to release and shares the dragged name, the target name and a
 * dragging flag, which the cell-colour handler also reads to mark the target's cells. Init has to
 * come first, since the handlers use the grid pointer it sets.
 */
#include "pivotcontrol/DynamiCubeInteraction.h"

#include "pivot/FieldCollection.h"
#include "pivot/PivotCube.h"
#include "pivotgrid/IPivotGrid.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"

#include <cstdlib>
#include <exception>

namespace pivotcontrol {

namespace {

constexpr qint16 kLeftButton = 1;
constexpr int kBusyPointer = 13;
constexpr qint32 kGreen = 0x00FF00;

} // namespace

void DynamiCubeInteraction::Init(pivotgrid::IPivotGrid* cube)
{
    using G = pivotgrid::IPivotGrid;
    m_Cube = cube;
    m_baseClass.Init(cube);
    // An action chosen before Init is lost here, so callers set it afterwards.
    m_doubleClickAction = NoAction;
    pivot::connectDirect(cube, &G::DblClick, this, &DynamiCubeInteraction::onDblClick);
    pivot::connectDirect(cube, &G::MouseDown, this, &DynamiCubeInteraction::onMouseDown);
    pivot::connectDirect(cube, &G::MouseMove, this, &DynamiCubeInteraction::onMouseMove);
    pivot::connectDirect(cube, &G::MouseUp, this, &DynamiCubeInteraction::onMouseUp);
    pivot::connectDirect(cube, &G::FetchAttributes, this, &DynamiCubeInteraction::onFetchAttributes);
    pivot::connectDirect(cube, &G::Error, this, [](pivot::ErrorArgs* error) { error->CancelDisplay.Value = true; });
}

// Any failure ends the double click quietly, without the refresh.
void DynamiCubeInteraction::onDblClick()
{
    using pivotgrid::HitRecord;
    if (m_doubleClickAction == NoAction)
        return;
    try {
        const HitRecord hit = m_Cube->CalcHit();
        const pivot::Field field = m_baseClass.GetFieldFromHitRecord(hit);
        if (m_doubleClickAction == ToggleExpansion) {
            if (field.isNull())
                return;
            // Orientation 3 marks a data field, whose column headings are not toggled here; such a
            // click still reaches the refresh below.
            if (field.Orientation() != 3 && hit.Kind == HitRecord::ColumnHeading) {
                const bool expanded = m_Cube->IsColumnHeadingExpanded(hit.Column, field.Position());
                m_Cube->ExpandColumn(hit.Column, field.Position(), !expanded);
            } else if (hit.Kind == HitRecord::RowHeading) {
                const bool expanded = m_Cube->IsRowHeadingExpanded(hit.Row, field.Position());
                m_Cube->ExpandRow(hit.Row, field.Position(), !expanded);
            }
        } else if (m_doubleClickAction == RenameItem && !hit.Field.isNull()) {
            // Field positions count from 0 and heading levels from 1, so the field at position 0
            // has its text at level 1.
            const int level = hit.Field.Position() + 1;
            QString current;
            if (hit.Kind == HitRecord::ColumnHeading)
                current = m_Cube->ColHeading(hit.Column, level).toString();
            else if (hit.Kind == HitRecord::RowHeading)
                current = m_Cube->RowHeading(hit.Row, level).toString();
            const std::optional<QString> answer = platform::Services::instance().inputBox(
                QStringLiteral("What would you like to change '%1' to ?").arg(current),
                QStringLiteral("Change Data Display"), current);
            // An absent or blank answer renames nothing; other text is passed on untrimmed.
            if (answer && !answer->trimmed().isEmpty())
                m_baseClass.ChangeDataItemCaption(current, *answer, field);
        }
        m_Cube->Refresh();
    } catch (const std::exception&) {
        // Ends here: no message, no refresh.
    }
}

void DynamiCubeInteraction::onMouseDown(pivot::MouseArgs* args)
{
    if (args->Button != kLeftButton || !m_allowDragDrop)
        return;
    const pivotgrid::HitRecord hit = m_Cube->CalcHit();
    if (hit.Kind == pivotgrid::HitRecord::ColumnHeading && hit.Field.isNull()) {
        // Both names start equal, so a release over the column where the drag began swaps nothing.
        m_draggedName = m_targetName = m_Cube->GetDataFieldFromColumn(hit.Column).Name();
        m_Cube->setMousePointer(kBusyPointer);
        m_dragging = true;
    } else {
        m_draggedName.clear();
        m_targetName.clear();
        m_dragging = false;
    }
}

// Every failing step is skipped.
void DynamiCubeInteraction::onMouseMove(pivot::MouseArgs* args)
{
    if (!m_dragging || args->Button != kLeftButton || !m_allowDragDrop)
        return;
    pivotgrid::HitRecord hit;
    try {
        hit = m_Cube->CalcHit();
    } catch (const std::exception&) {
    }
    if (hit.Kind != pivotgrid::HitRecord::DataCell && hit.Kind != pivotgrid::HitRecord::ColumnHeading)
        return;
    // Moves inside one column end here, which keeps the refresh below to changes of column.
    if (hit.Column == m_lastColumn)
        return;
    try {
        // A failed lookup keeps the previous target name.
        m_targetName = m_Cube->GetDataFieldFromColumn(hit.Column).Name();
    } catch (const std::exception&) {
    }
    m_lastColumn = hit.Column;
    try {
        m_Cube->Refresh();
    } catch (const std::exception&) {
    }
}

void DynamiCubeInteraction::onMouseUp(pivot::MouseArgs* args)
{
    try {
        if (m_dragging && args->Button == kLeftButton) {
            // Cleared before the refresh, so that cells fetched from then on no longer get the
            // target's colours.
            m_dragging = false;
            m_Cube->setMousePointer(0);
            if (m_targetName != m_draggedName) {
                swapPositions();
                m_Cube->Refresh();
                emit DataFieldDragComplete(m_draggedName);
            }
        }
        // Cleared only after the signal, which still needs the dragged name.
        m_draggedName.clear();
        m_targetName.clear();
    } catch (const platform::RuntimeError& e) {
        platform::Services::instance().messageBox(QStringLiteral("%1 : %2").arg(e.number()).arg(e.description()),
                                                  platform::vbOKOnly | platform::vbCritical,
                                                  QStringLiteral("Error!"));
    }
}

// The field with the smaller position is written first, with the larger position.
void DynamiCubeInteraction::swapPositions()
{
    const pivot::FieldCollection fields = m_Cube->Fields();
    const pivot::Field f1 = fields.Item(m_draggedName);
    const pivot::Field f2 = fields.Item(m_targetName);
    if (f2.Position() < f1.Position()) {
        // With the dragged field at 3 and the target at 1, p keeps 1, the target takes 3 and the
        // dragged field takes 1.
        const int p = f2.Position();
        f2.setPosition(f1.Position());
        f1.setPosition(p);
    } else {
        const int p = f1.Position();
        f1.setPosition(f2.Position());
        f2.setPosition(p);
    }
}

void DynamiCubeInteraction::onFetchAttributes(pivot::CellAttributes* cell)
{
    if (!m_dragging)
        return;
    // The number counts from 1 and its sign is ignored: 2 and -2 both give position 1.
    const pivot::Field field = m_Cube->DataFields().ItemByPosition(std::abs(cell->DataFieldNumber) - 1);
    // Nothing is coloured until the drag has reached another data field.
    if (field.Name() == m_targetName && m_targetName != m_draggedName) {
        cell->BackColor = kGreen;
        cell->ForeColor = 0;
    }
}

} // namespace pivotcontrol
