#include "pivot/WorkerPool.h"

#include <algorithm>

namespace pivot {

WorkerPool& WorkerPool::instance()
{
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

WorkerPool::WorkerPool()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < cores; ++i)
        m_threads.emplace_back([this] { work(); });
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

void WorkerPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Job* job = nullptr;
        int task = 0;
        m_wake.wait(lock, [&] { return claim(&job, &task); });
        lock.unlock();
        job->fn(job->context, task);
        lock.lock();
        // The caller waits for this count under the same mutex, so the job outlives this access.
        if (++job->done == job->tasks - 1)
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
    Job job{fn, context, tasks};
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(&job);
    }
    for (int i = 1; i < tasks && std::size_t(i) <= m_threads.size(); ++i)
        m_wake.notify_one();
    fn(context, 0);
    std::unique_lock lock(m_mutex);
    // Tasks nobody has taken yet are run here.
    while (job.next < job.tasks) {
        const int task = job.next++;
        if (job.next == job.tasks)
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
        lock.unlock();
        fn(context, task);
        lock.lock();
        ++job.done;
    }
    m_finished.wait(lock, [&] { return job.done == job.tasks - 1; });
}

} // namespace pivot
