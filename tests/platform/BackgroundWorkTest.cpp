#include "platform/BackgroundWork.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

using platform::BackgroundWork;

namespace {

// Waits up to five seconds for the flag, so that a wait that never comes fails the test instead of hanging it.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 500 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag.load();
}

const std::function<void()> processEvents = [] { QCoreApplication::processEvents(); };

} // namespace

// The work runs on a thread of its own and its result is there once run() returns; meanwhile the calling thread
// goes on: it calls the yield given, or else runs its event loop (a timer fires).
TEST(BackgroundWork, RunsTheWorkOffThisThreadWhileThisThreadGoesOn)
{
    for (const bool withYield : {true, false}) {
        SCOPED_TRACE(withYield ? "with a yield" : "with the event loop");
        std::atomic<bool> callerWentOn{false};
        const auto goOn = [&] { callerWentOn = true; };
        if (!withYield)
            QTimer::singleShot(0, goOn);
        std::thread::id worker;
        bool sawTheCaller = false;
        BackgroundWork::run(
            [&] {
                worker = std::this_thread::get_id();
                sawTheCaller = waitFor(callerWentOn);
            },
            withYield ? std::function<void()>(goOn) : std::function<void()>());
        EXPECT_NE(worker, std::this_thread::get_id());
        EXPECT_TRUE(sawTheCaller);
    }
}

// Whatever the work throws, out of memory included, is thrown again on the calling thread, with its type and text.
TEST(BackgroundWork, CarriesTheWorksExceptionBackToTheCaller)
{
    for (const bool withYield : {true, false}) {
        SCOPED_TRACE(withYield ? "with a yield" : "with the event loop");
        const std::function<void()> yield = withYield ? processEvents : std::function<void()>();
        EXPECT_THROW(BackgroundWork::run([] { throw std::bad_alloc(); }, yield), std::bad_alloc);
        try {
            BackgroundWork::run([] { throw std::runtime_error("the server went away"); }, yield);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the server went away");
        }
        EXPECT_THROW(BackgroundWork::run([] { throw 42; }, yield), int);
    }
}

// A yield that fails ends the wait only once the work has ended, since the work uses the caller's state.
TEST(BackgroundWork, AFailingYieldWaitsForTheWorkFirst)
{
    std::atomic<bool> workEnded{false};
    try {
        BackgroundWork::run(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                workEnded = true;
            },
            [] { throw std::runtime_error("yield failed"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "yield failed");
    }
    EXPECT_TRUE(workEnded.load());
}

// On a thread without an event loop there is nothing to keep going: the work runs right there.
TEST(BackgroundWork, RunsHereOnAThreadWithoutAnEventLoop)
{
    bool sameThread = false;
    std::thread plain([&] {
        const std::thread::id here = std::this_thread::get_id();
        BackgroundWork::run([&] { sameThread = std::this_thread::get_id() == here; });
    });
    plain.join();
    EXPECT_TRUE(sameThread);
}
