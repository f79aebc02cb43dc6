/*
 * Keeps the alignment, font and titles of a legend box. Titles are created on first access through
 * Titles, while title only looks and returns null for a missing one.
 */
#include "charts/chartcontrol/ChartLegendBox.h"

#include "platform/RuntimeError.h"

namespace charts {

namespace {
constexpr int MaxTitles = 64;
}

ChartLegendBox::ChartLegendBox(ChartModel* owner)
    : ChartPart(owner), m_font(owner, QStringLiteral("Segoe UI"), 8, false, true)
{
}

void ChartLegendBox::setAlignment(int alignment)
{
    // An unknown value falls back to the centre instead of raising an error.
    m_alignment = (alignment >= Near && alignment <= Far) ? alignment : Center;
    changed();
}

ChartTitle& ChartLegendBox::Titles(int index)
{
    if (index < 0 || index >= MaxTitles)
        throw platform::RuntimeError(platform::RuntimeError::SubscriptOutOfRange,
                                     QStringLiteral("Subscript out of range"), QStringLiteral("Chart.Titles"));
    // Gaps are filled too: Titles(2) on an empty box creates titles 0, 1 and 2.
    while (static_cast<int>(m_titles.size()) <= index) {
        auto t = std::make_unique<ChartTitle>(owner());
        t->Font().setSize(8);
        t->Font().setItalic(true);
        m_titles.push_back(std::move(t));
    }
    return *m_titles[static_cast<size_t>(index)];
}

const ChartTitle* ChartLegendBox::title(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_titles.size()))
        return nullptr;
    return m_titles[static_cast<size_t>(index)].get();
}

} // namespace charts
