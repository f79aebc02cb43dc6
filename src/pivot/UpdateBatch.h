#pragma once

#include <QPointer>

namespace pivot {

class PivotCube;

// Changes to a cube as one batch (beginUpdate/endUpdate): one recompute and at most one Filter event when the batch
// closes, which it does on every way out of the scope. On a normal way out a failure of the close (a Filter listener
// that throws) reaches the caller, as endUpdate's own would; when an exception leaves the scope, the close's failure
// is dropped so that the first one goes on. A null cube, or one deleted meanwhile, is left alone.
class UpdateBatch {
public:
    explicit UpdateBatch(PivotCube* cube);
    ~UpdateBatch() noexcept(false);
    UpdateBatch(const UpdateBatch&) = delete;
    UpdateBatch& operator=(const UpdateBatch&) = delete;

private:
    QPointer<PivotCube> m_cube;
    int m_exceptionsAtStart;
};

} // namespace pivot
