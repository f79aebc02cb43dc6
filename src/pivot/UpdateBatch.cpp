#include "pivot/UpdateBatch.h"

#include "pivot/PivotCube.h"

#include <exception>

namespace pivot {

UpdateBatch::UpdateBatch(PivotCube* cube)
    : m_cube(cube)
    , m_exceptionsAtStart(std::uncaught_exceptions())
{
    if (m_cube)
        m_cube->beginUpdate();
}

UpdateBatch::~UpdateBatch() noexcept(false)
{
    if (!m_cube)
        return;
    if (std::uncaught_exceptions() == m_exceptionsAtStart) {
        m_cube->endUpdate();
        return;
    }
    try {
        m_cube->endUpdate();
    } catch (...) {
        // The exception that is leaving the scope is the one to report.
    }
}

} // namespace pivot
