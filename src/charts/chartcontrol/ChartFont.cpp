#include "charts/chartcontrol/ChartFont.h"

#include <algorithm>
#include <cmath>

namespace charts {

ChartFont::ChartFont(ChartModel* owner, const QString& name, double size, bool bold, bool italic)
    : ChartPart(owner), m_name(name), m_size(size), m_bold(bold), m_italic(italic)
{
}

void ChartFont::setName(const QString& name)
{
    m_name = name;
    changed();
}

void ChartFont::setSize(double points)
{
    // A size outside what a screen can show is kept within sane bounds rather than refused.
    m_size = std::clamp(points, 1.0, 400.0);
    changed();
}

void ChartFont::setBold(bool bold)
{
    m_bold = bold;
    changed();
}

void ChartFont::setItalic(bool italic)
{
    m_italic = italic;
    changed();
}

QFont ChartFont::toQFont() const
{
    QFont font(m_name);
    // Sized in pixels of a 96 dpi screen, so a chart scaled onto a printer, a PDF or an SVG keeps
    // the proportions it has on screen.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(m_size * 96.0 / 72.0))));
    font.setBold(m_bold);
    font.setItalic(m_italic);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace charts
