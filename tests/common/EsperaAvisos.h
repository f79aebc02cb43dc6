#pragma once

#include <functional>

namespace testing_support {

// Waits until `pronto` holds and what the last action left waiting has run: the views' checks of their results,
// queued behind the action, and the warning they ask for (views/AvisoPorLote.h), queued behind them or put off while
// the action lasted. A deadline generous for a loaded machine; false when it passed first.
bool EsperarAvisos(const std::function<bool()>& pronto = [] { return true; });

} // namespace testing_support
