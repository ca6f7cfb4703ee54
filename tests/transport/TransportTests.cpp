/*
 * Drives the MIDI transport against a virtual backend installed for each test, with fake units
 * publishing ports. Tests connect through scanPorts or the scan timer, then check which ports open
 * for the registered names. They also check that queued requests leave one at a time and repeat
 * until a check function claims a reply, that unclaimed input reaches listeners, and that
 * connection changes reach both listeners and the notification centre. The last tests cover trace
 * output, partial sysex, locking under heavy traffic and teardown with traffic in flight.
 * Listeners record into locked logs because the transport calls them from other threads while the
 * test thread reads.
 */
#include "protocol/DeviceReplies.h"
#include "support/FakeMidiDevice.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace juce;
using namespace ostravel;
using testutil::bytes;
using testutil::FakeMidiDevice;
using testutil::pumpFor;
using testutil::pumpUntil;
using testutil::rawBytes;

namespace
{

/** Records everything the transport tells it, in one ordered log. */
struct RecordingListener : public KIV_MIDI_IO::Listener
{
    // Logs into the given shared vector when one is passed, so several listeners record one
    // interleaved order; otherwise it logs into its own vector.
    explicit RecordingListener (String t, std::vector<String>* sharedLog = nullptr)
        : tag (std::move (t)),
          log (sharedLog != nullptr ? sharedLog : &ownLog) {}

    void handleIncomingMidiMessage (MidiInput*, const MidiMessage& m) override
    {
        // Calls arrive from the transport's threads while the test thread reads entries, so every
        // access to the log takes the same lock.
        const ScopedLock sl (lock);
        messages.push_back (m);
        log->push_back (tag + " " + String::toHexString (m.getRawData(), m.getRawDataSize()));
    }

    void handlePartialSysexMessage (MidiInput*, const uint8*, int numBytes, double) override
    {
        const ScopedLock sl (lock);
        log->push_back (tag + " partial " + String (numBytes));
    }

    void deviceConnectChange (bool connected, bool isInput, String name) override
    {
        const ScopedLock sl (lock);
        log->push_back (tag + (connected ? " open " : " close ") + (isInput ? "in " : "out ") + name);
        // The times of connection events let the first test measure when the first scan happened.
        eventTimes.push_back (Time::getMillisecondCounterHiRes());
    }

    // Returns a copy taken under the lock, so callers can iterate over it while traffic keeps
    // arriving.
    std::vector<String> entries() const
    {
        const ScopedLock sl (lock);
        return *log;
    }

    size_t numEntries() const
    {
        const ScopedLock sl (lock);
        return log->size();
    }

    String tag;
    CriticalSection lock;
    std::vector<String> ownLog;
    std::vector<String>* log;
    std::vector<MidiMessage> messages;
    std::vector<double> eventTimes;
};

struct NotificationRecorder : public KivMessageManagerListener
{
    // Registers with the notification centre for the recorder's lifetime and unregisters in the
    // destructor.
    NotificationRecorder() { KivMessageManager::addListener (this); }
    ~NotificationRecorder() override { KivMessageManager::removeListener (this); }

    void handleNotification (const KivNotification::Any& notification) override
    {
        const auto* change = std::get_if<KivNotification::MidiDeviceChange> (&notification);

        if (change == nullptr)
            return;

        const ScopedLock sl (lock);
        // Each MidiDeviceChange is stored as connected and isInput in 1/0 form, so {1,0} is an
        // output opening and {1,1} an input opening.
        payloads.push_back ({ change->connected ? 1 : 0, change->isInput ? 1 : 0 });
    }

    std::vector<std::pair<int, int>> get() const
    {
        const ScopedLock sl (lock);
        return payloads;
    }

    CriticalSection lock;
    std::vector<std::pair<int, int>> payloads;
};

// What reached the listeners sharing this log, without the connection events.
std::vector<String> messageEntries (const RecordingListener& l)
{
    std::vector<String> result;

    for (auto& e : l.entries())
        if (! e.contains (" open ") && ! e.contains (" close "))
            result.push_back (e);

    return result;
}

// The three messages differ in a single byte, so request A, request B and reply A can be told
// apart by comparing raw bytes.
const MidiMessage requestA = bytes ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x01, 0xf7 });
const MidiMessage requestB = bytes ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x02, 0xf7 });
const MidiMessage replyA = bytes ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x41, 0xf7 });

bool sameBytes (const MidiMessage& a, const MidiMessage& b)
{
    return rawBytes (a) == rawBytes (b);
}

// A check that claims nothing: the request it guards never completes, and every incoming message
// passes on to the listeners.
int neverMine (const MidiMessage&, const KIV_MIDI_IO::SendData*) { return -1; }

// Tests connect with scanPorts() rather than waiting 1.1 s for the timer, except where
// the timing of the scan is what they test.
class TransportTest : public ::testing::Test
{
protected:
    // Installs the virtual backend before any transport exists, so the transport's port lookups go
    // to the ports the test publishes.
    void SetUp() override
    {
        backend = std::make_shared<VirtualMidiBackend>();
        MidiPortLayer::setBackend (backend);
    }

    void TearDown() override
    {
        // The transport is destroyed first, while its backend is still installed; then the backend
        // and the notification centre are cleared for the next test.
        io.reset();
        MidiPortLayer::setBackend (nullptr);
        KivMessageManager::deleteInstance();
    }

    KIV_MIDI_IO& createTransport (KIV_MIDI_IO::Listener* autoListener)
    {
        io = std::make_unique<KIV_MIDI_IO>();
        io->addAutoConnectName ("Ostravel", autoListener);
        return *io;
    }

    // wake defaults to true; one test passes false to show that an idle send thread still picks
    // the request up.
    void queue (const MidiMessage& m, KIV_MIDI_IO::Check check, KIV_MIDI_IO::Callback callback = {}, bool wake = true)
    {
        io->addOutputMessageFromData (m.getRawData(), m.getRawDataSize(), check, callback, wake);
    }

    // Collects the arrival times of every copy of m that the fake unit received, so a test can
    // count repeats and measure their spacing.
    std::vector<double> arrivalTimesOf (const FakeMidiDevice& device, const MidiMessage& m) const
    {
        std::vector<double> times;

        for (auto& r : device.received())
            if (sameBytes (r.message, m))
                times.push_back (r.timeMs);

        return times;
    }

    std::shared_ptr<VirtualMidiBackend> backend;
    std::unique_ptr<KIV_MIDI_IO> io;
};

} // namespace

//==============================================================================
TEST_F (TransportTest, ConnectsOutputThenInputAtFirstScanAndDisconnectsWhenUnplugged)
{
    FakeMidiDevice unit (backend, "Ostravel");
    NotificationRecorder notifications;
    RecordingListener protocol ("protocol"), observer ("observer");

    const auto start = Time::getMillisecondCounterHiRes();
    createTransport (&protocol);
    io->addListener (&observer);

    // Nothing calls scanPorts here, so the connection has to come from the scan timer.
    ASSERT_TRUE (pumpUntil ([&] { return observer.numEntries() >= 2; }, 3000));
    EXPECT_EQ (observer.entries(), (std::vector<String> { "observer open out Ostravel", "observer open in Ostravel" }));

    const auto firstEvent = observer.eventTimes[0] - start;
    // The first events must fall 1050 to 1600 ms after creation, which brackets the 1.1 s first
    // scan and leaves room for scheduling.
    EXPECT_GE (firstEvent, 1050.0);
    EXPECT_LE (firstEvent, 1600.0);
    EXPECT_TRUE (io->isInputOpen());
    EXPECT_TRUE (io->isOutputOpen());
    // The output opens before the input, and each opening also reaches the centre as one
    // MidiDeviceChange.
    EXPECT_EQ (notifications.get(), (std::vector<std::pair<int, int>> { { 1, 0 }, { 1, 1 } }));

    // A request still waiting when the unit goes away is dropped without a word.
    int callbacks = 0;
    queue (requestA, neverMine, [&] (const DeviceReply&) { ++callbacks; });
    // Waits until the request has actually left, so it is in flight and unanswered when the unit
    // goes away.
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 1; }, 1000));

    unit.unplug();
    ASSERT_TRUE (pumpUntil ([&] { return observer.numEntries() >= 4; }, 2500));

    const auto entries = observer.entries();
    EXPECT_EQ (entries[2], "observer close out Ostravel");
    EXPECT_EQ (entries[3], "observer close in Ostravel");
    EXPECT_FALSE (io->isInputOpen());
    EXPECT_FALSE (io->isOutputOpen());
    // After the unplug nothing is left queued, the callback never ran, and the centre received two
    // closing events after the two openings.
    EXPECT_EQ (io->getNumQueuedMessages(), 0);
    EXPECT_EQ (callbacks, 0);
    EXPECT_EQ (notifications.get().size(), 4u);
}

TEST_F (TransportTest, OpensTheUnitsPortUnderTheNameTheSystemGivesItAndNoLookAlike)
{
    // Each look-alike differs from the registered name by case, by text in front of it or by a
    // letter glued to it, or is some other port; none of them may open.
    FakeMidiDevice lower (backend, "ostravel MIDI 1"), inside (backend, "Not Ostravel"), glued (backend, "OstravelX"),
        through (backend, "Midi Through Port-0"), other (backend, "Other Synth MIDI 1");
    RecordingListener protocol ("protocol"), observer ("observer");
    createTransport (&protocol);
    io->addListener (&observer);
    io->scanPorts();

    EXPECT_FALSE (io->isInputOpen());
    EXPECT_FALSE (io->isOutputOpen());

    // Plugged in later, the unit's port as Linux names it opens at the next scan whose
    // count differs; listeners hear the registered name, not the port's.
    FakeMidiDevice unit (backend, "Ostravel MIDI 1");
    io->scanPorts();
    EXPECT_TRUE (io->isInputOpen());
    EXPECT_EQ (io->getOutputInfo().name, "Ostravel MIDI 1");
    // Five other devices were created before the unit, and the transport reports the unit's output
    // at index 5.
    EXPECT_EQ (io->getOutputInfo().index, 5);
    EXPECT_TRUE (backend->isInputOpen (unit.getInputId()));
    EXPECT_EQ (observer.entries(), (std::vector<String> { "observer open out Ostravel", "observer open in Ostravel" }));

    unit.unplug();
    io->scanPorts();
    EXPECT_FALSE (io->isInputOpen());
    EXPECT_FALSE (io->isOutputOpen());
    // Two entries come from the opening and two from the closing.
    ASSERT_EQ (observer.numEntries(), 4);
    EXPECT_EQ (observer.entries()[3], "observer close in Ostravel");
}

TEST_F (TransportTest, TwoUnitsOfOneNameGiveOnePairAndUnpluggingThatOneIsNoticed)
{
    // Two units as ALSA lists them: the same port name, one client each, and the
    // inputs listed in the other order than the outputs.
    struct Silent : VirtualMidiBackend::Device
    {
        void messageFromHost (int, const MidiMessage&) override {}
    } silent;

    // Outputs are published A then B but inputs B then A, so pairing by position would match A's
    // output with B's input; the test expects A's input, found by its device.
    const int outA = backend->publishOutput ("Ostravel MIDI 1", &silent, "alsa:20");
    const int outB = backend->publishOutput ("Ostravel MIDI 1", &silent, "alsa:24");
    const int inB = backend->publishInput ("Ostravel MIDI 1", "alsa:24");
    const int inA = backend->publishInput ("Ostravel MIDI 1", "alsa:20");

    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    EXPECT_TRUE (backend->isOutputOpen (outA));
    EXPECT_TRUE (backend->isInputOpen (inA));
    EXPECT_FALSE (backend->isInputOpen (inB));
    EXPECT_EQ (io->getInputInfo().device, "alsa:20");

    // The open unit goes; the other's ports keep the same name, yet the loss is seen.
    backend->withdraw (outA);
    backend->withdraw (inA);
    io->scanPorts();
    EXPECT_FALSE (io->isOutputOpen());
    EXPECT_FALSE (io->isInputOpen());

    // B's ports are withdrawn before the test ends too, since the backend was handed silent by
    // pointer.
    backend->withdraw (outB);
    backend->withdraw (inB);
}

TEST_F (TransportTest, TwoRegisteredNamesThatBothMatchAreOpenedInTurnAndTheLastStays)
{
    FakeMidiDevice first (backend, "Ostravel"), second (backend, "Ostravel 2");
    NotificationRecorder notifications;
    RecordingListener protocol ("protocol"), observer ("observer");
    createTransport (&protocol);
    io->addAutoConnectName ("Ostravel 2", &protocol);
    io->addListener (&observer);
    io->scanPorts();

    // The scan opens a pair for Ostravel and then one for Ostravel 2; the second pair is the one
    // left open, and first's input ends up closed.
    EXPECT_EQ (io->getOutputInfo().name, "Ostravel 2");
    EXPECT_EQ (io->getInputInfo().name, "Ostravel 2");
    EXPECT_TRUE (backend->isInputOpen (second.getInputId()));
    EXPECT_FALSE (backend->isInputOpen (first.getInputId()));

    // One event per opening; each names every registered name of its direction.
    EXPECT_EQ (notifications.get(), (std::vector<std::pair<int, int>> { { 1, 0 }, { 1, 0 }, { 1, 1 }, { 1, 1 } }));
    const auto entries = observer.entries();
    // Two openings per direction, each heard once for each of the two names, give eight entries.
    ASSERT_EQ (entries.size(), 8u);
    EXPECT_EQ (entries[0], "observer open out Ostravel");
    EXPECT_EQ (entries[1], "observer open out Ostravel 2");

    // The auto-connect listener is registered exactly once however often the input reopens.
    EXPECT_EQ (io->getNumListeners(), 2);
}

TEST_F (TransportTest, UnansweredRequestIsRepeatedEverySecondUntilTheOutputCloses)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    queue (requestA, neverMine);
    queue (requestB, neverMine);
    pumpFor (3300);

    const auto times = arrivalTimesOf (unit, requestA);
    // The request is sent at once and then about every second: within 3300 ms that is sends near
    // 0, 1000, 2000 and 3000 ms.
    ASSERT_EQ (times.size(), 4u);

    for (size_t i = 1; i < times.size(); ++i)
    {
        EXPECT_GE (times[i] - times[i - 1], 950.0);
        EXPECT_LE (times[i] - times[i - 1], 1150.0);
    }

    EXPECT_TRUE (arrivalTimesOf (unit, requestB).empty()) << "nothing behind the head may leave";

    unit.unplug();
    // Once a scan sees that the unit is gone, the repetition stops, and nothing arrives in the
    // next 1300 ms.
    io->scanPorts();
    const auto before = unit.numReceived();
    pumpFor (1300);
    EXPECT_EQ (unit.numReceived(), before);
}

TEST_F (TransportTest, AcceptedReplyCompletesTheRequestAndTheNextLeavesAtOnce)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->addListener (&protocol);
    io->scanPorts();

    // The fake unit answers request A with reply A and stays silent for everything else.
    unit.setResponder ([] (const MidiMessage& m) -> std::vector<MidiMessage> {
        if (sameBytes (m, requestA))
            return { replyA };

        return {};
    });

    std::atomic<int> completions { 0 };
    // Returning 0 for reply A accepts it, which completes the head of the queue so that request B
    // can leave.
    queue (
        requestA,
        [] (const MidiMessage& in, const KIV_MIDI_IO::SendData*) { return sameBytes (in, replyA) ? 0 : -1; },
        [&] (const DeviceReply&) { ++completions; });
    queue (requestB, neverMine);

    ASSERT_TRUE (pumpUntil ([&] { return ! arrivalTimesOf (unit, requestB).empty(); }, 2000));

    const auto a = arrivalTimesOf (unit, requestA);
    const auto b = arrivalTimesOf (unit, requestB);
    ASSERT_EQ (a.size(), 1u);
    // B follows within 200 ms, far short of the one-second repeat that an unanswered head would
    // need.
    EXPECT_LT (b[0] - a[0], 200.0);
    EXPECT_EQ (completions.load(), 0) << "the transport never calls callbacks itself";
    EXPECT_TRUE (protocol.messages.empty()) << "an accepted reply reaches no listener";
}

TEST_F (TransportTest, ControllerChangesLeaveBackToBackOnChannelOne)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    for (int i = 0; i < 10; ++i)
        io->addControllerEvent (20 + i, 100 + i, 5, true);

    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 10; }, 2000));
    const auto received = unit.received();

    // Each event becomes 0xb0 (a controller change on channel one), then the number, then the
    // value masked to seven bits; the values 100 to 109 pass through unchanged.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (rawBytes (received[(size_t) i].message), (std::vector<uint8> { 0xb0, (uint8) (20 + i), (uint8) ((100 + i) & 0x7f) }));

    // Waiting 20 ms after each would take 180 ms or more.
    EXPECT_LT (received.back().timeMs - received.front().timeMs, 150.0);
    EXPECT_EQ (io->getNumQueuedMessages(), 0);
}

TEST_F (TransportTest, AnIdleSendThreadSleepsAndTheFirstRequestWakesItWhateverItsFlag)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    // Connected and nothing queued: the thread has no reason to wake (it used to poll
    // every millisecond, about 300 turns here).
    const auto idleStart = io->getSendThreadTurns();
    pumpFor (300);
    EXPECT_LE (io->getSendThreadTurns() - idleStart, 3u);

    // A request queued without the wake flag into the empty queue still leaves at once,
    // and one queued behind a request waiting for its reply waits its turn.
    queue (requestA, neverMine, {}, false);
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 1; }, 500));
    // B sits behind A, which neverMine keeps waiting for a reply, so B must not leave within the
    // next 300 ms.
    queue (requestB, neverMine, {}, false);
    pumpFor (300);
    EXPECT_EQ (arrivalTimesOf (unit, requestB).size(), 0u);
    EXPECT_EQ (arrivalTimesOf (unit, requestA).size(), 1u);
}

TEST_F (TransportTest, UnclaimedMessagesReachEveryRegistrationInOrderAndClaimedOnesReachNone)
{
    FakeMidiDevice unit (backend, "Ostravel");
    std::vector<String> log;
    RecordingListener protocol ("protocol", &log), a ("a", &log), b ("b", &log);
    createTransport (&protocol);
    io->scanPorts();
    io->addListener (&a);
    io->addListener (&b);
    // a is registered twice, so each unclaimed message is logged four times: first by protocol as
    // the auto-connect listener, then by a, b and a.
    io->addListener (&a);

    const auto claimed = bytes ({ 0xf0, 0x01, 0xf7 });
    const auto stray = bytes ({ 0xb0, 0x07, 0x64 });
    queue (requestA, [&] (const MidiMessage& in, const KIV_MIDI_IO::SendData*) { return sameBytes (in, claimed) ? 0 : -1; });
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 1; }, 1000));

    unit.send (stray);
    // The claimed message, for which the check returns 0, reaches no listener and completes
    // requestA, leaving the queue empty.
    unit.send (claimed);
    unit.send (stray);
    ASSERT_TRUE (backend->waitUntilDelivered (2000));

    const std::vector<String> expected { "protocol b0 07 64", "a b0 07 64", "b b0 07 64", "a b0 07 64",
                                         "protocol b0 07 64", "a b0 07 64", "b b0 07 64", "a b0 07 64" };
    EXPECT_EQ (messageEntries (protocol), expected);
    EXPECT_EQ (io->getNumQueuedMessages(), 0);
}

TEST_F (TransportTest, RequestsAreDroppedWhileEitherDirectionIsClosed)
{
    FakeMidiDevice unit (backend, "Ostravel");
    // Withdrawing the unit's input before the first scan leaves only the output to open.
    backend->withdraw (unit.getInputId());
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    ASSERT_TRUE (io->isOutputOpen());
    ASSERT_FALSE (io->isInputOpen());

    int callbacks = 0;
    queue (requestA, neverMine, [&] (const DeviceReply&) { ++callbacks; });
    io->addControllerEvent (7, 100, 0, true);
    // Both the request and the controller event are dropped rather than held until the input
    // appears.
    pumpFor (200);

    EXPECT_EQ (io->getNumQueuedMessages(), 0);
    EXPECT_EQ (unit.numReceived(), 0);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (TransportTest, RemoveAllStopsRepetitionWithoutCallingAnyCallback)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    int callbacks = 0;
    queue (requestA, neverMine, [&] (const DeviceReply&) { ++callbacks; });
    queue (requestB, neverMine, [&] (const DeviceReply&) { ++callbacks; });
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 1; }, 1000));

    // Called while requestA is waiting: both requests go without any callback, so the unit never
    // sees a repeat.
    io->removeAllMsgInList();
    pumpFor (1300);

    EXPECT_EQ (unit.numReceived(), 1);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (TransportTest, CheckResultsOneAndTwoResendAndAbandon)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->addListener (&protocol);
    io->scanPorts();

    const auto again = bytes ({ 0xf0, 0x0a, 0xf7 });
    const auto abandon = bytes ({ 0xf0, 0x0b, 0xf7 });
    const auto consumed = bytes ({ 0xf0, 0x0c, 0xf7 });

    // Result 1 resends the request at once and 2 abandons the whole queue; any other result, such
    // as 7, consumes the message, and -1 passes it on.
    queue (requestA, [&] (const MidiMessage& in, const KIV_MIDI_IO::SendData*) {
        if (sameBytes (in, again))
            return 1;
        if (sameBytes (in, abandon))
            return 2;
        if (sameBytes (in, consumed))
            return 7;
        return -1;
    });
    queue (requestB, neverMine);
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 1; }, 1000));

    unit.send (again);
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 2; }, 300)) << "result 1 resends at once";

    unit.send (consumed);
    ASSERT_TRUE (backend->waitUntilDelivered (1000));
    EXPECT_TRUE (protocol.messages.empty()) << "other results consume the message";

    unit.send (abandon);
    ASSERT_TRUE (backend->waitUntilDelivered (1000));
    EXPECT_EQ (io->getNumQueuedMessages(), 0) << "result 2 abandons the whole queue";
    EXPECT_TRUE (arrivalTimesOf (unit, requestB).empty());
}

TEST_F (TransportTest, FramesBodiesAndDropsEmptyRequests)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    struct Case
    {
        std::vector<uint8> given, sent;
    };
    // Only a body that already starts with 0xf0 and ends with 0xf7 goes out as given. Otherwise
    // both markers are added, even when one of them is already there, as the third and fourth
    // cases show.
    const std::vector<Case> cases {
        { { 0x01, 0x02, 0x03 }, { 0xf0, 0x01, 0x02, 0x03, 0xf7 } },
        { { 0xf0, 0x05, 0xf7 }, { 0xf0, 0x05, 0xf7 } },
        { { 0xf0, 0x06, 0x07 }, { 0xf0, 0xf0, 0x06, 0x07, 0xf7 } },
        { { 0x08, 0xf7 }, { 0xf0, 0x08, 0xf7, 0xf7 } },
    };

    for (auto& c : cases)
        io->addOutputMessageFromData (c.given.data(), (int) c.given.size(), {}, {}, true);

    // A null pointer and a zero length are both dropped, so the unit receives exactly the four
    // framed cases.
    io->addOutputMessageFromData (nullptr, 5, {}, {}, true);
    io->addOutputMessageFromData (cases[0].given.data(), 0, {}, {}, true);

    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= (int) cases.size(); }, 2000));
    // The extra wait gives any further send time to arrive before the count is checked.
    pumpFor (100);
    const auto received = unit.received();
    ASSERT_EQ (received.size(), cases.size());

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (rawBytes (received[i].message), cases[i].sent) << "case " << i;
}

TEST (TransportTrace, FormatsSixteenBytesALineWithABreakAfterTheLast)
{
    struct Case
    {
        int size;
        const char* text;
    };
    // Each byte prints as two hex digits and a space, sixteen to a line, and a newline follows the
    // last line. So exactly 16 bytes end with a full line followed by an empty one, and 0 bytes
    // give a lone newline.
    const Case cases[] = {
        { 0, "\n" },
        { 3, "00 01 02 \n" },
        { 16, "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n\n" },
        { 18, "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n10 11 \n" },
    };

    uint8 data[32];

    for (int i = 0; i < 32; ++i)
        data[i] = (uint8) i;

    for (auto& c : cases)
        EXPECT_EQ (KIV_MIDI_IO::formatTrace (data, c.size), String (c.text)) << c.size;
}

TEST_F (TransportTest, StandardOutputCarriesExactlyTheTraceOfEverySentMessage)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    // The immediate message first: the send thread may otherwise print the queued one
    // before this thread prints its own, and the order would be up to the scheduler.
    testutil::StdoutCapture capture;
    ASSERT_TRUE (io->sendMessageNow (MidiMessage::programChange (1, 5)));
    io->addControllerEvent (7, 100, 0, true);
    ASSERT_TRUE (pumpUntil ([&] { return unit.numReceived() >= 2; }, 1000));
    pumpFor (50);

    // Program change 5 on channel one traces as c0 05 and controller 7 with value 100 as b0 07 64;
    // each line is one message's trace.
    EXPECT_EQ (capture.finish(), "c0 05 \nb0 07 64 \n");
}

TEST_F (TransportTest, PartialSysexChunksReachListenersBeforeTheCompleteMessage)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->addListener (&protocol);
    io->scanPorts();
    // With 8-byte chunks, the 18-byte sysex gives two 8-byte partials and then the complete
    // message, which carries the last 2 bytes.
    backend->setPartialSysexChunkSize (unit.getInputId(), 8);

    std::vector<int> body (18, 0x11);
    body.front() = 0xf0;
    body.back() = 0xf7;
    HeapBlock<uint8> raw (body.size());

    for (size_t i = 0; i < body.size(); ++i)
        raw[i] = (uint8) body[i];

    unit.send (MidiMessage (raw.get(), (int) body.size(), 0.0));
    ASSERT_TRUE (backend->waitUntilDelivered (1000));

    const auto entries = messageEntries (protocol);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0], "protocol partial 8");
    EXPECT_EQ (entries[1], "protocol partial 8");
    EXPECT_TRUE (entries[2].startsWith ("protocol f0"));
}

// The message thread turns knobs as fast as it can while the unit streams replies
// and control changes. Every handler on the MIDI thread hands its work over with
// callAsync, never waiting for the message thread under a transport lock; if any
// path did wait, this would hang and the watchdog would end the run.
TEST_F (TransportTest, KnobTurnsWhileTheUnitStreamsNeverDeadlock)
{
    FakeMidiDevice unit (backend, "Ostravel");
    // No auto-connect listener is given here; panel is registered below for the same name, so
    // panel is the listener that sees the incoming traffic.
    createTransport (nullptr);

    struct HandOver : public KIV_MIDI_IO::Listener
    {
        void handleIncomingMidiMessage (MidiInput*, const MidiMessage&) override
        {
            // Stays true only if every call found the transport lock held.
            lockedOnEntry = lockedOnEntry && KIV_MIDI_IO::isHoldingTransportLock();
            ++posted;
            // Counting is handed to the message thread instead of waiting for that thread while
            // the lock is held.
            MessageManager::callAsync ([this] { ++handled; });
        }

        std::atomic<int> posted { 0 }, handled { 0 };
        std::atomic<bool> lockedOnEntry { true };
    } panel;

    io->addAutoConnectName ("Ostravel", &panel);
    io->scanPorts();
    ASSERT_TRUE (io->isInputOpen());

    const auto ack = bytes ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x42, 0xf7 });
    // Every sysex request is answered with the ack and a controller change, and every controller
    // change is echoed back, so each knob turn adds input traffic.
    unit.setResponder ([&] (const MidiMessage& m) -> std::vector<MidiMessage> {
        if (m.isSysEx())
            return { ack, MidiMessage::controllerEvent (1, 7, 3) };

        return { MidiMessage::controllerEvent (1, m.getControllerNumber(), m.getControllerValue()) };
    });

    std::atomic<bool> finished { false };
    // Up to 1200 sleeps of 100 ms, about two minutes, pass before the run is aborted.
    std::thread watchdog ([&] {
        for (int i = 0; i < 1200 && ! finished; ++i)
            Thread::sleep (100);

        if (! finished)
        {
            std::fprintf (stderr, "deadlock: knob turns and device traffic stopped making progress\n");
            std::abort();
        }
    });

    std::atomic<int> completions { 0 }, completionsHandled { 0 };
    // A player sweeping pedals far faster than a MIDI cable could carry (which is
    // about a thousand control changes a second), but not so fast that the stream
    // alone would starve every other thread of the transport's locks.
    std::atomic<bool> stream { true };
    std::thread player ([&] {
        // Controllers 20 to 59 with values cycling through 0 to 127; a 1 ms sleep after every
        // eighth send keeps the stream bursty but bounded.
        for (int i = 0; stream && i < 30000; ++i)
        {
            unit.send (MidiMessage::controllerEvent (1, 20 + (i % 40), i % 128));

            if (i % 8 == 0)
                Thread::sleep (1);
        }
    });

    // A fixed seed gives the same knob sequence on every run.
    Random rng (42);
    const int rounds = 5000;

    for (int round = 0; round < rounds; ++round)
    {
        io->addControllerEvent (rng.nextInt (128), rng.nextInt (128), 0, false);

        if (round % 10 == 0)
        {
            const auto req = bytes ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x02, 0xf7 });
            queue (
                req,
                [&] (const MidiMessage& in, const KIV_MIDI_IO::SendData* request) {
                if (! sameBytes (in, ack))
                    return -1;

                request->callback (DeviceReply { Reply::PresetWritesDone {} });
                return 0;
                },
                [&] (const DeviceReply&) {
                ++completions;
                // The completion also only posts its follow-up to the message thread.
                MessageManager::callAsync ([&] { ++completionsHandled; });
            },
                false);
        }

        // Every 25th round runs the message loop for 1 ms, so posted work keeps draining while the
        // knobs turn.
        if (round % 25 == 0)
            MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stream = false;
    player.join();

    // Each request waits for its ack, so the queue can take long to empty; the three waits
    // together stay under the watchdog's two minutes.
    EXPECT_TRUE (pumpUntil ([&] { return io->getNumQueuedMessages() == 0; }, 60000));
    ASSERT_TRUE (backend->waitUntilDelivered (10000));
    // Every callAsync posted from the MIDI thread and from the completions must have run.
    EXPECT_TRUE (pumpUntil ([&] { return panel.handled == panel.posted && completionsHandled == completions; }, 10000));

    finished = true;
    watchdog.join();

    // More than one incoming message per round, since every knob turn is echoed and the stream
    // adds more.
    EXPECT_GT (panel.posted.load(), rounds);
    EXPECT_GT (completions.load(), 0);
    EXPECT_TRUE (panel.lockedOnEntry) << "listeners run under the transport's locks";
}

TEST_F (TransportTest, DestroyingTheTransportWithTrafficInFlightCallsNothingAndReturnsPromptly)
{
    FakeMidiDevice unit (backend, "Ostravel");
    RecordingListener protocol ("protocol");
    createTransport (&protocol);
    io->scanPorts();

    std::atomic<int> callbacks { 0 };

    // Twenty requests that no reply can claim, queued with callbacks that count, while the unit
    // streams controller changes.
    for (int i = 0; i < 20; ++i)
        queue (requestA, neverMine, [&] (const DeviceReply&) { ++callbacks; });

    std::atomic<bool> stream { true };
    std::thread player ([&] { while (stream) { unit.send (MidiMessage::controllerEvent (1, 1, 1)); Thread::sleep (1); } });

    pumpFor (100);
    const auto start = Time::getMillisecondCounterHiRes();
    // Destruction is timed while requests are queued and input arrives every millisecond.
    io.reset();
    const auto took = Time::getMillisecondCounterHiRes() - start;

    stream = false;
    player.join();

    EXPECT_LT (took, 2000.0);
    // Destruction must finish within 2 s, and none of the queued requests may call back.
    EXPECT_EQ (callbacks.load(), 0);
}
