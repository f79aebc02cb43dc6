/*
 * Checks that progress and cancel calls made on a worker thread come out as signals on the owner's
 * thread. The order is to connect, report from a worker, join it, then call processEvents. The
 * join leaves the reports queued and the test's variables to one thread.
 */
#include "platform/TransferFeedback.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using platform::TransferFeedback;

TEST(TransferFeedback, AWorkersProgressReachesTheOwnersThreadInOrder)
{
    TransferFeedback feedback;
    QList<double> seen;
    bool foreignThread = false;
    int cancels = 0;
    // A direct connection runs the lambda on whichever thread emits, so an emission on the worker
    // would set foreignThread; a queued one would hide it.
    QObject::connect(&feedback, &TransferFeedback::progressChanged, &feedback, [&](double p) {
        seen.append(p);
        foreignThread = foreignThread || QThread::currentThread() != qApp->thread();
    }, Qt::DirectConnection);
    QObject::connect(&feedback, &TransferFeedback::canceled, &feedback, [&] { ++cancels; }, Qt::DirectConnection);

    std::thread worker([&] {
        for (int p = 1; p <= 50; ++p) {
            feedback.setProgress(p);
            feedback.setProgress(p); // the same value again is not signalled
        }
        feedback.cancel();
        feedback.cancel();
    });
    worker.join();
    EXPECT_TRUE(seen.isEmpty()); // nothing runs on the worker
    EXPECT_TRUE(feedback.isCanceled());
    QCoreApplication::processEvents();

    QList<double> expected;
    for (int p = 1; p <= 50; ++p)
        expected.append(p);
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(foreignThread);
    EXPECT_EQ(cancels, 1);

    feedback.reset();
    EXPECT_FALSE(feedback.isCanceled());
    EXPECT_EQ(feedback.progress(), 0.0);
}

TEST(TransferFeedback, ReportsPendingForADeletedFeedbackAreDropped)
{
    auto feedback = std::make_unique<TransferFeedback>();
    int calls = 0;
    QObject::connect(feedback.get(), &TransferFeedback::progressChanged, [&](double) { ++calls; });
    std::thread worker([&] { feedback->setProgress(10); });
    worker.join();
    // This is unique_ptr's reset: it deletes the object while the worker's report is still queued.
    feedback.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
