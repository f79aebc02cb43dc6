/*
 * Holds each line behind its own pointer, so a reference got from item() stays good while later
 * calls append; Clear() ends it.
 */
#include "charts/chartcontrol/ChartConstantLines.h"

#include "platform/RuntimeError.h"

namespace charts {

namespace {
constexpr int MaxLines = 10000;
}

void ChartConstantLines::Clear()
{
    m_lines.clear();
    changed();
}

ChartConstantLine& ChartConstantLines::item(int index)
{
    // With 3 lines, index 3 appends and 4 throws; once 10000 lines exist, index 10000 throws too.
    if (index < 0 || index > Count() || index >= MaxLines)
        throw platform::RuntimeError(platform::RuntimeError::SubscriptOutOfRange,
                                     QStringLiteral("Subscript out of range"),
                                     QStringLiteral("Chart.ConstantLines"));
    if (index == Count()) {
        m_lines.push_back(std::make_unique<ChartConstantLine>(owner()));
        changed();
    }
    return *m_lines[static_cast<size_t>(index)];
}

} // namespace charts
