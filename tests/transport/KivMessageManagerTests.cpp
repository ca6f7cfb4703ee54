/*
 * Exercises the static notification centre. postNotification creates the instance on demand and
 * delivers to every registration in turn before it returns. The tests also check handlers that
 * register listeners or post again, and posts that race registrations on another thread. Each test
 * starts and ends with a deleted instance, and Recorders append tag:name entries to one log so the
 * delivery order can be checked.
 */
#include "support/DeviceEventRecords.h"
#include "transport/Transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace juce;
using namespace ostravel;

namespace
{

struct Recorder : public KivMessageManagerListener
{
    Recorder (String t, std::vector<String>& l, std::function<void (const KivNotification::Any&)> onNote = {})
        : tag (std::move (t)),
          log (l),
          react (std::move (onNote)) {}

    void handleNotification (const KivNotification::Any& notification) override
    {
        const auto record = testutil::recordOf (notification);
        auto entry = tag + ":" + record.name;

        // A four-byte payload is read as one int32 and appended after '=', so SwitchPreset with
        // index 1 logs as switchPreset=1; payloads of other sizes log the name alone.
        if (record.data.size() == 4)
            entry << "=" << *reinterpret_cast<const int32*> (record.data.data());

        log.push_back (entry);

        if (react)
            react (notification);
    }

    String tag;
    std::vector<String>& log;
    std::function<void (const KivNotification::Any&)> react;
};

class NotificationCentreTest : public ::testing::Test
{
protected:
    // Deleting the singleton on both sides leaves manager null at the start of each test, which
    // the first test checks before posting.
    void SetUp() override { KivMessageManager::deleteInstance(); }
    void TearDown() override { KivMessageManager::deleteInstance(); }

    std::vector<String> log;
};

} // namespace

TEST_F (NotificationCentreTest, PostingWithoutListenersCreatesTheCentreAndDoesNothingElse)
{
    ASSERT_EQ (KivMessageManager::manager, nullptr);
    KivMessageManager::postNotification (KivNotification::DealMidiCC {});
    ASSERT_NE (KivMessageManager::manager, nullptr);
    EXPECT_EQ (KivMessageManager::manager->getNumListeners(), 0);
}

TEST_F (NotificationCentreTest, DuplicatesAreDeliveredPerRegistrationAndRemovedTogether)
{
    Recorder a ("a", log), b ("b", log);
    KivMessageManager::addListener (&a);
    KivMessageManager::addListener (&b);
    // a is registered twice, so one post reaches a, b, a in registration order; a single
    // removeListener then drops both of a's entries.
    KivMessageManager::addListener (&a);

    KivMessageManager::postNotification (KivNotification::DealMidiCC { 7 });
    EXPECT_EQ (log, (std::vector<String> { "a:main dealMidiCC=7", "b:main dealMidiCC=7", "a:main dealMidiCC=7" }));

    KivMessageManager::removeListener (&a);
    log.clear();
    KivMessageManager::postNotification (KivNotification::SetManualMode {});
    EXPECT_EQ (log, (std::vector<String> { "b:main setManualMode" }));
}

TEST_F (NotificationCentreTest, HandlersMayAddListenersAndPostAgainDepthFirst)
{
    Recorder late ("late", log);
    Recorder inner ("inner", log);
    // The outer notification is a manual-mode refresh, the nested one a preset refresh.
    Recorder first ("first", log, [&] (const KivNotification::Any& n) {
        // Only the outer ManualUpdate triggers the reaction, so first's own receipt of the nested
        // ChoosePresetUpdate adds nothing and the nesting stops at one level.
        if (std::holds_alternative<KivNotification::ManualUpdate> (n))
        {
            KivMessageManager::addListener (&late);
            KivMessageManager::postNotification (KivNotification::ChoosePresetUpdate {});
        }
    });

    KivMessageManager::addListener (&first);
    KivMessageManager::addListener (&inner);
    KivMessageManager::postNotification (KivNotification::ManualUpdate {});

    // The nested post is complete before the outer one continues, and the listener
    // added during delivery is reached in both passes.
    const String outer = ":main manual update", nested = ":main choosePreset update";
    // first adds late and posts the nested notification, which reaches first, inner and late; only
    // then does the outer pass resume, with inner and the newly appended late.
    EXPECT_EQ (log, (std::vector<String> { "first" + outer, "first" + nested, "inner" + nested, "late" + nested,
                                           "inner" + outer, "late" + outer }));
}

TEST_F (NotificationCentreTest, PayloadIsReadDuringDeliverySoThePosterMayReuseItsBuffer)
{
    Recorder r ("r", log);
    KivMessageManager::addListener (&r);

    KivNotification::SwitchPreset notification { 1 };
    KivMessageManager::postNotification (notification);
    // Changed after the first post returned; logging 1 then 2 shows that each delivery read the
    // value during its own post.
    notification.index = 2;
    KivMessageManager::postNotification (notification);

    EXPECT_EQ (log, (std::vector<String> { "r:main switchPreset=1", "r:main switchPreset=2" }));
}

TEST_F (NotificationCentreTest, ConcurrentPostsAndRegistrationsAreSafe)
{
    std::atomic<int> delivered { 0 };

    struct Counter : public KivMessageManagerListener
    {
        explicit Counter (std::atomic<int>& c) : count (c) {}
        void handleNotification (const KivNotification::Any&) override { ++count; }
        std::atomic<int>& count;
    };

    Counter steady (delivered), churn (delivered);
    KivMessageManager::addListener (&steady);

    std::thread poster ([] {
        for (int i = 0; i < 2000; ++i)
            KivMessageManager::postNotification (KivNotification::DealMidiCC {});
    });

    // churn may catch some of the posts while steady catches all 2000, so the count is only a
    // lower bound; every add is undone at once, leaving one listener.
    for (int i = 0; i < 2000; ++i)
    {
        KivMessageManager::addListener (&churn);
        KivMessageManager::removeListener (&churn);
    }

    poster.join();
    EXPECT_GE (delivered.load(), 2000);
    EXPECT_EQ (KivMessageManager::manager->getNumListeners(), 1);
}
