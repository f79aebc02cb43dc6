/*
 * Paints a white box, borderless at first, and passes painting, presses and releases to callbacks,
 * each of which may be left unset.
 */
#include "pivotcontrol/PictureBox.h"

#include <QPainter>

namespace pivotcontrol {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::Text));
    setPalette(pal);
    setFrameStyle(QFrame::NoFrame);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    // The base paints first, so the owner's drawing lands on top of the border.
    QFrame::paintEvent(event);
    if (onPaint) {
        QPainter painter(this);
        onPaint(painter);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (onMouse)
        onMouse(event, true);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (onMouse)
        onMouse(event, false);
}

} // namespace pivotcontrol
