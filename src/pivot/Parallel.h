#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace pivot {

// Runs fn(thread, begin, end) over [0, n) split into `threads` contiguous ranges; the calling thread takes the
// first range. Plain threads: a recompute starts a handful of them at most.
template <typename Fn>
void parallelFor(int threads, std::size_t n, Fn&& fn)
{
    if (threads <= 1 || n < 2) {
        fn(0, std::size_t(0), n);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&, t] { fn(t, n * std::size_t(t) / std::size_t(threads), n * std::size_t(t + 1) / std::size_t(threads)); });
    fn(0, 0, n / std::size_t(threads));
    for (auto& th : pool)
        th.join();
}

// Runs fn(thread) on `threads` threads at once (the calling thread is thread 0), for work that keeps its threads
// together through a pass (barriers between rounds).
template <typename Fn>
void runThreads(int threads, Fn&& fn)
{
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads > 1 ? threads - 1 : 0));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&, t] { fn(t); });
    fn(0);
    for (auto& th : pool)
        th.join();
}

} // namespace pivot
