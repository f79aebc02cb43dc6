#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pivot {

// Process-wide worker threads for the engine's parallel loops, started on first use, so that a recompute does not
// create and destroy threads for every loop. The caller of run() takes part: it runs task 0 and then any task no
// worker has claimed yet, so a run always completes, also when every worker is busy or when runs nest.
class WorkerPool {
public:
    static WorkerPool& instance();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs fn(context, i) once for every i in [0, tasks) and returns when all have returned.
    void run(int tasks, void (*fn)(void*, int), void* context);

private:
    struct Job {
        void (*fn)(void*, int);
        void* context;
        int tasks;
        int next = 1;               // the next task to claim (task 0 is the caller's)
        std::atomic<int> done = 0;  // tasks after 0 that have returned
    };

    WorkerPool();
    void work();
    // Claims the next task of the first job in the queue; false when the queue is empty. Called under m_mutex.
    bool claim(Job** job, int* task);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<Job*> m_jobs;
    // Counts the jobs posted, so that an idle worker can watch for the next one without the mutex.
    std::atomic<unsigned> m_posted = 0;
    std::vector<std::thread> m_threads;
};

} // namespace pivot
