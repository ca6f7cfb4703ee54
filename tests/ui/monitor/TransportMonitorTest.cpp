// The transport's tap for the MIDI monitor: every message in both directions, in the
// order it passed, from the send thread, sendMessageNow and the input alike; nothing
// changes on standard output; a monitor that was removed is never called again.
#include "protocol/ProtocolTestSupport.h"
#include "ui/monitor/MidiTrafficTap.h"
#include "support/TestUtilities.h"
#include "ui/monitor/MonitorRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace juce;
using namespace ostravel;
using protocol_test::Bytes;
using Event = KIV_MIDI_IO::Monitor::Event;

namespace
{
struct RecordingMonitor : public KIV_MIDI_IO::Monitor
{
    struct Entry
    {
        Event what;
        Bytes bytes;
        double timeMs;
    };

    void midiTraffic (Event what, const uint8* data, int size, double timeMs) override
    {
        const std::lock_guard<std::mutex> l (lock);
        entries.push_back ({ what, Bytes (data, data + size), timeMs });
    }

    std::vector<Entry> snapshot() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return entries;
    }

    bool holds (Event what, const Bytes& bytes) const
    {
        for (auto& e : snapshot())
            if (e.what == what && e.bytes == bytes)
                return true;

        return false;
    }

    mutable std::mutex lock;
    std::vector<Entry> entries;
};

/** A monitor that takes its time over every call, so a removal can meet one in progress. */
struct SlowMonitor : public KIV_MIDI_IO::Monitor
{
    void midiTraffic (Event, const uint8*, int, double) override
    {
        inCall = true;
        Thread::sleep (30);
        ++calls;
        inCall = false;
    }

    std::atomic<bool> inCall { false };
    std::atomic<int> calls { 0 };
};

class TransportMonitor : public ::testing::Test,
                         protected testutil::MonitorRig
{
protected:
    void SetUp() override { ASSERT_TRUE (isConnected()); }

    bool handshake()
    {
        queueHandshake();
        return testutil::pumpUntil ([this] { return idle(); }, 10000);
    }
};
} // namespace

TEST_F (TransportMonitor, AHandshakeIsToldOnceInOrderRequestThenReply)
{
    RecordingMonitor monitor;
    io->setMonitor (&monitor);
    ASSERT_TRUE (handshake());

    const auto entries = monitor.snapshot();
    // The closing refresh carries the settings byte the handshake itself sets: 0.
    const auto requests = protocol_test::expectedHandshakeMessages (0);
    ASSERT_EQ (entries.size(), 2 * requests.size());

    for (size_t i = 0; i < requests.size(); ++i)
    {
        const auto& request = entries[2 * i];
        const auto& reply = entries[2 * i + 1];
        SCOPED_TRACE ("request " + std::to_string (i));

        EXPECT_EQ (request.what, Event::sent);
        EXPECT_EQ (request.bytes, requests[i]);
        EXPECT_EQ (reply.what, Event::received);

        // The reading of preset p is answered by its dump; the rest by their sizes.
        if (i >= 2 && i < 2 + 128)
        {
            const auto dump = unit->getPreset ((int) i - 2);
            EXPECT_EQ (reply.bytes, Bytes (dump.begin(), dump.end()));
        }
        else
        {
            EXPECT_EQ (reply.bytes.size(), i == 0 ? 47u : i == 1 ? 9u
                                                                 : 14u);
        }

        EXPECT_LE (request.timeMs, reply.timeMs);

        if (i > 0)
        {
            EXPECT_LE (entries[2 * i - 1].timeMs, request.timeMs);
        }
    }

    // What was told is exactly what reached the unit.
    std::vector<Bytes> received;

    for (auto& m : unit->getReceivedMessages())
        received.push_back (protocol_test::toBytes (m));

    EXPECT_EQ (received, requests);
    io->removeMonitor (&monitor);
}

TEST_F (TransportMonitor, ImmediateMessagesAreToldAndArrivalsBeforeAnyListenerHearsThem)
{
    RecordingMonitor monitor;
    io->setMonitor (&monitor);

    // A listener that looks, when it hears a message, whether the monitor has it already.
    struct Listener : public KIV_MIDI_IO::Listener
    {
        explicit Listener (RecordingMonitor& m) : monitor (m) {}

        void handleIncomingMidiMessage (MidiInput*, const MidiMessage& message) override
        {
            heard = true;
            monitorHadIt = monitor.holds (Event::received, protocol_test::toBytes (message));
        }

        RecordingMonitor& monitor;
        std::atomic<bool> heard { false }, monitorHadIt { false };
    } listener (monitor);

    io->addListener (&listener);

    ASSERT_TRUE (transmission.sendProgramChange (5));
    ASSERT_TRUE (transmission.sendTempo (120.0));
    unit->moveControl (31, 64);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return listener.heard.load(); }, 2000));
    EXPECT_TRUE (listener.monitorHadIt.load());

    std::vector<Bytes> sent;

    for (auto& e : monitor.snapshot())
        if (e.what == Event::sent)
            sent.push_back (e.bytes);

    EXPECT_EQ (sent, (std::vector<Bytes> { protocol_test::hex ("C0 05"), protocol_test::hex ("B0 62 06"), protocol_test::hex ("B0 63 26"),
                                           protocol_test::hex ("B0 06 17"), protocol_test::hex ("B0 26 22") }));
    EXPECT_TRUE (monitor.holds (Event::received, protocol_test::hex ("B0 1F 40")));
    io->removeMonitor (&monitor);
}

TEST_F (TransportMonitor, StandardOutputIsTheSameWithAMonitorAndARemovedOneHearsNothing)
{
    RecordingMonitor monitor;
    io->setMonitor (&monitor);
    EXPECT_TRUE (io->hasMonitor());

    testutil::StdoutCapture withMonitor;
    ASSERT_TRUE (handshake());
    const auto traceWith = withMonitor.finish();

    io->removeMonitor (&monitor);
    EXPECT_FALSE (io->hasMonitor());
    const auto told = monitor.snapshot().size();

    testutil::StdoutCapture withoutMonitor;
    ASSERT_TRUE (handshake());
    const auto traceWithout = withoutMonitor.finish();

    EXPECT_EQ (monitor.snapshot().size(), told);
    EXPECT_EQ (told, 270u);
    EXPECT_EQ (traceWith, traceWithout);

    // And the trace is still every request, formatted as ever.
    String expected;

    for (auto& request : protocol_test::expectedHandshakeMessages (0))
        expected << KIV_MIDI_IO::formatTrace (request.data(), (int) request.size());

    EXPECT_EQ (traceWithout, expected);
}

TEST_F (TransportMonitor, RemovalWaitsForACallInProgressAndNoCallFollowsIt)
{
    SlowMonitor slow;
    io->setMonitor (&slow);
    transmission.queueConnectionHandshake ([] (const DeviceReply&) {});

    const auto until = Time::getMillisecondCounterHiRes() + 3000.0;

    while (! slow.inCall.load() && Time::getMillisecondCounterHiRes() < until)
        Thread::yield();

    ASSERT_TRUE (slow.inCall.load()) << "the handshake never reached the monitor";

    io->removeMonitor (&slow);
    EXPECT_FALSE (slow.inCall.load()) << "a call was still in progress after the removal";
    const auto calls = slow.calls.load();

    // The rest of the handshake passes without it.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return io->getNumQueuedMessages() == 0; }, 10000));
    EXPECT_EQ (slow.calls.load(), calls);
}

TEST_F (TransportMonitor, ANewMonitorReplacesTheOldAndOnlyTheInstalledOneCanBeRemoved)
{
    RecordingMonitor first, second;
    io->setMonitor (&first);
    io->setMonitor (&second);
    io->removeMonitor (&first);
    EXPECT_TRUE (io->hasMonitor());

    ASSERT_TRUE (transmission.sendProgramChange (3));
    EXPECT_TRUE (first.snapshot().empty());
    EXPECT_EQ (second.snapshot().size(), 1u);

    io->setMonitor (nullptr);
    EXPECT_FALSE (io->hasMonitor());
}

TEST_F (TransportMonitor, TheTapKeepsWhatFitsCountsTheRestAndOutlivesTheTransport)
{
    MidiTrafficTap tap (*io);
    EXPECT_TRUE (io->hasMonitor());

    // Far more than fit between two takes, and one message longer than is kept.
    Bytes big (400, 0x11);
    big.front() = 0xf0;
    big.back() = 0xf7;
    tap.midiTraffic (Event::received, big.data(), (int) big.size(), 1.0);

    for (int i = 1; i < MidiTrafficTap::capacity + 10; ++i)
    {
        const uint8 cc[3] = { 0xb0, (uint8) (i & 0x7f), 0x40 };
        tap.midiTraffic (Event::sent, cc, 3, 1.0 + i);
    }

    std::vector<MidiTrafficTap::Event> taken;
    EXPECT_EQ (tap.take (taken), 10);
    ASSERT_EQ (taken.size(), (size_t) MidiTrafficTap::capacity);
    EXPECT_EQ (taken[0].size, 400);
    EXPECT_EQ (taken[0].storedSize(), MidiTrafficTap::maxBytes);
    EXPECT_EQ (taken[1].bytes[1], 1);
    EXPECT_EQ (taken.back().timeMs, (double) MidiTrafficTap::capacity);

    EXPECT_EQ (tap.take (taken), 0);
    EXPECT_TRUE (taken.empty());

    // The transport goes first: the tap knows, and its own end touches nothing.
    io.reset();
    EXPECT_FALSE (tap.isAttached());
}
