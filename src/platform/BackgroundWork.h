#pragma once

#include <functional>

namespace platform {

// Long work of a window that cannot yield by itself (a read or a transfer that waits for its server, the save of a
// cube file) runs on a thread of its own while the calling thread keeps its window going, and whatever the work
// throws, out of memory included, is thrown again on the calling thread once the work has ended, for the caller to
// handle as any failure of its own. The work touches nothing that the calling thread may touch meanwhile.
class BackgroundWork {
public:
    // Runs work on a thread of its own and waits for it. Meanwhile yield is called every few milliseconds; without
    // one, the calling thread's event loop runs (every event, user input included). On a thread with no event loop
    // to keep (no application object, or a thread without one) the work simply runs here, and so it does when no
    // thread can be started.
    static void run(const std::function<void()>& work, const std::function<void()>& yield = {});
};

} // namespace platform
