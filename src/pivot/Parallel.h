#pragma once

#include "pivot/WorkerPool.h"

#include <algorithm>
#include <atomic>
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

// Runs fn(thread, begin, end) over [0, n) cut into pieces that the threads claim as they get free, so that a core
// running slower than the others (common on a virtual machine) takes fewer of them. A thread may be called for
// several pieces, in increasing order; `thread` in [0, threads) names per-thread state.
template <typename Fn>
void parallelClaim(int threads, std::size_t n, Fn&& fn)
{
    if (threads <= 1 || n < 2) {
        fn(0, std::size_t(0), n);
        return;
    }
    // Enough pieces that a slow thread's last one is a small part of the work, few enough that claims cost nothing.
    const std::size_t piece = std::max<std::size_t>(1, n / (std::size_t(threads) * 16));
    std::atomic<std::size_t> next{0};
    runThreads(threads, [&](int t) {
        for (std::size_t lo; (lo = next.fetch_add(piece, std::memory_order_relaxed)) < n;)
            fn(t, lo, std::min(n, lo + piece));
    });
}

} // namespace pivot
