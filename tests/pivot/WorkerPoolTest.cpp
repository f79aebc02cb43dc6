#include "pivot/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace pivot;

TEST(WorkerPool, EveryTaskRunsOnceAlsoWhenRunsNestOrComeFromManyThreads)
{
    struct Case {
        int outer, inner;
    };
    for (const Case& c : {Case{2, 1}, Case{8, 8}, Case{33, 5}, Case{3, 64}}) {
        std::vector<std::atomic<int>> hits(std::size_t(c.outer * c.inner));
        // Each task starts a run of its own: the pool's threads may all be busy, the callers finish them.
        runThreads(c.outer, [&](int t) {
            parallelFor(c.inner, std::size_t(c.inner), [&](int, std::size_t lo, std::size_t hi) {
                for (std::size_t i = lo; i < hi; ++i)
                    ++hits[std::size_t(t * c.inner) + i];
            });
        });
        for (std::size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ(hits[i].load(), 1) << c.outer << "x" << c.inner << " task " << i;
    }

    // Callers on several threads of their own at once.
    std::vector<std::atomic<long>> sums(6);
    std::vector<std::thread> callers;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        callers.emplace_back([&, k] {
            for (int round = 0; round < 50; ++round)
                parallelFor(4, 1000, [&](int, std::size_t lo, std::size_t hi) {
                    long s = 0;
                    for (std::size_t i = lo; i < hi; ++i)
                        s += long(i);
                    sums[k] += s;
                });
        });
    }
    for (std::thread& t : callers)
        t.join();
    for (const auto& s : sums)
        EXPECT_EQ(s.load(), 50L * 999 * 1000 / 2);
}

TEST(WorkerPool, RunsPostedBackToBackEachRunEveryTaskOnce)
{
    // A run follows the last one at once, while workers are still claiming: a task of a finished run must never be
    // run again for the next one, nor one of the next run skipped.
    constexpr int kRuns = 3000;
    for (const int tasks : {2, 8, 13}) {
        std::vector<std::atomic<int>> hits(std::size_t(kRuns * tasks));
        for (int run = 0; run < kRuns; ++run)
            runThreads(tasks, [&](int t) { ++hits[std::size_t(run * tasks + t)]; });
        for (std::size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ(hits[i].load(), 1) << tasks << " tasks, run " << i / std::size_t(tasks) << " task "
                                         << i % std::size_t(tasks);
    }
}
