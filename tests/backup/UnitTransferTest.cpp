// The whole unit read and written back against the simulated unit: the transport,
// the protocol object and the transfer, wired as the main panel and the command line
// wire them. A backup must hold exactly what the unit holds; a restore must leave
// the unit holding the file, keep the unit as it was first, and say truthfully which
// parts and presets did not check out.
#include "backup/UnitFileBuilder.h"
#include "backup/UnitTransfer.h"
#include "ir/IRListFile.h"
#include "presets/PresetBackups.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "transport/utilities/DeviceEventQueue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Result = UnitTransfer::Outcome::Result;
using Parts = UnitTransfer::Parts;

// Tests UnitTransfer against SimulatedUnit over a virtual MIDI backend, checking results against
// the simulation's own state rather than against what came back over MIDI. TransferRig puts
// together the config path, the default IR library, the backend (installed into MidiPortLayer and
// shared with the simulated unit), a MIDI IO that feeds KivMidiTransmission, and a transfer that
// posts its work to a DeviceEventQueue. Tests call connect first, then startReading or
// startRestore, and wait with finished. Each completed transfer adds one Outcome to outcomes.
// held() reads presets, table, settings and volumes straight from the simulation, and
// writesReceived counts the write messages the unit received.
struct TransferRig
{
    TransferRig()
    {
        ostravel::ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
        library.initAllDefaultIR();

        // The backend is installed before the simulated unit and the MIDI IO are created, so both
        // work on the same virtual ports.
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        io = std::make_unique<ostravel::KIV_MIDI_IO>();
        transmission.io = io.get();
        io->addListener (&transmission);
        io->addAutoConnectName ("Ostravel", &transmission);

        // The transfer hands its work to the event queue instead of running it inline. Outcomes
        // arrive through onFinished while pumpUntil waits.
        transfer = std::make_unique<UnitTransfer> (transmission, library, [this] (std::function<void()> work) { events.post (std::move (work)); });
        transfer->onFinished = [this] (const UnitTransfer::Outcome& o) { outcomes.push_back (o); };
    }

    ~TransferRig()
    {
        // The queue is shut down first so that no posted work runs against objects that are about
        // to be destroyed. The IO is reset before transmission loses its pointer to it, and the
        // backend is cleared last, after the unit.
        events.shutDown();
        io.reset();
        transmission.io = nullptr;
        transfer.reset();
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
        ostravel::KivMessageManager::deleteInstance();
        backups.deleteRecursively();
    }

    bool connect()
    {
        io->scanPorts();
        // Succeeds only if both ports open within 5 seconds and the unit then goes idle within 2
        // seconds. The auto-connect name given above is what lets scanPorts open them.
        return testutil::pumpUntil ([this] { return io->isInputOpen() && io->isOutputOpen(); }, 5000) && unit->waitUntilIdle (2000);
    }

    bool finished (int timeoutMs = 20000)
    {
        return testutil::pumpUntil ([this] { return ! outcomes.empty(); }, timeoutMs);
    }

    UnitFile::Contents readUnit()
    {
        // outcomes is cleared first, so back() is this read's result. If the read times out, empty
        // contents are returned and the EXPECTs record the failure.
        outcomes.clear();
        EXPECT_EQ (transfer->startReading(), "");
        EXPECT_TRUE (finished());
        return outcomes.empty() ? UnitFile::Contents {} : outcomes.back().unit;
    }

    /** The unit's state, asked of the simulation itself. */
    struct Held
    {
        std::vector<SimulatedUnit::PresetDump> presets;
        SimulatedUnit::ControllerTable table;
        juce::uint8 system, pedal;
        SimulatedUnit::Volumes volumes;
    };

    Held held() const
    {
        Held h { {}, unit->getControllerTable(), unit->getSystemSettings(), unit->getExpressionPedal(), unit->getIrVolumes() };

        for (int i = 0; i < PresetData::numPresets; ++i)
            h.presets.push_back (unit->getPreset (i));

        return h;
    }

    /** Writes that reached the unit: presets, table, settings, uploads, volumes. */
    int writesReceived() const
    {
        // A sum of the SysEx counts for the four write messages. Tests that expect nothing to have
        // been written compare it with 0.
        return unit->getSysExCount (0x70, 0x08) + unit->getSysExCount (0x70, 0x02) + unit->getSysExCount (0x70, 0x50)
               + unit->getSysExCount (0x70, 0x58);
    }

    presetfiles::TempFolder tmp;
    // The folder is created only when a restore makes its backup, so its absence shows that no
    // backup was taken.
    juce::File backups = tmp.folder.getChildFile ("Backups");
    IR_DataList library;
    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<ostravel::KIV_MIDI_IO> io;
    KivMidiTransmission transmission;
    DeviceEventQueue events;
    std::unique_ptr<UnitTransfer> transfer;
    std::vector<UnitTransfer::Outcome> outcomes;
};

/** The unit's state with every part changed: presets 5 and 9 renamed, slot 3 given
    another response, other volumes, settings and table. */
UnitFile::Contents changedFrom (UnitFile::Contents c)
{
    // Only presets 5 and 9 are renamed, so a restore has exactly two presets that differ.
    for (int place : { 5, 9 })
        PresetData::encodeName ("Restored " + juce::String (place), c.presets[(size_t) place].dump.data() + PresetData::nameOffset);

    auto record = unitfiles::irRecord (41);
    record.isBuiltIn = 0;
    c.irs[3] = record;
    c.volumes = { 10, 20, 30, 40, 60, 70, 80, 90 };
    c.systemSettings = (juce::uint8) (c.systemSettings ^ 0x01);
    c.expressionPedalSettings = (juce::uint8) (c.expressionPedalSettings ^ 0x08);
    // Adding 1 and masking with 0x7f keeps the controller in MIDI range, so 127 wraps to 0 and the
    // value always changes.
    c.table.controllers[4] = (juce::uint8) ((c.table.controllers[4] + 1) & 0x7f);
    return c;
}

bool sameSamples (const SimIrSlot& slot, const IRRecord& record)
{
    // Compares as many samples as the simulated slot holds against the start of the record's
    // sample array.
    return std::equal (slot.samples.begin(), slot.samples.end(), record.samples);
}
} // namespace

TEST (UnitTransfer, ABackupHoldsExactlyWhatTheUnitHoldsAndTheLibrarysResponses)
{
    TransferRig rig;
    ASSERT_TRUE (rig.connect());

    const auto c = rig.readUnit();
    ASSERT_EQ (rig.outcomes.size(), 1u);
    EXPECT_TRUE (rig.outcomes[0].ok()) << rig.outcomes[0].describe();

    const auto h = rig.held();
    ASSERT_EQ (c.presets.size(), 128u);

    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        EXPECT_EQ (c.presets[(size_t) i].index, i);
        // The comparison starts at indexOffset, so bytes before a dump's index byte are not
        // compared.
        EXPECT_TRUE (std::equal (h.presets[(size_t) i].begin() + PresetData::indexOffset, h.presets[(size_t) i].end(),
                                 c.presets[(size_t) i].dump.begin() + PresetData::indexOffset))
            << "preset " << i;
    }

    EXPECT_EQ (std::memcmp (&c.table, h.table.data(), sizeof (c.table)), 0);
    EXPECT_EQ (c.systemSettings, h.system);
    EXPECT_EQ (c.expressionPedalSettings, h.pedal);
    EXPECT_EQ (c.volumes, h.volumes);
    EXPECT_EQ (c.firmwareVersion, rig.unit->getFirmwareVersion());
    ASSERT_EQ (c.irs.size(), 8u);

    for (int s = 0; s < irSlotCount; ++s)
        EXPECT_EQ (std::memcmp (&c.irs.at (s), rig.library.getEffectiveIR (s), sizeof (IRRecord)), 0) << "slot " << s;

    // What was read goes through the file unchanged.
    const auto file = rig.tmp.folder.getChildFile ("unit.kivunit");
    ASSERT_TRUE (UnitFile::write (file, c));
    const auto back = UnitFile::read (file);
    ASSERT_TRUE (back.ok()) << back.problem;
    // Comparing the two payloads shows that the read result survives a file round trip in every
    // byte the format writes.
    EXPECT_EQ (UnitFile::makePayload (back.contents), UnitFile::makePayload (c));
}

TEST (UnitTransfer, ARestoreWritesEveryPartChecksItAndKeepsTheUnitAsItWasFirst)
{
    TransferRig rig;
    ASSERT_TRUE (rig.connect());
    const auto before = rig.readUnit();
    const auto heldBefore = rig.held();
    auto file = changedFrom (before);

    // A digest that does not match the samples (a damaged or hand-made file) is not
    // what the library keeps.
    std::memset (file.irs.at (3).md5, '0', 32);

    rig.outcomes.clear();
    rig.unit->clearLog();
    ASSERT_EQ (rig.transfer->startRestore (file, Parts {}, rig.backups), "");
    ASSERT_TRUE (rig.finished (60000));

    const auto& o = rig.outcomes[0];
    EXPECT_EQ (o.result, Result::done) << o.describe();
    // 2 written + 126 already there = 128. Only the two renamed presets are sent, while every
    // response slot is uploaded.
    EXPECT_EQ (o.presetsWritten, 2);
    EXPECT_EQ (o.presetsAlreadyThere, 126);

    // Only the presets that differ went out; all eight responses did.
    EXPECT_EQ (rig.unit->getSysExCount (0x70, 0x08), 2);
    EXPECT_EQ (rig.unit->getIrUploadsStored(), 8);

    const auto h = rig.held();
    for (int i = 0; i < PresetData::numPresets; ++i)
        EXPECT_TRUE (PresetFile::samePreset (PresetFile::Dump (h.presets[(size_t) i]), file.presets[(size_t) i].dump)) << "preset " << i;

    EXPECT_EQ (std::memcmp (&file.table, h.table.data(), sizeof (file.table)), 0);
    EXPECT_EQ (h.system, file.systemSettings);
    EXPECT_EQ (h.pedal, file.expressionPedalSettings);
    EXPECT_EQ (h.volumes, file.volumes);
    EXPECT_TRUE (sameSamples (rig.unit->getIrSlot (3), file.irs.at (3)));

    // The library follows the unit: slot 3 has the file's response, which the
    // configuration file keeps.
    ASSERT_NE (rig.library.getUserIR (3), nullptr);
    EXPECT_EQ (irFieldText (rig.library.getUserIR (3)->displayName), irFieldText (file.irs.at (3).displayName));
    // The library stores a digest computed from the samples, not the zeros in the file.
    EXPECT_EQ (irFieldText (rig.library.getUserIR (3)->md5), computeIRDigest (file.irs.at (3)));
    IR_DataList reloaded;
    // Reloading from the configuration file still finds a user response for slot 3, so the change
    // was saved as well as held in memory.
    ASSERT_TRUE (importIRList (reloaded, {}));
    ASSERT_NE (reloaded.getUserIR (3), nullptr);

    // The backup is the unit as it was, whole.
    ASSERT_TRUE (o.backup.existsAsFile());
    EXPECT_EQ (PresetBackups::list (rig.backups, PresetBackups::unitSeries).size(), 1);
    const auto kept = UnitFile::read (o.backup);
    ASSERT_TRUE (kept.ok()) << kept.problem;
    // The backup is made before any writes, so it holds the unit's earlier settings, volumes and
    // presets.
    EXPECT_EQ (kept.contents.systemSettings, heldBefore.system);
    EXPECT_EQ (kept.contents.volumes, heldBefore.volumes);
    EXPECT_TRUE (PresetFile::samePreset (kept.contents.presets[5].dump, PresetFile::Dump (heldBefore.presets[5])));
}

TEST (UnitTransfer, OnlyThePartsChosenAreWritten)
{
    // Parts is filled in the order presets, irs, settings, table, matching the expectations that
    // follow. Volumes are expected to change only when responses are written.
    const struct
    {
        Parts parts;
        bool presets, irs, settings, table;
    } cases[] = {
        { { false, false, true, false }, false, false, true, false },
        { { true, false, false, true }, true, false, false, true },
        { { false, true, false, false }, false, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parts.describe());
        TransferRig rig;
        ASSERT_TRUE (rig.connect());
        const auto before = rig.held();
        const auto file = changedFrom (rig.readUnit());

        rig.outcomes.clear();
        rig.unit->clearLog();
        ASSERT_EQ (rig.transfer->startRestore (file, c.parts, rig.backups), "");
        ASSERT_TRUE (rig.finished (60000));
        EXPECT_EQ (rig.outcomes[0].result, Result::done) << rig.outcomes[0].describe();

        const auto h = rig.held();
        EXPECT_EQ (PresetFile::samePreset (PresetFile::Dump (h.presets[5]), file.presets[5].dump), c.presets);
        EXPECT_EQ (PresetFile::samePreset (PresetFile::Dump (h.presets[5]), PresetFile::Dump (before.presets[5])), ! c.presets);
        EXPECT_EQ (rig.unit->getIrUploadsStored() > 0, c.irs);
        EXPECT_EQ (h.volumes == file.volumes, c.irs);
        EXPECT_EQ (h.system == file.systemSettings, c.settings);
        EXPECT_EQ (h.table == before.table, ! c.table);
    }
}

TEST (UnitTransfer, AFileFromNewerFirmwareIsRefusedBeforeAnythingIsWritten)
{
    TransferRig rig;
    ASSERT_TRUE (rig.connect());
    auto file = changedFrom (rig.readUnit());
    // One above the unit's firmware version is enough for a refusal.
    file.firmwareVersion = rig.unit->getFirmwareVersion() + 1;

    rig.outcomes.clear();
    rig.unit->clearLog();
    ASSERT_EQ (rig.transfer->startRestore (file, Parts {}, rig.backups), "");
    ASSERT_TRUE (rig.finished());

    const auto& o = rig.outcomes[0];
    EXPECT_EQ (o.result, Result::refused);
    EXPECT_TRUE (o.describe().contains ("firmware version " + juce::String (file.firmwareVersion))) << o.describe();
    EXPECT_EQ (rig.writesReceived(), 0);
    // Neither writes nor a backup folder exist, so the refusal came before the backup step.
    EXPECT_FALSE (rig.backups.exists());
}

TEST (UnitTransfer, WhatDidNotCheckOutIsNamedPartByPartAndPresetByPreset)
{
    // A unit whose memory changes a written preset: the restore says which.
    {
        TransferRig rig;
        ASSERT_TRUE (rig.connect());
        const auto file = changedFrom (rig.readUnit());
        // Only the next preset write is garbled, so only preset 5, the first of the two that
        // differ, comes back wrong.
        rig.unit->garbleNextPresetWrites (1);
        rig.outcomes.clear();
        ASSERT_EQ (rig.transfer->startRestore (file, Parts {}, rig.backups), "");
        ASSERT_TRUE (rig.finished (60000));

        const auto& o = rig.outcomes[0];
        EXPECT_EQ (o.result, Result::notVerified);
        EXPECT_EQ (o.presetsDiffering, std::vector<int> { 5 });
        EXPECT_TRUE (o.describe().contains ("came back different: 02 B.")) << o.describe();
        EXPECT_TRUE (o.describe().contains (o.backup.getFullPathName())) << o.describe();
    }

    // A unit that goes silent once the backup is written: nothing is reported as
    // verified that was not, and nothing queued reaches it later.
    {
        TransferRig rig;
        ASSERT_TRUE (rig.connect());
        const auto file = changedFrom (rig.readUnit());
        // A short stall timeout keeps the test brief. The unit goes silent as soon as the backup
        // file is reported, before anything is written.
        rig.transfer->stallTimeout = 600;
        rig.transfer->onBackedUp = [&rig] (const juce::File&) { rig.unit->setSilent (true); };
        rig.outcomes.clear();
        ASSERT_EQ (rig.transfer->startRestore (file, Parts {}, rig.backups), "");
        ASSERT_TRUE (rig.finished());

        const auto& o = rig.outcomes[0];
        EXPECT_EQ (o.result, Result::stalled);
        // All eight slots, both presets, the volumes and the table are reported as unconfirmed.
        // Nothing is claimed as verified.
        EXPECT_EQ (o.irSlotsUnconfirmed.size(), 8u);
        EXPECT_EQ (o.presetsUnconfirmed, (std::vector<int> { 5, 9 }));
        EXPECT_TRUE (o.describe().contains ("the cabinet volumes (the unit did not answer)")) << o.describe();
        EXPECT_TRUE (o.describe().contains ("the controller table (the unit did not answer)")) << o.describe();
        // No messages remain queued to reach the unit after the stall.
        EXPECT_EQ (rig.io->getNumQueuedMessages(), 0);

        // The editor's copies keep what the unit was last known to hold.
        EXPECT_TRUE (PresetFile::samePreset (PresetFile::copyDump (rig.transmission, 5), PresetFile::Dump (rig.unit->getPreset (5))));
        // The library keeps what it had for slots the unit never took.
        EXPECT_EQ (rig.library.getUserIR (3), nullptr);
    }

    // Unplugged in the middle.
    {
        TransferRig rig;
        ASSERT_TRUE (rig.connect());
        const auto file = changedFrom (rig.readUnit());
        rig.transfer->onBackedUp = [&rig] (const juce::File&) {
            rig.unit->unplug();
            // The transfer is told about the lost connection directly, so the outcome is
            // disconnected rather than stalled.
            rig.transfer->connectionLost();
        };
        rig.outcomes.clear();
        ASSERT_EQ (rig.transfer->startRestore (file, Parts {}, rig.backups), "");
        ASSERT_TRUE (rig.finished());
        EXPECT_EQ (rig.outcomes[0].result, Result::disconnected);
        EXPECT_TRUE (rig.outcomes[0].describe().contains ("disconnected")) << rig.outcomes[0].describe();
    }
}

TEST (UnitTransfer, NothingStartsWithoutAUnitOrWithoutAWholeUnitFile)
{
    TransferRig rig;
    // With no ports open, reading is refused with this exact message.
    EXPECT_EQ (rig.transfer->startReading(), "The unit is not connected.");

    ASSERT_TRUE (rig.connect());
    auto bundle = unitfiles::wholeUnit();
    bundle.kind = UnitFile::Kind::bundle;
    // A bundle cannot be restored as a whole unit, and a restore with no parts chosen is refused
    // too. Neither of them leaves the transfer busy.
    EXPECT_NE (rig.transfer->startRestore (bundle, Parts {}, rig.backups), "");
    EXPECT_NE (rig.transfer->startRestore (unitfiles::wholeUnit(), Parts { false, false, false, false }, rig.backups), "");
    EXPECT_FALSE (rig.transfer->isBusy());
}

TEST (UnitTransfer, PartsAreReadFromAListAndAnythingElseIsRefused)
{
    juce::String why;
    // Names may come in any order, with or without spaces after commas.
    const auto all = Parts::parse ("table, presets,irs,settings", why);
    ASSERT_TRUE (all.has_value());
    EXPECT_TRUE (all->presets && all->irs && all->settings && all->table);

    const auto some = Parts::parse ("irs", why);
    ASSERT_TRUE (some.has_value());
    EXPECT_TRUE (some->irs && ! some->presets && ! some->settings && ! some->table);

    // An empty list, a lone comma, a misspelt name and a word outside the four names are all
    // refused, and the reason lists the accepted names.
    for (const auto* bad : { "", ",", "presets,ir", "all" })
    {
        why = {};
        EXPECT_FALSE (Parts::parse (bad, why).has_value()) << bad;
        EXPECT_TRUE (why.contains ("presets, irs, settings and table")) << why;
    }
}
