#pragma once

#include "pivot/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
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

// How many pieces a sum over n inputs is cut into when each piece is added up by one thread into a work array of
// `bytes` of its own and the pieces' arrays are then merged in piece order. The count depends on the inputs alone,
// never on the threads, so the sums come out the same bits at every thread count. A piece holds at least 65536
// inputs (fewer are not worth a thread); there are at most 64 pieces, holding at most `budget` bytes together.
constexpr std::size_t kPieceMinInputs = 65536, kMaxPieces = 64;

inline std::size_t fixedPieces(std::size_t n, std::size_t bytes, std::size_t budget)
{
    const std::size_t fit = std::max<std::size_t>(1, budget / std::max<std::size_t>(1, bytes));
    return std::clamp<std::size_t>(n / kPieceMinInputs, 1, std::min(kMaxPieces, fit));
}

// The fewest inputs that fixedPieces cuts into more than one piece (the largest size_t when it never does).
inline std::size_t fewestPiecedInputs(std::size_t bytes, std::size_t budget)
{
    return fixedPieces(std::numeric_limits<std::size_t>::max(), bytes, budget) > 1
               ? 2 * kPieceMinInputs
               : std::numeric_limits<std::size_t>::max();
}

// Runs fn(piece, begin, end) for each of `pieces` consecutive, nearly equal pieces of [0, n), the pieces claimed by
// up to `threads` threads as they get free.
template <typename Fn>
void forEachPiece(int threads, std::size_t n, std::size_t pieces, Fn&& fn)
{
    parallelClaim(int(std::min<std::size_t>(std::size_t(std::max(threads, 1)), pieces)), pieces,
                  [&](int, std::size_t lo, std::size_t hi) {
                      for (std::size_t p = lo; p < hi; ++p)
                          fn(p, n * p / pieces, n * (p + 1) / pieces);
                  });
}

} // namespace pivot
