#include "common/WaitUntil.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/DetachedCall.h"
#include "sources/OleDbError.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

using sources::ConnectionInterrupt;
using sources::DetachedCall;
using sources::OleDbError;
using testing_support::waitUntil;

namespace {

const QString NoThread = QStringLiteral("no thread");

DetachedCall::Wait within(int seconds, int stoppingMs = 0)
{
    DetachedCall::Wait wait;
    wait.seconds = seconds;
    wait.tooLong = QStringLiteral("too long");
    wait.stoppingMs = stoppingMs;
    wait.notStopped = QStringLiteral("not stopped");
    return wait;
}

// What the work throws on its thread is thrown again on the caller's, whatever it is.
TEST(DetachedCall, WhatTheWorkThrowsReachesTheCaller)
{
    const ConnectionInterrupt interrupt;
    const auto nothing = [](int&) {};
    try {
        DetachedCall::run<int>([]() -> int { throw OleDbError(OleDbError::ErrorsInCommand, QStringLiteral("bad")); },
                               nothing, nothing, within(5), interrupt, NoThread);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
        EXPECT_EQ(e.description(), QStringLiteral("bad"));
    }
    EXPECT_THROW(DetachedCall::run<int>([]() -> int { throw std::bad_alloc(); }, nothing, nothing, within(5), interrupt, NoThread),
                 std::bad_alloc);
    EXPECT_EQ(DetachedCall::run<int>([] { return 7; }, nothing, nothing, within(5), interrupt, NoThread), 7);
}

// A call that outlasts its time, or the interrupt and the time it then has to stop, is left behind: the caller fails
// with the wait's text, and what the call comes to later (a result, which is disposed of on its thread, or a
// failure) goes nowhere. A call that ends within the time to stop gives its result.
TEST(DetachedCall, AWaitThatEndsFirstLeavesTheCallBehind)
{
    struct Case {
        int seconds;
        int stoppingMs;
        int callMs;
        bool interrupted;
        bool throws;
        const char* failure;  // null: the result
    };
    const Case cases[] = {
        {1, 0, 1500, false, false, "too long"},
        {1, 0, 1500, false, true, "too long"},
        {0, 0, 800, true, false, "The read was stopped before its end."},
        {0, 300, 800, true, false, "not stopped"},
        {0, 1000, 300, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure ? c.failure : "result");
        ConnectionInterrupt interrupt;
        const auto disposed = std::make_shared<std::atomic<int>>(0);
        const auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread stop;
        if (c.interrupted)
            stop = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                interrupt.interrupt();
            });
        QElapsedTimer timer;
        timer.start();
        QString failure;
        try {
            const int result = DetachedCall::run<int>(
                [c, ended] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.callMs));
                    *ended = true;
                    if (c.throws)
                        throw std::runtime_error("late");
                    return 3;
                },
                [](int&) {}, [disposed](int& r) { *disposed = r; }, within(c.seconds, c.stoppingMs), interrupt, NoThread);
            EXPECT_EQ(result, 3);
        } catch (const DetachedCall::LeftBehind& e) {
            failure = e.description();
        }
        if (stop.joinable())
            stop.join();
        EXPECT_EQ(failure, c.failure ? QString::fromUtf8(c.failure) : QString());
        if (c.failure) {
            EXPECT_LT(timer.elapsed(), qint64(c.callMs)) << "the wait lasted as long as the call";
            EXPECT_TRUE(waitUntil([&] { return ended->load(); }, 5000));
            EXPECT_TRUE(waitUntil([&] { return disposed->load() == (c.throws ? 0 : 3); }, 5000));
        }
    }
}

} // namespace
