/*
 * Keeps controls anchored to a reference: AddAssignment measures a distance in twips and stores
 * it, and RefreshPositions works the position or size back from the reference's current geometry.
 * Add anchors while the layout is as designed, since that moment fixes the distance.
 */
#include "ui/clsAutoPositioner.h"

#include "ui/WidgetTwipGeometry.h"

void clsAutoPositioner::AddAssignment(std::shared_ptr<shell::TwipGeometry> ctl,
                                      std::shared_ptr<shell::TwipGeometry> ctlRelative, int tPosType)
{
    // The pointers are moved into the item, so the measuring below must read them from there;
    // neither may be null.
    clsAutoPositionerItem item{std::move(ctl), std::move(ctlRelative), tPosType, 0};
    const shell::TwipGeometry& c = *item.oCTL;
    const shell::TwipGeometry& r = *item.oREL;
    switch (tPosType) {
    // With a reference 10000 wide, a control at 2000 gives 8000; hidden, it sits at -73000 and
    // 10000 + 73000 - 75000 gives 8000 again.
    case 0:
        // A control on a hidden tab is measured from its place on the visible tab.
        item.lValue = r.width() - c.left() - (c.left() < 0 ? TabHiddenOffset : 0);
        break;
    case 1: item.lValue = r.height() - c.top(); break;
    case 2: item.lValue = r.width() - (c.left() + c.width()); break;
    case 3: item.lValue = r.height() - (c.top() + c.height()); break;
    case 4: item.lValue = c.left() - r.left(); break;
    case 5: item.lValue = c.top() - r.top(); break;
    default: break;
    }
    m_items.append(std::move(item));
}

void clsAutoPositioner::AddAssignment(QWidget* ctl, QWidget* ctlRelative, int tPosType)
{
    AddAssignment(std::make_shared<shell::WidgetTwipGeometry>(ctl), std::make_shared<shell::WidgetTwipGeometry>(ctlRelative),
                  tPosType);
}

void clsAutoPositioner::RefreshPositions()
{
    for (const clsAutoPositionerItem& item : std::as_const(m_items)) {
        shell::TwipGeometry& c = *item.oCTL;
        const shell::TwipGeometry& r = *item.oREL;
        switch (item.tPosType) {
        case 0:
            if (const int v = r.width() - item.lValue; v > 0)
                c.setLeft(v);
            break;
        case 1:
            if (const int v = r.height() - item.lValue; v > 0)
                c.setTop(v);
            break;
        case 2:
            // The left edge is read now, so an anchor that moves it must be added before this one.
            // A margin of 3000 and a left of 1000 in a reference 12000 wide give a width of 8000.
            if (const int v = r.width() - c.left() - item.lValue; v > 0)
                c.setWidth(v);
            break;
        case 3:
            if (const int v = r.height() - c.top() - item.lValue; v > 0)
                c.setHeight(v);
            break;
        case 4: c.setLeft(r.left() + item.lValue); break;
        case 5: c.setTop(r.top() + item.lValue); break;
        default: break;
        }
    }
}
