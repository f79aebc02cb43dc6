#pragma once

#include "pivot/FirstError.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pivot {

// Process-wide worker threads for the engine's parallel loops, started on first use, so that a recompute does not
// create and destroy threads for every loop. The caller of run() takes part: it runs task 0 and then any task no
// worker has claimed yet, so a run always completes, also when every worker is busy or when runs nest.
//
// A task's exception never leaves the thread that ran it: the first one of a run is kept, the run's tasks not yet
// started are skipped, and run() rethrows it on its caller once every started task has returned.
//
// A recompute runs dozens of short loops back to back from one thread, so one run at a time is posted in a slot
// whose tasks are claimed and finished with atomic operations alone; runs that find the slot taken (nested runs,
// several callers at once) go through a queue under the mutex.
class WorkerPool {
public:
    static WorkerPool& instance();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs fn(context, i) once for every i in [0, tasks) and returns when all have returned; rethrows the first
    // exception a task threw (the tasks that had not started by then are not run).
    void run(int tasks, void (*fn)(void*, int), void* context);
    // The worker threads that started (one per core but one, fewer when memory ran short).
    int workers() const { return int(m_threads.size()); }

private:
    struct Job {
        Job(void (*f)(void*, int), void* c, int n) : fn(f), context(c), tasks(n) {}
        void (*fn)(void*, int);
        void* context;
        int tasks;
        int next = 1;               // the next task to claim (task 0 is the caller's)
        std::atomic<int> done = 0;  // tasks after 0 that have returned
        FirstError failure;
    };

    WorkerPool();
    void work();
    void runQueued(int tasks, void (*fn)(void*, int), void* context);
    // Claims the next task of the first job in the queue; false when the queue is empty. Called under m_mutex.
    bool claim(Job** job, int* task);
    // Claims and runs one task of the slot's run (never task 0, the caller's); false when none is left to claim.
    bool runSlotTask();
    bool slotHasWork() const;
    // Runs task i of a run unless one of its tasks has failed; keeps the exception of the first that fails. A task
    // counts as done whether it ran or not.
    static void runTask(FirstError& failure, void (*fn)(void*, int), void* context, int i) noexcept;
    // Wakes sleeping workers after something was posted.
    void wakeSleepers();

    // The slot's state word: the run's generation, its task count and the next task to claim, so that a claim
    // (a compare-and-swap of the whole word) can never take a task of a run that has since been replaced.
    static constexpr int kCountBits = 16;
    static constexpr std::uint64_t kCountMask = (std::uint64_t(1) << kCountBits) - 1;
    static std::uint64_t slotWord(std::uint64_t generation, int tasks, int next)
    {
        return generation << (2 * kCountBits) | std::uint64_t(tasks) << kCountBits | std::uint64_t(next);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<Job*> m_jobs;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_sleepers = 0;

    // Written by the caller that holds the slot, read by the threads that claimed one of its tasks.
    std::atomic<bool> m_slotTaken = false;
    std::atomic<bool> m_slotWaiting = false; // its caller sleeps until the last task is done
    void (*m_slotFn)(void*, int) = nullptr;
    void* m_slotContext = nullptr;
    FirstError m_slotFailure;
    // Watched by every idle worker: on cache lines of their own, away from what the caller writes.
    alignas(64) std::atomic<std::uint64_t> m_slotState = 0;
    alignas(64) std::atomic<int> m_slotDone = 0;
    alignas(64) std::atomic<unsigned> m_posted = 0; // counts the queued jobs posted
};

} // namespace pivot
