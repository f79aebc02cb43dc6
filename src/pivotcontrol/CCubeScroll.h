#pragma once

#include <QObject>
#include <QPointer>

class QFrame;
class QScrollBar;

namespace pivotgrid {
class IPivotGrid;
}

namespace pivotcontrol {

// Keeps the horizontal scroll bar along the bottom of the frame, sets its range from the width of the
// grid's row-heading area (one unit is 90 twips) and places the grid inside the frame again whenever the
// frame is resized, the grid is pivoted or the bar moves. The bar stays hidden: the grid's own bar
// scrolls its columns.
class CCubeScroll : public QObject {
public:
    void Init(pivotgrid::IPivotGrid* theCube, QFrame* theBox, QScrollBar* theScroller);

    // Width in twips of the row-heading area: the widths of the row fields down to the deepest level shown.
    qint32 GetRowAreaWidth();
    qint32 scrollValue() const { return m_ScrollValue; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutScroller();
    void UpdateScrollMax();
    void PlaceCube();

    qint32 m_ScrollValue = 0;
    QPointer<QScrollBar> m_Scrollbar;
    QPointer<QFrame> m_PictureBox;
    QPointer<pivotgrid::IPivotGrid> m_Cube;
};

} // namespace pivotcontrol
