/*
 * Runs a whole-unit backup or restore as one asynchronous exchange with the unit. Reading queues
 * every request at once and counts distinct replies until the expected number arrives, then fills
 * in the impulse responses from the library. A restore first reads the unit and saves it, then
 * queues the writes and their read-backs and counts those replies the same way. Each counted reply
 * restarts a stall timer, and finish closes every path: it works out what was confirmed, updates
 * the library and reports through onFinished. Replies reach handle through posted calls guarded by
 * a weak token.
 */
#include "UnitTransfer.h"

#include "ir/IRListFile.h"
#include "presets/PresetBackups.h"
#include "presets/PresetSync.h"
#include "protocol/IRMessages.h"

#include <cstring>

namespace
{
// A read expects 133 replies in all: the table, the firmware version, 128 preset dumps, two
// settings replies (system and pedal) and the volumes.
constexpr int readRequests = 1 + 1 + PresetData::numPresets + 2 + 1; // table, firmware, presets, settings, volumes

juce::String joinedWithAnd (const juce::StringArray& items)
{
    // For example, {a, b, c} gives "a, b and c". A single item gives itself, and none gives an
    // empty string.
    if (items.size() <= 1)
        return items.joinIntoString ({});

    juce::StringArray first (items);
    first.removeRange (items.size() - 1, 1);
    return first.joinIntoString (", ") + " and " + items[items.size() - 1];
}

juce::String slotsText (const std::vector<int>& slots)
{
    juce::StringArray items;

    for (auto s : slots)
        items.add (juce::String (s + 1));

    // Slots are shown from 1, so {0, 3} gives "slots 1 and 4".
    return (slots.size() == 1 ? "slot " : "slots ") + joinedWithAnd (items);
}

bool sameRecord (const IRRecord& a, const IRRecord& b)
{
    // Unlike PresetBundle::sameSamples, this compares every byte of the record, not only the
    // samples.
    return std::memcmp (&a, &b, sizeof (IRRecord)) == 0;
}
} // namespace

//==============================================================================
juce::String UnitTransfer::Parts::describe() const
{
    juce::StringArray items;

    if (presets)
        items.add ("presets");
    if (irs)
        items.add ("impulse responses");
    if (settings)
        items.add ("settings");
    if (table)
        items.add ("the controller table");

    return joinedWithAnd (items);
}

std::optional<UnitTransfer::Parts> UnitTransfer::Parts::parse (const juce::String& list, juce::String& problem)
{
    // Every part starts off, so only named words turn parts on. For example, "presets, irs" sets
    // exactly those two.
    Parts parts { false, false, false, false };
    const auto words = juce::StringArray::fromTokens (list, ",", {});

    for (auto word : words)
    {
        word = word.trim();

        if (word == "presets")
            parts.presets = true;
        else if (word == "irs")
            parts.irs = true;
        else if (word == "settings")
            parts.settings = true;
        else if (word == "table")
            parts.table = true;
        else
        {
            problem = "\"" + word + "\" is not a part of the unit; the parts are presets, irs, settings and table";
            return std::nullopt;
        }
    }

    // An empty list yields no words and ends here.
    if (! parts.any())
    {
        problem = "no part was named; the parts are presets, irs, settings and table";
        return std::nullopt;
    }

    return parts;
}

juce::String UnitTransfer::Outcome::describe() const
{
    using R = Result;
    juce::String text;

    // A plain backup reports only success or the problem text; the counts below belong to
    // restores.
    if (! restoring)
    {
        if (result == R::done)
            return "The whole unit was read.";

        return problem;
    }

    switch (result)
    {
        case R::done:
            text << "Restored " << parts.describe() << ", and each was checked on the unit.";

            if (parts.presets)
                text << "\n" << presetsWritten << (presetsWritten == 1 ? " preset was" : " presets were") << " written; "
                     << presetsAlreadyThere << " the unit held already.";
            break;

        case R::notVerified:
            text << "Restored " << parts.describe() << ", but not everything checked out on the unit.";
            break;

        case R::refused:
        case R::notBackedUp:
            return problem;

        case R::stalled:
        case R::disconnected:
        case R::cancelled:
            // Early endings keep finish's message, with a fallback when it is empty.
            text << (problem.isNotEmpty() ? problem : juce::String ("The restore ended early."));

            if (! wroteAnything)
                text << "\nNothing was written.";
            break;
    }

    // These lists are appended whatever the result, so a restore that ended early or failed its
    // checks still names the presets and slots left in doubt.
    if (! presetsDiffering.empty())
        text << "\nPresets that came back different: " << PresetSync::numbersOf (presetsDiffering);
    if (! presetsUnconfirmed.empty())
        text << "\nPresets the unit did not confirm (they may hold what they held before): " << PresetSync::numbersOf (presetsUnconfirmed);
    if (! presetsUnchecked.empty())
        text << "\nPresets written but not read back: " << PresetSync::numbersOf (presetsUnchecked);
    if (! irSlotsUnconfirmed.empty())
        text << "\nImpulse responses the unit did not take whole: cabinet " << slotsText (irSlotsUnconfirmed);
    if (! partsNotVerified.isEmpty())
        text << "\nNot verified: " << joinedWithAnd (partsNotVerified) << ".";

    // A default File means no backup was made, as when the restore was refused before saving.
    if (backup != juce::File())
        text << "\n\nThe unit as it was before is saved in\n" << backup.getFullPathName();

    return text;
}

//==============================================================================
UnitTransfer::UnitTransfer (KivMidiTransmission& t, IR_DataList& lib, Post p)
    : transmission (t),
      library (lib),
      post (std::move (p)),
      self (std::make_shared<UnitTransfer*> (this))
{
}

UnitTransfer::~UnitTransfer()
{
    stopTimer();
    // Resetting self expires every weak token, so replies posted after this point do nothing.
    self.reset();
}

ostravel::KIV_MIDI_IO::Callback UnitTransfer::makeCallback()
{
    // Replies that arrive after this object is gone find the token empty.
    std::weak_ptr<UnitTransfer*> token = self;
    auto poster = post;

    // Each reply is copied into the posted call. handle then runs later through post, and only
    // while the token still locks.
    return [poster, token] (const DeviceReply& reply) {
        poster ([token, reply] {
            if (auto alive = token.lock())
                (*alive)->handle (reply);
        });
    };
}

juce::String UnitTransfer::checkConnected() const
{
    auto* io = transmission.io;

    // A request queued while a port is closed would be dropped, and the transfer
    // would wait for an answer that cannot come.
    if (io == nullptr || ! io->isInputOpen() || ! io->isOutputOpen())
        return "The unit is not connected.";

    return {};
}

juce::String UnitTransfer::startReading()
{
    // Stops a second transfer from sharing the counters and flags that are reset below.
    if (isBusy())
        return "The unit is busy with a backup or a restore.";

    if (auto problem = checkConnected(); problem.isNotEmpty())
        return problem;

    // Every counter and flag is reset, and the timer started, before any request goes out, so a
    // unit that never answers ends as stalled.
    outcome = {};
    outcome.unit.kind = UnitFile::Kind::wholeUnit;
    presetsRead.clear();
    gotTable = gotFirmware = gotSystem = gotPedal = gotVolumes = false;
    replies = 0;
    expected = readRequests;
    phase = Phase::reading;
    startTimer (stallTimeout);

    const auto callback = makeCallback();
    transmission.readFirmwareVersion (callback);
    transmission.readMidiCCTable (callback, false);

    for (int i = 0; i < PresetData::numPresets; ++i)
        transmission.readPresetBack (callback, i);

    transmission.readSettings (callback);
    // Sent with no data and irVolumeRead, this request is counted through the IRVolumes reply it
    // brings back.
    transmission.sendIRVolume (callback, nullptr, irVolumeRead);
    return {};
}

juce::String UnitTransfer::startRestore (const UnitFile::Contents& contents, Parts parts, const juce::File& folder)
{
    if (contents.kind != UnitFile::Kind::wholeUnit)
        return "The file is not a backup of a whole unit.";

    if (! parts.any())
        return "No part of the unit was chosen.";

    // A restore begins with a full read. That read supplies the state to back up and the presets
    // to compare against before writing.
    if (auto problem = startReading(); problem.isNotEmpty())
        return problem;

    outcome.restoring = true;
    outcome.parts = parts;
    file = contents;
    backupFolder = folder;

    // The library shows a response's digest as its identity: the one it keeps is
    // the samples' own, not whatever a file says.
    for (auto& [slot, record] : file->irs)
        updateIRDigest (record);
    return {};
}

void UnitTransfer::handle (const DeviceReply& reply)
{
    // Replies in any other phase, including after finish, are dropped.
    if (phase == Phase::reading)
        handleRead (reply);
    else if (phase == Phase::writing)
        handleWrite (reply);
}

void UnitTransfer::handleRead (const DeviceReply& reply)
{
    auto& unit = outcome.unit;
    // Only the first reply of each kind counts. A repeat or an unrelated reply leaves counted
    // false and does not advance the total.
    bool counted = true;

    if (const auto* table = reply.as<Reply::ControllerTable>(); table != nullptr && ! gotTable)
    {
        unit.table = table->table;
        gotTable = true;
    }
    else if (const auto* version = reply.as<Reply::FirmwareVersion>(); version != nullptr && ! gotFirmware)
    {
        unit.firmwareVersion = version->version;
        gotFirmware = true;
    }
    else if (const auto* preset = reply.as<Reply::PresetReadBack>(); preset != nullptr && presetsRead.insert (preset->index).second)
    {
        // Kept in place order whatever order the answers come in.
        PresetFile::Preset p;
        p.index = preset->index;
        p.dump = preset->dump;
        // Inserting at lower_bound keeps the list sorted by index, so answers for 3 and then 1 end
        // as 1, 3. presetsRead has already rejected duplicates.
        unit.presets.insert (std::lower_bound (unit.presets.begin(), unit.presets.end(), p, [] (const auto& a, const auto& b) { return a.index < b.index; }), p);
    }
    else if (const auto* system = reply.as<Reply::SystemSettings>(); system != nullptr && ! gotSystem)
    {
        unit.systemSettings = system->value;
        gotSystem = true;
    }
    else if (const auto* pedal = reply.as<Reply::ExpressionPedalSettings>(); pedal != nullptr && ! gotPedal)
    {
        unit.expressionPedalSettings = pedal->value;
        gotPedal = true;
    }
    else if (const auto* volumes = reply.as<Reply::IRVolumes>(); volumes != nullptr && ! gotVolumes)
    {
        unit.volumes = volumes->volumes;
        gotVolumes = true;
    }
    else
    {
        counted = false;
    }

    if (counted && countedAll())
        readingDone();
}

void UnitTransfer::readingDone()
{
    auto& unit = outcome.unit;
    unit.createdMs = juce::Time::currentTimeMillis();

    // The unit cannot send its impulse responses: the library's are the ones the
    // editor put there.
    unit.irs.clear();

    // Slots with no effective response are left out, and a backup missing a slot would fail the
    // whole-unit check when read back.
    for (int slot = 0; slot < irSlotCount; ++slot)
        if (const auto* record = library.getEffectiveIR (slot))
            unit.irs[slot] = *record;

    if (! outcome.restoring)
    {
        finish (Outcome::Result::done);
        return;
    }

    // The restore is refused only when both versions are known. For example, a file from 12 on a
    // unit at 10 is refused, while 0 on either side lets it through.
    if (file->firmwareVersion > 0 && unit.firmwareVersion > 0 && file->firmwareVersion > unit.firmwareVersion)
    {
        finish (Outcome::Result::refused, "The file was read from firmware version " + juce::String (file->firmwareVersion)
                                              + ", newer than the unit's " + juce::String (unit.firmwareVersion)
                                              + ": its settings may mean something else there. Update the unit first. Nothing was written.");
        return;
    }

    // The unit as just read is saved before anything is written. A failed save ends the restore
    // with nothing sent.
    const auto saved = PresetBackups::save (
        PresetBackups::unitSeries, [&unit] (const juce::File& f, juce::String& why) { return UnitFile::write (f, unit, &why); }, backupFolder);

    if (! saved.ok())
    {
        finish (Outcome::Result::notBackedUp, "The unit could not be backed up first, so nothing was written.\n" + saved.problem);
        return;
    }

    outcome.backup = saved.file;

    if (onBackedUp != nullptr)
        onBackedUp (saved.file);

    startWriting();
}

void UnitTransfer::startWriting()
{
    const auto& parts = outcome.parts;
    const auto& unit = outcome.unit;
    const auto callback = makeCallback();

    phase = Phase::writing;
    replies = 0;
    // expected is rebuilt from zero as each part queues its messages, so the count matches exactly
    // what was sent.
    expected = 0;
    presetWrites.clear();
    presetsAcked.clear();
    presetsCompared.clear();
    irOrder.clear();
    irAcks.clear();
    irMessagesAcked = volumeReplies = 0;
    volumesEqual = systemEqual = pedalEqual = tableEqual = std::nullopt;
    startTimer (stallTimeout);

    // Impulse responses first: the presets written next may choose their slots.
    if (parts.irs)
    {
        for (const auto& [slot, record] : file->irs)
        {
            irOrder.push_back (slot);
            // irOrder records the upload order, and acknowledgements are credited to slots in that
            // same order.
            irAcks[slot] = 0;
            transmission.uploadIR (callback, &record, slot);
            expected += irUploadMessageCount;
        }

        // The volumes are written and then read, so two IRVolumes replies are expected and only
        // the second is compared.
        transmission.sendIRVolume (callback, file->volumes.data(), irVolumeWrite);
        transmission.sendIRVolume (callback, nullptr, irVolumeRead);
        expected += 2;
    }

    if (parts.presets)
    {
        for (const auto& p : file->presets)
        {
            // This relies on the read having stored every preset in place order, so that position
            // p.index holds place p.index. The index check confirms it before the dumps are
            // compared.
            const auto* now = &unit.presets[(size_t) p.index];

            if (now->index == p.index && PresetFile::samePreset (now->dump, p.dump))
            {
                ++outcome.presetsAlreadyThere;
                continue;
            }

            presetWrites[p.index] = p.dump;
        }

        if (! presetWrites.empty())
        {
            std::vector<int> indices;

            for (const auto& [index, dump] : presetWrites)
            {
                // The editor's copies are set to the dumps being written, under the preset lock,
                // while the write calls name only indices.
                const juce::ScopedLock sl (transmission.presetLock);
                std::memcpy (transmission.presets[index], dump.data(), dump.size());
                indices.push_back (index);
            }

            if (indices.size() == 1)
                transmission.setSinglePreset (callback, indices.front());
            else
                transmission.writePresetBatch (callback, indices);

            // Behind the writes in the queue: each is read back once the unit took it.
            for (auto index : indices)
                transmission.readPresetBack (callback, index);

            // Each preset brings one acknowledgement and one read-back, plus one more reply for
            // the batch. For example, three presets expect 7.
            expected += 2 * (int) indices.size() + 1;
            outcome.presetsWritten = (int) indices.size();
        }
    }

    if (parts.settings)
    {
        transmission.sendSysCtrl (callback, 1, file->systemSettings);
        transmission.sendExPedalCtrl (callback, 1, file->expressionPedalSettings);
        expected += 2;
    }

    if (parts.table)
    {
        transmission.setMidiccID (callback, file->table);
        transmission.readMidiCCTable (callback, false);
        // Only the read-back table reply is counted for this part.
        expected += 1;
    }

    outcome.wroteAnything = expected > 0;

    // When there is nothing to send, for example when every chosen preset already matched, the
    // restore finishes at once as done.
    if (expected == 0)
        finish (Outcome::Result::done);
}

void UnitTransfer::handleWrite (const DeviceReply& reply)
{
    bool counted = true;

    if (reply.as<Reply::IRMessageAcknowledged>() != nullptr && irMessagesAcked < (int) irOrder.size() * irUploadMessageCount)
    {
        // Acknowledgements are credited in upload order: the first irUploadMessageCount go to
        // irOrder[0], the next to irOrder[1], and so on. Extra ones fall through uncounted.
        ++irAcks[irOrder[(size_t) (irMessagesAcked / irUploadMessageCount)]];
        ++irMessagesAcked;
    }
    else if (const auto* volumes = reply.as<Reply::IRVolumes>(); volumes != nullptr && volumeReplies < 2)
    {
        // The first answers the write; the second, a fresh read, is what the unit holds.
        if (++volumeReplies == 2)
            volumesEqual = volumes->volumes == file->volumes;
    }
    else if (const auto* ack = reply.as<Reply::PresetWriteAcknowledged>(); ack != nullptr && presetWrites.count (ack->index) != 0)
    {
        // A second acknowledgement for the same preset is not counted again.
        counted = presetsAcked.insert (ack->index).second;
    }
    else if (reply.as<Reply::PresetWritesDone>() != nullptr && ! presetWrites.empty())
    {
    }
    else if (const auto* back = reply.as<Reply::PresetReadBack>(); back != nullptr && presetWrites.count (back->index) != 0 && presetsCompared.count (back->index) == 0)
    {
        // The header differs by design (a write is command 08, a dump 07); from the
        // index on, the unit must hold exactly what was sent.
        const auto& sent = presetWrites[back->index];
        // True when every byte from the index byte onward matches what was sent.
        presetsCompared[back->index] = std::equal (sent.begin() + PresetData::indexOffset, sent.end(), back->dump.begin() + PresetData::indexOffset);
    }
    else if (const auto* system = reply.as<Reply::SystemSettings>(); system != nullptr && ! systemEqual.has_value())
    {
        systemEqual = system->value == file->systemSettings;
    }
    else if (const auto* pedal = reply.as<Reply::ExpressionPedalSettings>(); pedal != nullptr && ! pedalEqual.has_value())
    {
        pedalEqual = pedal->value == file->expressionPedalSettings;
    }
    else if (const auto* table = reply.as<Reply::ControllerTable>(); table != nullptr && outcome.parts.table && ! tableEqual.has_value())
    {
        // Reached only when the table part was written, so a stray table reply during other writes
        // cannot complete the count.
        tableEqual = std::memcmp (&table->table, &file->table, sizeof (SDevCtrlCC)) == 0;
    }
    else
    {
        counted = false;
    }

    if (counted && countedAll())
        finish (Outcome::Result::done);
}

bool UnitTransfer::countedAll()
{
    ++replies;
    progressed();
    // The transfer completes when replies equals expected exactly, and uncounted replies never
    // reach this point.
    return replies == expected;
}

void UnitTransfer::connectionLost()
{
    // Ignored when idle, so a disconnect after finish changes nothing.
    if (isBusy())
        finish (Outcome::Result::disconnected, phase == Phase::reading ? "The unit was disconnected while it was read." : "The unit was disconnected during the restore.");
}

void UnitTransfer::cancel()
{
    if (isBusy())
        finish (Outcome::Result::cancelled, "You pressed cancel!");
}

void UnitTransfer::timerCallback()
{
    // Whatever is still queued must not reach the unit after the user has been told
    // it did not.
    if (transmission.io != nullptr)
        transmission.io->removeAllMsgInList();

    finish (Outcome::Result::stalled, phase == Phase::reading ? "The unit stopped answering while it was read." : "The unit stopped answering during the restore.");
}

void UnitTransfer::progressed()
{
    // Every counted reply restarts the stall timeout, so only silence, not a long transfer, ends
    // as stalled.
    startTimer (stallTimeout);

    if (onProgress == nullptr)
        return;

    if (phase == Phase::reading)
        onProgress ("Reading the unit", replies, expected);
    else
        onProgress ("Writing and checking", replies, expected);
}

void UnitTransfer::finish (Outcome::Result result, const juce::String& problem)
{
    // phase becomes finished before anything else, so replies that arrive afterwards are dropped
    // by handle.
    stopTimer();

    const bool wasWriting = phase == Phase::writing;
    phase = Phase::finished;

    // After a disconnect the queue is cleared as well, so queued messages are dropped.
    if (result == Outcome::Result::disconnected && transmission.io != nullptr)
        transmission.io->removeAllMsgInList();

    auto& o = outcome;
    o.result = result;
    o.problem = problem;

    if (wasWriting)
    {
        // Each written preset lands in at most one list: unconfirmed, unchecked or differing. A
        // confirmed preset that matched is in none.
        for (const auto& [index, dump] : presetWrites)
        {
            if (presetsAcked.count (index) == 0)
            {
                o.presetsUnconfirmed.push_back (index);

                // The editor must not show a preset the unit never confirmed.
                const juce::ScopedLock sl (transmission.presetLock);
                // The editor's copy is put back to the dump read before the restore.
                std::memcpy (transmission.presets[index], o.unit.presets[(size_t) index].dump.data(), PresetData::dumpSize);
            }
            else if (presetsCompared.count (index) == 0)
                o.presetsUnchecked.push_back (index);
            else if (! presetsCompared[index])
                o.presetsDiffering.push_back (index);
        }

        // The library follows what the unit took whole; a slot left half-written
        // is unknown, and the library keeps what it had.
        bool libraryChanged = false;

        for (auto slot : irOrder)
        {
            if (irAcks[slot] < irUploadMessageCount)
            {
                o.irSlotsUnconfirmed.push_back (slot);
                continue;
            }

            const auto& record = file->irs.at (slot);
            // Built-in responses exist only for slots within builtInIRs, and other slots have
            // nothing to compare against.
            const auto* builtIn = juce::isPositiveAndBelow (slot, (int) library.builtInIRs.size()) ? library.builtInIRs[(size_t) slot].get() : nullptr;

            // A record equal to the built-in one removes the user entry instead of storing a copy.
            if (builtIn != nullptr && sameRecord (record, *builtIn))
                library.removeUserIR (slot);
            else
            {
                auto user = std::make_unique<IRRecord> (record);
                // The record is stored as a user response even if the file flagged it as built-in.
                user->isBuiltIn = 0;
                library.setUserIR (slot, std::move (user));
            }

            libraryChanged = true;
        }

        if (libraryChanged)
            exportIRList (library, {});

        // A part asked for and never answered did not verify either.
        const auto notVerified = [&o] (bool asked, std::optional<bool> equal, const juce::String& what, const char* differs) {
            // Parts not asked for, or confirmed equal, add nothing. A definite mismatch adds the
            // differs text, and no answer adds the other text.
            if (! asked || (equal.has_value() && *equal))
                return;

            o.partsNotVerified.add (what + (equal.has_value() ? juce::String (differs) : juce::String (" (the unit did not answer)")));
        };

        const auto& parts = o.parts;
        notVerified (parts.irs, volumesEqual, "the cabinet volumes", " (they came back different)");

        // If both replies arrived, the settings are equal only when both match. If only the system
        // reply arrived and it differs, the result is false. Otherwise it is unknown: a matching
        // system reply with a missing pedal reply is reported as not answered.
        const std::optional<bool> settingsEqual = systemEqual.has_value() && pedalEqual.has_value() ? std::optional<bool> (*systemEqual && *pedalEqual)
                                                  : systemEqual.has_value() && ! *systemEqual                ? std::optional<bool> (false)
                                                                                                            : std::nullopt;
        notVerified (parts.settings, settingsEqual, "the settings", " (they came back different)");
        notVerified (parts.table, tableEqual, "the controller table", " (it came back different)");

        const bool anyFault = ! o.presetsDiffering.empty() || ! o.presetsUnconfirmed.empty() || ! o.presetsUnchecked.empty()
                              || ! o.irSlotsUnconfirmed.empty() || ! o.partsNotVerified.isEmpty();

        // Only a done result is downgraded; early endings keep their own result.
        if (result == Outcome::Result::done && anyFault)
            o.result = Outcome::Result::notVerified;
    }

    // The owner may delete this object when it hears the outcome.
    if (auto callback = onFinished)
        callback (o);
}
