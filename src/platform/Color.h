#pragma once

#include <QColor>
#include <QString>

// Colours as the repository and the dashboards store them: a 32-bit number &HBBGGRR, the system
// colours &H8000000x, and -1 for "no colour". Stored as decimal text, read leniently.
namespace platform::Color {

constexpr qint32 None = -1;

// -1 gives an invalid QColor; a system colour gives the current palette's colour for that role.
QColor fromVb(qint64 vb);
// An invalid QColor gives -1.
qint32 toVb(const QColor& color);

// Decimal text ("16777215" is white). Text that is not a whole number in range gives the fallback.
qint32 parseDecimal(const QString& text, qint32 fallback);
QColor fromDecimalText(const QString& text, const QColor& fallback);
QString toDecimalText(const QColor& color);

} // namespace platform::Color
