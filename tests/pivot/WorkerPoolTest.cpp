#include "pivot/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

struct TaskFailed {
    int task;
};

} // namespace

TEST(WorkerPool, ATaskExceptionReachesTheCallerAfterEveryStartedTaskHasReturned)
{
    // Thrown by a worker's task, by the caller's own task 0, by a task of a nested run, and by every task at once:
    // the caller gets one of the thrown exceptions, only after every task that started has returned, and the pool
    // serves the next run.
    struct Case {
        const char* name;
        int outer, inner;
        std::vector<int> throwing;   // task numbers (outer * inner + inner task) that throw
    };
    const Case cases[] = {
        {"a worker's task", 8, 1, {5}},
        {"the caller's task", 8, 1, {0}},
        {"a nested run's task", 4, 4, {6}},
        {"every task", 6, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 50; ++round) {
            std::atomic<int> running{0};
            int caught = -1;
            try {
                runThreads(c.outer, [&](int t) {
                    runThreads(c.inner, [&](int i) {
                        ++running;
                        std::this_thread::yield();
                        const int task = t * c.inner + i;
                        const bool throws = std::find(c.throwing.begin(), c.throwing.end(), task) != c.throwing.end();
                        --running;
                        if (throws)
                            throw TaskFailed{task};
                    });
                });
            } catch (const TaskFailed& e) {
                caught = e.task;
                EXPECT_EQ(running.load(), 0);
            }
            ASSERT_NE(std::find(c.throwing.begin(), c.throwing.end(), caught), c.throwing.end()) << caught;
            std::atomic<int> ran{0};
            runThreads(c.outer, [&](int) { ++ran; });
            ASSERT_EQ(ran.load(), c.outer);
        }
    }
}

TEST(WorkerPool, CallersOnSeveralThreadsEachGetTheirOwnTasksException)
{
    // Runs that find the pool busy are queued: each caller still gets the exception of its own run, and only that.
    std::vector<std::thread> callers;
    std::vector<int> wrong(6, 0);
    for (std::size_t k = 0; k < wrong.size(); ++k) {
        callers.emplace_back([&, k] {
            for (int round = 0; round < 40; ++round) {
                try {
                    parallelFor(4, 100, [&](int t, std::size_t, std::size_t) {
                        if (t == round % 4)
                            throw TaskFailed{int(k)};
                    });
                    ++wrong[k];
                } catch (const TaskFailed& e) {
                    wrong[k] += e.task != int(k);
                }
            }
        });
    }
    for (std::thread& t : callers)
        t.join();
    for (std::size_t k = 0; k < wrong.size(); ++k)
        EXPECT_EQ(wrong[k], 0) << "caller " << k;
}
