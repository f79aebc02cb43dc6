#pragma once

#include "pivot/WorkerPool.h"

#include <cstddef>
#include <thread>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pivot {

// Tells the processor that the thread is spinning on a value another thread will change.
inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Runs fn(thread) for every thread in [0, threads) on the engine's worker pool; the calling thread is thread 0.
// The calls may run one after the other, so they must not wait for each other.
template <typename Fn>
void runThreads(int threads, Fn&& fn)
{
    if (threads <= 1) {
        fn(0);
        return;
    }
    WorkerPool::instance().run(threads, [](void* f, int t) { (*static_cast<std::remove_reference_t<Fn>*>(f))(t); },
                               const_cast<void*>(static_cast<const void*>(&fn)));
}

// Runs fn(thread, begin, end) over [0, n) split into `threads` contiguous ranges, on the worker pool; the calling
// thread takes the first range.
template <typename Fn>
void parallelFor(int threads, std::size_t n, Fn&& fn)
{
    if (threads <= 1 || n < 2) {
        fn(0, std::size_t(0), n);
        return;
    }
    const std::size_t parts = std::size_t(threads);
    runThreads(threads, [&](int t) { fn(t, n * std::size_t(t) / parts, n * std::size_t(t + 1) / parts); });
}

} // namespace pivot
