#include "pivot/WorkerPool.h"

#include "pivot/Parallel.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace pivot {

namespace {

// A recompute runs its parallel loops back to back. Waking a sleeping thread takes tens of microseconds (far more
// on a virtual machine), so a worker that ran out of work, and a caller waiting for its tasks, watch for a little
// while before they sleep.
constexpr auto kSpin = std::chrono::microseconds(200);

template <typename Ready>
bool spinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
            spinPause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

} // namespace

void WorkerPool::runTask(FirstError& failure, void (*fn)(void*, int), void* context, int i) noexcept
{
    if (failure.failed())
        return;
    try {
        fn(context, i);
    } catch (...) {
        failure.keepCurrent();
    }
}

WorkerPool& WorkerPool::instance()
{
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

WorkerPool::WorkerPool()
{
    // A thread that cannot start (no room left for its stack) leaves the pool smaller, down to no worker at all:
    // every run completes on its caller, and the results are the same bits with any number of workers.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    try {
        m_threads.reserve(cores - 1);
        for (unsigned i = 1; i < cores; ++i)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

bool WorkerPool::claim(Job** job, int* task)
{
    while (!m_jobs.empty()) {
        Job* j = m_jobs.front();
        if (j->next < j->tasks) {
            *job = j;
            *task = j->next++;
            if (j->next == j->tasks)
                m_jobs.pop_front();
            return true;
        }
        m_jobs.pop_front();
    }
    return false;
}

bool WorkerPool::slotHasWork() const
{
    // Sequentially consistent, as is the count of sleepers it is checked against (see wakeSleepers).
    const std::uint64_t s = m_slotState.load();
    return (s & kCountMask) < ((s >> kCountBits) & kCountMask);
}

bool WorkerPool::runSlotTask()
{
    std::uint64_t s = m_slotState.load(std::memory_order_relaxed);
    for (;;) {
        const int next = int(s & kCountMask);
        const int tasks = int((s >> kCountBits) & kCountMask);
        if (next >= tasks)
            return false;
        if (m_slotState.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            // The run cannot end before this task has, so its function and context are still the posted ones.
            runTask(m_slotFailure, m_slotFn, m_slotContext, next);
            if (m_slotDone.fetch_add(1) + 1 == tasks - 1 && m_slotWaiting.load()) {
                std::lock_guard lock(m_mutex);
                m_finished.notify_all();
            }
            return true;
        }
    }
}

void WorkerPool::wakeSleepers()
{
    // A worker counts itself a sleeper under the mutex before it checks for work one last time, and what was
    // posted is published before this check: either it sees the work or this sees it and wakes it.
    if (m_sleepers.load() > 0) {
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }
}

void WorkerPool::work()
{
    for (;;) {
        if (runSlotTask())
            continue;
        Job* job = nullptr;
        int task = 0;
        std::unique_lock lock(m_mutex);
        if (!claim(&job, &task)) {
            const unsigned seen = m_posted.load(std::memory_order_relaxed);
            lock.unlock();
            if (spinUntil([&] { return slotHasWork() || m_posted.load(std::memory_order_relaxed) != seen; }))
                continue;
            lock.lock();
            m_sleepers.fetch_add(1);
            m_wake.wait(lock, [&] { return slotHasWork() || !m_jobs.empty(); });
            m_sleepers.fetch_sub(1);
            continue;
        }
        lock.unlock();
        runTask(job->failure, job->fn, job->context, task);
        lock.lock();
        // The caller waits for this count under the same mutex, so the job outlives this access.
        if (job->done.fetch_add(1, std::memory_order_release) + 1 == job->tasks - 1)
            m_finished.notify_all();
    }
}

void WorkerPool::run(int tasks, void (*fn)(void*, int), void* context)
{
    if (tasks <= 1 || m_threads.empty()) {
        for (int i = 0; i < tasks; ++i)
            fn(context, i);
        return;
    }
    bool free = false;
    if (std::uint64_t(tasks) > kCountMask
        || !m_slotTaken.compare_exchange_strong(free, true, std::memory_order_acquire, std::memory_order_relaxed)) {
        runQueued(tasks, fn, context);
        return;
    }
    m_slotFn = fn;
    m_slotContext = context;
    m_slotDone.store(0, std::memory_order_relaxed);
    const std::uint64_t generation = (m_slotState.load(std::memory_order_relaxed) >> (2 * kCountBits)) + 1;
    m_slotState.store(slotWord(generation, tasks, 1));
    wakeSleepers();
    runTask(m_slotFailure, fn, context, 0);
    while (runSlotTask()) {
    }
    // Sequentially consistent: a worker that finishes the last task checks the waiting flag after its count, and
    // this checks the count after raising the flag, so one of the two sees the other.
    const auto finished = [&] { return m_slotDone.load() == tasks - 1; };
    if (!spinUntil(finished)) {
        std::unique_lock lock(m_mutex);
        m_slotWaiting.store(true);
        m_finished.wait(lock, finished);
        m_slotWaiting.store(false, std::memory_order_relaxed);
    }
    // Taken out before the slot is free for the next run.
    const std::exception_ptr error = m_slotFailure.take();
    m_slotTaken.store(false, std::memory_order_release);
    if (error)
        std::rethrow_exception(error);
}

void WorkerPool::runQueued(int tasks, void (*fn)(void*, int), void* context)
{
    Job job{fn, context, tasks};
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(&job);
        m_posted.fetch_add(1, std::memory_order_relaxed);
    }
    wakeSleepers();
    runTask(job.failure, fn, context, 0);
    std::unique_lock lock(m_mutex);
    // Tasks nobody has taken yet are run here.
    while (job.next < job.tasks) {
        const int task = job.next++;
        if (job.next == job.tasks)
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
        lock.unlock();
        runTask(job.failure, fn, context, task);
        lock.lock();
        job.done.fetch_add(1, std::memory_order_relaxed);
    }
    const auto finished = [&] { return job.done.load(std::memory_order_acquire) == job.tasks - 1; };
    if (!finished()) {
        lock.unlock();
        const bool spun = spinUntil(finished);
        // The last worker may still be inside its notify under the mutex: pass through it, so the job is not
        // destroyed while it is still being read.
        lock.lock();
        if (!spun)
            m_finished.wait(lock, finished);
    }
    lock.unlock();
    job.failure.rethrow();
}

} // namespace pivot
