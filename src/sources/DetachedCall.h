#pragma once

#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sources {

// A blocking call that takes no time limit of its own (a name look-up, a driver's connect, a statement an ODBC
// driver runs), run on another thread and waited for with an end: the session's interrupt or the time limit. A call
// given up on finishes on its thread, which then throws its result away; what the two threads share lives as long as
// the later of them.
class DetachedCall {
public:
    // How long the caller waits, and what it says when the wait ends first.
    struct Wait {
        int seconds = 60;        // 0: without a time limit
        QString tooLong;         // the failure at the time limit
        // Once the session is interrupted, how long the call may still take to end (a call that the interrupt asks
        // to stop), and the failure when it does not; 0 ends the wait at the interrupt, with its own text.
        int stoppingMs = 0;
        QString notStopped;
    };

    // The caller's failure when the wait ended before the call: the call is left behind.
    class LeftBehind : public OleDbError {
    public:
        explicit LeftBehind(const QString& why);
    };

    // Hands a job to the thread that runs it; false when there is none to run it.
    using Start = std::function<bool(std::function<void()> job)>;
    // A thread of the job's own, which ends with it.
    static bool ownThread(std::function<void()> job);

    // work() runs on the call's thread, given by start. There, while the caller still waits, handOver(result)
    // readies the result for the caller's thread, else discard(result) disposes of it. What work() throws is thrown
    // again on the caller's thread (and dropped when the caller has gone). Throws OleDbError (ProviderFailure):
    // noThread when the call cannot start, LeftBehind when the wait ends first.
    template <typename T, typename Work, typename HandOver, typename Discard>
    static T run(Work work, HandOver handOver, Discard discard, const Wait& wait, const ConnectionInterrupt& interrupt,
                 const QString& noThread, const Start& start = ownThread);

private:
    struct Shared {
        Shared();
        ~Shared();
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        // Under the mutex: the result or the failure is there.
        void finish();

        std::mutex mutex;
        bool ended = false;      // the call has its result or its failure
        bool abandoned = false;  // the caller no longer waits for it
        std::exception_ptr failure;
        int done;                // polls readable once the call has ended
    };

    // Returns when the call has ended, the time is up, or the interrupt came and the time to stop has passed.
    static void waitFor(const Shared& shared, const Wait& wait, const ConnectionInterrupt& interrupt);
    // Throws what the caller says when the wait ended before the call.
    [[noreturn]] static void giveUp(const Wait& wait, const ConnectionInterrupt& interrupt);
};

template <typename T, typename Work, typename HandOver, typename Discard>
T DetachedCall::run(Work work, HandOver handOver, Discard discard, const Wait& wait, const ConnectionInterrupt& interrupt,
                    const QString& noThread, const Start& start)
{
    struct State : Shared {
        std::optional<T> result;
    };
    const auto state = std::make_shared<State>();
    if (state->done < 0)
        throw OleDbError(OleDbError::ProviderFailure, noThread);
    const bool started = start([state, work = std::move(work), handOver = std::move(handOver),
                                discard = std::move(discard)]() mutable {
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->abandoned) {
            lock.unlock();
            if (result)
                discard(*result);
            return;
        }
        if (result) {
            handOver(*result);
            state->result = std::move(result);
        }
        state->failure = failure;
        state->finish();
    });
    if (!started)
        throw OleDbError(OleDbError::ProviderFailure, noThread);
    waitFor(*state, wait, interrupt);
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->ended) {
        state->abandoned = true;
        giveUp(wait, interrupt);
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    return std::move(*state->result);
}

} // namespace sources
