#pragma once

#include "backup/UnitFile.h"
#include "ir/IRData.h"
#include "protocol/KivMidiTransmission.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

/**
    Reads the unit's whole state, and writes a whole-unit file (or the parts of it
    the user chose) back into the unit.

    A restore reads the unit first and keeps what it held as a whole-unit backup
    before anything is written; a file from newer firmware than the unit's is
    refused then, with nothing written. Each part is checked as far as the unit
    allows: presets, settings, the controller table and the cabinet volumes are read
    back and compared with what was sent; an impulse response counts as taken when
    the unit acknowledged every message of its upload (the unit cannot send samples
    back). Presets the unit already holds are not written again.

    The unit cannot tell which impulse responses it holds: those of a backup are the
    ones the editor's library has for each slot, and a restore puts the file's
    responses into the library as it uploads them.

    Message thread only. Replies reach this object through `post`, which the owner
    gives: it must run its work on the message thread in the order posted (the
    MIDI thread posts while it holds the transport's locks, so it must never wait).
    The owner calls connectionLost() when a port goes away.
*/
class UnitTransfer : private juce::Timer
{
public:
    using Post = std::function<void (std::function<void()>)>;

    /** What a restore writes; the volumes go with the impulse responses. */
    struct Parts
    {
        bool presets = true, irs = true, settings = true, table = true;

        bool any() const noexcept { return presets || irs || settings || table; }

        /** "presets, impulse responses, settings and the controller table" */
        juce::String describe() const;

        /** "presets,irs,settings,table", any of them in any order; nullopt and a
            reason for anything else. */
        static std::optional<Parts> parse (const juce::String& list, juce::String& problem);
    };

    struct Outcome
    {
        enum class Result
        {
            done,         // everything asked for was done and checked
            notVerified,  // written, but some of it did not check out
            refused,      // the file does not fit this unit: nothing written
            notBackedUp,  // the backup could not be written: nothing written
            stalled,      // the unit stopped answering
            disconnected, // a port went away
            cancelled     // the user gave up
        };

        Result result = Result::done;
        juce::String problem; // why it ended early, or why nothing was written

        UnitFile::Contents unit; // what the unit held when it was read
        juce::File backup;       // a restore's backup of the unit as it was
        bool restoring = false;
        bool wroteAnything = false;
        Parts parts;

        int presetsWritten = 0, presetsAlreadyThere = 0;
        std::vector<int> presetsDiffering;   // read back different from what was sent
        std::vector<int> presetsUnconfirmed; // never acknowledged
        std::vector<int> presetsUnchecked;   // acknowledged, not read back
        std::vector<int> irSlotsUnconfirmed; // not every upload message acknowledged
        juce::StringArray partsNotVerified;  // "the cabinet volumes", ...

        bool ok() const { return result == Result::done; }

        /** A report for a dialog: what was done, every part and preset that did not
            verify, where the backup is. */
        juce::String describe() const;
    };

    UnitTransfer (KivMidiTransmission& transmission, IR_DataList& library, Post post);
    ~UnitTransfer() override;

    /** Reads the unit; onFinished hears its state in Outcome::unit. Returns why it
        cannot start, or an empty string. */
    juce::String startReading();

    /** Reads the unit, keeps it as a whole-unit backup in `backupFolder`, then writes
        the chosen parts of `file` (a whole unit) and checks them. Returns why it
        cannot start, or an empty string. */
    juce::String startRestore (const UnitFile::Contents& file, Parts parts, const juce::File& backupFolder);

    bool isBusy() const noexcept { return phase == Phase::reading || phase == Phase::writing; }
    bool isWriting() const noexcept { return phase == Phase::writing; }

    void connectionLost();

    /** Stops at once; the owner empties the transport's queue first. What the unit
        confirmed until now is reported. */
    void cancel();

    /** Heard once, when it ends whichever way. The owner may delete this object then. */
    std::function<void (const Outcome&)> onFinished;
    /** Heard as replies come in: what is going on, and how far. */
    std::function<void (const juce::String& step, int done, int total)> onProgress;
    /** Heard once a restore's backup is written, before the first write. */
    std::function<void (const juce::File& backup)> onBackedUp;

    static constexpr int stallTimeoutMs = 10000;
    int stallTimeout = stallTimeoutMs; // tests shorten it

private:
    enum class Phase
    {
        idle,
        reading,
        writing,
        finished
    };

    void handle (const DeviceReply& reply);
    void handleRead (const DeviceReply& reply);
    void handleWrite (const DeviceReply& reply);
    void readingDone();
    void startWriting();
    /** One more of the replies awaited is in; true when it was the last. */
    bool countedAll();
    void progressed();
    void finish (Outcome::Result result, const juce::String& problem = {});
    void timerCallback() override;
    ostravel::KIV_MIDI_IO::Callback makeCallback();
    juce::String checkConnected() const;

    KivMidiTransmission& transmission;
    IR_DataList& library;
    Post post;
    std::shared_ptr<UnitTransfer*> self;

    Phase phase = Phase::idle;
    Outcome outcome;
    int replies = 0, expected = 0;

    // Reading.
    std::set<int> presetsRead;
    bool gotTable = false, gotFirmware = false, gotSystem = false, gotPedal = false, gotVolumes = false;

    // Restoring.
    std::optional<UnitFile::Contents> file;
    juce::File backupFolder;
    std::map<int, PresetFile::Dump> presetWrites; // place -> what is sent
    std::set<int> presetsAcked;
    std::map<int, bool> presetsCompared;
    std::vector<int> irOrder;       // slots in upload order
    std::map<int, int> irAcks;      // slot -> messages acknowledged
    int irMessagesAcked = 0, volumeReplies = 0;
    std::optional<bool> volumesEqual, systemEqual, pedalEqual, tableEqual;

    JUCE_DECLARE_NON_COPYABLE (UnitTransfer)
};
