/*
 * Presents a QWidget as a TwipGeometry by converting between its pixels and twips on each call,
 * with nothing cached. Every getter reads outer(), and every access goes through widget(), so a
 * destroyed widget throws before it is touched. Setters change one value and pass the other back
 * as it is.
 */
#include "ui/WidgetTwipGeometry.h"

#include "platform/RuntimeError.h"
#include "platform/TwipsPerPixel.h"

using platform::TwipsPerPixel;

namespace shell {

WidgetTwipGeometry::WidgetTwipGeometry(QWidget* widget)
    : m_widget(widget)
{
}

QWidget* WidgetTwipGeometry::widget() const
{
    if (!m_widget) {
        throw platform::RuntimeError(platform::RuntimeError::ObjectRequired, QStringLiteral("Object required"),
                                     QStringLiteral("WidgetTwipGeometry"));
    }
    return m_widget.data();
}

QRect WidgetTwipGeometry::outer() const
{
    QWidget* w = widget();
    return w->isWindow() ? w->frameGeometry() : w->geometry();
}

int WidgetTwipGeometry::left() const { return TwipsPerPixel::toTwipsX(outer().x()); }
int WidgetTwipGeometry::top() const { return TwipsPerPixel::toTwipsY(outer().y()); }
int WidgetTwipGeometry::width() const { return TwipsPerPixel::toTwipsX(outer().width()); }
int WidgetTwipGeometry::height() const { return TwipsPerPixel::toTwipsY(outer().height()); }

void WidgetTwipGeometry::setLeft(int twips)
{
    QWidget* w = widget();
    // For a window, move() places the frame, so the y read from outer() goes back unchanged.
    w->move(TwipsPerPixel::toPixelsX(twips), outer().y());
}

void WidgetTwipGeometry::setTop(int twips)
{
    QWidget* w = widget();
    w->move(outer().x(), TwipsPerPixel::toPixelsY(twips));
}

void WidgetTwipGeometry::setWidth(int twips)
{
    QWidget* w = widget();
    // A window's frame is not part of what resize() sets.
    const int frame = outer().width() - w->width();
    // With a window 816 pixels wide outside and 800 inside, the frame is 16; asking for 600
    // outside resizes to 584. A child has no frame, so the difference is 0.
    w->resize(qMax(0, TwipsPerPixel::toPixelsX(twips) - frame), w->height());
}

void WidgetTwipGeometry::setHeight(int twips)
{
    QWidget* w = widget();
    const int frame = outer().height() - w->height();
    w->resize(w->width(), qMax(0, TwipsPerPixel::toPixelsY(twips) - frame));
}

} // namespace shell
