#pragma once

#include "backup/UnitTransfer.h"
#include "cli/QuotedName.h"
#include "presets/PresetSync.h"
#include "protocol/KivMidiTransmission.h"
#include "transport/utilities/DeviceEventQueue.h"

#include "transport/Transport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/**
    The editor without a window: saves the connected unit's presets to a file,
    writes a preset file back with the editor's safeguards (a backup first, every
    write read back and compared), or lists the unit's presets.

    Runs on the message thread and turns the message loop itself while it waits.
    Nothing is reported as done that the unit has not confirmed.
*/
class CommandLineTool : private ostravel::KIV_MIDI_IO::Listener
{
public:
    enum ExitCode
    {
        done = 0,
        usageError = 1,
        noUnit = 2,
        fileRefused = 3,
        unitNotAnswering = 4,
        notVerified = 5,
        fileNotWritten = 6
    };

    struct Result
    {
        int exitCode = done;
        juce::String message; // one line: what was done, or why not
    };

    using Output = std::function<void (const juce::String&)>;

    /** `progress` hears what is going on (standard error in the program). The
        transport is made here, on the port layer's current backend. */
    explicit CommandLineTool (Output progress);
    ~CommandLineTool() override;

    Result backup (const juce::File& file);
    Result restore (const juce::File& file, const juce::File& backupFolder);
    /** `out` hears the firmware version and the 128 presets, one line each. */
    Result list (const Output& out);

    /** Reads the whole unit and writes it to a whole-unit file. */
    Result backupUnit (const juce::File& file);
    /** Writes the chosen parts of a whole-unit file, after a whole-unit backup into
        `backupFolder`, and checks them on the unit. */
    Result restoreUnit (const juce::File& file, UnitTransfer::Parts parts, const juce::File& backupFolder);

    int connectTimeoutMs = 10000; // how long a unit has to appear
    int silenceTimeoutMs = 10000; // how long the unit may leave a request unanswered

private:
    bool connect (Result& failure);
    bool readAllPresets (Result& failure);
    bool isConnected() const;
    bool pumpUntil (const std::function<bool()>& done, const std::function<int()>& progressCount);
    UnitTransfer::Outcome runTransfer (const std::function<juce::String (UnitTransfer&)>& start);
    ostravel::KIV_MIDI_IO::Callback makeCallback();
    void handleReply (const DeviceReply& reply);

    void deviceConnectChange (bool connected, bool isInput, juce::String name) override;

    Output progress;
    DeviceEventQueue events;
    std::unique_ptr<ostravel::KIV_MIDI_IO> io;
    KivMidiTransmission transmission;
    std::unique_ptr<PresetSync> sync;

    std::vector<bool> presetRead;
    int presetsRead = 0;
    bool lostUnit = false;
    bool connectedOnce = false;
};

/** What the program's arguments ask for. */
struct CommandLineRequest
{
    enum class Action
    {
        window, // no action: the editor opens its window
        help,
        backup,
        restore,
        list,
        libraryImport,
        librarySearch,
        libraryExport,
        backupUnit,
        restoreUnit,
        refused // the arguments make no sense; `problem` says why
    };

    Action action = Action::window;
    bool demo = false;
    std::string fileName;            // for --backup and --restore: the system's bytes, as given
    std::vector<std::string> values; // everything the action was given, in order (fileName is the first)
    juce::String problem; // one line, for `refused`
    std::string only;     // --only's list of parts, for --restore-unit
};

/** Reads the arguments after the program's name. One action per run, with or without
    --demo; a file name follows its option as the next argument or after '='. Anything
    else is refused, and so is a file name that is not UTF-8, which the framework's
    files cannot name exactly. */
CommandLineRequest parseCommandLine (const std::vector<std::string>& arguments);

/** Carries out anything but `window`; returns the process's exit status. */
int runCommandLine (const CommandLineRequest& request, const char* programPath);
