#pragma once

#include "ui/clsAutoPositionerItem.h"

#include <QList>

class QWidget;

// Keeps controls at the distance they had from a reference (in practice their window) when it is
// resized. Anchor kinds:
//   0 reference's right edge to the control's left   1 reference's bottom edge to the control's top
//   2 right margin, by the control's width            3 bottom margin, by the control's height
//   4 follow the reference's left                     5 follow the reference's top
// Kinds 0 to 3 never set a position or size of 0 or less; other kinds are kept but do nothing.
class clsAutoPositioner {
public:
    static constexpr int TabHiddenOffset = 75000; // how far a tab control moves the controls of a hidden tab

    // Measures the distance now and appends the anchor; anchors apply in the order they were added.
    void AddAssignment(std::shared_ptr<shell::TwipGeometry> ctl, std::shared_ptr<shell::TwipGeometry> ctlRelative,
                       int tPosType);
    void AddAssignment(QWidget* ctl, QWidget* ctlRelative, int tPosType);

    // Puts every control back at its distance; a destroyed widget throws platform::RuntimeError, the
    // anchors before it keeping their new values.
    void RefreshPositions();

    const QList<clsAutoPositionerItem>& items() const { return m_items; }

private:
    QList<clsAutoPositionerItem> m_items;
};
