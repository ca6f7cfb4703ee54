// The program itself on the command line, in demo mode: exit status, the one-line
// reason on standard error, and the trace alone with the results on standard output.
#include "backup/UnitFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileBuilder.h"
#include "support/TestUtilities.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared so runProgram can copy this process's environment into the child.
extern char** environ;

namespace
{
using namespace presetfiles;

// The outcome of one run, with each stream split into lines; status stays -1 also when the pipe or
// the spawn fails.
struct Run
{
    int status = -1; // the exit status, 128 + the signal that ended it, or -1 when it hung for a minute
    juce::StringArray out, err;
};

// Tests build these positionally, as args, display, folder, closed, reader flag, so reordering the
// fields changes what every case means.
struct Launch
{
    std::vector<std::string> args;
    std::string display = {};                // the program's DISPLAY; unset when empty
    juce::File folder = {};                  // where it runs, when not in this program's working folder
    std::vector<int> closed = {};            // standard streams it starts without
    bool readerLeavesAfterFirstLine = false; // its standard output a pipe, as into `head -1`
    int killAfterMs = 0;                     // when set, killed (SIGKILL) this long after it started
};

/** Runs the editor without a display (unless `display` names one), its configuration
    going to `home`; standard output and standard error are kept in files there. */
Run runProgram (const Launch& launch, const juce::File& home)
{
    // Both files live in home and are truncated at each run, so a Run holds only that run's
    // output.
    const auto outFile = home.getChildFile ("stdout.txt").getFullPathName().toStdString();
    const auto errFile = home.getChildFile ("stderr.txt").getFullPathName().toStdString();

    // The child gets this environment minus DISPLAY and XDG_CONFIG_HOME. Config then points at
    // home, where the tests look for the backups folder and the library.
    std::vector<std::string> env;

    for (char** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind ("DISPLAY=", 0) != 0 && std::string (*e).rfind ("XDG_CONFIG_HOME=", 0) != 0)
            env.emplace_back (*e);

    env.push_back ("XDG_CONFIG_HOME=" + home.getFullPathName().toStdString());

    if (! launch.display.empty())
        env.push_back ("DISPLAY=" + launch.display);

    // argv[0] is also the path posix_spawn runs, with no PATH search.
    std::vector<std::string> args { OSTRAVEL_APP_BINARY };
    args.insert (args.end(), launch.args.begin(), launch.args.end());

    // These pointers point into args and env, which must not change size or go out of scope before
    // posix_spawn has run.
    std::vector<char*> argv, envp;

    for (auto& a : args)
        argv.push_back (a.data());

    for (auto& e : env)
        envp.push_back (e.data());

    // posix_spawn needs both arrays ended by a null pointer.
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    int pipeEnds[2] = { -1, -1 };

    // O_CLOEXEC keeps the child from inheriting either pipe end, except the copy that dup2 makes
    // on its standard output, which carries no close-on-exec flag.
    if (launch.readerLeavesAfterFirstLine && pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Standard input is /dev/null, so the program never waits on the test's terminal.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    if (launch.readerLeavesAfterFirstLine)
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // Standard error always goes to its file, even when standard output is a pipe.
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // File actions run in order, so closing STDOUT_FILENO here undoes the open above. The program
    // then starts with that descriptor closed, and the file is left empty.
    for (auto fd : launch.closed)
        posix_spawn_file_actions_addclose (&actions, fd);

    // Relative file names among the arguments are then resolved in folder. The opens above use
    // full paths, so their order against this chdir does not matter.
    if (launch.folder != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, launch.folder.getFullPathName().toRawUTF8());

    // As a shell starts it, whatever this process does with SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    // Without this flag the signal set above is ignored, and SIGPIPE would keep whatever
    // disposition this process has.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // Returns an error number rather than setting errno; pid is meaningful only when it returns 0.
    const int spawned = posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    // The child already has its own copies, so both objects can be destroyed at once.
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    Run r;
    std::string firstLine;

    if (launch.readerLeavesAfterFirstLine)
    {
        // The parent drops its write end, so the read loop sees end of file once the child's copy
        // is gone.
        close (pipeEnds[1]);
        char c = 0;

        // Reads one byte at a time and stops at the first newline, end of file or error, taking
        // nothing after that line.
        while (spawned == 0 && read (pipeEnds[0], &c, 1) == 1 && c != '\n')
            firstLine += c;

        // After this close, the child's further writes to standard output fail with EPIPE or kill
        // it with SIGPIPE, as a reader such as `head -1` leaving would cause.
        close (pipeEnds[0]);
    }

    if (spawned != 0)
        return r;

    int raw = 0;

    const auto started = juce::Time::getMillisecondCounter();

    // Polls every 20 ms, or every 1 ms when a kill is timed, so the kill lands close to its
    // moment. waited counts sleeps, not elapsed time.
    for (int waited = 0; waitpid (pid, &raw, WNOHANG) == 0; waited += 20)
    {
        // Elapsed time is measured in unsigned milliseconds, so a counter wrap still gives the
        // right difference. The killed child is reaped and its status kept: 128 + SIGKILL.
        if (launch.killAfterMs > 0 && juce::Time::getMillisecondCounter() - started >= (juce::uint32) launch.killAfterMs)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &raw, 0);
            break;
        }

        // After about a minute of sleeps the child is killed and reaped. The run is returned with
        // status -1 and no lines, which any test expecting a status then fails on.
        if (waited > 60000)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            return r;
        }

        juce::Thread::sleep (launch.killAfterMs > 0 ? 1 : 20);
    }

    // A normal exit keeps its code, e.g. 3. A signal gives 128 plus its number, e.g. 137 for
    // SIGKILL.
    r.status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
    // In pipe mode out holds only the line the reader took. Otherwise the file is trimmed at the
    // end first, so a final newline adds no empty line.
    r.out = launch.readerLeavesAfterFirstLine ? juce::StringArray (firstLine.c_str())
                                              : juce::StringArray::fromLines (juce::File (outFile).loadFileAsString().trimEnd());

    // Lines from the machine's sound library (no sequencer here) are not the program's.
    for (auto& line : juce::StringArray::fromLines (juce::File (errFile).loadFileAsString().trimEnd()))
        if (! line.startsWith ("ALSA lib"))
            r.err.add (line);

    return r;
}

// Full path as the std::string the argument list takes.
std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

/** The names in a folder as the system has them, bytes and all. */
std::vector<std::string> namesIn (const juce::File& folder)
{
    std::vector<std::string> names;

    // A folder that cannot be opened gives an empty list.
    if (auto* d = opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (auto* e = readdir (d))
            if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                names.emplace_back (e->d_name);

        closedir (d);
    }

    // Sorted, so two listings compare equal whatever order readdir returns; tests use this to show
    // a run created or removed nothing.
    std::sort (names.begin(), names.end());
    return names;
}

/** A display that nothing answers at: no X server has its socket or its lock file. */
std::string unusedDisplay()
{
    // Tries 100 display numbers in turn and returns an empty string when all are taken, which the
    // test asserts against.
    for (int n = 7391; n < 7491; ++n)
        if (! juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists() && ! juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists())
            return ":" + std::to_string (n);

    return {};
}

// A refused argument's standard error is expected to be the reason followed by exactly this line.
const char* const helpFirstLine = "Ostravel - editor for the Ostravel guitar effects unit";
} // namespace

TEST (CommandLineProgram, BackupRestoreListAndRefusalInDemoMode)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile ("unit.kivpreset");

    // Braces give a Launch with only args set: no DISPLAY, the working folder unchanged, all
    // streams open.
    const auto help = runProgram ({ { "--help" } }, tmp.folder);
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.out.joinIntoString ("\n").contains ("--restore FILE"));

    const auto backup = runProgram ({ { "--demo", "--backup", path (file) } }, tmp.folder);
    ASSERT_EQ (backup.status, 0) << backup.err.joinIntoString ("\n");
    // Earlier lines of standard error may be progress; the last one is the report.
    EXPECT_EQ (backup.err[backup.err.size() - 1], "Ostravel: saved the unit's 128 presets to \"" + file.getFullPathName() + "\"");

    // Standard output is the trace: the 128 reads, each one line of hexadecimal bytes.
    ASSERT_EQ (backup.out.size(), 128);
    // The sixth read's trace line, compared with trailing spaces trimmed.
    EXPECT_EQ (backup.out[5].trimEnd(), "f0 00 11 22 20 00 70 06 05 f7");

    // The file is read back through PresetFile, so the backup must parse as a whole set and not
    // merely exist.
    const auto contents = PresetFile::read (file);
    ASSERT_EQ (contents.kind, PresetFile::Contents::Kind::wholeSet);
    EXPECT_EQ (contents.presets.size(), 128u);

    const auto restore = runProgram ({ { "--demo", "--restore", path (file) } }, tmp.folder);
    ASSERT_EQ (restore.status, 0) << restore.err.joinIntoString ("\n");
    EXPECT_TRUE (restore.err[restore.err.size() - 1].startsWith ("Ostravel: wrote and verified 128 presets"));
    // The earlier --backup wrote into tmp.folder itself. The one file in the backups folder under
    // home therefore comes from the restore run.
    EXPECT_EQ (tmp.folder.getChildFile ("KIV/Backups").getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto list = runProgram ({ { "--demo", "--list" } }, tmp.folder);
    ASSERT_EQ (list.status, 0);
    // The last 129 lines are the firmware line and then the 128 presets; anything above them is
    // trace. ASSERT_GE comes before the indexing so it cannot go out of range.
    ASSERT_GE (list.out.size(), 129);
    EXPECT_TRUE (list.out[list.out.size() - 129].startsWith ("Firmware version "));
    EXPECT_TRUE (list.out[list.out.size() - 128].startsWith ("01 A. "));

    // A well-formed container around a whole-set payload built from an empty list. The refusal is
    // status 3, a single stderr line and no trace, which shows nothing was sent.
    const auto bad = writeBytes (tmp.folder, "bad.kivpreset", container (wholeSetPayload ({}), "Ostravel Preset Data"));
    const auto refused = runProgram ({ { "--demo", "--restore", path (bad) } }, tmp.folder);
    EXPECT_EQ (refused.status, 3);
    ASSERT_EQ (refused.err.size(), 1) << refused.err.joinIntoString ("\n");
    EXPECT_TRUE (refused.err[0].startsWith ("Ostravel: refused ")) << refused.err[0];
    EXPECT_TRUE (refused.out.isEmpty() || refused.out.joinIntoString ("").isEmpty()) << "nothing was sent";

    // A missing file name is an argument refusal, status 1, apart from a refused file, status 3.
    EXPECT_EQ (runProgram ({ { "--demo", "--restore" } }, tmp.folder).status, 1);
}

TEST (CommandLineProgram, TheWholeUnitBackedUpAndRestoredInDemoMode)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile ("gig.kivunit");

    const auto backup = runProgram ({ { "--demo", "--backup-unit", path (file) } }, tmp.folder);
    ASSERT_EQ (backup.status, 0) << backup.err.joinIntoString ("\n");
    EXPECT_TRUE (backup.err[backup.err.size() - 1].endsWith ("to \"" + file.getFullPathName() + "\"")) << backup.err.joinIntoString ("\n");

    // The unit file holds 128 presets and 8 IRs.
    const auto read = UnitFile::read (file);
    ASSERT_TRUE (read.ok()) << read.problem;
    EXPECT_EQ (read.contents.presets.size(), 128u);
    EXPECT_EQ (read.contents.irs.size(), 8u);

    // A fresh demo unit holds the same: nothing differs, every part is checked.
    const auto restore = runProgram ({ { "--demo", "--restore-unit", path (file), "--only", "presets,settings,table" } }, tmp.folder);
    ASSERT_EQ (restore.status, 0) << restore.err.joinIntoString ("\n");
    EXPECT_TRUE (restore.err[restore.err.size() - 1].startsWith ("Ostravel: restored presets, settings and the controller table and checked each"))
        << restore.err.joinIntoString ("\n");
    // Only one file matching "Unit *.kivunit" appears in the backups folder after the restore.
    EXPECT_EQ (tmp.folder.getChildFile ("KIV/Backups").findChildFiles (juce::File::findFiles, false, "Unit *.kivunit").size(), 1);

    // A damaged file: refused with the reason, and not one message goes to the unit.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Flips the lowest bit of the last byte; the refusal that follows must name a checksum.
    static_cast<char*> (bytes.getData())[bytes.getSize() - 1] ^= 0x01;
    const auto damaged = tmp.folder.getChildFile ("damaged.kivunit");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto refused = runProgram ({ { "--demo", "--restore-unit", path (damaged) } }, tmp.folder);
    EXPECT_EQ (refused.status, 3);
    ASSERT_EQ (refused.err.size(), 1) << refused.err.joinIntoString ("\n");
    EXPECT_TRUE (refused.err[0].contains ("checksum")) << refused.err[0];
    EXPECT_TRUE (refused.out.joinIntoString ("").isEmpty()) << "nothing was sent";

    // An unknown part in --only is an argument refusal, status 1.
    EXPECT_EQ (runProgram ({ { "--demo", "--restore-unit", path (file), "--only", "cabs" } }, tmp.folder).status, 1);
}

TEST (CommandLineProgram, AFileNameCannotBreakTheReportOrForgeAnother)
{
    TempFolder tmp;
    // The name contains a newline followed by text shaped like a report line.
    const auto forging = tmp.folder.getChildFile ("x\nOstravel: wrote and verified 128 presets; y.kivpreset");

    const auto r = runProgram ({ { "--demo", "--backup", path (forging) } }, tmp.folder);
    ASSERT_EQ (r.status, 0) << r.err.joinIntoString ("\n");
    EXPECT_TRUE (forging.existsAsFile()) << "the file goes under the name it was given";

    // No line may begin like a restore report, which a raw newline in the name would have
    // produced.
    for (auto& line : r.err)
        EXPECT_FALSE (line.startsWith ("Ostravel: wrote")) << line;

    // The report shows the newline as backslash-n inside the quotes, after the full path.
    EXPECT_EQ (r.err[r.err.size() - 1],
               "Ostravel: saved the unit's 128 presets to \"" + tmp.folder.getFullPathName() + "/x\\nOstravel: wrote and verified 128 presets; y.kivpreset\"");
}

TEST (CommandLineProgram, OneActionPerRunAndNothingIgnored)
{
    TempFolder tmp;
    // Runs use home for their configuration, so anything they write lands outside tmp.folder.
    // namesIn(tmp.folder) then shows that refused runs wrote nothing.
    const auto home = tmp.folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto x = path (tmp.folder.getChildFile ("x.kivpreset"));
    // x does not exist. y is a real whole-set file, so a refusal naming it can only come from the
    // arguments.
    const auto y = path (writeBytes (tmp.folder, "y.kivpreset", container (wholeSetPayload ({ 1 }))));
    const auto before = namesIn (tmp.folder);

    const struct
    {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        { { "--demo", "--backup", x, "--restore", y }, "Ostravel: one action at a time, not both --backup and --restore" },
        { { "--demo", "--list", "--restore", y }, "Ostravel: one action at a time, not both --list and --restore" },
        { { "--demo", "--lsit" }, "Ostravel: unknown option \"--lsit\"" },
        { { "--demo", "--list", "now" }, "Ostravel: unexpected argument \"now\"" },
        { { "--demo", "stray" }, "Ostravel: unexpected argument \"stray\"" }, // not the window
        { { "--demo", "--backup" }, "Ostravel: --backup needs a file name (see --help)" },
    };

    for (auto& c : refused)
    {
        SCOPED_TRACE (c.says);
        const auto r = runProgram ({ c.args }, home);
        EXPECT_EQ (r.status, 1);
        // Standard error is exactly the reason and the first line of help, nothing else.
        EXPECT_EQ (r.err.joinIntoString ("\n"), juce::String (c.says) + "\n" + helpFirstLine);
        EXPECT_TRUE (r.out.joinIntoString ("").isEmpty()) << "nothing was sent";
        EXPECT_EQ (namesIn (tmp.folder), before);
    }

    // The '=' form is run for real and must write a readable whole set at x.
    const auto equals = runProgram ({ { "--demo", "--backup=" + x } }, home);
    EXPECT_EQ (equals.status, 0) << equals.err.joinIntoString ("\n");
    EXPECT_EQ (PresetFile::read (juce::File (x)).kind, PresetFile::Contents::Kind::wholeSet);
}

TEST (CommandLineProgram, FileNamesAreTheSystemsBytes)
{
    TempFolder tmp;
    const auto home = tmp.folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const std::string utf8Names[] = { "caf\xc3\xa9.kivpreset", "M\xc3\xbcller \xe2\x82\xac.kivpreset" };

    for (auto& name : utf8Names)
    {
        SCOPED_TRACE (name);
        const auto file = juce::File (path (tmp.folder) + "/" + name);

        // Relative to the folder the program runs in, as a shell hands it over.
        const auto backup = runProgram ({ { "--demo", "--backup", name }, {}, tmp.folder }, home);
        ASSERT_EQ (backup.status, 0) << backup.err.joinIntoString ("\n");
        const auto names = namesIn (tmp.folder);
        // The listing compares raw bytes, so the file must carry exactly the name's UTF-8 bytes.
        EXPECT_NE (std::find (names.begin(), names.end(), name), names.end()) << "written under its own bytes";
        EXPECT_TRUE (backup.err[backup.err.size() - 1].endsWith (juce::String::fromUTF8 (name.c_str()) + "\""));

        const auto restore = runProgram ({ { "--demo", "--restore=" + name }, {}, tmp.folder }, home);
        EXPECT_EQ (restore.status, 0) << restore.err.joinIntoString ("\n");
        EXPECT_TRUE (restore.err[restore.err.size() - 1].startsWith ("Ostravel: wrote and verified 128 presets"));
    }

    // "caf" E9 is Latin-1 for the first name above, which exists and holds a whole set:
    // a name that is not UTF-8 is refused rather than taken for that file or any other.
    const auto before = namesIn (tmp.folder);

    for (const char* option : { "--restore", "--backup" })
    {
        SCOPED_TRACE (option);
        const auto r = runProgram ({ { "--demo", option, "caf\xe9.kivpreset" }, {}, tmp.folder }, home);
        EXPECT_EQ (r.status, 1);
        ASSERT_FALSE (r.err.isEmpty());
        // The full reason, and it must be the first line of standard error.
        EXPECT_EQ (r.err[0], "Ostravel: the file name \"caf\\xe9.kivpreset\" is not valid UTF-8, so it cannot be opened as it is");
        EXPECT_TRUE (r.out.joinIntoString ("").isEmpty()) << "nothing was sent";
        // Neither option created or removed a file in the folder.
        EXPECT_EQ (namesIn (tmp.folder), before);
    }
}

TEST (CommandLineProgram, AWriteToTheUnitOutlivesItsStandardOutput)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile ("unit.kivpreset");
    // The file restored below is made here first, by a run with every stream open.
    ASSERT_EQ (runProgram ({ { "--demo", "--backup", path (file) } }, tmp.folder).status, 0);

    const struct
    {
        const char* what;
        Launch launch;
    } cases[] = {
        { "a reader that leaves after the first line", { { "--demo", "--restore", path (file) }, {}, {}, {}, true } },
        { "standard output closed", { { "--demo", "--restore", path (file) }, {}, {}, { STDOUT_FILENO } } },
        { "standard input and output closed", { { "--demo", "--restore", path (file) }, {}, {}, { STDIN_FILENO, STDOUT_FILENO } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = runProgram (c.launch, tmp.folder);
        // Losing standard output must not change the status or stop the report on standard error.
        EXPECT_EQ (r.status, 0) << r.err.joinIntoString ("\n");
        EXPECT_TRUE (r.err[r.err.size() - 1].startsWith ("Ostravel: wrote and verified 128 presets")) << r.err.joinIntoString ("\n");

        if (c.launch.readerLeavesAfterFirstLine)
        {
            EXPECT_TRUE (r.out[0].startsWith ("f0 ")) << "the reader had the trace's first line";
        }
    }

    // With nothing to report to, the result is the exit status and the file.
    const auto saved = tmp.folder.getChildFile ("again.kivpreset");
    // With all three streams closed, standard error is empty too, so only the status and the file
    // confirm the backup.
    const auto silent = runProgram ({ { "--demo", "--backup", path (saved) }, {}, {}, { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO } }, tmp.folder);
    EXPECT_EQ (silent.status, 0);
    EXPECT_EQ (PresetFile::read (saved).presets.size(), 128u);
}

TEST (CommandLineProgram, WithoutADisplayTheWindowSaysSoAndTheActionsStillRun)
{
    TempFolder tmp;
    const auto unreachable = unusedDisplay();
    ASSERT_FALSE (unreachable.empty());

    const struct
    {
        Launch launch;
        juce::String says;
    } windows[] = {
        { { {} }, "Ostravel: no display: DISPLAY is not set" },
        { { { "--demo" } }, "Ostravel: no display: DISPLAY is not set" },
        { { {}, unreachable }, "Ostravel: no display: the X server at \"" + unreachable + "\" (DISPLAY) cannot be reached" },
        { { { "--demo" }, unreachable }, "Ostravel: no display: the X server at \"" + unreachable + "\" (DISPLAY) cannot be reached" },
    };

    for (auto& w : windows)
    {
        // The label adds " --demo" so the two cases with the same reason can be told apart.
        SCOPED_TRACE (w.says + (w.launch.args.empty() ? "" : " --demo"));
        const auto r = runProgram (w.launch, tmp.folder);
        // Without a usable display the window run fails with status 1 and a single line on
        // standard error.
        EXPECT_EQ (r.status, 1);
        EXPECT_EQ (r.err.joinIntoString ("\n"), w.says);
    }

    // Unset and unreachable DISPLAY both still allow --list; its last line is checked to show the
    // list ran to the end.
    for (auto& display : { std::string(), unreachable })
    {
        SCOPED_TRACE ("DISPLAY " + display);
        const auto list = runProgram ({ { "--demo", "--list" }, display }, tmp.folder);
        EXPECT_EQ (list.status, 0) << list.err.joinIntoString ("\n");
        EXPECT_TRUE (list.out[list.out.size() - 1].startsWith ("32 D. ")) << list.out[list.out.size() - 1];
    }
}

// A named pipe given to restore would have kept the program waiting for a writer for ever.
TEST (CommandLineProgram, ARestoreOfAPipeIsRefusedAtOnce)
{
    TempFolder tmp;
    const auto pipe = tmp.folder.getChildFile ("pipe.kivpreset");
    // A named pipe with no writer, which an open for reading would block on.
    ASSERT_TRUE (testutil::makeNamedPipe (pipe));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto r = runProgram ({ { "--demo", "--restore", path (pipe) } }, tmp.folder);

    EXPECT_EQ (r.status, 3) << r.err.joinIntoString ("\n");
    ASSERT_EQ (r.err.size(), 1) << r.err.joinIntoString ("\n");
    EXPECT_EQ (r.err[0], "Ostravel: refused \"" + pipe.getFullPathName() + "\": It is not a regular file but a named pipe.");
    // Far below runProgram's one-minute limit, so a run that blocked fails here too, and not only
    // on its status.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 30000.0);
}

// A backup is written only where a regular file is, or nothing: through a link to the
// file it names, never over a folder or a pipe, which is reported with status 6.
TEST (CommandLineProgram, ABackupReplacesOnlyARegularFile)
{
    TempFolder tmp;
    const auto folder = tmp.folder.getChildFile ("a folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto pipe = tmp.folder.getChildFile ("pipe.kivpreset");
    ASSERT_TRUE (testutil::makeNamedPipe (pipe));
    const auto real = tmp.folder.getChildFile ("real.kivpreset");
    const auto link = tmp.folder.getChildFile ("link.kivpreset");
    // The link points at real, which does not exist yet, so a backup through it has to create
    // real.
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    // lstat reports a link as a link rather than as its target; 0 means nothing is there.
    auto typeOf = [] (const juce::File& f) {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
    };

    // Each case is the path, the expected status and the reason the report ends with; status 0
    // means the backup succeeds.
    const std::tuple<juce::File, int, const char*> cases[] = {
        { folder, 6, "it is not a regular file but a folder" },
        { pipe, 6, "it is not a regular file but a named pipe" },
        { link, 0, "" },
    };

    for (const auto& [path, status, reason] : cases)
    {
        SCOPED_TRACE (path.getFileName());
        const auto typeBefore = typeOf (path);
        const auto r = runProgram ({ { "--demo", "--backup", path.getFullPathName().toStdString() } }, tmp.folder);

        EXPECT_EQ (r.status, status) << r.err.joinIntoString ("\n");
        // The path keeps its kind: the folder stays a folder, the pipe a pipe, the link a link.
        EXPECT_EQ (typeOf (path), typeBefore);

        if (status != 0)
        {
            EXPECT_EQ (r.err[r.err.size() - 1], "Ostravel: could not write \"" + path.getFullPathName() + "\": " + reason);
            // No "Reading presets" progress appears, which shows the refusal came before the unit
            // was read.
            EXPECT_FALSE (r.err.joinIntoString ("\n").contains ("Reading presets")) << "refused before the unit is read";
        }
    }

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (link.getLinkedTarget(), real);
    EXPECT_EQ (PresetFile::read (real).kind, PresetFile::Contents::Kind::wholeSet);
}

// Temporary files that writes killed in an earlier run left in the configuration and
// backup folders go at the next start, even one that writes nothing.
TEST (CommandLineProgram, TheStartRemovesWhatKilledWritesLeft)
{
    TempFolder tmp;
    const auto config = tmp.folder.getChildFile ("KIV");
    const auto backups = config.getChildFile ("Backups");
    ASSERT_TRUE (backups.createDirectory());

    // Dot-prefixed names with a temp marker, one in the configuration folder and one in the
    // backups folder.
    const juce::File leftovers[] = { config.getChildFile (".com.kiv.ostravel_temp5d1c0a2b.cfg"),
                                     backups.getChildFile (".Presets 2026-11-12 15-44-30_temp7e0f.kivpreset") };
    // A finished backup with the same stem but no temp marker must survive the cleanup.
    const auto backup = backups.getChildFile ("Presets 2026-11-12 15-44-30.kivpreset");

    for (const auto& f : leftovers)
        ASSERT_TRUE (f.replaceWithText ("partial"));

    ASSERT_TRUE (backup.replaceWithText ("kept"));

    // --list writes nothing, yet the leftovers must be gone after it.
    const auto r = runProgram ({ { "--demo", "--list" } }, tmp.folder);
    EXPECT_EQ (r.status, 0) << r.err.joinIntoString ("\n");

    for (const auto& f : leftovers)
        EXPECT_FALSE (f.exists()) << f.getFileName();

    EXPECT_EQ (backup.loadFileAsString(), "kept");
}

TEST (CommandLineProgram, TheLibraryImportsSearchesAndExportsWithoutAUnit)
{
    TempFolder tmp;
    const auto presets = tmp.folder.getChildFile ("presets");
    // The subfolder shows that importing a folder also takes files below it.
    presets.getChildFile ("deeper").createDirectory();
    writeBytes (presets, "lead.kivpreset", container (singlePayload (dumpBytes (5, "Lead Boost"))));
    writeBytes (presets.getChildFile ("deeper"), "set.kivpreset", container (wholeSetPayload ({ 0, 1 })));
    // A well-formed single preset inside a container given a 5000-character title, which the
    // import skips with a reason.
    const auto hostile = writeBytes (presets, "hostile.kivpreset", container (singlePayload (dumpBytes (5, "x")), std::string (5000, 'A')));
    // A name that would forge a report line of its own if it were not quoted.
    writeBytes (presets, "x\nOstravel: imported 999 presets.kivpreset", { 0x00 });

    const auto imported = runProgram ({ { "--library-import", path (presets), path (tmp.folder.getChildFile ("missing")) } }, tmp.folder);
    // Status 3 when any file is skipped. Here 1 + 2 = 3 presets come from lead and deeper/set. The
    // 3 skipped are hostile, the one-byte forged name and the missing path.
    EXPECT_EQ (imported.status, 3) << "some files were skipped";
    EXPECT_TRUE (imported.err.joinIntoString ("\n").contains ("skipped \"" + hostile.getFullPathName() + "\": ")) << imported.err.joinIntoString ("\n");
    EXPECT_EQ (imported.err[imported.err.size() - 1], "Ostravel: imported 3 presets from 2 files (3 new); 3 files were skipped.");
    // Every line starting with the prefix shows the forged name's newline did not begin a line of
    // its own.
    for (const auto& line : imported.err)
        EXPECT_TRUE (line.startsWith ("Ostravel: ")) << line;
    EXPECT_TRUE (tmp.folder.getChildFile ("KIV/library.db").existsAsFile());

    const auto found = runProgram ({ { "--library-search", "lead" } }, tmp.folder);
    ASSERT_EQ (found.status, 0) << found.err.joinIntoString ("\n");
    ASSERT_EQ (found.out.size(), 1) << found.out.joinIntoString ("\n");
    // One hit: the name, two tabs, then "file " and the path the preset came from.
    EXPECT_EQ (found.out[0], "Lead Boost\t\tfile " + presets.getChildFile ("lead.kivpreset").getFullPathName());

    const auto out = tmp.folder.getChildFile ("out");
    const auto exported = runProgram ({ { "--library-export", "set", path (out) } }, tmp.folder);
    ASSERT_EQ (exported.status, 0) << exported.err.joinIntoString ("\n");
    EXPECT_EQ (exported.err[exported.err.size() - 1], "Ostravel: exported 2 presets to \"" + out.getFullPathName() + "\".");
    // An exported preset comes back as a single-preset file.
    EXPECT_EQ (PresetFile::read (out.getChildFile ("Set 1.kivpreset")).kind, PresetFile::Contents::Kind::singlePreset);

    // A library it cannot own is refused, and left as it is.
    tmp.folder.getChildFile ("KIV/library.db").replaceWithText ("not a database");
    // The library file is text now; the search must fail with status 3 and leave the file byte for
    // byte.
    const auto refused = runProgram ({ { "--library-search", "lead" } }, tmp.folder);
    EXPECT_EQ (refused.status, 3);
    EXPECT_EQ (tmp.folder.getChildFile ("KIV/library.db").loadFileAsString(), "not a database");
}

TEST (CommandLineProgram, AnImportKilledAtAnyMomentLeavesTheLibraryWholeAndAsItWas)
{
    TempFolder tmp;
    const auto presets = tmp.folder.getChildFile ("presets");
    presets.createDirectory();

    // 80 whole sets of 128 presets, every name and sound its own.
    std::vector<int> all (PresetData::numPresets);
    // Indices 0 to numPresets-1, so each whole set carries every preset.
    std::iota (all.begin(), all.end(), 0);
    auto set = wholeSetPayload (all);
    constexpr int sets = 80;

    for (int f = 0; f < sets; ++f)
    {
        for (int i = 0; i < PresetData::numPresets; ++i)
        {
            auto* dump = set.data() + 136 + 90 * i;
            const auto name = "F" + std::to_string (f) + " P" + std::to_string (i);
            std::fill (dump + 9, dump + 41, 0);
            std::copy (name.begin(), name.end(), dump + 9);
            dump[61] = (juce::uint8) (f & 0x7f);
        }

        writeBytes (presets, ("set " + std::to_string (f) + ".kivpreset").c_str(), container (set));
    }

    const auto library = tmp.folder.getChildFile ("KIV/library.db");
    // Reports through an out parameter because gtest's ASSERT macros only work in functions
    // returning void. The database is opened read-only and must pass SQLite's integrity check.
    const auto countAndCheck = [&] (juce::int64& presetsKept) {
        SQLite::Database db (library.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        ASSERT_EQ (db.execAndGet ("PRAGMA integrity_check").getString(), "ok");
        presetsKept = db.execAndGet ("SELECT count(*) FROM presets").getInt64();
    };

    // One preset first, so the library exists and holds something to lose.
    writeBytes (tmp.folder, "first.kivpreset", container (singlePayload (dumpBytes (5, "First"))));
    ASSERT_EQ (runProgram ({ { "--library-import", path (tmp.folder.getChildFile ("first.kivpreset")) } }, tmp.folder).status, 0);

    int interrupted = 0;

    // Each run is killed with SIGKILL after the given milliseconds, in increasing order. The
    // library must then hold 1 preset or all 1 + 80 * 128 = 10241, never a part. The loop stops at
    // the first import that completes, since later kills could no longer land mid-import.
    for (const int killAfter : { 150, 300, 500, 800, 1200, 1800 })
    {
        SCOPED_TRACE (killAfter);
        Launch launch { { "--library-import", path (presets) } };
        launch.killAfterMs = killAfter;
        const auto run = runProgram (launch, tmp.folder);

        juce::int64 kept = 0;
        countAndCheck (kept);
        ASSERT_TRUE (kept == 1 || kept == 1 + sets * PresetData::numPresets) << kept << " presets: the import was kept in part";

        // Counts runs the kill ended with the import not yet kept.
        if (run.status == 128 + SIGKILL && kept == 1)
            ++interrupted;

        if (kept > 1)
            break;
    }

    // At least one kill must fall inside an import, or the loop showed nothing about interruption.
    EXPECT_GT (interrupted, 0) << "no kill came in the middle of the import";

    // A final uninterrupted run must leave exactly 10241, whether or not an earlier run had
    // already completed the import.
    const auto finished = runProgram ({ { "--library-import", path (presets) } }, tmp.folder);
    EXPECT_EQ (finished.status, 0) << finished.err.joinIntoString ("\n");
    juce::int64 kept = 0;
    countAndCheck (kept);
    EXPECT_EQ (kept, 1 + sets * PresetData::numPresets);
}
