/*
 * Tests for TKyEventLoop, whose work comes from worker threads and runs on the thread that drives
 * the loop. Each test registers a receiver, queues work for it with Post (does not wait) or Send
 * (waits), and drives the loop with RunUntil or ProcessEvents. Withdraw then cuts a receiver off
 * from the queue.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/KyEventLoop.h"

namespace vexa::testing
{
namespace
{

using namespace std::chrono_literals;

TEST(EventLoop, PostedWorkRunsOnTheMainThreadInOrder)
{
    TKyEventLoop loop;
    const TKyReceiverId receiver = loop.Register();
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread worker([&] {
        loop.Post(receiver, [&] {
            order.push_back(1);
        });
        loop.Post(receiver, [&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    // Joining first shows that Post only queues: nothing runs until the main thread drives the
    // loop.
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(loop.RunUntil(
        [&] {
            return order.size() == 2;
        },
        5s));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The work ran on the test's own thread, not on the worker that posted it.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(EventLoop, SendWaitsUntilTheMainThreadRanTheWork)
{
    TKyEventLoop loop;
    const TKyReceiverId receiver = loop.Register();
    int value = 0; // written on the main thread, read by the worker after Send returned
    std::atomic<bool> sent = false;
    int seenByWorker = -1;
    std::thread worker([&] {
        EXPECT_TRUE(loop.Send(receiver, [&] {
            value = 42;
        }));
        seenByWorker = value;
        sent = true;
    });
    // The worker stays blocked in Send until this loop runs its work, so without RunUntil here the
    // join below would hang.
    EXPECT_TRUE(loop.RunUntil(
        [&] {
            return sent.load();
        },
        5s));
    worker.join();
    EXPECT_EQ(seenByWorker, 42);
}

TEST(EventLoop, WithdrawDropsPendingWorkAndReleasesWaitingSenders)
{
    TKyEventLoop loop;
    const TKyReceiverId gone = loop.Register();
    const TKyReceiverId kept = loop.Register();
    bool ranGone = false;
    bool ranKept = false;
    loop.Post(gone, [&] {
        ranGone = true;
    });
    loop.Post(kept, [&] {
        ranKept = true;
    });

    std::atomic<int> sendResult = -1;
    std::thread worker([&] {
        // -1 means Send has not yet returned, 1 means true and 0 means false.
        sendResult = loop.Send(gone,
                               [&] {
                                   ranGone = true;
                               })
            ? 1
            : 0;
    });
    // Withdraw while the worker may be waiting in Send: it must come back with false, never hang.
    std::this_thread::sleep_for(20ms);
    loop.Withdraw(gone);
    worker.join();
    EXPECT_EQ(sendResult.load(), 0);

    loop.Post(gone, [&] {
        ranGone = true;
    }); // refused for good
    // The kept receiver's work still runs, so withdrawing one receiver leaves the others' queued
    // work alone.
    loop.ProcessEvents(0ms);
    EXPECT_FALSE(ranGone);
    EXPECT_TRUE(ranKept);
    EXPECT_FALSE(loop.Send(gone, [] {}));
}

TEST(EventLoop, SendFromTheMainThreadRunsAtOnce)
{
    TKyEventLoop loop;
    const TKyReceiverId receiver = loop.Register();
    bool ran = false;
    // No loop is driven here, so the work must have run inside Send itself.
    EXPECT_TRUE(loop.Send(receiver, [&] {
        ran = true;
    }));
    EXPECT_TRUE(ran);
}

TEST(EventLoop, WorkQueuedByWorkWaitsForTheNextRound)
{
    TKyEventLoop loop;
    const TKyReceiverId receiver = loop.Register();
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        loop.Post(receiver, again);
    };
    loop.Post(receiver, again);
    // Each round runs only the one queued call; the copy it posts waits, so each round returns 1.
    EXPECT_EQ(loop.ProcessEvents(0ms), 1);
    EXPECT_EQ(loop.ProcessEvents(0ms), 1);
    EXPECT_EQ(runs, 2);
    // Drops the last queued call, which refers to this test's locals.
    loop.Withdraw(receiver);
}

} // namespace
} // namespace vexa::testing
