/*
 * Converts between stored 32-bit colour numbers, their decimal text and QColor. Reading text goes
 * through parseDecimal and then fromVb, which looks system colours up in the application palette;
 * writing goes through toVb. A system colour becomes a plain RGB number once it has been through
 * QColor, so its link to the palette does not survive a round trip.
 */
#include "platform/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform::Color {

namespace {

QColor systemColour(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0x00: return pal.color(QPalette::Window);          // scroll bars
    case 0x01: return pal.color(QPalette::Dark);            // desktop
    case 0x02: return pal.color(QPalette::Highlight);       // active title bar
    case 0x03: return pal.color(QPalette::Mid);             // inactive title bar
    case 0x04: return pal.color(QPalette::Window);          // menu bar
    case 0x05: return pal.color(QPalette::Base);            // window background
    case 0x06: return pal.color(QPalette::Shadow);          // window frame
    case 0x07: return pal.color(QPalette::WindowText);      // menu text
    case 0x08: return pal.color(QPalette::Text);            // window text
    case 0x09: return pal.color(QPalette::HighlightedText); // active title text
    case 0x0A: return pal.color(QPalette::Mid);             // active border
    case 0x0B: return pal.color(QPalette::Midlight);        // inactive border
    case 0x0C: return pal.color(QPalette::Dark);            // application workspace
    case 0x0D: return pal.color(QPalette::Highlight);
    case 0x0E: return pal.color(QPalette::HighlightedText);
    case 0x0F: return pal.color(QPalette::Button);          // button face
    case 0x10: return pal.color(QPalette::Dark);            // button shadow
    case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return pal.color(QPalette::ButtonText);
    case 0x13: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case 0x14: return pal.color(QPalette::Light);           // button highlight
    case 0x15: return pal.color(QPalette::Shadow);          // 3-D dark shadow
    case 0x16: return pal.color(QPalette::Midlight);        // 3-D light
    case 0x17: return pal.color(QPalette::ToolTipText);
    case 0x18: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Window);
    }
}

} // namespace

QColor fromVb(qint64 vb)
{
    // Must come before the masks: -1 is 0xFFFFFFFF in 32 bits and would otherwise come out as
    // opaque white.
    if (vb == None)
        return QColor();
    const quint32 v = static_cast<quint32>(vb);
    // The cast to 32 bits makes the signed and unsigned forms equal: -2147483633 and 2147483663
    // are both 0x8000000F, index 0x0F, the button colour.
    if ((v & 0xFF000000u) == 0x80000000u)
        return systemColour(int(v & 0xFFu));
    // Red sits in the lowest byte, so 255 is pure red and 16711680 (0xFF0000) is pure blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 toVb(const QColor& color)
{
    if (!color.isValid())
        return None;
    // Converted first because the colour may be held in another model such as HSV; alpha is
    // dropped.
    const QColor c = color.toRgb();
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

qint32 parseDecimal(const QString& text, qint32 fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Accepts -1 and plain colours up to 16777215; 16777216 falls through and, not being a system
    // colour, gives the fallback.
    if (ok && v >= -1 && v <= 0xFFFFFF)
        return qint32(v);
    // System colours come back as their unsigned or signed 32-bit forms.
    if (ok && ((quint64(v) & 0xFFFFFF00ull) == 0x80000000ull || (quint32(v) & 0xFFFFFF00u) == 0x80000000u))
        return qint32(quint32(v));
    return fallback;
}

QColor fromDecimalText(const QString& text, const QColor& fallback)
{
    // Marks unreadable text: it lies above 0xFFFFFF and system colours return as negative numbers,
    // so no accepted text yields it. "-1" is accepted and gives an invalid QColor, not the
    // fallback.
    constexpr qint32 kBad = 0x7FFFFFFF;
    const qint32 v = parseDecimal(text, kBad);
    return v == kBad ? fallback : fromVb(v);
}

QString toDecimalText(const QColor& color)
{
    return QString::number(toVb(color));
}

} // namespace platform::Color
