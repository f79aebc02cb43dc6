/*
 * Runs a callable on a new thread while the caller either polls with its yield callback or spins a
 * local event loop. Both ways end in a join, after which an exception stored by the worker is
 * rethrown here.
 */
#include "platform/BackgroundWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

bool hasEventLoop()
{
    return QCoreApplication::instance() && QThread::currentThread()->eventDispatcher();
}

} // namespace

void BackgroundWork::run(const std::function<void()>& work, const std::function<void()>& yield)
{
    if (!hasEventLoop()) {
        work();
        return;
    }
    std::mutex guard;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(guard);
            done = true;
            finished.notify_all();
            // Queued, so the quit is handled inside exec() even when the work ends before the loop
            // has started; a direct call would then be lost and the loop would never end.
            if (!yield)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    try {
        if (yield) {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(guard);
                    // Testing done covers work that finished before this wait; the lock is
                    // released before yield runs, so the worker can report meanwhile.
                    if (finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
                        break;
                }
                yield();
            }
        } else {
            loop.exec();
        }
    } catch (...) {
        // The work holds this frame's state: it ends before the failure of the wait goes on.
        worker.join();
        throw;
    }
    worker.join();
    // Read only after the join, so the worker can no longer be writing it.
    if (error)
        std::rethrow_exception(error);
}

} // namespace platform
