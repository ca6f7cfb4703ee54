#include "PresetSync.h"

#include "PresetBackups.h"

#include <algorithm>
#include <cstring>

namespace
{
juce::String listOf (const std::vector<int>& indices, const PresetData& names)
{
    // Names help while the list is short; a long one stays readable as numbers.
    if (indices.size() > 10)
        return PresetSync::numbersOf (indices);

    juce::StringArray items;

    for (auto i : indices)
        items.add (names.getPresetName (i).trimEnd());

    return items.joinIntoString ("\n");
}
} // namespace

juce::String PresetSync::numbersOf (const std::vector<int>& indices)
{
    auto sorted = indices;
    std::sort (sorted.begin(), sorted.end());
    sorted.erase (std::unique (sorted.begin(), sorted.end()), sorted.end());

    auto place = [] (int i) { return PresetData::getPresetNumberText (i).trimEnd(); };
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
    juce::StringArray items;

    // Runs of three or more as a range: 128 places read as one, not as a wall of numbers.
    for (size_t first = 0; first < sorted.size();)
    {
        auto last = first;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1)
            ++last;

        if (last - first >= 2)
        {
            items.add (place (sorted[first]) + dash + place (sorted[last]));
        }
        else
        {
            for (auto i = first; i <= last; ++i)
                items.add (place (sorted[i]));
        }

        first = last + 1;
    }

    return items.joinIntoString (", ");
}

juce::String PresetSync::Outcome::describe (const PresetData& names) const
{
    using R = Result;

    if (result == R::verified)
        return "Finished!";

    if (problem.isNotEmpty())
        return problem;

    if (result == R::cancelled)
        return "You pressed cancel!";

    juce::String text;
    const int reached = (int) confirmed.size();

    if (result == R::differs)
    {
        text << juce::String ((int) differing.size()) << " of " << total << (total == 1 ? " preset" : " presets")
             << " came back from the unit different from what was sent:\n"
             << listOf (differing, names);
    }
    else
    {
        text << (result == R::disconnected ? "The unit was disconnected during the sync." : "The unit stopped answering during the sync.") << "\n"
             << reached << " of " << total << (total == 1 ? " preset" : " presets") << " reached the unit.";

        if (! unconfirmed.empty())
            text << "\nThese were not confirmed, so they may still hold what they held before:\n"
                 << listOf (unconfirmed, names);

        if (! unverified.empty())
            text << "\nThese reached it but could not be checked:\n"
                 << listOf (unverified, names);

        if (! differing.empty())
            text << "\nThese came back different:\n"
                 << listOf (differing, names);
    }

    if (backup != juce::File())
        text << "\n\nThe presets as they were before, read from the unit just before writing, are saved in\n"
             << backup.getFullPathName();

    return text;
}

//==============================================================================
PresetSync::PresetSync (KivMidiTransmission& t, CallbackMaker maker)
    : transmission (t),
      makeCallback (std::move (maker))
{
}

PresetSync::~PresetSync()
{
    stopTimer();
}

std::array<juce::uint8, PresetData::numPresets> PresetSync::getPresenceMap() const
{
    std::array<juce::uint8, PresetData::numPresets> map;
    map.fill (PresetFile::absent);

    for (auto& w : writes)
        map[(size_t) w.first] = (juce::uint8) w.first;

    return map;
}

juce::String PresetSync::start (const std::vector<PresetFile::Preset>& presets, const juce::File& backupFolder,
                                const std::function<void()>& whenWriting, BackupReads reads)
{
    if (isBusy())
        return "A sync to the unit is still running.";

    failedBackupFile = juce::File();

    if (presets.empty())
        return "There are no presets to write.";

    auto* io = transmission.io;

    // A request queued while a port is closed would be dropped, and the sync would
    // wait for an answer that cannot come.
    if (io == nullptr || ! io->isInputOpen() || ! io->isOutputOpen())
        return "The unit is not connected, so nothing was written.";

    for (auto& p : presets)
        if (! juce::isPositiveAndBelow (p.index, PresetData::numPresets) || PresetFile::checkDump (p.dump).isNotEmpty())
            return "A preset cannot be sent to the unit, so nothing was written.";

    gaveUp = false;
    pending = presets;
    folder = backupFolder;
    beforeWrites = whenWriting;
    backupFile = juce::File();
    writes.clear();
    acked.clear();
    compared.clear();
    toRead.clear();
    readForBackup.clear();

    for (int i = 0; i < PresetData::numPresets; ++i)
        if (reads == BackupReads::all)
            toRead.insert (i);

    for (auto& p : presets)
        toRead.insert (p.index);

    phase = Phase::backingUp;
    startTimer (stallTimeout);

    for (auto i : toRead)
        transmission.readPresetBack (makeCallback(), i);

    return {};
}

void PresetSync::startWriting()
{
    // The user gave up before a write went out: no backup is needed and nothing is
    // stored; cancelled() ends the sync with nothing written.
    if (gaveUp)
        return;

    const auto backup = PresetBackups::save (transmission, folder);

    if (! backup.ok())
    {
        failedBackupFile = backup.file;
        finish (Outcome::Result::notBackedUp, "The unit's presets could not be backed up first, so nothing was written.\n" + backup.problem);
        return;
    }

    backupFile = backup.file;
    before.clear();

    for (int i = 0; i < PresetData::numPresets; ++i)
        before.push_back (PresetFile::copyDump (transmission, i));

    for (auto& p : pending)
    {
        {
            const juce::ScopedLock sl (transmission.presetLock);
            std::memcpy (transmission.presets[p.index], p.dump.data(), p.dump.size());
        }

        writes[p.index] = transmission.makeWritePresetMessage (p.index);
    }

    pending.clear();
    phase = Phase::writing;
    startTimer (stallTimeout);

    if (beforeWrites != nullptr)
        beforeWrites();

    if (writes.size() == 1)
    {
        transmission.setSinglePreset (makeCallback(), writes.begin()->first);
    }
    else
    {
        std::vector<int> indices;
        for (auto& w : writes)
            indices.push_back (w.first);

        transmission.writePresetBatch (makeCallback(), indices);
    }
}

void PresetSync::acknowledged (int index)
{
    if (phase != Phase::writing || writes.count (index) == 0)
        return;

    acked.insert (index);
    progressed();
}

void PresetSync::writesDone()
{
    // After a cancel nothing is read back: the presets acknowledged stay confirmed
    // but unverified.
    if (phase != Phase::writing || gaveUp)
        return;

    phase = Phase::verifying;

    for (auto& w : writes)
        transmission.readPresetBack (makeCallback(), w.first);

    progressed();
}

void PresetSync::readBack (int index, const juce::uint8* dump, int size)
{
    // The protocol object has stored the dump already: the backup is made from it.
    if (phase == Phase::backingUp)
    {
        if (toRead.count (index) == 0 || dump == nullptr || size != PresetData::dumpSize || ! readForBackup.insert (index).second)
            return;

        progressed();

        if (readForBackup.size() == toRead.size())
            startWriting();

        return;
    }

    if (phase != Phase::verifying || writes.count (index) == 0 || compared.count (index) != 0)
        return;

    // The header differs by design (a write is command 08, a dump 07); from the index
    // on, the unit must hold exactly what was sent.
    const auto& sent = writes[index];
    compared[index] = dump != nullptr && size == PresetData::dumpSize && std::memcmp (dump + PresetData::indexOffset, sent.data() + PresetData::indexOffset, (size_t) (PresetData::dumpSize - PresetData::indexOffset)) == 0;

    progressed();

    if (compared.size() < writes.size())
        return;

    bool allEqual = true;
    for (auto& c : compared)
        allEqual = allEqual && c.second;

    finish (allEqual ? Outcome::Result::verified : Outcome::Result::differs);
}

namespace
{
juce::String whileReading (const char* what)
{
    return juce::String (what) + " while its presets were read for the backup, so nothing was written.";
}
} // namespace

void PresetSync::connectionLost()
{
    if (phase == Phase::backingUp)
        finish (Outcome::Result::disconnected, whileReading ("The unit was disconnected"));
    else if (phase == Phase::writing || phase == Phase::verifying)
        finish (Outcome::Result::disconnected);
}

void PresetSync::cancelRequested()
{
    if (isBusy())
        gaveUp = true;
}

void PresetSync::cancelled()
{
    if (isBusy())
        finish (Outcome::Result::cancelled);
}

void PresetSync::timerCallback()
{
    if (phase == Phase::backingUp)
        finish (Outcome::Result::stalled, whileReading ("The unit stopped answering"));
    else
        finish (Outcome::Result::stalled);
}

void PresetSync::progressed()
{
    startTimer (stallTimeout);

    if (onProgress != nullptr)
        onProgress();
}

void PresetSync::finish (Outcome::Result result, const juce::String& problem)
{
    stopTimer();
    phase = Phase::finished;
    pending.clear();

    // Writes still queued must not reach the unit after the user has been told they
    // did not: the queue is emptied. A cancel has done so already, and since
    // cancelRequested() this sync has queued nothing; emptying it again would only
    // drop requests the owner queued since.
    if (result == Outcome::Result::disconnected || result == Outcome::Result::stalled)
        if (transmission.io != nullptr)
            transmission.io->removeAllMsgInList();

    Outcome o;
    o.result = result;
    o.total = (int) writes.size();
    o.backup = backupFile;
    o.problem = problem;

    for (auto& w : writes)
    {
        const int i = w.first;

        if (acked.count (i) == 0)
        {
            o.unconfirmed.push_back (i);

            // The editor must not show a preset the unit never confirmed.
            const juce::ScopedLock sl (transmission.presetLock);
            std::memcpy (transmission.presets[i], before[(size_t) i].data(), PresetData::dumpSize);
            continue;
        }

        o.confirmed.push_back (i);

        if (compared.count (i) == 0)
            o.unverified.push_back (i);
        else if (! compared[i])
            o.differing.push_back (i);
    }

    // The owner may delete this object when it hears the outcome.
    if (auto callback = onFinished)
        callback (o);
}
