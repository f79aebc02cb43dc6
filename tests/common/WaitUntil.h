#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace testing_support {

// Waits until the condition holds, looking every 10 ms, at most `ms`: false when it did not come to hold.
inline bool waitUntil(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace testing_support
