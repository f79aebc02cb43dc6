#include "pivotcontrol/CCubeScroll.h"

#include "pivot/FieldCollection.h"
#include "pivot/PivotCube.h"
#include "pivotgrid/IPivotGrid.h"
#include "platform/TwipsPerPixel.h"

#include <QEvent>
#include <QFrame>
#include <QScrollBar>

#include <cmath>
#include <limits>
#include <vector>

namespace pivotcontrol {

namespace {

constexpr int kScrollBarHeight = 225;  // twips
constexpr int kTwipsPerUnit = 90;

} // namespace

void CCubeScroll::Init(pivotgrid::IPivotGrid* theCube, QFrame* theBox, QScrollBar* theScroller)
{
    m_Cube = theCube;
    m_PictureBox = theBox;
    m_Scrollbar = theScroller;
    pivot::connectDirect(theCube, &pivotgrid::IPivotGrid::Pivot, this, [this] { LayoutScroller(); });
    theBox->installEventFilter(this);
    auto moved = [this](int value) {
        m_ScrollValue = value;
        PlaceCube();
    };
    pivot::connectDirect(theScroller, &QScrollBar::valueChanged, this, moved);
    pivot::connectDirect(theScroller, &QScrollBar::sliderMoved, this, moved);
    LayoutScroller();
}

bool CCubeScroll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_PictureBox && event->type() == QEvent::Resize)
        LayoutScroller();
    return QObject::eventFilter(watched, event);
}

void CCubeScroll::LayoutScroller()
{
    using platform::TwipsPerPixel;
    const QRect scale = m_PictureBox->contentsRect();
    const int scaleHeightTwips = TwipsPerPixel::toTwipsY(scale.height());
    m_Scrollbar->setGeometry(scale.left(), scale.top() + TwipsPerPixel::toPixelsY(scaleHeightTwips - kScrollBarHeight),
                             scale.width(), TwipsPerPixel::toPixelsY(kScrollBarHeight));
    // The grid scrolls its columns with a bar of its own; this one, whose value moves nothing, would
    // stand under it as a second bar, so it keeps its place and range out of sight.
    m_Scrollbar->hide();
    UpdateScrollMax();
    PlaceCube();
}

void CCubeScroll::UpdateScrollMax()
{
    // The range is a 16-bit count of units; a wider row area keeps the largest range there is.
    const double units = std::nearbyint(double(GetRowAreaWidth()) / kTwipsPerUnit);
    m_Scrollbar->setMaximum(int(std::min<double>(units, std::numeric_limits<qint16>::max())));
}

// The grid always sits at 8, 8 inside the frame, 30 twips narrower and 240 twips lower; the scroll value
// does not move it. Each setting on its own: a failing one does not stop the next.
void CCubeScroll::PlaceCube()
{
    using platform::TwipsPerPixel;
    const int widthTwips = TwipsPerPixel::toTwipsX(m_PictureBox->width());
    const int heightTwips = TwipsPerPixel::toTwipsY(m_PictureBox->height());
    m_Cube->move(TwipsPerPixel::toPixelsX(8), TwipsPerPixel::toPixelsY(8));
    m_Cube->resize(std::max(0, TwipsPerPixel::toPixelsX(widthTwips - 30)),
                   std::max(0, TwipsPerPixel::toPixelsY(heightTwips - 240)));
}

qint32 CCubeScroll::GetRowAreaWidth()
{
    const pivot::FieldCollection rowFields = m_Cube->RowFields();
    const int count = rowFields.Count();
    if (count == 0)
        return 0;
    qint32 deepest = 0;
    const qint32 rowCount = m_Cube->RowCount();
    for (qint32 row = 0; row <= rowCount - 1; row = m_Cube->GetNextRow(row))
        deepest = std::max(deepest, m_Cube->GetRowDepth(row));

    std::vector<int> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(rowFields.Item(i).Position());
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        sum = std::nearbyint(sum + rowFields.Item(positions[size_t(i)]).Width());
        if (i >= deepest - 1)
            break;
    }
    return qint32(sum);
}

} // namespace pivotcontrol
