// The simulated unit acting as a player would, failing on purpose, and shutting down.
#include "SimTestHost.h"

#include <chrono>

namespace
{
// Prefixes the shared six-byte header to a body, which supplies its own F7.
std::vector<juce::uint8> msg (const char* body)
{
    return concat ({ hexBytes ("F0 00 11 22 20 00"), hexBytes (body) });
}

// A request and its reply, used throughout as a probe of whether the cable answers.
const auto versionRequest = msg ("00 00 F7");
const auto versionReply = msg ("10 17 F7");

struct SimulatedUnitBehaviour : public ::testing::Test
{
    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    SimulatedUnit unit { backend };
    SimTestHost host { *backend };
};
} // namespace

TEST_F (SimulatedUnitBehaviour, PlayerActionsReachTheEditor)
{
    // Each action sends one message, in call order, so six arrive: a program change, the preset's
    // dump, a control change, and three mode or short-connect messages.
    unit.selectPreset (9);
    unit.sendCurrentPresetDump();
    unit.moveControl (20, 127); // Delay Level lives at 20 on this unit
    unit.enterManualMode();
    unit.enterPresetMode (12);
    unit.changeShortConnect (0);

    const auto got = host.waitFor (6);
    ASSERT_EQ (got.size(), 6u);
    EXPECT_EQ (got[0], hexBytes ("C0 09"));

    const auto p9 = unit.getPreset (9);
    EXPECT_EQ (got[1], std::vector<juce::uint8> (p9.begin(), p9.end()));
    // The dump sent by sendCurrentPresetDump carries 07 at offset 7, as the read-preset reply
    // does.
    EXPECT_EQ (got[1][7], 0x07);

    EXPECT_EQ (got[2], hexBytes ("B0 14 7F"));
    EXPECT_EQ (got[3], msg ("70 05 01 00 00 00 00 F7"));
    // Offset 9 is 01 in preset mode and 00 in manual mode, and offset 10 holds the preset, 0C for
    // 12.
    EXPECT_EQ (got[4], msg ("70 05 01 01 0C 00 00 F7"));
    EXPECT_EQ (got[5], msg ("70 05 02 00 00 00 00 F7"));

    EXPECT_FALSE (unit.isManualMode());
    EXPECT_EQ (unit.getCurrentPreset(), 12);
    EXPECT_EQ (unit.getShortConnect(), 0);
}

TEST_F (SimulatedUnitBehaviour, ModeRepliesFollowThePlayer)
{
    // Each player action is seen to arrive before the next request, so no reply can
    // overtake it.
    unit.enterManualMode();
    // Waiting here makes exchange count the unsolicited message before sending. What it returns is
    // then the reply and not that message.
    ASSERT_EQ (host.waitFor (1).size(), 1u);
    const auto manual = host.exchange (msg ("70 05 01 00 00 00 00 F7"));
    unit.selectPreset (33);
    // selectPreset sends a program change, the third message. Waiting for it keeps the next
    // exchange from returning it instead of the reply.
    host.waitFor (3);
    const auto preset = host.exchange (msg ("70 05 01 00 00 00 00 F7"));

    const auto all = host.received();
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[1], msg ("70 05 01 00 00 00 00 F7")); // manual mode
    EXPECT_EQ (all[3], msg ("70 05 01 01 21 00 00 F7")); // preset mode at 33
    // Preset blocks begin at offset 41 of a dump, so this shows that preset 33's block was loaded
    // as the current settings.
    EXPECT_EQ (unit.getCurrentSettings()[44], unit.getPreset (33)[41 + 44]);
}

TEST_F (SimulatedUnitBehaviour, SilentUnitLogsButNeitherActsNorAnswers)
{
    unit.setSilent (true);
    host.send (msg ("70 05 06 01 0D 00 00 F7"));
    host.send (versionRequest);
    ASSERT_TRUE (unit.waitUntilIdle (2000));

    EXPECT_TRUE (host.received().empty());
    // The write of 0D was logged but not applied, so the settings keep their starting value 05.
    EXPECT_EQ (unit.getSystemSettings(), 0x05);
    EXPECT_EQ (unit.getReceivedMessages().size(), 2u);

    unit.setSilent (false);
    EXPECT_EQ (host.exchange (versionRequest), versionReply);
}

TEST_F (SimulatedUnitBehaviour, DroppedRepliesAreLostButTheRequestsTakeEffect)
{
    // The settings echo and the first version reply are dropped. The second version reply gets
    // through, and the write still takes effect.
    unit.dropNextReplies (2);
    host.send (msg ("70 05 06 01 0D 00 00 F7"));
    host.send (versionRequest);
    host.send (versionRequest);
    ASSERT_TRUE (unit.waitUntilIdle (2000));

    const auto got = host.received();
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0], versionReply);
    EXPECT_EQ (unit.getSystemSettings(), 0x0D);
    EXPECT_EQ (unit.getRepliesDropped(), 2);
    EXPECT_EQ (unit.getRepliesSent(), 1);
}

TEST_F (SimulatedUnitBehaviour, DelayedRepliesComeLateAndInOrder)
{
    // Both replies arriving after at least 490 ms shows that the two 250 ms delays run one after
    // the other rather than together.
    unit.setReplyDelay (250);
    const auto start = std::chrono::steady_clock::now();
    host.send (versionRequest);
    host.send (msg ("70 05 02 00 00 00 00 F7"));

    const auto got = host.waitFor (2, 3000);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0], versionReply);
    EXPECT_EQ (got[1], msg ("70 05 02 02 00 00 00 F7"));
    EXPECT_GE (elapsed, std::chrono::milliseconds (490));
}

TEST_F (SimulatedUnitBehaviour, UnplugWithdrawsThePortsAndPlugPublishesThemAgain)
{
    const juce::StringArray ostravel { "Ostravel" };
    EXPECT_EQ (backend->getInputNames(), ostravel);
    EXPECT_EQ (backend->getOutputNames(), ostravel);

    unit.unplug();
    EXPECT_FALSE (unit.isPlugged());
    EXPECT_TRUE (backend->getInputNames().isEmpty());
    EXPECT_TRUE (backend->getOutputNames().isEmpty());

    // The old cable is dead both ways.
    host.send (versionRequest);
    // After unplug neither direction carries messages: the request is not logged, and the program
    // change from selectPreset never reaches the old host.
    unit.selectPreset (3);
    ASSERT_TRUE (unit.waitUntilIdle (2000));
    EXPECT_TRUE (unit.getReceivedMessages().empty());
    EXPECT_TRUE (host.received().empty());

    unit.plug();
    EXPECT_TRUE (unit.isPlugged());
    EXPECT_EQ (backend->getInputNames(), ostravel);
    EXPECT_EQ (backend->getOutputNames(), ostravel);

    // A new host is needed because the old ports were withdrawn; it opens the republished ones by
    // name.
    SimTestHost again (*backend);
    ASSERT_TRUE (again.isOpen());
    EXPECT_EQ (again.exchange (versionRequest), versionReply);
}

TEST_F (SimulatedUnitBehaviour, LogsEveryMessageInOrderWithCounts)
{
    host.send (versionRequest);
    host.send (msg ("70 00 F7"));
    host.send (msg ("70 06 05 F7"));
    host.send (msg ("70 06 06 F7"));
    host.send (hexBytes ("B0 14 10"));
    host.send (hexBytes ("C2 05"));
    ASSERT_TRUE (unit.waitUntilIdle (2000));

    const auto log = unit.getReceivedMessages();
    ASSERT_EQ (log.size(), 6u);
    EXPECT_EQ (std::vector<juce::uint8> (log[2].getRawData(), log[2].getRawData() + log[2].getRawDataSize()),
               msg ("70 06 05 F7"));
    EXPECT_TRUE (log[5].isProgramChange());

    // SysEx counts are keyed by the two bytes after the header. Channel counts ignore the channel,
    // since C2 05 is counted under C0.
    EXPECT_EQ (unit.getSysExCount (0x00, 0x00), 1);
    EXPECT_EQ (unit.getSysExCount (0x70, 0x00), 1);
    EXPECT_EQ (unit.getSysExCount (0x70, 0x06), 2);
    EXPECT_EQ (unit.getSysExCount (0x70, 0x08), 0);
    EXPECT_EQ (unit.getChannelMessageCount (0xB0), 1);
    EXPECT_EQ (unit.getChannelMessageCount (0xC0), 1);

    // clearLog resets the counts as well as the log.
    unit.clearLog();
    EXPECT_TRUE (unit.getReceivedMessages().empty());
    EXPECT_EQ (unit.getSysExCount (0x70, 0x06), 0);
}

TEST (SimulatedUnitShutdown, DestroysPromptlyWithWorkPendingAndReplyDelayed)
{
    auto backend = std::make_shared<ostravel::VirtualMidiBackend>();
    auto unit = std::make_unique<SimulatedUnit> (backend);
    SimTestHost host (*backend);
    // With a 10-second delay and twenty requests queued, destruction must still finish within a
    // second and withdraw the ports.
    unit->setReplyDelay (10000);

    for (int i = 0; i < 20; ++i)
        host.send (versionRequest);

    const auto start = std::chrono::steady_clock::now();
    unit.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));
    EXPECT_TRUE (backend->getInputNames().isEmpty());
}

TEST (SimulatedUnitThreads, StreamsFromSeveralThreadsWithoutLosingOrder)
{
    auto backend = std::make_shared<ostravel::VirtualMidiBackend>();
    SimulatedUnit unit (backend);
    SimTestHost host (*backend);

    // The player moves a control while the editor asks for presets.
    std::thread player ([&unit] {
        for (int v = 0; v < 100; ++v)
            unit.moveControl (30, v);
    });

    for (int i = 0; i < 100; ++i)
        host.send (msg (juce::String::formatted ("70 06 %02X F7", i).toRawUTF8()));

    player.join();
    const auto got = host.waitFor (200, 5000);
    ASSERT_EQ (got.size(), 200u);

    int nextPreset = 0, nextValue = 0;

    for (const auto& m : got)
    {
        // Replies of 90 bytes are preset dumps, and their index at offset 8 must run from 0 to 99.
        // The rest must be the control changes B0 1E 0 to 99, in order.
        if (m.size() == 90)
            EXPECT_EQ (m[8], nextPreset++);
        else
            EXPECT_EQ (m, (std::vector<juce::uint8> { 0xB0, 30, (juce::uint8) nextValue++ }));
    }

    EXPECT_EQ (nextPreset, 100);
    EXPECT_EQ (nextValue, 100);
}

TEST_F (SimulatedUnitBehaviour, ARequestFromBeforeAReplugGetsNoReplyOnTheNewCable)
{
    // The reply is still on its way when the cable is pulled and plugged in again:
    // the editor that opens the new ports must not hear an answer it never asked for.
    unit.setReplyDelay (300);
    host.send (versionRequest);

    // Polls for up to about two seconds until the request is logged, so the unplug happens while
    // its reply is still delayed.
    for (int i = 0; i < 1000 && unit.getReceivedMessages().empty(); ++i)
        juce::Thread::sleep (2);

    ASSERT_EQ (unit.getReceivedMessages().size(), 1u);
    unit.unplug();
    unit.plug();

    SimTestHost again (*backend);
    ASSERT_TRUE (again.isOpen());
    // Being idle means the delayed reply has come due. It must reach neither the new host nor the
    // old one.
    ASSERT_TRUE (unit.waitUntilIdle (3000));
    EXPECT_TRUE (again.received().empty());
    EXPECT_TRUE (host.received().empty());

    // The new cable works as usual.
    unit.setReplyDelay (0);
    EXPECT_EQ (again.exchange (versionRequest), versionReply);
}
