#include "CommandLineTool.h"

#include "presets/PresetBackups.h"
#include "presets/PresetFile.h"
#include "sim/SimulatedUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <optional>

namespace
{
const char* const unitName = "Ostravel";

juce::String oneLine (const juce::String& text)
{
    return text.replace ("\n", " ").trim();
}

} // namespace

CommandLineTool::CommandLineTool (Output progressOutput)
    : progress (std::move (progressOutput)),
      io (std::make_unique<juce::KIV_MIDI_IO>())
{
    transmission.io = io.get();
    io->addListener (&transmission);
    io->addListener (this);
    io->addAutoConnectName (unitName, &transmission);
}

CommandLineTool::~CommandLineTool()
{
    events.shutDown();
    sync.reset();
    io.reset();
    transmission.io = nullptr;
}

juce::KIV_MIDI_IO::Callback CommandLineTool::makeCallback()
{
    // The transport goes before this object, so no callback can outlive it.
    return [this] (int code, void* data, unsigned long size) {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        std::vector<juce::uint8> copy;

        if (bytes != nullptr && size > 0)
            copy.assign (bytes, bytes + size);

        events.post ([this, code, payload = std::move (copy)] { handleReply (code, payload); });
    };
}

void CommandLineTool::handleReply (int code, const std::vector<juce::uint8>& data)
{
    switch (code)
    {
        case KivMidiTransmission::codePresetReadBack:
        {
            if (data.size() != (size_t) PresetData::dumpSize)
                return;

            const int index = data[PresetData::indexOffset] & 0x7f;

            if (sync != nullptr && sync->getPhase() == PresetSync::Phase::verifying)
                sync->readBack (index, data.data(), (int) data.size());
            else if (! presetRead[(size_t) index])
            {
                presetRead[(size_t) index] = true;
                ++presetsRead;
            }
            break;
        }

        case KivMidiTransmission::codePresetWriteAck:
            if (sync != nullptr && data.size() == 1)
                sync->acknowledged (data[0] & 0x7f);
            break;

        case KivMidiTransmission::codePresetWriteDone:
            if (sync != nullptr)
                sync->writesDone();
            break;

        default:
            break;
    }
}

void CommandLineTool::deviceConnectChange (bool connected, bool, juce::String)
{
    // Any thread; acted on from the waiting loop.
    if (! connected)
        events.post ([this] {
            if (connectedOnce)
                lostUnit = true;
        });
}

bool CommandLineTool::isConnected() const
{
    return io->isInputOpen() && io->isOutputOpen();
}

bool CommandLineTool::pumpUntil (const std::function<bool()>& done, const std::function<int()>& progressCount)
{
    auto lastCount = progressCount != nullptr ? progressCount() : 0;
    auto lastProgress = juce::Time::getMillisecondCounterHiRes();

    while (! done())
    {
        if (lostUnit)
            return false;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (progressCount != nullptr && progressCount() != lastCount)
        {
            lastCount = progressCount();
            lastProgress = now;
        }

        if (now - lastProgress > silenceTimeoutMs)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

bool CommandLineTool::connect (Result& failure)
{
    progress ("Looking for the unit (\"" + juce::String (unitName) + "\")...");
    io->scanPorts();

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + connectTimeoutMs;

    while (! isConnected())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            failure = { noUnit, "no unit named \"" + juce::String (unitName) + "\" appeared within " + juce::String (connectTimeoutMs / 1000) + " s" };
            return false;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    connectedOnce = true;
    events.drain();
    lostUnit = false;
    return true;
}

bool CommandLineTool::readAllPresets (Result& failure)
{
    presetRead.assign ((size_t) PresetData::numPresets, false);
    presetsRead = 0;

    for (int i = 0; i < PresetData::numPresets; ++i)
        transmission.readPresetBack (makeCallback(), i);

    int shown = 0;
    const bool ok = pumpUntil (
        [this, &shown] {
        if (presetsRead >= shown + 32 || (presetsRead == PresetData::numPresets && shown != presetsRead))
        {
            shown = presetsRead;
            progress ("Reading presets " + juce::String (presetsRead) + " / 128");
        }

        return presetsRead == PresetData::numPresets;
        },
        [this] { return presetsRead; });

    if (! ok)
    {
        io->removeAllMsgInList();
        failure = { unitNotAnswering, juce::String (lostUnit ? "the unit was disconnected" : "the unit stopped answering") + " while its presets were read (" + juce::String (presetsRead) + " / 128)" };
    }

    return ok;
}

CommandLineTool::Result CommandLineTool::backup (const juce::File& file)
{
    Result r;

    if (! connect (r) || ! readAllPresets (r))
        return r;

    juce::String why;

    if (! PresetFile::writeWholeSet (file, transmission, &why))
        return { fileNotWritten, "could not write " + file.getFullPathName() + ": " + oneLine (why) };

    return { done, "saved the unit's 128 presets to " + file.getFullPathName() };
}

CommandLineTool::Result CommandLineTool::list (const Output& out)
{
    Result r;

    if (! connect (r))
        return r;

    transmission.readFirmwareVersion (false);

    if (! readAllPresets (r))
        return r;

    const auto version = KivMidiTransmission::firmwareVersion.load();
    out ("Firmware version " + (version != 0 ? juce::String (version) : juce::String ("unknown")));

    for (int i = 0; i < PresetData::numPresets; ++i)
        out (transmission.getPresetName (i).trimEnd());

    return { done, "listed the unit's 128 presets" };
}

CommandLineTool::Result CommandLineTool::restore (const juce::File& file, const juce::File& backupFolder)
{
    // The file is judged before the unit is touched at all.
    const auto contents = PresetFile::read (file);

    if (contents.kind == PresetFile::Contents::Kind::refused)
        return { fileRefused, "refused " + file.getFullPathName() + ": " + oneLine (contents.problem) };

    Result r;

    // The backup needs every preset as the unit holds it now.
    if (! connect (r) || ! readAllPresets (r))
        return r;

    std::optional<PresetSync::Outcome> outcome;
    sync = std::make_unique<PresetSync> (transmission, [this] { return makeCallback(); });
    sync->stallTimeout = silenceTimeoutMs;
    sync->onFinished = [&outcome] (const PresetSync::Outcome& o) { outcome = o; };

    int shown = -1;
    sync->onProgress = [this, &shown] {
        const bool checking = sync->getPhase() == PresetSync::Phase::verifying;
        const int n = checking ? sync->getReadBack() : sync->getAcknowledged();
        const int step = (checking ? 1000 : 0) + n / 32;

        if (step != shown || n == sync->getTotal())
        {
            shown = step;
            progress (juce::String (checking ? "Checking " : "Writing ") + juce::String (n) + " / " + juce::String (sync->getTotal()));
        }
    };

    const auto problem = sync->start (contents.presets, backupFolder);

    if (problem.isNotEmpty())
        return { fileNotWritten, oneLine (problem) };

    progress ("The unit's presets were saved first to " + sync->getBackupFile().getFullPathName());

    // The sync ends by itself when the unit stops answering; a lost port ends it here.
    while (! outcome.has_value())
    {
        if (lostUnit)
            sync->connectionLost();
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    using R = PresetSync::Outcome::Result;
    const auto& o = *outcome;
    const auto backupNote = "; the unit's earlier presets are in " + o.backup.getFullPathName();
    const auto reached = juce::String ((int) o.confirmed.size()) + " of " + juce::String (o.total) + " presets reached it";

    switch (o.result)
    {
        case R::verified:
            return { done, "wrote and verified " + juce::String (o.total) + (o.total == 1 ? " preset" : " presets") + backupNote };
        case R::differs:
            return { notVerified, juce::String ((int) o.differing.size()) + " of " + juce::String (o.total) + " presets came back different: " + PresetSync::numbersOf (o.differing) + backupNote };
        case R::disconnected:
            return { unitNotAnswering, "the unit was disconnected: " + reached + backupNote };
        case R::stalled:
        case R::cancelled:
        default:
            return { unitNotAnswering, "the unit stopped answering: " + reached + backupNote };
    }
}

//==============================================================================
namespace
{
const char* const actions[] = { "--backup", "--restore", "--list", "--help", "-h" };

/** The simulated unit on the in-process port layer, for --demo. */
struct DemoUnit
{
    explicit DemoUnit (bool wanted)
    {
        if (! wanted)
            return;

        backend = std::make_shared<juce::VirtualMidiBackend>();
        juce::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
    }

    ~DemoUnit()
    {
        unit.reset();

        if (backend != nullptr)
            juce::MidiPortLayer::setBackend (nullptr);
    }

    std::shared_ptr<juce::VirtualMidiBackend> backend;
    std::unique_ptr<SimulatedUnit> unit;
};

juce::File fileAfter (const juce::ArgumentList& args, const char* option)
{
    const int i = args.indexOfOption (option);

    if (i < 0 || i + 1 >= args.size() || args[i + 1].isOption())
        juce::ConsoleApplication::fail (juce::String ("Ostravel: ") + option + " needs a file name (see --help)", CommandLineTool::usageError);

    return args[i + 1].resolveAsFile();
}

void toStandardError (const juce::String& line)
{
    std::cerr << line << std::endl;
}

template <typename Action>
std::function<void (const juce::ArgumentList&)> withUnit (Action action)
{
    return [action] (const juce::ArgumentList& args) {
        CommandLineTool::Result result;

        {
            const DemoUnit demo (args.containsOption ("--demo"));
            CommandLineTool tool (toStandardError);
            result = action (tool, args);
        }

        if (result.exitCode != CommandLineTool::done)
            juce::ConsoleApplication::fail ("Ostravel: " + result.message, result.exitCode);

        toStandardError ("Ostravel: " + result.message);
    };
}

const char* const helpText =
    "Ostravel - editor for the Ostravel guitar effects unit\n"
    "\n"
    "Without these options the editor opens its window. With one of them it runs without a\n"
    "window against the unit connected over USB (its MIDI ports are named \"Ostravel\", on\n"
    "Linux \"Ostravel MIDI 1\"):\n"
    "progress goes to standard error, the hexadecimal trace of every message sent stays on\n"
    "standard output.\n"
    "\n"
    "Add --demo to any of them to work with the simulated unit instead of a real one.\n"
    "\n"
    "Exit status: 0 done; 1 wrong arguments; 2 no unit appeared within 10 s; 3 the file was\n"
    "refused; 4 the unit stopped answering or was disconnected; 5 a written preset came back\n"
    "different; 6 a file could not be written.\n";
} // namespace

bool isCommandLineRequest (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        for (auto* a : actions)
            if (juce::String (argv[i]) == a)
                return true;

    return false;
}

int runCommandLine (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
    PresetBackups::removeLeftovers();

    juce::ConsoleApplication app;
    app.addHelpCommand ("--help|-h", helpText, true);

    app.addCommand ({ "--backup", "[--demo] --backup FILE", "Saves the unit's 128 presets to a whole-set preset file.",
                      "Reads all 128 presets from the unit and writes them to FILE (a .kivpreset file).",
                      withUnit ([] (CommandLineTool& tool, const juce::ArgumentList& args) {
                          return tool.backup (fileAfter (args, "--backup"));
                      }) });

    app.addCommand ({ "--restore", "[--demo] --restore FILE", "Writes a preset file (one preset or a whole set) to the unit.",
                      "Saves the unit's presets to the Backups folder first, writes the file's presets, reads "
                      "each one back and compares it with what was sent. A single preset goes back to the "
                      "place it was exported from.",
                      withUnit ([] (CommandLineTool& tool, const juce::ArgumentList& args) {
                          return tool.restore (fileAfter (args, "--restore"), PresetBackups::getFolder());
                      }) });

    app.addCommand ({ "--list", "[--demo] --list", "Prints the unit's firmware version and its 128 presets.",
                      "Prints the firmware version, then one line per preset: number and name.",
                      withUnit ([] (CommandLineTool& tool, const juce::ArgumentList&) {
                          return tool.list ([] (const juce::String& line) { std::cout << line << std::endl; });
                      }) });

    return app.findAndRunCommand (argc, argv);
}
