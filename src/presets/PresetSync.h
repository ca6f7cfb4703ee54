#pragma once

#include "PresetFile.h"
#include "protocol/KivMidiTransmission.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

/**
    Writes presets into the unit so that none can be lost: the unit's presets are
    backed up to a file first, the writes go out as one batch, and once the unit has
    acknowledged them each written preset is read back and compared with what was
    sent. The outcome says truthfully which presets reached the unit.

    Everything runs on the message thread. The owner routes the replies in: code 2 to
    acknowledged(), code 3 to writesDone(), code 15 to readBack(); it calls
    connectionLost() when a port goes away and cancelled() when the user gives up.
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
            stalled       // the unit stopped answering
        };

        Result result = Result::verified;
        int total = 0;
        std::vector<int> confirmed;   // acknowledged by the unit
        std::vector<int> differing;   // read back different from what was sent
        std::vector<int> unconfirmed; // never acknowledged: the unit may not hold them
        std::vector<int> unverified;  // acknowledged, but not read back
        juce::File backup;

        bool ok() const { return result == Result::verified; }

        /** "Finished!" when every preset was verified; otherwise what happened, which
            presets are affected, and where the backup is. */
        juce::String describe (const PresetData& names) const;
    };

    /** "03 C., 03 D.": presets by number only, for lists too long for their names. */
    static juce::String numbersOf (const std::vector<int>& indices);

    enum class Phase
    {
        idle,
        writing,
        verifying,
        finished
    };

    using CallbackMaker = std::function<juce::KIV_MIDI_IO::Callback()>;

    PresetSync (KivMidiTransmission& transmission, CallbackMaker makeCallback);
    ~PresetSync() override;

    /** Backs the unit's presets up into `backupFolder`, stores the presets in the
        protocol object and queues their writes; `beforeWrites` runs just before the
        first is queued. Returns why nothing was written, or an empty string when the
        sync is under way. */
    juce::String start (const std::vector<PresetFile::Preset>& presets, const juce::File& backupFolder,
                        const std::function<void()>& beforeWrites = {});

    bool isBusy() const noexcept { return phase == Phase::writing || phase == Phase::verifying; }

    void acknowledged (int index);
    void writesDone();
    void readBack (int index, const juce::uint8* dump, int size);
    void connectionLost();
    void cancelled();

    Phase getPhase() const noexcept { return phase; }
    int getTotal() const noexcept { return (int) writes.size(); }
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
    void finish (Outcome::Result result);

    KivMidiTransmission& transmission;
    CallbackMaker makeCallback;
    Phase phase = Phase::idle;

    std::map<int, std::vector<juce::uint8>> writes; // index -> the 90 bytes sent
    std::set<int> acked;
    std::map<int, bool> compared;         // true when the unit holds what was sent
    std::vector<PresetFile::Dump> before; // all 128 as they were
    juce::File backupFile;
    juce::File failedBackupFile;

    JUCE_DECLARE_NON_COPYABLE (PresetSync)
};
