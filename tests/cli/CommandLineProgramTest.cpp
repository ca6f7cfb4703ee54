// The program itself on the command line, in demo mode: exit status, the one-line
// reason on standard error, and the trace alone with the results on standard output.
#include "presets/PresetFile.h"
#include "presets/PresetFileBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using namespace presetfiles;

struct Run
{
    int status = -1; // the exit status, 128 + the signal that ended it, or -1 when it hung
    juce::StringArray out, err;
};

struct Launch
{
    std::vector<std::string> args;
    std::string display; // the program's DISPLAY; unset when empty
};

/** Runs the editor without a display (unless `display` names one), its configuration
    going to `home`; standard output and standard error are kept in files there. */
Run runProgram (const Launch& launch, const juce::File& home)
{
    const auto outFile = home.getChildFile ("stdout.txt").getFullPathName().toStdString();
    const auto errFile = home.getChildFile ("stderr.txt").getFullPathName().toStdString();

    std::vector<std::string> env;

    for (char** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind ("DISPLAY=", 0) != 0 && std::string (*e).rfind ("XDG_CONFIG_HOME=", 0) != 0)
            env.emplace_back (*e);

    env.push_back ("XDG_CONFIG_HOME=" + home.getFullPathName().toStdString());

    if (! launch.display.empty())
        env.push_back ("DISPLAY=" + launch.display);

    std::vector<std::string> args { OSTRAVEL_APP_BINARY };
    args.insert (args.end(), launch.args.begin(), launch.args.end());

    std::vector<char*> argv, envp;

    for (auto& a : args)
        argv.push_back (a.data());

    for (auto& e : env)
        envp.push_back (e.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    pid_t pid = -1;
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    Run r;

    if (spawned != 0)
        return r;

    int raw = 0;

    for (int waited = 0; waitpid (pid, &raw, WNOHANG) == 0; waited += 20)
    {
        if (waited > 120000)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            return r;
        }

        juce::Thread::sleep (20);
    }

    r.status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
    r.out = juce::StringArray::fromLines (juce::File (outFile).loadFileAsString().trimEnd());

    // Lines from the machine's sound library (no sequencer here) are not the program's.
    for (auto& line : juce::StringArray::fromLines (juce::File (errFile).loadFileAsString().trimEnd()))
        if (! line.startsWith ("ALSA lib"))
            r.err.add (line);

    return r;
}

std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}
} // namespace

TEST (CommandLineProgram, BackupRestoreListAndRefusalInDemoMode)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile ("unit.kivpreset");

    const auto help = runProgram ({ { "--help" } }, tmp.folder);
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.out.joinIntoString ("\n").contains ("--restore FILE"));

    const auto backup = runProgram ({ { "--demo", "--backup", path (file) } }, tmp.folder);
    ASSERT_EQ (backup.status, 0) << backup.err.joinIntoString ("\n");
    EXPECT_EQ (backup.err[backup.err.size() - 1], "Ostravel: saved the unit's 128 presets to \"" + file.getFullPathName() + "\"");

    // Standard output is the trace: the 128 reads, each one line of hexadecimal bytes.
    ASSERT_EQ (backup.out.size(), 128);
    EXPECT_EQ (backup.out[5].trimEnd(), "f0 00 11 22 20 00 70 06 05 f7");

    const auto contents = PresetFile::read (file);
    ASSERT_EQ (contents.kind, PresetFile::Contents::Kind::wholeSet);
    EXPECT_EQ (contents.presets.size(), 128u);

    const auto restore = runProgram ({ { "--demo", "--restore", path (file) } }, tmp.folder);
    ASSERT_EQ (restore.status, 0) << restore.err.joinIntoString ("\n");
    EXPECT_TRUE (restore.err[restore.err.size() - 1].startsWith ("Ostravel: wrote and verified 128 presets"));
    EXPECT_EQ (tmp.folder.getChildFile ("KIV/Backups").getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto list = runProgram ({ { "--demo", "--list" } }, tmp.folder);
    ASSERT_EQ (list.status, 0);
    ASSERT_GE (list.out.size(), 129);
    EXPECT_TRUE (list.out[list.out.size() - 129].startsWith ("Firmware version "));
    EXPECT_TRUE (list.out[list.out.size() - 128].startsWith ("01 A. "));

    const auto bad = writeBytes (tmp.folder, "bad.kivpreset", container (wholeSetPayload ({}), "Ostravel Preset Data"));
    const auto refused = runProgram ({ { "--demo", "--restore", path (bad) } }, tmp.folder);
    EXPECT_EQ (refused.status, 3);
    ASSERT_EQ (refused.err.size(), 1) << refused.err.joinIntoString ("\n");
    EXPECT_TRUE (refused.err[0].startsWith ("Ostravel: refused ")) << refused.err[0];
    EXPECT_TRUE (refused.out.isEmpty() || refused.out.joinIntoString ("").isEmpty()) << "nothing was sent";

    EXPECT_EQ (runProgram ({ { "--demo", "--restore" } }, tmp.folder).status, 1);
}

TEST (CommandLineProgram, AFileNameCannotBreakTheReportOrForgeAnother)
{
    TempFolder tmp;
    const auto forging = tmp.folder.getChildFile ("x\nOstravel: wrote and verified 128 presets; y.kivpreset");

    const auto r = runProgram ({ { "--demo", "--backup", path (forging) } }, tmp.folder);
    ASSERT_EQ (r.status, 0) << r.err.joinIntoString ("\n");
    EXPECT_TRUE (forging.existsAsFile()) << "the file goes under the name it was given";

    for (auto& line : r.err)
        EXPECT_FALSE (line.startsWith ("Ostravel: wrote")) << line;

    EXPECT_EQ (r.err[r.err.size() - 1],
               "Ostravel: saved the unit's 128 presets to \"" + tmp.folder.getFullPathName() + "/x\\nOstravel: wrote and verified 128 presets; y.kivpreset\"");
}
