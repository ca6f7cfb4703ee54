// The queue that hands device events from the MIDI thread to the message thread:
// order, one refresh per burst, work that posts work, and a queue that is shut.
#include "support/TestUtilities.h"
#include "transport/utilities/DeviceEventQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (DeviceEventQueue, RunsEverythingInPostedOrderWithOneRefreshPerBurst)
{
    DeviceEventQueue queue;
    std::vector<int> ran;
    int refreshes = 0;
    queue.afterDrain = [&] { ++refreshes; };

    // A burst from two threads: each thread's own events keep their order.
    std::thread first ([&] { for (int i = 0; i < 500; ++i) queue.post ([&ran, i] { ran.push_back (i); }); });
    std::thread second ([&] { for (int i = 0; i < 500; ++i) queue.post ([&ran, i] { ran.push_back (1000 + i); }); });
    first.join();
    second.join();

    EXPECT_EQ (queue.getNumPending(), 1000);
    EXPECT_TRUE (ran.empty()) << "nothing runs on the posting threads";

    ASSERT_TRUE (testutil::pumpUntil ([&] { return ran.size() == 1000; }, 5000));
    testutil::pumpFor (20);
    EXPECT_EQ (refreshes, 1) << "the whole burst was worked off in one turn";

    int lastFirst = -1, lastSecond = 999;
    for (auto v : ran)
    {
        int& last = v < 1000 ? lastFirst : lastSecond;
        EXPECT_EQ (v, last + 1);
        last = v;
    }
}

TEST (DeviceEventQueue, WorkThatPostsOrPumpsRunsAfterWhatWasAlreadyQueued)
{
    DeviceEventQueue queue;
    std::vector<std::string> ran;

    queue.post ([&] {
        ran.push_back ("a");
        queue.post ([&] { ran.push_back ("a's follow-up"); });
        // A modal loop or a wait inside a handler turns the message loop: the queue
        // must not start a second drain inside this one.
        testutil::pumpFor (10);
        ran.push_back ("a done");
    });
    queue.post ([&] { ran.push_back ("b"); });

    queue.drain();
    EXPECT_EQ (ran, (std::vector<std::string> { "a", "a done", "b", "a's follow-up" }));
    EXPECT_EQ (queue.getNumPending(), 0);
}

TEST (DeviceEventQueue, AShutQueueDropsWhatWaitsAndWhatComesLater)
{
    int ran = 0;
    {
        DeviceEventQueue queue;
        queue.post ([&ran] { ++ran; });
        queue.shutDown();
        queue.post ([&ran] { ++ran; });
        EXPECT_EQ (queue.getNumPending(), 0);
        queue.drain();
    }

    // Nor does anything posted before the queue went run on a later turn.
    {
        DeviceEventQueue queue;
        queue.post ([&ran] { ++ran; });
    }

    testutil::pumpFor (30);
    EXPECT_EQ (ran, 0);
}
