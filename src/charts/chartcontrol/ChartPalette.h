#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

namespace charts {

// The named colour palettes a chart can take ("Default.Windows", "Vivid.Vivid", ...).
// Names compare without regard to case.
class ChartPalette {
public:
    static QStringList names();
    static bool contains(const QString& name);
    // The colours of a palette; the first palette for an unknown name.
    static const QVector<QColor>& colors(const QString& name);
    // The name as the palette list spells it, "" when unknown.
    static QString canonicalName(const QString& name);
    // Colour number i of the palette, cycling past the end.
    static QColor color(const QString& name, int index);
};

} // namespace charts
