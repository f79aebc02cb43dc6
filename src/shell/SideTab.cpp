/*
 * Draws a button standing on its end: the size hint turns the text's length into the height, and
 * painting rotates the painter so that the text runs down the tab. The enter and leave handlers
 * keep a hover flag and ask for a repaint, which reads it for the colours.
 */
#include "shell/SideTab.h"

#include <QPainter>

namespace shell {

namespace {
constexpr int Margem = 10;
constexpr int Espessura = 26;
const QColor CorMarca(13, 165, 223);
} // namespace

SideTab::SideTab(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

QSize SideTab::sizeHint() const
{
    // A text 60 pixels long gives 60 + 20 + 6 = 86 for the height, with the thickness fixed at 26.
    const int comprimento = fontMetrics().horizontalAdvance(text()) + 2 * Margem + 6;
    return QSize(Espessura, comprimento);
}

void SideTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(2, 0, -2, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(m_sobre || isDown() ? QColor(0xE6, 0xF6, 0xFD) : QColor(0xFA, 0xFA, 0xFA));
    p.drawRoundedRect(r, 3, 3);
    // The accent line on the side facing the client area.
    p.setBrush(CorMarca);
    p.drawRect(QRect(r.left(), r.top() + 4, 3, r.height() - 8));

    // The text runs top to bottom, as the title of a folded pane does.
    p.translate(width(), 0);
    // From here x runs down the tab and y from its right edge to its left, which is why the text
    // rectangle takes its width from height() and its height from width().
    p.rotate(90);
    p.setPen(m_sobre ? CorMarca.darker(130) : QColor(0x33, 0x33, 0x33));
    p.drawText(QRect(Margem, 0, height() - 2 * Margem, width()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void SideTab::enterEvent(QEnterEvent* event)
{
    m_sobre = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SideTab::leaveEvent(QEvent* event)
{
    m_sobre = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace shell
