/*
 * Checks TKyQtDispatcher, which carries work from any thread to the thread that created it through
 * the Qt event loop. A caller first takes a receiver id from Register. Post queues work for that
 * receiver and returns at once. Send waits until the work has run and returns true, or returns
 * false when the receiver is withdrawn first. Withdraw drops the receiver's pending work and
 * refuses any later work. Work runs only while the creating thread processes events, which the
 * tests drive with QTest::qWaitFor and QCoreApplication::processEvents.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/KyQtDispatcher.h"

namespace vexa::testing
{
namespace
{

// How long qWaitFor may spin the event loop before a check fails.
constexpr int kWaitMs = 10000;

TEST(QtDispatcher, PostedWorkRunsOnTheCreatingThreadInOrder)
{
    TKyQtDispatcher dispatcher;
    const TKyReceiverId receiver = dispatcher.Register();
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread worker([&] {
        dispatcher.Post(receiver, [&] {
            order.push_back(1);
        });
        dispatcher.Post(receiver, [&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    worker.join();
    // The worker has joined, but the main thread has not processed events yet, so both posts are
    // still queued.
    EXPECT_TRUE(order.empty()); // nothing runs before the loop does
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return order.size() == 2;
        },
        kWaitMs));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Both posts came from the worker, yet the work ran on the test's own thread, which created
    // the dispatcher.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtDispatcher, SendWaitsUntilTheMainThreadRanTheWork)
{
    TKyQtDispatcher dispatcher;
    const TKyReceiverId receiver = dispatcher.Register();
    int value = 0; // written on the main thread, read by the worker after Send returned
    int seenByWorker = -1;
    std::atomic<bool> sent = false;
    std::thread worker([&] {
        EXPECT_TRUE(dispatcher.Send(receiver, [&] {
            value = 42;
        }));
        // Send has returned, so the main thread's write of 42 is already done when this read
        // happens.
        seenByWorker = value;
        sent = true;
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return sent.load();
        },
        kWaitMs));
    // Joined only after sent is seen: while the worker waits in Send, the main thread must keep
    // processing events, or the join would never return.
    worker.join();
    EXPECT_EQ(seenByWorker, 42);
}

TEST(QtDispatcher, SendFromTheMainThreadRunsAtOnce)
{
    TKyQtDispatcher dispatcher;
    const TKyReceiverId receiver = dispatcher.Register();
    bool ran = false;
    // On the creating thread, Send runs the work before returning; queuing it and waiting would
    // deadlock, since this thread is the one that must run it.
    EXPECT_TRUE(dispatcher.Send(receiver, [&] {
        ran = true;
    }));
    EXPECT_TRUE(ran);
    dispatcher.Withdraw(receiver);
    // After Withdraw, Send returns false without running the work, so ran stays true.
    EXPECT_FALSE(dispatcher.Send(receiver, [&] {
        ran = false;
    }));
    EXPECT_TRUE(ran);
}

TEST(QtDispatcher, WithdrawDropsPendingWorkAndReleasesAWaitingSender)
{
    TKyQtDispatcher dispatcher;
    const TKyReceiverId gone = dispatcher.Register();
    const TKyReceiverId kept = dispatcher.Register();
    EXPECT_NE(gone, kept);
    bool ranGone = false;
    bool ranKept = false;
    dispatcher.Post(gone, [&] {
        ranGone = true;
    });
    dispatcher.Post(kept, [&] {
        ranKept = true;
    });
    std::atomic<int> sendResult = -1;
    std::thread worker([&] {
        sendResult = dispatcher.Send(gone,
                                     [&] {
                                         ranGone = true;
                                     })
            ? 1
            : 0;
    });
    // The send is queued only while its worker waits on it (the queue and the wait share one lock).
    while (dispatcher.PendingCount() < 3)
        std::this_thread::yield();
    // Pending now holds the two posts and the waiting send. Withdrawing gone drops its post and
    // its send and wakes the worker with false, leaving only kept's post.
    dispatcher.Withdraw(gone);
    worker.join();
    EXPECT_EQ(sendResult.load(), 0);
    EXPECT_EQ(dispatcher.PendingCount(), 1u);

    dispatcher.Post(gone, [&] {
        ranGone = true;
    }); // refused for good
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ranKept;
        },
        kWaitMs));
    // One more pass over the events after kept's work ran gives any wrongly queued work for gone
    // the chance to run before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ranGone);
    EXPECT_FALSE(dispatcher.Send(gone, [] {}));
    EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

// Every send comes back, whether its work ran before the withdrawal or was dropped by it, and it says which.
TEST(QtDispatcher, AWorkerSendingWhileTheMainThreadWithdrawsIsNeverLeftWaiting)
{
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TKyQtDispatcher dispatcher;
        const TKyReceiverId receiver = dispatcher.Register();
        int ran = 0; // main thread only
        std::atomic<int> answeredTrue = 0;
        std::atomic<bool> refused = false;
        std::thread worker([&] {
            while (dispatcher.Send(receiver, [&] {
                ++ran;
            }))
                ++answeredTrue;
            refused = true;
        });
        // Let a few sends through (more each round), then withdraw with the next one possibly waiting.
        // The worker keeps sending, so another event always comes.
        while (answeredTrue.load() < round)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        dispatcher.Withdraw(receiver);
        worker.join();
        EXPECT_TRUE(refused.load());
        QCoreApplication::processEvents();
        // Each Send that answered true ran its work once, and the one that answered false ran
        // nothing, so the counts match in every round.
        EXPECT_EQ(ran, answeredTrue.load());
    }
}

TEST(QtDispatcher, DestroyingTheDispatcherDropsWorkNotYetRun)
{
    bool ran = false;
    {
        TKyQtDispatcher dispatcher;
        const TKyReceiverId receiver = dispatcher.Register();
        // The worker posts and ends while the main thread processes no events, so the work is
        // still queued when the dispatcher is destroyed.
        std::thread([&] {
            dispatcher.Post(receiver, [&] {
                ran = true;
            });
        }).join();
    }
    // Any event the post left behind is delivered here, and it must not run work of a dispatcher
    // that no longer exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QtDispatcher, WorkPostedByWorkRunsLater)
{
    TKyQtDispatcher dispatcher;
    const TKyReceiverId receiver = dispatcher.Register();
    int runs = 0;
    // Each run posts the next one itself; the count reaching 3 shows that work posted from inside
    // work is queued and run on a later pass, not lost.
    std::function<void()> again = [&] {
        if (++runs < 3)
            dispatcher.Post(receiver, again);
    };
    dispatcher.Post(receiver, again);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return runs == 3;
        },
        kWaitMs));
    dispatcher.Withdraw(receiver);
}

} // namespace
} // namespace vexa::testing
