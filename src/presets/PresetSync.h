#pragma once

#include "PresetFile.h"
#include "protocol/KivMidiTransmission.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

/**
    Writes presets into the unit so that none can be lost: the presets about to be
    overwritten are read from the unit afresh and backed up to a file first (the
    editor's own copies may be stale for reasons it cannot see), the writes go out as
    one batch, and once the unit has acknowledged them each written preset is read
    back and compared with what was sent. The outcome says truthfully which presets
    reached the unit.

    Everything runs on the message thread. The owner routes the replies in:
    Reply::PresetWriteAcknowledged to acknowledged(), Reply::PresetWritesDone to
    writesDone(), Reply::PresetReadBack to readBack(); it calls
    connectionLost() when a port goes away. When the user gives up, the owner empties
    the transport's queue and calls cancelRequested() at once, then cancelled()
    behind the replies already on their way (see cancelRequested()).
    A sync that makes no progress for stallTimeoutMs ends by itself.
*/
class PresetSync : private juce::Timer
{
public:
    struct Outcome
    {
        enum class Result
        {
            verified,     // every preset acknowledged, read back and equal
            differs,      // all answered, but some came back different
            cancelled,    // the user gave up
            disconnected, // a port went away
            stalled,      // the unit stopped answering
            notBackedUp   // the backup could not be written: nothing was sent
        };

        Result result = Result::verified;
        int total = 0;
        std::vector<int> confirmed;   // acknowledged by the unit
        std::vector<int> differing;   // read back different from what was sent
        std::vector<int> unconfirmed; // never acknowledged: the unit may not hold them
        std::vector<int> unverified;  // acknowledged, but not read back
        juce::File backup;
        juce::String problem; // set when nothing was written: why not

        bool ok() const { return result == Result::verified; }

        /** "Finished!" when every preset was verified; otherwise what happened, which
            presets are affected, and where the backup is. */
        juce::String describe (const PresetData& names) const;
    };

    /** "01 A.–03 C., 05 B.": presets by number only, in order, runs as ranges, for
        lists too long for their names. */
    static juce::String numbersOf (const std::vector<int>& indices);

    enum class Phase
    {
        idle,
        backingUp, // reading the unit's presets for the backup
        writing,
        verifying,
        finished
    };

    using CallbackMaker = std::function<ostravel::KIV_MIDI_IO::Callback()>;

    PresetSync (KivMidiTransmission& transmission, CallbackMaker makeCallback);
    ~PresetSync() override;

    /** Which presets are read from the unit for the backup; the rest of the backup
        comes from the editor's copies. */
    enum class BackupReads
    {
        overwritten, // the ones about to be written
        all          // all 128 (for a whole set, or an owner without copies of its own)
    };

    /** Reads the presets `reads` names from the unit, backs all 128 up into
        `backupFolder`, then stores the presets in the protocol object and queues
        their writes; `beforeWrites` runs just before the first is queued. Returns why
        nothing will be written, or an empty string when the sync is under way (a
        backup that fails later ends it with Result::notBackedUp). */
    juce::String start (const std::vector<PresetFile::Preset>& presets, const juce::File& backupFolder,
                        const std::function<void()>& beforeWrites = {}, BackupReads reads = BackupReads::overwritten);

    bool isBusy() const noexcept { return phase == Phase::backingUp || phase == Phase::writing || phase == Phase::verifying; }

    void acknowledged (int index);
    void writesDone();
    void readBack (int index, const juce::uint8* dump, int size);
    void connectionLost();

    /** The user gave up: from now on this sync queues nothing (replies already
        waiting for the message thread would otherwise queue the writes or the
        read-backs behind the emptied queue). Acknowledgements that still arrive
        count as confirmed. The sync stays busy until cancelled() ends it, which the
        owner posts behind those replies: ending here, before they are in, would
        name presets as not confirmed that the unit had confirmed, and would let a
        new sync start that the pending cancelled() would then end. */
    void cancelRequested();

    /** Ends the sync as cancelled; what was acknowledged until now is confirmed. */
    void cancelled();

    Phase getPhase() const noexcept { return phase; }
    int getTotal() const noexcept { return (int) writes.size(); }
    int getToRead() const noexcept { return (int) toRead.size(); }
    int getReadForBackup() const noexcept { return (int) readForBackup.size(); }
    int getAcknowledged() const noexcept { return (int) acked.size(); }
    int getReadBack() const noexcept { return (int) compared.size(); }
    juce::File getBackupFile() const { return backupFile; }
    /** The backup start() could not write, when that is why nothing was written. */
    juce::File getFailedBackupFile() const { return failedBackupFile; }

    /** The presence map of the writes: byte i is i when preset i is written, FF when not. */
    std::array<juce::uint8, PresetData::numPresets> getPresenceMap() const;

    /** Heard once, when the sync ends whichever way. */
    std::function<void (const Outcome&)> onFinished;
    /** Heard after each acknowledgement and each preset read back. */
    std::function<void()> onProgress;

    static constexpr int stallTimeoutMs = 10000;
    int stallTimeout = stallTimeoutMs; // tests shorten it

private:
    void timerCallback() override;
    void progressed();
    void startWriting();
    void finish (Outcome::Result result, const juce::String& problem = {});

    KivMidiTransmission& transmission;
    CallbackMaker makeCallback;
    Phase phase = Phase::idle;
    bool gaveUp = false; // cancelRequested() was heard during this sync

    std::vector<PresetFile::Preset> pending; // what goes out once the backup is safe
    juce::File folder;
    std::function<void()> beforeWrites;
    std::set<int> toRead, readForBackup;

    std::map<int, std::vector<juce::uint8>> writes; // index -> the 90 bytes sent
    std::set<int> acked;
    std::map<int, bool> compared;         // true when the unit holds what was sent
    std::vector<PresetFile::Dump> before; // all 128 as they were
    juce::File backupFile;
    juce::File failedBackupFile;

    JUCE_DECLARE_NON_COPYABLE (PresetSync)
};
