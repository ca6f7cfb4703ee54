// The program itself on the command line, in demo mode: exit status, the one-line
// reason on standard error, and the trace alone with the results on standard output.
#include "presets/PresetFile.h"
#include "presets/PresetFileBuilder.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
using namespace presetfiles;

struct Run
{
    int status = -1;
    juce::StringArray out, err;
};

/** Runs the editor with `args` and no display; its configuration goes to `home`. A
    program still running after a minute is stopped, and its status is then not 0-6. */
Run runProgram (const juce::String& args, const juce::File& home)
{
    const auto out = home.getChildFile ("stdout.txt"), err = home.getChildFile ("stderr.txt");
    const auto command = "env -u DISPLAY XDG_CONFIG_HOME='" + home.getFullPathName() + "' timeout -s KILL 60 '" + juce::String (OSTRAVEL_APP_BINARY) + "' " + args + " >'" + out.getFullPathName() + "' 2>'" + err.getFullPathName() + "'";

    const int raw = std::system (command.toRawUTF8());

    Run r;
    r.status = WIFEXITED (raw) ? WEXITSTATUS (raw) : -1;
    r.out = juce::StringArray::fromLines (out.loadFileAsString().trimEnd());

    // Lines from the machine's sound library (no sequencer here) are not the program's.
    for (auto& line : juce::StringArray::fromLines (err.loadFileAsString().trimEnd()))
        if (! line.startsWith ("ALSA lib"))
            r.err.add (line);

    return r;
}
} // namespace

TEST (CommandLineProgram, BackupRestoreListAndRefusalInDemoMode)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile ("unit.kivpreset");

    const auto help = runProgram ("--help", tmp.folder);
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.out.joinIntoString ("\n").contains ("--restore FILE"));

    const auto backup = runProgram ("--demo --backup '" + file.getFullPathName() + "'", tmp.folder);
    ASSERT_EQ (backup.status, 0) << backup.err.joinIntoString ("\n");
    EXPECT_EQ (backup.err[backup.err.size() - 1], "Ostravel: saved the unit's 128 presets to " + file.getFullPathName());

    // Standard output is the trace: the 128 reads, each one line of hexadecimal bytes.
    ASSERT_EQ (backup.out.size(), 128);
    EXPECT_EQ (backup.out[5].trimEnd(), "f0 00 11 22 20 00 70 06 05 f7");

    const auto contents = PresetFile::read (file);
    ASSERT_EQ (contents.kind, PresetFile::Contents::Kind::wholeSet);
    EXPECT_EQ (contents.presets.size(), 128u);

    const auto restore = runProgram ("--demo --restore '" + file.getFullPathName() + "'", tmp.folder);
    ASSERT_EQ (restore.status, 0) << restore.err.joinIntoString ("\n");
    EXPECT_TRUE (restore.err[restore.err.size() - 1].startsWith ("Ostravel: wrote and verified 128 presets"));
    EXPECT_EQ (tmp.folder.getChildFile ("KIV/Backups").getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto list = runProgram ("--demo --list", tmp.folder);
    ASSERT_EQ (list.status, 0);
    ASSERT_GE (list.out.size(), 129);
    EXPECT_TRUE (list.out[list.out.size() - 129].startsWith ("Firmware version "));
    EXPECT_TRUE (list.out[list.out.size() - 128].startsWith ("01 A. "));

    const auto bad = writeBytes (tmp.folder, "bad.kivpreset", container (wholeSetPayload ({}), "Ostravel Preset Data"));
    const auto refused = runProgram ("--demo --restore '" + bad.getFullPathName() + "'", tmp.folder);
    EXPECT_EQ (refused.status, 3);
    ASSERT_EQ (refused.err.size(), 1) << refused.err.joinIntoString ("\n");
    EXPECT_TRUE (refused.err[0].startsWith ("Ostravel: refused ")) << refused.err[0];
    EXPECT_TRUE (refused.out.isEmpty() || refused.out.joinIntoString ("").isEmpty()) << "nothing was sent";

    EXPECT_EQ (runProgram ("--demo --restore", tmp.folder).status, 1);
}

// A named pipe given to restore would have kept the program waiting for a writer for ever.
TEST (CommandLineProgram, ARestoreOfAPipeIsRefusedAtOnce)
{
    TempFolder tmp;
    const auto pipe = tmp.folder.getChildFile ("pipe.kivpreset");
    ASSERT_TRUE (testutil::makeNamedPipe (pipe));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto r = runProgram ("--demo --restore '" + pipe.getFullPathName() + "'", tmp.folder);

    EXPECT_EQ (r.status, 3) << r.err.joinIntoString ("\n");
    ASSERT_EQ (r.err.size(), 1) << r.err.joinIntoString ("\n");
    EXPECT_EQ (r.err[0], "Ostravel: refused " + pipe.getFullPathName() + ": It is not a regular file but a named pipe.");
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
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    auto typeOf = [] (const juce::File& f) {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
    };

    const std::tuple<juce::File, int, const char*> cases[] = {
        { folder, 6, "it is not a regular file but a folder" },
        { pipe, 6, "it is not a regular file but a named pipe" },
        { link, 0, "" },
    };

    for (const auto& [path, status, reason] : cases)
    {
        SCOPED_TRACE (path.getFileName());
        const auto typeBefore = typeOf (path);
        const auto r = runProgram ("--demo --backup '" + path.getFullPathName() + "'", tmp.folder);

        EXPECT_EQ (r.status, status) << r.err.joinIntoString ("\n");
        EXPECT_EQ (typeOf (path), typeBefore);

        if (status != 0)
        {
            EXPECT_EQ (r.err[r.err.size() - 1], "Ostravel: could not write " + path.getFullPathName() + ": " + reason);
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

    const juce::File leftovers[] = { config.getChildFile (".com.kiv.ostravel_temp5d1c0a2b.cfg"),
                                     backups.getChildFile (".Presets 2026-11-12 15-44-30_temp7e0f.kivpreset") };
    const auto backup = backups.getChildFile ("Presets 2026-11-12 15-44-30.kivpreset");

    for (const auto& f : leftovers)
        ASSERT_TRUE (f.replaceWithText ("partial"));

    ASSERT_TRUE (backup.replaceWithText ("kept"));

    const auto r = runProgram ("--demo --list", tmp.folder);
    EXPECT_EQ (r.status, 0) << r.err.joinIntoString ("\n");

    for (const auto& f : leftovers)
        EXPECT_FALSE (f.exists()) << f.getFileName();

    EXPECT_EQ (backup.loadFileAsString(), "kept");
}
