#pragma once

namespace platform {

// The hourglass for as long as the object lives: every way out of the work, a thrown failure included, puts the
// pointer back. restore() puts it back earlier, for work that goes on to yield to the event loop.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void restore();

private:
    bool m_shown = true;
};

} // namespace platform
