/*
 * Shortens a text by UTF-16 units, the ellipsis coming on top of the limit.
 */
#include "platform/ShownLine.h"

namespace platform::ShownLine {

QString cut(const QString& text)
{
    if (text.size() <= Maximo)
        return text;
    // A high surrogate in the last place would lose its low half, so it goes too: 511 units are
    // kept, not 512.
    const qsizetype n = text.at(Maximo - 1).isHighSurrogate() ? Maximo - 1 : Maximo;
    return text.left(n) + QChar(0x2026);
}

} // namespace platform::ShownLine
