// PresetSync on its own, against the simulated unit: no panel, no command line, just
// the transport, the protocol object and the sync, wired as an owner wires them. A
// write that works must leave the new presets on the unit and the old ones in the
// backup; every way a sync can end early must say exactly which presets reached the
// unit and must not let a forgotten request reach it afterwards.
#include "presets/PresetBackups.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileBuilder.h"
#include "presets/PresetSync.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "transport/utilities/DeviceEventQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using presetfiles::TempFolder;
using Dump = PresetFile::Dump;
using Result = PresetSync::Outcome::Result;
using Phase = PresetSync::Phase;
using Reads = PresetSync::BackupReads;

/** A preset as a file brings it: `index` is where it goes, the dump keeps the place
    it was exported from (a single preset may go somewhere else). */
PresetFile::Preset presetFor (int index, const char* name, int exportedFrom = -1)
{
    const auto bytes = presetfiles::dumpBytes (exportedFrom < 0 ? index : exportedFrom, name);
    PresetFile::Preset p;
    p.index = index;
    std::copy (bytes.begin(), bytes.end(), p.dump.begin());
    return p;
}

/** Whether `stored` is `p` as written to its place: the write's index, then the
    preset's own bytes. The header differs by design (a dump is command 07). */
bool holds (const Dump& stored, const PresetFile::Preset& p)
{
    constexpr auto at = PresetData::indexOffset;
    return stored[at] == p.index && std::equal (p.dump.begin() + at + 1, p.dump.end(), stored.begin() + at + 1);
}

juce::String nameIn (const Dump& d)
{
    return PresetData::decodeName (d.data() + PresetData::nameOffset, PresetData::nameSize);
}

std::vector<int> placesOf (const std::vector<PresetFile::Preset>& presets)
{
    std::vector<int> v;
    for (auto& p : presets)
        v.push_back (p.index);
    std::sort (v.begin(), v.end());
    return v;
}

/** The transport on the virtual backend with the simulated unit, the protocol object
    and a sync, wired as the main panel and the command line wire them: replies come
    on the MIDI thread and reach the sync through a DeviceEventQueue, and so do a lost
    port and a cancel. */
struct SyncRig : private ostravel::KIV_MIDI_IO::Listener
{
    SyncRig()
    {
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        io = std::make_unique<ostravel::KIV_MIDI_IO>();
        transmission.io = io.get();
        io->addListener (&transmission);
        io->addListener (this);
        io->addAutoConnectName ("Ostravel", &transmission);

        sync = std::make_unique<PresetSync> (transmission, [this] { return makeCallback(); });
        sync->onFinished = [this] (const PresetSync::Outcome& o) { outcomes.push_back (o); };
    }

    ~SyncRig() override
    {
        // The transport's threads may still call back: they must find the queue
        // closed, never a sync that is gone.
        events.shutDown();
        io.reset();
        transmission.io = nullptr;
        sync.reset();
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
        ostravel::KivMessageManager::deleteInstance();
    }

    bool isConnected() const { return io->isInputOpen() && io->isOutputOpen(); }

    bool connect()
    {
        io->scanPorts();
        return testutil::pumpUntil ([this] { return isConnected(); }, 5000) && unit->waitUntilIdle (2000);
    }

    /** The editor's copies as a finished read-out leaves them. */
    void editorHasReadTheUnit()
    {
        const juce::ScopedLock sl (transmission.presetLock);

        for (int i = 0; i < PresetData::numPresets; ++i)
        {
            const auto d = unit->getPreset (i);
            std::memcpy (transmission.presets[i], d.data(), d.size());
        }
    }

    std::vector<Dump> unitPresets() const
    {
        std::vector<Dump> v;
        for (int i = 0; i < PresetData::numPresets; ++i)
            v.push_back (unit->getPreset (i));
        return v;
    }

    std::vector<Dump> editorCopies() const
    {
        std::vector<Dump> v;
        for (int i = 0; i < PresetData::numPresets; ++i)
            v.push_back (PresetFile::copyDump (transmission, i));
        return v;
    }

    int writesReceived() const { return unit->getSysExCount (0x70, 0x08); }
    int readsReceived() const { return unit->getSysExCount (0x70, 0x06); }

    /** Pumps until the sync has been heard to end. */
    bool finished (int timeoutMs = 20000)
    {
        return testutil::pumpUntil ([this] { return ! outcomes.empty(); }, timeoutMs);
    }

    /** What the sync's window does when the user presses Cancel. */
    void cancel()
    {
        io->removeAllMsgInList();
        io->callCancelOnListeners();
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    DeviceEventQueue events;
    std::unique_ptr<ostravel::KIV_MIDI_IO> io;
    KivMidiTransmission transmission;
    std::unique_ptr<PresetSync> sync;
    std::vector<PresetSync::Outcome> outcomes;

private:
    ostravel::KIV_MIDI_IO::Callback makeCallback()
    {
        // MIDI thread, transport locks held: hand over a copy, never wait.
        return [this] (const DeviceReply& reply) { events.post ([this, reply] { handleReply (reply); }); };
    }

    void handleReply (const DeviceReply& reply)
    {
        if (const auto* readBack = reply.as<Reply::PresetReadBack>())
            sync->readBack (readBack->index, readBack->dump.data(), (int) readBack->dump.size());
        else if (const auto* ack = reply.as<Reply::PresetWriteAcknowledged>())
            sync->acknowledged (ack->index);
        else if (reply.as<Reply::PresetWritesDone>() != nullptr)
            sync->writesDone();
    }

    void deviceConnectChange (bool connected, bool, juce::String) override
    {
        if (! connected)
            events.post ([this] { sync->connectionLost(); });
    }

    void cancelAllOutputMessages() override
    {
        // At once, before the replies already handed over can queue anything more;
        // the end behind them: acknowledgements on their way still count for what
        // reached the unit.
        sync->cancelRequested();
        events.post ([this] { sync->cancelled(); });
    }
};

class PresetSyncTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (connectFreshRig()); }

    bool connectFreshRig()
    {
        rig.reset(); // one backend at a time
        rig = std::make_unique<SyncRig>();

        if (! rig->connect())
            return false;

        rig->editorHasReadTheUnit();
        return true;
    }

    TempFolder tmp;
    std::unique_ptr<SyncRig> rig;
};
} // namespace

//==============================================================================
TEST_F (PresetSyncTest, AVerifiedWriteLeavesTheNewPresetsOnTheUnitAndWhatItHeldBeforeInTheBackup)
{
    // Changed on the unit behind the editor's back and never written: whether the
    // backup holds its new or its stale version tells where the backup came from.
    const int bystander = 100;

    struct Case
    {
        const char* what;
        std::vector<PresetFile::Preset> presets;
        Reads reads;
        int repliesLost; // the transport repeats a write whose acknowledgement is lost
        int replyDelay = 0;
        int stallTimeout = PresetSync::stallTimeoutMs;
    };

    const Case cases[] = {
        { "one preset exported from place 2, written to place 5", { presetFor (5, "Lead", 2) }, Reads::overwritten, 0 },
        { "two presets", { presetFor (70, "Crunch"), presetFor (5, "Clean") }, Reads::overwritten, 0 },
        { "two presets, all 128 read for the backup", { presetFor (6, "Fuzz"), presetFor (71, "Ambient") }, Reads::all, 0 },
        { "two presets, the first acknowledgement lost", { presetFor (7, "Slap"), presetFor (72, "Swell") }, Reads::overwritten, 1 },
        // Longer in all than the stall time, but every answer comes well within it.
        { "three presets from a slow unit", { presetFor (8, "Slow A"), presetFor (9, "Slow B"), presetFor (73, "Slow C") }, Reads::overwritten, 0, 200, 800 },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& unit = *rig->unit;
        auto& sync = *rig->sync;
        const auto places = placesOf (c.presets);
        const auto tag = juce::String (++n);

        for (auto i : places)
            unit.renamePreset (i, "Held On Unit " + tag);

        unit.renamePreset (bystander, "Bystander " + tag);
        const auto unitHad = rig->unitPresets();
        const auto editorHad = rig->editorCopies();
        ASSERT_NE (nameIn (editorHad[(size_t) places[0]]), nameIn (unitHad[(size_t) places[0]])) << "the editor's copy must be stale";
        unit.clearLog();

        unit.setReplyDelay (c.replyDelay);
        sync.stallTimeout = c.stallTimeout;

        const auto folder = tmp.folder.getChildFile ("Backups " + tag);
        int heardBeforeWrites = 0;
        bool backupOnDiskFirst = false;

        ASSERT_EQ (sync.start (c.presets, folder, [&] {
            ++heardBeforeWrites;
            backupOnDiskFirst = sync.getBackupFile().existsAsFile();
            unit.dropNextReplies (c.repliesLost);
        }, c.reads), "");
        ASSERT_TRUE (rig->finished());
        testutil::pumpFor (50);
        ASSERT_EQ (rig->outcomes.size(), 1u) << "the outcome is heard once";
        const auto o = rig->outcomes[0];
        rig->outcomes.clear();

        EXPECT_EQ (o.result, Result::verified) << o.describe (rig->transmission);
        EXPECT_EQ (o.describe (rig->transmission), "Finished!");
        EXPECT_EQ (o.total, (int) places.size());
        EXPECT_EQ (o.confirmed, places);
        EXPECT_TRUE (o.differing.empty() && o.unconfirmed.empty() && o.unverified.empty());
        EXPECT_EQ (heardBeforeWrites, 1);
        EXPECT_TRUE (backupOnDiskFirst) << "the writes started before the backup was on disk";

        // The unit and the editor hold the new presets, and only those changed.
        const auto unitHas = rig->unitPresets();
        const auto editorHas = rig->editorCopies();

        for (auto& p : c.presets)
        {
            EXPECT_TRUE (holds (unitHas[(size_t) p.index], p)) << "place " << p.index << " holds " << nameIn (unitHas[(size_t) p.index]);
            EXPECT_TRUE (holds (editorHas[(size_t) p.index], p)) << "the editor shows " << nameIn (editorHas[(size_t) p.index]);
        }

        for (int i = 0; i < PresetData::numPresets; ++i)
        {
            if (! std::binary_search (places.begin(), places.end(), i))
            {
                EXPECT_TRUE (unitHas[(size_t) i] == unitHad[(size_t) i]) << "place " << i << " was not to be written";
            }
        }

        EXPECT_EQ (rig->writesReceived(), (int) places.size() + c.repliesLost);
        EXPECT_EQ (rig->readsReceived(), (c.reads == Reads::all ? 128 : (int) places.size()) + (int) places.size())
            << "read for the backup, then each written preset once more to check it";

        // The backup holds what the unit held, read afresh, even where the editor's
        // copy was stale; only the places not read come from the editor's copies.
        const auto backups = PresetBackups::list (folder);
        ASSERT_EQ (backups.size(), 1);
        EXPECT_EQ (backups[0], o.backup);
        EXPECT_EQ (sync.getBackupFile(), o.backup);
        const auto saved = PresetFile::read (o.backup);
        ASSERT_EQ (saved.kind, PresetFile::Contents::Kind::wholeSet) << saved.problem;
        ASSERT_EQ (saved.presets.size(), 128u);

        for (int i = 0; i < PresetData::numPresets; ++i)
        {
            const auto& expected = i == bystander && c.reads == Reads::overwritten ? editorHad[(size_t) i] : unitHad[(size_t) i];
            EXPECT_TRUE (saved.presets[(size_t) i].dump == expected)
                << "place " << i << ": the backup holds " << nameIn (saved.presets[(size_t) i].dump) << ", not " << nameIn (expected);
        }
    }
}

TEST_F (PresetSyncTest, WhenTheBackupCannotBeSavedNoPresetIsWritten)
{
    auto& unit = *rig->unit;
    auto& sync = *rig->sync;
    const auto blocked = presetfiles::writeBytes (tmp.folder, "plain file", { 0 }).getChildFile ("Backups");
    const auto unitHad = rig->unitPresets();
    unit.clearLog();

    // The unit is read first; the folder fails only when the backup is written.
    ASSERT_EQ (sync.start ({ presetFor (5, "Never Sent"), presetFor (6, "Never Sent") }, blocked), "");
    ASSERT_TRUE (rig->finished());
    const auto o = rig->outcomes[0];

    EXPECT_EQ (o.result, Result::notBackedUp);
    EXPECT_FALSE (o.ok());
    EXPECT_TRUE (o.problem.contains ("could not be backed up first, so nothing was written")) << o.problem;
    EXPECT_EQ (o.describe (rig->transmission), o.problem);
    EXPECT_TRUE (o.confirmed.empty());
    EXPECT_EQ (o.backup, juce::File());
    EXPECT_EQ (sync.getFailedBackupFile().getParentDirectory(), blocked);
    EXPECT_FALSE (sync.isBusy());

    // Past the transport's repeat: still no write.
    testutil::pumpFor (1200);
    EXPECT_EQ (rig->writesReceived(), 0);
    EXPECT_EQ (rig->readsReceived(), 2);
    EXPECT_EQ (rig->io->getNumQueuedMessages(), 0);
    EXPECT_TRUE (rig->unitPresets() == unitHad);
    EXPECT_EQ (rig->outcomes.size(), 1u);

    for (int i : { 5, 6 })
        EXPECT_TRUE (rig->editorCopies()[(size_t) i] == unitHad[(size_t) i]) << "the editor shows a preset never sent, at " << i;

    // Nothing is left half-done: with a folder that takes the file, the same write works.
    const auto fine = tmp.folder.getChildFile ("Backups");
    rig->outcomes.clear();
    ASSERT_EQ (sync.start ({ presetFor (5, "Sent Now") }, fine), "");
    ASSERT_TRUE (rig->finished());
    EXPECT_EQ (rig->outcomes[0].result, Result::verified);
    EXPECT_EQ (unit.getPresetName (5), "Sent Now");
    EXPECT_EQ (sync.getFailedBackupFile(), juce::File());
}

TEST_F (PresetSyncTest, ASyncCutShortSaysWhichPresetsReachedTheUnitAndNothingReachesItLater)
{
    using Act = std::function<void (SyncRig&)>;
    const Act unplug = [] (SyncRig& r) { r.unit->unplug(); };
    const Act plugIn = [] (SyncRig& r) {
        r.unit->plug();
        ASSERT_TRUE (testutil::pumpUntil ([&r] { return r.isConnected(); }, 5000));
    };
    const Act silence = [] (SyncRig& r) { r.unit->setSilent (true); };
    const Act speak = [] (SyncRig& r) { r.unit->setSilent (false); };
    const Act cancel = [] (SyncRig& r) { r.cancel(); };
    const Act nothing = [] (SyncRig&) {};

    constexpr int longWait = 5000, shortWait = 1000; // the port scan takes up to 1.1 s

    struct Case
    {
        const char* what;
        Phase phase; // the fault strikes in this phase
        int after;   // once this many of its reads or acknowledgements are in
        Act fault, recover;
        int stallTimeout;
        Result result;
        const char* says;
    };

    const Case cases[] = {
        { "unplugged while the backup is read", Phase::backingUp, 3, unplug, plugIn, longWait, Result::disconnected,
          "The unit was disconnected while its presets were read for the backup, so nothing was written." },
        { "silent while the backup is read", Phase::backingUp, 3, silence, speak, shortWait, Result::stalled,
          "The unit stopped answering while its presets were read for the backup, so nothing was written." },
        { "cancelled while the backup is read", Phase::backingUp, 3, cancel, nothing, longWait, Result::cancelled, "You pressed cancel!" },
        { "unplugged while writing", Phase::writing, 2, unplug, plugIn, longWait, Result::disconnected, "The unit was disconnected during the sync." },
        { "silent while writing", Phase::writing, 2, silence, speak, shortWait, Result::stalled, "The unit stopped answering during the sync." },
        { "cancelled while writing", Phase::writing, 2, cancel, nothing, longWait, Result::cancelled, "You pressed cancel!" },
        { "silent while the writes are checked", Phase::verifying, 0, silence, speak, shortWait, Result::stalled, "These reached it but could not be checked" },
    };

    std::vector<PresetFile::Preset> presets;
    for (int i = 40; i < 48; ++i)
        presets.push_back (presetFor (i, ("New " + std::to_string (i)).c_str()));

    const auto places = placesOf (presets);
    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (connectFreshRig());
        auto& unit = *rig->unit;
        auto& sync = *rig->sync;
        const auto unitHad = rig->unitPresets();
        const auto folder = tmp.folder.getChildFile ("Backups " + juce::String (++n));

        // Slow enough that the fault lands midway.
        unit.setReplyDelay (20);
        sync.stallTimeout = c.stallTimeout;

        bool struck = false;
        sync.onProgress = [&] {
            const auto phase = sync.getPhase();
            const int done = phase == Phase::backingUp ? sync.getReadForBackup() : phase == Phase::writing ? sync.getAcknowledged() : sync.getReadBack();

            if (! struck && phase == c.phase && done >= c.after)
            {
                struck = true;
                c.fault (*rig);
            }
        };

        ASSERT_EQ (sync.start (presets, folder), "");
        ASSERT_TRUE (rig->finished());
        ASSERT_TRUE (struck) << "the sync ended before the fault";

        // A write that left before the end may still be on its way to the unit; it
        // is the one "whose answer was cut off" below, not a write sent later.
        ASSERT_TRUE (unit.waitUntilIdle (2000));
        const auto queuedAtEnd = rig->io->getNumQueuedMessages();
        const auto writesAtEnd = rig->writesReceived();
        const auto o = rig->outcomes[0];
        const auto text = o.describe (rig->transmission);

        EXPECT_EQ (o.result, c.result) << text;
        EXPECT_TRUE (text.contains (c.says)) << text;
        EXPECT_EQ (queuedAtEnd, 0) << "a request left queued would still reach the unit";
        EXPECT_TRUE (o.differing.empty());

        const auto unitHas = rig->unitPresets();
        const auto editorHas = rig->editorCopies();

        if (c.phase == Phase::backingUp)
        {
            EXPECT_TRUE (o.confirmed.empty() && o.unconfirmed.empty());
            EXPECT_EQ (writesAtEnd, 0);
            EXPECT_EQ (o.backup, juce::File());
            EXPECT_TRUE (PresetBackups::list (folder).isEmpty());
            EXPECT_TRUE (unitHas == unitHad);
            EXPECT_TRUE (editorHas == unitHad) << "the editor shows presets that were never sent";
        }
        else
        {
            // Every preset is either confirmed or named as not confirmed.
            auto named = o.confirmed;
            named.insert (named.end(), o.unconfirmed.begin(), o.unconfirmed.end());
            std::sort (named.begin(), named.end());
            EXPECT_EQ (named, places);
            EXPECT_EQ (o.total, (int) places.size());
            EXPECT_EQ ((int) o.confirmed.size(), sync.getAcknowledged());
            EXPECT_EQ ((int) o.unverified.size(), (int) o.confirmed.size() - sync.getReadBack());

            if (c.phase == Phase::writing)
            {
                EXPECT_GE ((int) o.confirmed.size(), c.after);
                EXPECT_FALSE (o.unconfirmed.empty());
                EXPECT_EQ (o.unverified, o.confirmed) << "nothing was checked yet";
            }
            else
            {
                EXPECT_EQ (o.confirmed, places);
                EXPECT_FALSE (o.unverified.empty());
            }

            for (auto i : o.confirmed)
                EXPECT_TRUE (holds (unitHas[(size_t) i], presets[(size_t) (i - 40)])) << "confirmed, yet place " << i << " holds " << nameIn (unitHas[(size_t) i]);

            // The unit may have stored the one write whose answer was cut off; the
            // editor shows the old preset for each one not confirmed.
            int landedUnconfirmed = 0;

            for (auto i : o.unconfirmed)
            {
                const bool isNew = holds (unitHas[(size_t) i], presets[(size_t) (i - 40)]);
                EXPECT_TRUE (isNew || unitHas[(size_t) i] == unitHad[(size_t) i]) << i;
                EXPECT_TRUE (editorHas[(size_t) i] == unitHad[(size_t) i]) << "the editor shows " << nameIn (editorHas[(size_t) i]) << " at " << i;
                landedUnconfirmed += isNew ? 1 : 0;
            }

            EXPECT_LE (landedUnconfirmed, 1);

            const auto saved = PresetFile::read (o.backup);
            ASSERT_EQ (saved.presets.size(), 128u) << o.backup.getFullPathName();

            for (auto i : places)
                EXPECT_TRUE (saved.presets[(size_t) i].dump == unitHad[(size_t) i]) << i;
        }

        // Once the unit can answer again, no forgotten write or second outcome follows.
        c.recover (*rig);
        testutil::pumpFor (1200);
        EXPECT_EQ (rig->writesReceived(), writesAtEnd);
        EXPECT_EQ (rig->outcomes.size(), 1u);
        EXPECT_FALSE (sync.isBusy());
    }
}

TEST_F (PresetSyncTest, ACancelIsNotOvertakenByRequestsThatRepliesAlreadyInWouldQueue)
{
    // The replies the MIDI thread has handed over wait in the event queue for the
    // message loop, and the cancel is posted behind them. The loop is held still
    // here until the user has cancelled, so the replies that would set the next
    // step going are certain to be among them.
    struct Case
    {
        const char* what;
        Phase heldIn; // every reply of this phase is in, none applied yet
        bool written; // whether the presets reached the unit before the cancel
    };

    const Case cases[] = {
        { "the last backup read is in", Phase::backingUp, false },
        { "the last write is acknowledged", Phase::writing, true },
    };

    const std::vector<PresetFile::Preset> presets { presetFor (40, "Cancelled A"), presetFor (41, "Cancelled B") };
    const auto places = placesOf (presets);
    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (connectFreshRig());
        auto& unit = *rig->unit;
        auto& sync = *rig->sync;
        const auto unitHad = rig->unitPresets();
        const auto folder = tmp.folder.getChildFile ("Backups " + juce::String (++n));

        // Without turning the message loop. A request leaves the transport's queue
        // only once answered, after its reply has been handed over.
        const auto allAnswered = [this] {
            const auto end = juce::Time::getMillisecondCounter() + 5000;

            while (rig->io->getNumQueuedMessages() > 0)
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                juce::Thread::sleep (1);
            }

            return true;
        };

        ASSERT_EQ (sync.start (presets, folder), "");
        ASSERT_TRUE (allAnswered());

        if (c.heldIn == Phase::writing)
        {
            // The backup reads are applied and the writes go out while the MIDI
            // thread is kept from handing anything over: the drain would apply an
            // acknowledgement that came in meanwhile.
            {
                const juce::ScopedLock noReplyTakenNow (rig->io->incomingLock);
                rig->events.drain();
            }

            ASSERT_EQ (sync.getPhase(), Phase::writing);
            ASSERT_TRUE (allAnswered());
        }

        ASSERT_EQ (sync.getPhase(), c.heldIn);
        ASSERT_EQ (sync.getAcknowledged(), 0);
        ASSERT_GT (rig->events.getNumPending(), 0);
        ASSERT_TRUE (unit.waitUntilIdle (2000));
        const auto heardBeforeCancel = unit.getReceivedMessages().size();
        const int writesBefore = rig->writesReceived(), readsBefore = rig->readsReceived();

        rig->cancel();
        ASSERT_TRUE (rig->finished());
        testutil::pumpFor (1200); // past the transport's repeat

        ASSERT_EQ (rig->outcomes.size(), 1u);
        const auto o = rig->outcomes[0];
        EXPECT_EQ (o.result, Result::cancelled);
        EXPECT_EQ (unit.getReceivedMessages().size(), heardBeforeCancel)
            << "after the cancel the unit received " << rig->writesReceived() - writesBefore << " writes and "
            << rig->readsReceived() - readsBefore << " reads";
        EXPECT_EQ (rig->io->getNumQueuedMessages(), 0);

        // Acknowledged is confirmed, though never read back; nothing else was sent.
        EXPECT_EQ (o.confirmed, c.written ? places : std::vector<int> {});
        EXPECT_TRUE (o.unconfirmed.empty()) << "named as not confirmed: " << PresetSync::numbersOf (o.unconfirmed);
        EXPECT_EQ (o.unverified, o.confirmed);

        const auto unitHas = rig->unitPresets();
        const auto editorHas = rig->editorCopies();

        for (auto& p : presets)
        {
            const auto i = (size_t) p.index;
            EXPECT_TRUE (c.written ? holds (unitHas[i], p) : unitHas[i] == unitHad[i]) << "the unit holds " << nameIn (unitHas[i]) << " at " << i;
            EXPECT_TRUE (c.written ? holds (editorHas[i], p) : editorHas[i] == unitHad[i]) << "the editor shows " << nameIn (editorHas[i]) << " at " << i;
        }

        EXPECT_EQ (PresetBackups::list (folder).size(), c.written ? 1 : 0);

        // The next sync is not held back by this cancel.
        rig->outcomes.clear();
        ASSERT_EQ (sync.start ({ presetFor (50, "After Cancel") }, folder), "");
        ASSERT_TRUE (rig->finished());
        EXPECT_EQ (rig->outcomes[0].result, Result::verified) << rig->outcomes[0].describe (rig->transmission);
        EXPECT_EQ (unit.getPresetName (50), "After Cancel");
    }
}

TEST_F (PresetSyncTest, APresetTheUnitStoresDifferentlyIsNamedAndShownAsTheUnitHoldsIt)
{
    auto& unit = *rig->unit;
    auto& sync = *rig->sync;
    const std::vector<PresetFile::Preset> presets { presetFor (10, "Garbled"), presetFor (11, "Kept"), presetFor (12, "Kept Too") };

    unit.garbleNextPresetWrites (1);
    ASSERT_EQ (sync.start (presets, tmp.folder.getChildFile ("Backups")), "");
    ASSERT_TRUE (rig->finished());
    const auto o = rig->outcomes[0];
    const auto text = o.describe (rig->transmission);

    EXPECT_EQ (o.result, Result::differs) << text;
    EXPECT_EQ (o.confirmed, placesOf (presets));
    EXPECT_EQ (o.differing, std::vector<int> { 10 });
    EXPECT_TRUE (o.unconfirmed.empty() && o.unverified.empty());
    EXPECT_TRUE (text.contains ("1 of 3 presets came back from the unit different from what was sent:\n03 C.")) << text;
    EXPECT_FALSE (text.contains ("03 D.")) << text;
    EXPECT_TRUE (text.contains (o.backup.getFullPathName())) << text;
    EXPECT_TRUE (o.backup.existsAsFile());

    // The editor shows what the unit really holds, the garbled one included.
    const auto unitHas = rig->unitPresets();
    const auto editorHas = rig->editorCopies();
    EXPECT_FALSE (holds (unitHas[10], presets[0]));
    EXPECT_TRUE (editorHas[10] == unitHas[10]) << nameIn (editorHas[10]) << " / " << nameIn (unitHas[10]);
    EXPECT_TRUE (holds (unitHas[11], presets[1]) && holds (unitHas[12], presets[2]));
}

TEST_F (PresetSyncTest, ARefusedStartTouchesNeitherTheUnitNorTheEditorNorARunningSync)
{
    auto& unit = *rig->unit;
    auto& sync = *rig->sync;

    // A second start while a sync runs must leave the first one as it was.
    unit.setReplyDelay (20);
    ASSERT_EQ (sync.start ({ presetFor (20, "First"), presetFor (21, "Second") }, tmp.folder.getChildFile ("Backups")), "");
    EXPECT_TRUE (sync.start ({ presetFor (30, "Intruder") }, tmp.folder.getChildFile ("Other")).contains ("still running"));
    ASSERT_TRUE (rig->finished());
    EXPECT_EQ (rig->outcomes[0].result, Result::verified);
    EXPECT_EQ (rig->outcomes[0].confirmed, (std::vector<int> { 20, 21 }));
    EXPECT_EQ (unit.getPresetName (21), "Second");
    EXPECT_NE (unit.getPresetName (30), "Intruder");
    EXPECT_FALSE (tmp.folder.getChildFile ("Other").exists());
    rig->outcomes.clear();
    unit.setReplyDelay (0);

    auto highByte = presetFor (3, "High Byte");
    highByte.dump[50] = 0x80;
    auto otherCommand = presetFor (3, "Other Command");
    otherCommand.dump[7] = 0x08;

    struct Case
    {
        const char* what;
        std::vector<PresetFile::Preset> presets;
        bool unplugFirst;
        const char* says;
    };

    const Case cases[] = {
        { "nothing to write", {}, false, "no presets to write" },
        { "a place past the last", { presetFor (2, "Fine"), presetFor (128, "Nowhere", 2) }, false, "cannot be sent to the unit, so nothing was written" },
        { "a byte a MIDI message cannot carry", { presetFor (2, "Fine"), highByte }, false, "cannot be sent to the unit, so nothing was written" },
        { "a dump of another kind", { otherCommand }, false, "cannot be sent to the unit, so nothing was written" },
        { "the unit unplugged", { presetFor (2, "Fine") }, true, "not connected, so nothing was written" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.unplugFirst)
        {
            unit.unplug();
            ASSERT_TRUE (testutil::pumpUntil ([this] { return ! rig->io->isInputOpen() && ! rig->io->isOutputOpen(); }, 5000));
        }

        ASSERT_TRUE (unit.waitUntilIdle (2000));
        unit.clearLog();
        const auto unitHad = rig->unitPresets();
        const auto editorHad = rig->editorCopies();
        const auto folder = tmp.folder.getChildFile ("Refused");

        const auto problem = sync.start (c.presets, folder);
        EXPECT_TRUE (problem.contains (c.says)) << problem;
        EXPECT_FALSE (sync.isBusy());

        testutil::pumpFor (200);
        EXPECT_TRUE (unit.getReceivedMessages().empty());
        EXPECT_EQ (rig->io->getNumQueuedMessages(), 0);
        EXPECT_FALSE (folder.exists());
        EXPECT_TRUE (rig->outcomes.empty()) << "nothing started, so nothing ends";
        EXPECT_TRUE (rig->editorCopies() == editorHad);
        EXPECT_TRUE (rig->unitPresets() == unitHad);
    }
}

TEST (PresetSyncReport, LongListsNamePlacesInOrderWithRunsAsRanges)
{
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));

    auto range = [] (int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i)
            v.push_back (i);
        return v;
    };

    const std::pair<std::vector<int>, juce::String> cases[] = {
        { range (0, 127), "01 A." + dash + "32 D." },
        { { 4 }, "02 A." },
        { { 3, 4 }, "01 D., 02 A." }, // two read better as two than as a range
        { { 9, 0, 1, 2, 5, 2 }, "01 A." + dash + "01 C., 02 B., 03 B." },
        { { 3, 4, 5, 40, 41, 42, 43, 127 }, "01 D." + dash + "02 B., 11 A." + dash + "11 D., 32 D." },
        { {}, "" },
    };

    for (auto& [indices, expected] : cases)
        EXPECT_EQ (PresetSync::numbersOf (indices), expected) << expected;

    // A sync cut short after 20 of 128: the rest as one range, not 108 numbers.
    PresetSync::Outcome o;
    o.result = Result::disconnected;
    o.total = 128;
    o.confirmed = range (0, 19);
    o.unconfirmed = range (20, 127);
    const auto text = o.describe (PresetData());
    EXPECT_TRUE (text.contains ("20 of 128 presets reached the unit.")) << text;
    EXPECT_TRUE (text.contains ("\n06 A." + dash + "32 D.")) << text;
}
