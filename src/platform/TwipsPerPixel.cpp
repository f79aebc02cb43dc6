/*
 * Works out how many twips one pixel covers on each axis, from the override while it is above zero
 * and otherwise from the primary screen, asked anew at each call, and divides by that factor to
 * turn twips into pixels.
 */
#include "platform/TwipsPerPixel.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform {

int TwipsPerPixel::s_override = 0;

namespace {
int fromDpi(qreal dpi)
{
    if (dpi <= 0)
        return 15;
    // At 144 dpi this gives 10. The floor of 1 keeps the divisions in toPixelsX() and toPixelsY()
    // from dividing by zero.
    return qMax(1, int(std::lround(1440.0 / dpi)));
}
} // namespace

int TwipsPerPixel::x()
{
    if (s_override > 0)
        return s_override;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? fromDpi(s->logicalDotsPerInchX()) : 15;
}

int TwipsPerPixel::y()
{
    if (s_override > 0)
        return s_override;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? fromDpi(s->logicalDotsPerInchY()) : 15;
}

int TwipsPerPixel::toPixelsX(int twips) { return int(std::lround(double(twips) / x())); }
int TwipsPerPixel::toPixelsY(int twips) { return int(std::lround(double(twips) / y())); }

void TwipsPerPixel::setOverride(int twipsPerPixel) { s_override = twipsPerPixel; }

} // namespace platform
