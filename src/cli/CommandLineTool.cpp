/*
 * Parses the command line into one request and runs that action without a window, against the unit
 * over USB, the simulated unit, or only the preset library. Each unit action first scans for ports
 * named after the unit and pumps the message loop until both ports open. It then queues requests
 * on the transport and pumps again; replies are posted through `events` and handled on this same
 * thread. Preset actions read presets directly or run a PresetSync, and whole-unit actions run a
 * UnitTransfer; each outcome becomes a one-line reason and an exit status. runCommandLine
 * registers every command with a ConsoleApplication and dispatches the parsed action by name,
 * sending progress to standard error and listings to standard output.
 */
#include "CommandLineTool.h"

#include "cli/LibraryCommands.h"
#include "ir/IRListFile.h"
#include "presets/PresetBackups.h"
#include "presets/PresetFile.h"
#include "sim/SimulatedUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <iterator>
#include <optional>

namespace
{
// The port name the transport auto-connects to; connect() waits for a unit of this name, and every
// message to the user quotes it.
const char* const unitName = "Ostravel";

/** A reason as one line: line breaks become spaces, and any other control character
    (which may come with a file name inside the reason) is shown escaped, never acted on. */
juce::String oneLine (const juce::String& text)
{
    // Walks the text one code point at a time. For example "bad\tname\n" becomes "bad\\tname " and
    // then, after the trim, "bad\\tname"; a 0x1b becomes "\x1b".
    juce::String out;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\n')
            out << ' ';
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            out << juce::String::charToString (c);
    }

    return out.trim();
}

/** A sentence written for a dialog, as the tail of "Ostravel: ...". */
juce::String asReason (const juce::String& sentence)
{
    // Trims every trailing dot and lower-cases only the first character, so "The unit stopped
    // answering." becomes "the unit stopped answering".
    const auto line = oneLine (sentence).trimCharactersAtEnd (".");
    return line.substring (0, 1).toLowerCase() + line.substring (1);
}


} // namespace

// The transmission keeps a raw pointer to this tool's transport, and both it and the tool listen
// to the transport; the auto-connect name routes the unit's ports to the transmission.
CommandLineTool::CommandLineTool (Output progressOutput)
    : progress (std::move (progressOutput)),
      io (std::make_unique<ostravel::KIV_MIDI_IO>())
{
    transmission.io = io.get();
    io->addListener (&transmission);
    io->addListener (this);
    io->addAutoConnectName (unitName, &transmission);
}

// Teardown runs in reverse dependency order: the event queue, then the sync that uses the
// transmission, then the transport, and only then is the transmission's pointer to the transport
// cleared.
CommandLineTool::~CommandLineTool()
{
    events.shutDown();
    sync.reset();
    io.reset();
    transmission.io = nullptr;
}

ostravel::KIV_MIDI_IO::Callback CommandLineTool::makeCallback()
{
    // The transport goes before this object, so no callback can outlive it.
    return [this] (const DeviceReply& reply) { events.post ([this, reply] { handleReply (reply); }); };
}

// Sorts replies into three kinds. A preset read-back goes to the sync while the sync is busy;
// otherwise it counts toward readAllPresets. Acknowledgements and the end of the writes go to any
// sync that exists.
void CommandLineTool::handleReply (const DeviceReply& reply)
{
    if (const auto* readBack = reply.as<Reply::PresetReadBack>())
    {
        const int index = readBack->index;

        if (sync != nullptr && sync->isBusy())
            sync->readBack (index, readBack->dump.data(), (int) readBack->dump.size());
        else if (! presetRead[(size_t) index])
        {
            presetRead[(size_t) index] = true;
            ++presetsRead;
        }
    }
    else if (const auto* ack = reply.as<Reply::PresetWriteAcknowledged>())
    {
        if (sync != nullptr)
            sync->acknowledged (ack->index);
    }
    else if (reply.as<Reply::PresetWritesDone>() != nullptr)
    {
        if (sync != nullptr)
            sync->writesDone();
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

// Returns true once done() holds. It returns false when the unit is lost, or when progressCount
// has not changed for more than silenceTimeoutMs. Without a progressCount the stamp is never
// renewed, so the whole wait is bounded by silenceTimeoutMs. The loop runs the dispatch loop in 5
// ms slices so that posted replies are handled between checks.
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

// Polls until both input and output are open, up to connectTimeoutMs; the failure text shows the
// timeout in whole seconds.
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

    // connectedOnce is set before the drain and lostUnit is cleared after it. A disconnect posted
    // before this connection may still set the flag while draining, and it is then discarded.
    connectedOnce = true;
    events.drain();
    lostUnit = false;
    return true;
}

bool CommandLineTool::readAllPresets (Result& failure)
{
    // Counters are reset on every call; all 128 read requests are queued at once and their replies
    // arrive through handleReply.
    presetRead.assign ((size_t) PresetData::numPresets, false);
    presetsRead = 0;

    for (int i = 0; i < PresetData::numPresets; ++i)
        transmission.readPresetBack (makeCallback(), i);

    int shown = 0;
    const bool ok = pumpUntil (
        [this, &shown] {
        // Prints a line each time at least 32 more presets have arrived, and once more at the end.
        // For example, with steady replies the lines show 32, 64, 96 and 128; a jump from 40 to
        // 128 prints only 128.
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
        // On a stall or disconnect the transport's outgoing list is emptied, so the read requests
        // still waiting there are dropped when the tool gives up.
        io->removeAllMsgInList();
        failure = { unitNotAnswering, juce::String (lostUnit ? "the unit was disconnected" : "the unit stopped answering") + " while its presets were read (" + juce::String (presetsRead) + " / 128)" };
    }

    return ok;
}

// The whole set is written from the presets the transmission holds after reading them all, not
// from a copy kept by this tool.
CommandLineTool::Result CommandLineTool::backup (const juce::File& file)
{
    // Judged before the unit is read: a path that cannot take the file fails at once.
    if (const auto problem = ostravel::ConfigLoader::checkReplaceable (file); problem.isNotEmpty())
        return { fileNotWritten, "could not write " + quotedName (file) + ": " + oneLine (problem) };

    Result r;

    if (! connect (r) || ! readAllPresets (r))
        return r;

    juce::String why;

    if (! PresetFile::writeWholeSet (file, transmission, &why))
        return { fileNotWritten, "could not write " + quotedName (file) + ": " + oneLine (why) };

    return { done, "saved the unit's 128 presets to " + quotedName (file) };
}

CommandLineTool::Result CommandLineTool::list (const Output& out)
{
    Result r;

    if (! connect (r))
        return r;

    // The firmware request is queued ahead of the preset reads; a version still 0 once the presets
    // are in is printed as unknown.
    transmission.readFirmwareVersion (false);

    if (! readAllPresets (r))
        return r;

    const auto version = KivMidiTransmission::firmwareVersion.load();
    out ("Firmware version " + (version != 0 ? juce::String (version) : juce::String ("unknown")));

    for (int i = 0; i < PresetData::numPresets; ++i)
        out (transmission.getPresetName (i).trimEnd());

    return { done, "listed the unit's 128 presets" };
}

// A refused file ends the command before connecting. Otherwise a PresetSync is built with a
// factory for its callbacks, its stall timeout is matched to the tool's silence timeout, and it
// reports its outcome into a local optional that the loop below waits for.
CommandLineTool::Result CommandLineTool::restore (const juce::File& file, const juce::File& backupFolder)
{
    // The file is judged before the unit is touched at all.
    const auto contents = PresetFile::read (file);

    if (contents.kind == PresetFile::Contents::Kind::refused)
        return { fileRefused, "refused " + quotedName (file) + ": " + oneLine (contents.problem) };

    Result r;

    if (! connect (r))
        return r;

    std::optional<PresetSync::Outcome> outcome;
    sync = std::make_unique<PresetSync> (transmission, [this] { return makeCallback(); });
    sync->stallTimeout = silenceTimeoutMs;
    sync->onFinished = [&outcome] (const PresetSync::Outcome& o) { outcome = o; };

    int shown = -1;
    sync->onProgress = [this, &shown] {
        using P = PresetSync::Phase;
        const auto phase = sync->getPhase();
        const int n = phase == P::backingUp ? sync->getReadForBackup() : phase == P::verifying ? sync->getReadBack() : sync->getAcknowledged();
        const int total = phase == P::backingUp ? sync->getToRead() : sync->getTotal();
        // One progress line per phase and per block of 32. In one phase, n going from 31 to 32
        // changes n/32 from 0 to 1 and so prints a line, and n == total always prints. shown
        // starts at -1, so the first call prints.
        const int step = (int) phase * 1000 + n / 32;

        if (step != shown || n == total)
        {
            shown = step;
            const char* what = phase == P::backingUp ? "Reading presets " : phase == P::verifying ? "Checking " : "Writing ";
            progress (juce::String (what) + juce::String (n) + " / " + juce::String (total));
        }
    };

    // This tool holds no copies of its own: the backup reads every preset from the unit.
    const auto problem = sync->start (contents.presets, backupFolder, [this] {
        progress ("The unit's presets were saved first to " + quotedName (sync->getBackupFile()));
    }, PresetSync::BackupReads::all);

    if (problem.isNotEmpty())
        return { fileNotWritten, oneLine (problem) };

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
    // Appended to every result reached after the writes began, so the user always learns where the
    // earlier presets went.
    const auto backupNote = "; the unit's earlier presets, read from it just before writing, are in " + quotedName (o.backup);

    // Nothing was written: the reason says why (the sync's own text is for a dialog).
    if (o.result == R::notBackedUp && sync->getFailedBackupFile() != juce::File())
        return { fileNotWritten, "the unit's presets could not be backed up first to " + quotedName (sync->getFailedBackupFile()) + ", so nothing was written" };

    // Any other problem text comes from the sync and is written for a dialog. It is reworded as a
    // lower-case reason, with status fileNotWritten for a failed backup and unitNotAnswering
    // otherwise.
    if (o.problem.isNotEmpty())
        return { o.result == R::notBackedUp ? fileNotWritten : unitNotAnswering, asReason (o.problem) };

    // For example, 90 confirmed out of 128 gives "90 of 128 presets reached it".
    const auto reached = juce::String ((int) o.confirmed.size()) + " of " + juce::String (o.total) + " presets reached it";

    // The statuses match the help text: verified is done, differing presets are notVerified, and a
    // disconnect, a stall or a cancel is unitNotAnswering.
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

// The transfer lives on this stack frame only for the call, and its outcome is copied out. Its
// post function routes work into `events`, so replies run on this thread while the loop below
// pumps.
UnitTransfer::Outcome CommandLineTool::runTransfer (const std::function<juce::String (UnitTransfer&)>& start)
{
    UnitTransfer transfer (transmission, irList, [this] (std::function<void()> work) { events.post (std::move (work)); });
    transfer.stallTimeout = silenceTimeoutMs;

    std::optional<UnitTransfer::Outcome> outcome;
    transfer.onFinished = [&outcome] (const UnitTransfer::Outcome& o) { outcome = o; };
    transfer.onBackedUp = [this] (const juce::File& backup) { progress ("The unit as it is now was saved first to " + quotedName (backup)); };

    juce::String shown;
    transfer.onProgress = [this, &shown] (const juce::String& step, int done, int total) {
        // A line now and then, not one per reply.
        const auto line = step + " " + juce::String (done * 4 / juce::jmax (1, total) * 25) + " %";

        // A line is printed only when the step text or the quarter changes.
        if (line != shown)
            progress (shown = line);
    };

    if (const auto problem = start (transfer); problem.isNotEmpty())
    {
        // A transfer that cannot start is reported as notBackedUp with its reason, so exitCodeOf
        // turns it into fileNotWritten.
        UnitTransfer::Outcome refused;
        refused.result = UnitTransfer::Outcome::Result::notBackedUp;
        refused.problem = problem;
        return refused;
    }

    // The transfer ends by itself when the unit stops answering; a lost port ends it here.
    while (! outcome.has_value())
    {
        if (lostUnit)
            transfer.connectionLost();
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return *outcome;
}

namespace
{
// Stalled, disconnected and cancelled all become unitNotAnswering, matching the exit statuses
// listed in the help text.
int exitCodeOf (const UnitTransfer::Outcome& o)
{
    using R = UnitTransfer::Outcome::Result;

    switch (o.result)
    {
        case R::done: return CommandLineTool::done;
        case R::notVerified: return CommandLineTool::notVerified;
        case R::refused: return CommandLineTool::fileRefused;
        case R::notBackedUp: return CommandLineTool::fileNotWritten;
        case R::stalled:
        case R::disconnected:
        case R::cancelled:
        default: return CommandLineTool::unitNotAnswering;
    }
}
} // namespace

// Relies on the editor's impulse-response library being loaded beforehand, because the transfer
// takes the eight responses from it and not from the unit.
CommandLineTool::Result CommandLineTool::backupUnit (const juce::File& file)
{
    // Judged before the unit is read: a path that cannot take the file fails at once.
    if (const auto problem = ostravel::ConfigLoader::checkReplaceable (file); problem.isNotEmpty())
        return { fileNotWritten, "could not write " + quotedName (file) + ": " + oneLine (problem) };

    Result r;

    if (! connect (r))
        return r;

    const auto o = runTransfer ([] (UnitTransfer& t) { return t.startReading(); });

    if (! o.ok())
        return { exitCodeOf (o), asReason (o.problem) };

    juce::String why;

    if (! UnitFile::write (file, o.unit, &why))
        return { fileNotWritten, "could not write " + quotedName (file) + ": " + oneLine (why) };

    // A firmware version of 0 means it was not learned, and is then shown as unknown.
    const auto firmware = o.unit.firmwareVersion != 0 ? "firmware " + juce::String (o.unit.firmwareVersion) : juce::String ("firmware unknown");
    return { done, "saved the whole unit (128 presets, 8 impulse responses with their volumes, settings, controller table; " + firmware + ") to " + quotedName (file) };
}

// Damage and a preset bundle are both refused before connecting, and the reader's notes are shown
// as progress lines. A transfer refusal, such as newer firmware, keeps the file name in its
// reason; any other failure uses the outcome's own report.
CommandLineTool::Result CommandLineTool::restoreUnit (const juce::File& file, UnitTransfer::Parts parts, const juce::File& backupFolder)
{
    // The file is judged whole before the unit is touched at all.
    const auto read = UnitFile::read (file);

    if (! read.ok())
        return { fileRefused, "refused " + quotedName (file) + ": " + asReason (read.problem) };

    if (read.contents.kind != UnitFile::Kind::wholeUnit)
        return { fileRefused, "refused " + quotedName (file) + ": it is a preset bundle, not a backup of a whole unit" };

    for (const auto& note : read.notes)
        progress (oneLine (note));

    Result r;

    if (! connect (r))
        return r;

    const auto o = runTransfer ([&] (UnitTransfer& t) { return t.startRestore (read.contents, parts, backupFolder); });

    if (o.result == UnitTransfer::Outcome::Result::refused)
        return { fileRefused, "refused " + quotedName (file) + ": " + asReason (o.problem) };

    if (o.ok())
        return { done, "restored " + parts.describe() + " and checked each on the unit (" + juce::String (o.presetsWritten) + " presets written, "
                           + juce::String (o.presetsAlreadyThere) + " already there); the unit as it was is in " + quotedName (o.backup) };

    return { exitCodeOf (o), asReason (o.describe()) };
}

//==============================================================================
namespace
{
/** The simulated unit on the in-process port layer, for --demo. */
struct DemoUnit
{
    // When wanted, a virtual MIDI backend is installed in the port layer before the tool exists,
    // so the tool's port scan finds the simulated unit. When not wanted, both members stay null
    // and the destructor leaves the backend alone.
    explicit DemoUnit (bool wanted)
    {
        if (! wanted)
            return;

        backend = std::make_shared<ostravel::VirtualMidiBackend>();
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
    }

    ~DemoUnit()
    {
        // The simulated unit goes before the backend it talks through is removed from the port
        // layer.
        unit.reset();

        if (backend != nullptr)
            ostravel::MidiPortLayer::setBackend (nullptr);
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend;
    std::unique_ptr<SimulatedUnit> unit;
};

/** The file a name from the command line stands for: a relative name is taken in the
    working folder and nothing else is read into it (a '~' or quotes are part of the name). */
juce::File fileNamed (const std::string& name)
{
    const auto text = juce::String::fromUTF8 (name.data(), (int) name.size());

   #if JUCE_WINDOWS
    // "C:\x", "\\server\share\x" and "\x" name the file themselves there.
    const bool absolute = juce::File::isAbsolutePath (text) || text.startsWithChar ('\\');
   #else
    // Elsewhere only a leading '/' makes a name absolute. For example "~/x" typed in /home/u/work
    // names /home/u/work/~/x.
    const bool absolute = name[0] == '/';
   #endif

    // A relative name is joined to the working folder by plain string concatenation with a
    // separator.
    return juce::File (absolute ? text : juce::File::getCurrentWorkingDirectory().getFullPathName() + juce::File::getSeparatorString() + text);
}

void toStandardError (const juce::String& line)
{
    std::cerr << line << std::endl;
}

template <typename Run>
std::function<void (const juce::ArgumentList&)> withUnit (bool demo, Run action)
{
    return [demo, action] (const juce::ArgumentList&) {
        CommandLineTool::Result result;

        {
            const DemoUnit demoUnit (demo);
            CommandLineTool tool (toStandardError);
            result = action (tool);
        }

        if (result.exitCode != CommandLineTool::done)
            juce::ConsoleApplication::fail ("Ostravel: " + result.message, result.exitCode);

        toStandardError ("Ostravel: " + result.message);
    };
}

// Besides serving --help, its first line alone follows a usage error.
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
    "different; 6 a file could not be written.\n"
    "\n"
    "The whole unit (presets, impulse responses, settings, controller table) in one file:\n"
    "--backup-unit FILE, --restore-unit FILE [--only presets,irs,settings,table].\n"
    "\n"
    "The preset library (library.db beside the configuration file) needs no unit:\n"
    "--library-import PATH..., --library-search TEXT, --library-export TEXT FOLDER.\n";

using Action = CommandLineRequest::Action;

struct Option
{
    const char* name;
    Action action;
    int minValues, maxValues; // how many arguments it takes; -1 for any number
    const char* needs;        // what is missing when it has too few
};

// Searched by name in parseCommandLine and by action in nameOf; both "--help" and "-h" map to the
// help action.
const Option options[] = {
    { "--backup", Action::backup, 1, 1, "a file name" },
    { "--restore", Action::restore, 1, 1, "a file name" },
    { "--list", Action::list, 0, 0, "" },
    { "--backup-unit", Action::backupUnit, 1, 1, "a file name" },
    { "--restore-unit", Action::restoreUnit, 1, 1, "a file name" },
    { "--library-import", Action::libraryImport, 1, -1, "a file or folder" },
    { "--library-search", Action::librarySearch, 1, 1, "the text to search for" },
    { "--library-export", Action::libraryExport, 2, 2, "the text to search for and a folder" },
    { "--help", Action::help, 0, 0, "" },
    { "-h", Action::help, 0, 0, "" },
};

// Returns the first name for the action, so help maps to "--help"; an action missing from the
// table gives "".
const char* nameOf (Action action)
{
    for (auto& o : options)
        if (o.action == action)
            return o.name;

    return "";
}

/** The framework's strings hold UTF-8 text: other bytes would come out of them as
    different ones, and the program would open some other file. */
bool isUtf8Text (const std::string& bytes)
{
    // Steps through the bytes one sequence at a time and stops at the first place utf8SequenceAt
    // reports length 0; an empty string counts as valid.
    juce::uint32 c = 0;

    for (size_t i = 0, length = 0; i < bytes.size(); i += length)
        if ((length = utf8SequenceAt (bytes, i, c)) == 0)
            return false;

    return true;
}
} // namespace

// Walks the arguments once. Each one is --only, --demo, or a table option that may take the
// arguments after it; any error returns a refused request with its reason at once.
CommandLineRequest parseCommandLine (const std::vector<std::string>& arguments)
{
    CommandLineRequest request;
    const Option* chosen = nullptr;

    const auto refuse = [] (const juce::String& why) {
        CommandLineRequest refused;
        refused.action = Action::refused;
        refused.problem = why;
        return refused;
    };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Only arguments beginning with "--" are split at '=', so "--only=presets,irs" gives name
        // "--only" and value "presets,irs", while "-h=x" stays whole and is refused as unknown.
        const auto equals = argument.rfind ("--", 0) == 0 ? argument.find ('=') : std::string::npos;
        const auto name = argument.substr (0, equals);
        const bool hasValue = equals != std::string::npos;
        auto value = hasValue ? argument.substr (equals + 1) : std::string();

        if (name == "--only")
        {
            if (! request.only.empty())
                return refuse ("--only is given twice");

            // A separate value is taken only if the next argument does not start with '-'. The
            // list is checked now, so a bad --only stops the program before any unit is touched.
            if (! hasValue && i + 1 < arguments.size() && arguments[i + 1].rfind ("-", 0) != 0)
                value = arguments[++i];

            juce::String why;

            if (value.empty() || ! UnitTransfer::Parts::parse (juce::String::fromUTF8 (value.c_str()), why).has_value())
                return refuse ("--only needs a list of parts: " + (value.empty() ? juce::String ("presets,irs,settings,table") : why));

            request.only = value;
            continue;
        }

        if (name == "--demo")
        {
            if (hasValue)
                return refuse ("--demo takes no value");

            request.demo = true;
            continue;
        }

        const auto* option = std::find_if (std::begin (options), std::end (options), [&name] (const Option& o) { return name == o.name; });

        // An empty argument has '\0' as its first character and is reported as an unexpected
        // argument.
        if (option == std::end (options))
            return refuse (juce::String (argument[0] == '-' ? "unknown option " : "unexpected argument ") + quotedName (argument));

        if (chosen != nullptr)
            return refuse (juce::String ("one action at a time, not both ") + chosen->name + " and " + option->name);

        std::vector<std::string> values;

        if (hasValue)
            values.push_back (value);

        // What follows the option is its argument unless it is another option.
        while ((option->maxValues < 0 || (int) values.size() < option->maxValues) && i + 1 < arguments.size()
               && arguments[i + 1].rfind ("-", 0) != 0)
            values.push_back (arguments[++i]);

        if (option->maxValues == 0 && hasValue)
            return refuse (juce::String (option->name) + " takes no value");

        // An empty value, as in "--backup=", counts as missing.
        const bool anyEmpty = std::any_of (values.begin(), values.end(), [] (const std::string& v) { return v.empty(); });

        if ((int) values.size() < option->minValues || anyEmpty)
            return refuse (juce::String (option->name) + " needs " + option->needs + " (see --help)");

        if (option->maxValues >= 0 && (int) values.size() > option->maxValues)
            return refuse (juce::String (option->name) + " takes " + juce::String (option->maxValues) + " value" + (option->maxValues == 1 ? "" : "s"));

        for (const auto& v : values)
            if (! isUtf8Text (v))
                return refuse ("the file name " + quotedName (v) + " is not valid UTF-8, so it cannot be opened as it is");

        chosen = option;
        request.action = option->action;
        request.values = values;
        request.fileName = values.empty() ? std::string() : values.front();
    }

    // Checked after the loop, because --only may come before or after --restore-unit.
    if (! request.only.empty() && request.action != Action::restoreUnit)
        return refuse ("--only goes with --restore-unit");

    return request;
}

int runCommandLine (const CommandLineRequest& request, const char* programPath)
{
    // A usage error returns before the framework is initialised, printing the reason and the first
    // line of the help.
    if (request.action == Action::refused)
    {
        toStandardError ("Ostravel: " + request.problem);
        toStandardError (juce::String (helpText).upToFirstOccurrenceOf ("\n", false, false));
        return CommandLineTool::usageError;
    }

    // The trace on standard output is a by-product: a reader that goes away (`| head -1`)
    // must not end the program between two writes to the unit. Ignored, the signal
    // leaves the failed trace write behind, and the result still goes to standard error.
   #ifdef SIGPIPE
    std::signal (SIGPIPE, SIG_IGN);
   #endif

    // The framework is needed for the message manager that the waiting loops pump; the
    // configuration path is set before any command looks for its files.
    const juce::ScopedJuceInitialiser_GUI framework;
    ostravel::ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
    PresetBackups::removeLeftovers();

    // File names are resolved only inside each command body, when the command runs.
    const auto file = [&request] { return fileNamed (request.fileName); };

    juce::ConsoleApplication app;
    app.addHelpCommand ("--help|-h", helpText, true);

    app.addCommand ({ "--backup", "[--demo] --backup FILE", "Saves the unit's 128 presets to a whole-set preset file.",
                      "Reads all 128 presets from the unit and writes them to FILE (a .kivpreset file).",
                      withUnit (request.demo, [file] (CommandLineTool& tool) {
                          return tool.backup (file());
                      }) });

    app.addCommand ({ "--restore", "[--demo] --restore FILE", "Writes a preset file (one preset or a whole set) to the unit.",
                      "Saves the unit's presets to the Backups folder first, writes the file's presets, reads "
                      "each one back and compares it with what was sent. A single preset goes back to the "
                      "place it was exported from.",
                      withUnit (request.demo, [file] (CommandLineTool& tool) {
                          return tool.restore (file(), PresetBackups::getFolder());
                      }) });

    app.addCommand ({ "--list", "[--demo] --list", "Prints the unit's firmware version and its 128 presets.",
                      "Prints the firmware version, then one line per preset: number and name.",
                      withUnit (request.demo, [] (CommandLineTool& tool) {
                          return tool.list ([] (const juce::String& line) { std::cout << line << std::endl; });
                      }) });

    // The impulse responses a whole-unit backup holds are the ones the editor's library has.
    const auto loadIRLibrary = [] {
        if (! ::importIRList (irList, {}) && irList.builtInIRs.empty())
            irList.initAllDefaultIR();
    };

    app.addCommand ({ "--backup-unit", "[--demo] --backup-unit FILE", "Saves the whole unit to one file.",
                      "Reads the unit's 128 presets, settings, controller table, cabinet volumes and firmware version, "
                      "and writes them with the eight impulse responses the editor's library holds for its cabinet "
                      "slots (the unit cannot send its own back) to FILE (a .kivunit file).",
                      withUnit (request.demo, [file, loadIRLibrary] (CommandLineTool& tool) {
                          loadIRLibrary();
                          return tool.backupUnit (file());
                      }) });

    app.addCommand ({ "--restore-unit", "[--demo] --restore-unit FILE [--only presets,irs,settings,table]",
                      "Writes a whole-unit file back to the unit, whole or in parts.",
                      "Reads the unit first and keeps it as a whole-unit backup in the Backups folder, then writes "
                      "the parts chosen (all of them without --only) and checks each on the unit: presets, settings, "
                      "table and volumes are read back, each impulse response must be acknowledged message by message. "
                      "A file from newer firmware than the unit's is refused, and so is a damaged one, before anything "
                      "is written.",
                      withUnit (request.demo, [file, loadIRLibrary, &request] (CommandLineTool& tool) {
                          loadIRLibrary();
                          juce::String why;
                          // Without --only, a default Parts has all four parts on. An --only list
                          // was already accepted by parseCommandLine, so parsing it here repeats a
                          // check that passed.
                          const auto parts = request.only.empty() ? std::optional<UnitTransfer::Parts> (UnitTransfer::Parts {})
                                                                  : UnitTransfer::Parts::parse (juce::String::fromUTF8 (request.only.c_str()), why);
                          return tool.restoreUnit (file(), *parts, PresetBackups::getFolder());
                      }) });

    // Library command statuses are returned unchanged as exit codes, so their values must equal
    // the tool's.
    static_assert ((int) LibraryCommands::done == (int) CommandLineTool::done && (int) LibraryCommands::fileRefused == (int) CommandLineTool::fileRefused
                       && (int) LibraryCommands::fileNotWritten == (int) CommandLineTool::fileNotWritten,
                   "the library commands end with the command line's statuses");

    const auto library = [] (std::function<int()> run) {
        return [run] (const juce::ArgumentList&) {
            if (const int status = run(); status != CommandLineTool::done)
                juce::ConsoleApplication::fail ({}, status);
        };
    };
    const auto standardOutput = [] (const juce::String& line) { std::cout << line << std::endl; };

    app.addCommand ({ "--library-import", "--library-import PATH...", "Keeps preset files in the preset library.",
                      "Imports every preset file named, and every .kivpreset file under the folders named (with "
                      "their subfolders), into the library beside the configuration file. A damaged file is named "
                      "with its reason and skipped.",
                      library ([&request, standardOutput] {
                          juce::Array<juce::File> paths;
                          for (const auto& v : request.values)
                              paths.add (fileNamed (v));
                          return LibraryCommands::importPaths (LibraryCommands::defaultFile(), paths, standardOutput, toStandardError);
                      }) });

    app.addCommand ({ "--library-search", "--library-search TEXT", "Lists the library's presets that match TEXT.",
                      "One line per preset: name (a * before a favourite), tags and where it was seen, separated by "
                      "tabs. Every word of TEXT must begin a word of the name, tags, comment or sources.",
                      library ([&request, standardOutput] {
                          // request.values[0] exists because the option's minimum of one value was
                          // enforced while parsing.
                          return LibraryCommands::search (LibraryCommands::defaultFile(), juce::String::fromUTF8 (request.values[0].c_str()),
                                                          standardOutput, toStandardError);
                      }) });

    app.addCommand ({ "--library-export", "--library-export TEXT FOLDER", "Writes the presets that match TEXT as preset files.",
                      "Each preset the search finds goes into FOLDER as a single-preset file named after it.",
                      library ([&request] {
                          return LibraryCommands::exportMatching (LibraryCommands::defaultFile(), juce::String::fromUTF8 (request.values[0].c_str()),
                                                                  fileNamed (request.values[1]), toStandardError);
                      }) });

    // The request is already read; the commands are looked up by name, and help
    // lists them under the program's own name.
    return app.findAndRunCommand (juce::ArgumentList (programPath, juce::StringArray (nameOf (request.action))));
}
