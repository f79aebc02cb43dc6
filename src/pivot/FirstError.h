#pragma once

#include <atomic>
#include <exception>
#include <utility>

namespace pivot {

// The first exception thrown by work spread over several threads. The thread that fails first keeps its exception;
// the others see failed() and stop. The exception is read on the thread that joined them all, after the join, so the
// join orders the write before the read.
class FirstError {
public:
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

    // Keeps the exception being handled, unless one was kept before. Called inside a catch block.
    void keepCurrent() noexcept
    {
        if (!m_failed.exchange(true))
            m_error = std::current_exception();
    }

    // The kept exception (null when none), leaving this clear for the next use.
    std::exception_ptr take() noexcept
    {
        m_failed.store(false, std::memory_order_relaxed);
        return std::exchange(m_error, nullptr);
    }

    // Rethrows the kept exception, if any, leaving this clear.
    void rethrow()
    {
        if (std::exception_ptr e = take())
            std::rethrow_exception(e);
    }

private:
    std::atomic<bool> m_failed = false;
    std::exception_ptr m_error;
};

} // namespace pivot
