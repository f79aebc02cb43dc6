#pragma once

#include <functional>

// Long work of a window that cannot yield by itself (a read that waits for its server, the save of a cube file): it
// runs on a thread of its own while this thread lets the window go on, calling `ceder` every few milliseconds, and
// what the work threw is thrown again here once it ends. The work touches nothing that `ceder` may touch.
class SemTravarJanela {
public:
    static void Executar(const std::function<void()>& trabalho, const std::function<void()>& ceder);
};
