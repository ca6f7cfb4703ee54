#include "support/TestUtilities.h"

#include "transport/Transport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#if JUCE_WINDOWS
 #include <io.h>
 #include <share.h>
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/file.h>
 #include <sys/sysmacros.h>
 #include <unistd.h>
#endif

using namespace juce;
using namespace ostravel;

namespace
{

class ConfigLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = File::getSpecialLocation (File::tempDirectory).getNonexistentChildFile ("container", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    File file (const String& name) const { return folder.getChildFile (name); }

    static void writeBytes (const File& f, const std::vector<uint8>& bytes)
    {
        f.replaceWithData (bytes.data(), bytes.size());
    }

    static std::vector<uint8> readBytes (const File& f)
    {
        MemoryBlock mb;
        f.loadFileAsData (mb);
        return { static_cast<const uint8*> (mb.getData()), static_cast<const uint8*> (mb.getData()) + mb.getSize() };
    }

    // Little-endian 32-bit integer, as the container stores them.
    static void put32 (std::vector<uint8>& v, int64 x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back ((uint8) ((uint64) x >> (8 * i)));
    }

    File folder;
};

} // namespace

TEST_F (ConfigLoaderTest, WritesTheExactByteLayout)
{
    const uint8 data[] = { 1, 2, 3, 4, 5 };
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("abc", data, 5, file ("a.cfg").getFullPathName()));

    const std::vector<uint8> expected { 0x14, 0, 0, 0, 0x03, 0, 0, 0, 'a', 'b', 'c', 0x05, 0, 0, 0, 1, 2, 3, 4, 5 };
    EXPECT_EQ (readBytes (file ("a.cfg")), expected);

    // Nothing of the write is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (File::findFilesAndDirectories | File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (File::findFilesAndDirectories, ".*"), 0);
}

TEST_F (ConfigLoaderTest, ReadsBackLengthAndData)
{
    const auto path = file ("b.cfg").getFullPathName();
    const String header = CharPointer_UTF8 ("Ostravel I.R. Data \xc3\xa9");
    std::vector<uint8> data (300);

    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8) (i * 7);

    ASSERT_TRUE (ConfigLoader::saveConfigToFile (header, data.data(), (int) data.size(), path));
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (header, nullptr, 0, path), 300);

    std::vector<uint8> all (300);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (header, all.data(), 300, path), 300);
    EXPECT_EQ (all, data);

    // A smaller buffer gets what fits and nothing beyond it.
    std::vector<uint8> part (110, 0xee);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (header, part.data(), 100, path), 100);
    EXPECT_TRUE (std::equal (part.begin(), part.begin() + 100, data.begin()));
    EXPECT_EQ (part[100], 0xee);

    // A larger buffer gets the stored bytes.
    std::vector<uint8> big (400);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (header, big.data(), 400, path), 300);
}

TEST_F (ConfigLoaderTest, RefusesEveryDamagedOrForeignContainerWithoutTouchingTheBuffer)
{
    auto valid = [] (int64 total, int64 headerLength, const char* header, int64 dataLength, int dataBytes) {
        std::vector<uint8> v;
        put32 (v, total);
        put32 (v, headerLength);
        v.insert (v.end(), header, header + strlen (header));
        put32 (v, dataLength);
        v.insert (v.end(), (size_t) dataBytes, 0x5a);
        return v;
    };

    auto truncated = [&] (size_t keep) {
        auto v = valid (20, 3, "abc", 5, 5);
        v.resize (keep);
        return v;
    };

    struct Case
    {
        const char* what;
        std::vector<uint8> bytes;
    };
    const std::vector<Case> cases {
        { "empty file", {} },
        { "ends inside totalSize", truncated (2) },
        { "ends inside headerLength", truncated (6) },
        { "ends inside dataLength", truncated (13) },
        { "other header", valid (20, 3, "abd", 5, 5) },
        { "first field off by one", valid (19, 3, "abc", 5, 5) },
        { "header length past the file", valid (20, 40, "abc", 5, 5) },
        { "negative header length", valid (20, -3, "abc", 5, 5) },
        { "dataLength claims 2 GB", valid (20, 3, "abc", 0x7fffffff, 5) },
        { "dataLength negative", valid (20, 3, "abc", -1, 5) },
        { "dataLength short of the file", valid (20, 3, "abc", 4, 5) },
        { "30-byte file claiming 2 GB", valid (30, 3, "abc", 0x7ffffff0, 15) },
    };

    for (auto& c : cases)
    {
        const auto f = file ("bad.cfg");
        writeBytes (f, c.bytes);
        uint8 buffer[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };

        EXPECT_EQ (ConfigLoader::loadConfigFromFile ("abc", nullptr, 0, f.getFullPathName()), -1) << c.what;
        EXPECT_EQ (ConfigLoader::loadConfigFromFile ("abc", buffer, 8, f.getFullPathName()), -1) << c.what;
        EXPECT_EQ (buffer[0], 9) << c.what;
    }

    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("abc", nullptr, 0, file ("missing.cfg").getFullPathName()), -1);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("abc", nullptr, 0, folder.getFullPathName()), -1);
}

TEST_F (ConfigLoaderTest, HeaderOver255BytesIsWrittenButRefusedOnReading)
{
    const auto path = file ("long.cfg").getFullPathName();
    const String header = String::repeatedString ("h", 256);
    const uint8 data[] = { 1 };

    ASSERT_TRUE (ConfigLoader::saveConfigToFile (header, data, 1, path));
    EXPECT_EQ (File (path).getSize(), 12 + 256 + 1);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (header, nullptr, 0, path), -1);

    const String longest = String::repeatedString ("h", 255);
    ASSERT_TRUE (ConfigLoader::saveConfigToFile (longest, data, 1, path));
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (longest, nullptr, 0, path), 1);
}

TEST_F (ConfigLoaderTest, SavingCreatesMissingFoldersAndReplacesOldContent)
{
    const auto path = folder.getChildFile ("deep/er/c.cfg").getFullPathName();
    const uint8 first[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    const uint8 second[] = { 9 };

    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("h", first, 8, path));
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("h", second, 1, path));

    uint8 out[8] = {};
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("h", out, 8, path), 1);
    EXPECT_EQ (out[0], 9);
    EXPECT_EQ (File (path).getSize(), 12 + 1 + 1);
}

TEST_F (ConfigLoaderTest, DefaultPathLiesInTheUsersConfigurationFolder)
{
    const auto saved = ConfigLoader::fullpath;

#if JUCE_WINDOWS
    // %APPDATA% as the environment names it, else the shell's folder for it.
    const auto variable = "APPDATA";
    const auto fallback = File::getSpecialLocation (File::userApplicationDataDirectory).getChildFile ("KIV/com.kiv.ostravel.cfg");
#else
    const auto variable = "XDG_CONFIG_HOME";
    const auto fallback = File::getSpecialLocation (File::userHomeDirectory).getChildFile (".config/KIV/com.kiv.ostravel.cfg");
#endif
    const auto configRoot = SystemStats::getEnvironmentVariable (variable, {});

    // The test program points it at a private folder; never the real one.
    ASSERT_TRUE (configRoot.contains ("ostravel-test-home-")) << configRoot;

    ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
    EXPECT_EQ (ConfigLoader::fullpath, File (configRoot).getChildFile ("KIV/com.kiv.ostravel.cfg").getFullPathName());
    EXPECT_TRUE (File (configRoot).getChildFile ("KIV").isDirectory());

    // Without the variable, or with a relative path in it, the system's usual folder.
    for (const auto* value : { "", "relative/folder" })
    {
        testutil::setEnvironment (variable, value);
        ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
        testutil::setEnvironment (variable, configRoot);
        EXPECT_EQ (ConfigLoader::fullpath, fallback.getFullPathName()) << "with \"" << value << "\"";
    }

    // An empty path means the configuration file.
    ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
    const uint8 data[] = { 42 };
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("Ostravel I.R. Data", data, 1, {}));
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("Ostravel I.R. Data", nullptr, 0, {}), 1);
    EXPECT_TRUE (File (ConfigLoader::fullpath).existsAsFile());
    EXPECT_TRUE (ConfigLoader::fullpath.startsWith (configRoot));

    ConfigLoader::fullpath = saved;
}

namespace
{
#if JUCE_WINDOWS
/** A process of its own, killed the hard way. The framework's child process gets a
    console of its own, whose host (under Wine) outlives it and holds the test
    runner's output open; this one has no console at all. */
class Saver
{
public:
    ~Saver()
    {
        if (info.hProcess != nullptr)
        {
            kill();
            waitForProcessToFinish (10000);
            CloseHandle (info.hProcess);
            CloseHandle (info.hThread);
        }
    }

    bool start (const StringArray& args)
    {
        STARTUPINFOW startup {};
        startup.cb = sizeof (startup);
        auto command = args.joinIntoString ("\" \"").quoted();
        return CreateProcessW (nullptr, const_cast<LPWSTR> (command.toWideCharPointer()), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                               nullptr, nullptr, &startup, &info)
            != FALSE;
    }

    bool isRunning() const { return WaitForSingleObject (info.hProcess, 0) == WAIT_TIMEOUT; }
    bool kill() { return TerminateProcess (info.hProcess, 9) != FALSE; }
    bool waitForProcessToFinish (int ms) const { return WaitForSingleObject (info.hProcess, (DWORD) ms) == WAIT_OBJECT_0; }

private:
    PROCESS_INFORMATION info {};
};
#else
using Saver = ChildProcess;
#endif
} // namespace

// A process killed at any moment while it saves must leave the old or the new
// container, never one that fails to load. The saver is this test program itself,
// started with --save-loop (see TestMain.cpp).
TEST_F (ConfigLoaderTest, SurvivesBeingKilledWhileSaving)
{
    const auto target = file ("killed.cfg");
    const auto self = File::getSpecialLocation (File::currentExecutableFile).getFullPathName();
    Random rng (1234);

    for (int round = 0; round < 40; ++round)
    {
        Saver saver;
        ASSERT_TRUE (saver.start (StringArray { self, "--save-loop", target.getFullPathName() }));

        Thread::sleep (5 + rng.nextInt (60));
        ASSERT_TRUE (saver.isRunning()) << "the saver stopped by itself";
        ASSERT_TRUE (saver.kill());
        ASSERT_TRUE (saver.waitForProcessToFinish (10000));

        if (! target.exists())
            continue; // killed before its first save finished

        const int length = ConfigLoader::loadConfigFromFile ("Ostravel I.R. Data", nullptr, 0, target.getFullPathName());
        ASSERT_TRUE (length == 1000 || length == 17556) << "round " << round << ": " << length;

        std::vector<uint8> data ((size_t) length);
        ASSERT_EQ (ConfigLoader::loadConfigFromFile ("Ostravel I.R. Data", data.data(), length, target.getFullPathName()), length);
        const auto fill = (uint8) (length == 1000 ? 0xaa : 0x55);
        EXPECT_TRUE (std::all_of (data.begin(), data.end(), [fill] (uint8 b) { return b == fill; })) << "round " << round;
    }

    // Whatever temporary files the killed saves left, the next save clears them away.
    const uint8 last[] = { 1 };
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("Ostravel I.R. Data", last, 1, target.getFullPathName()));
    EXPECT_EQ (folder.getNumberOfChildFiles (File::findFilesAndDirectories, ".*"), 0);
}

// A write killed before it moved its file into place leaves its hidden temporary file
// beside the target. The next write into that folder removes such files, and nothing
// else: only names the writer makes, for the extension it writes, that no running
// write holds.
TEST_F (ConfigLoaderTest, TheNextWriteRemovesTemporaryFilesThatKilledWritesLeft)
{
    const auto other = file ("elsewhere.cfg");
    ASSERT_TRUE (other.replaceWithText ("x"));

    struct Case
    {
        const char* name;
        bool removed;
    };
    // Making a link takes an administrator on Windows.
    const bool linksMade = ! testutil::onWindows;
    const Case cases[] = {
        { ".a_temp1f2e3d4c.cfg", true },
        { ".com.kiv.ostravel_tempdeadbeef2.cfg", true }, // a name the framework made unique
        { "._temp9.cfg", true },                         // the target was ".cfg" itself
        { ".running_temp12ab.cfg", false },              // a write still holds it
        { "a_temp1f2e3d4c.cfg", false },                 // not hidden
        { ".a_temp1f2e3d4c.kivpreset", false },          // another extension
        { ".a_temp1f2e3d4c.cfg.bak", false },
        { ".a_tempxyz.cfg", false },
        { ".a_temp.cfg", false },
        { ".notes.cfg", false },
        { ".link_temp1234.cfg", false }, // a link, never followed
        { ".dir_temp1234.cfg", false },  // a folder
    };

    for (const auto& c : cases)
    {
        const auto f = file (c.name);

        if (String (c.name).startsWith (".link"))
        {
            if (linksMade)
                ASSERT_TRUE (other.createSymbolicLink (f, true));
        }
        else if (String (c.name).startsWith (".dir"))
            ASSERT_TRUE (f.createDirectory());
        else
            ASSERT_TRUE (f.replaceWithText ("partial"));
    }

    // A running write holds its file: locked here, open (and so not deletable) on Windows.
#if JUCE_WINDOWS
    int held = -1;
    ASSERT_EQ (::_wsopen_s (&held, file (".running_temp12ab.cfg").getFullPathName().toWideCharPointer(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0), 0);
#else
    const int held = ::open (file (".running_temp12ab.cfg").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);
#endif

    const uint8 data[] = { 1, 2 };
    EXPECT_TRUE (ConfigLoader::saveConfigToFile ("abc", data, 2, file ("new.cfg").getFullPathName()));
    ::close (held);

    for (const auto& c : cases)
        if (linksMade || ! String (c.name).startsWith (".link"))
            EXPECT_EQ (file (c.name).exists() || file (c.name).isSymbolicLink(), ! c.removed) << c.name;

    EXPECT_EQ (other.loadFileAsString(), "x");
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("abc", nullptr, 0, file ("new.cfg").getFullPathName()), 2);
}

// What sits where a container is expected may be a pipe, a device or a huge file; each
// is refused at once and for what it is. Opening a pipe would wait for a writer for ever.
TEST_F (ConfigLoaderTest, ReadsOnlyRegularFilesOfASaneSize)
{
    const auto pipe = file ("pipe.cfg");
    const auto linkToPipe = file ("link.cfg");

    if (testutil::hasNamedPipes)
    {
        ASSERT_TRUE (testutil::makeNamedPipe (pipe));
        ASSERT_TRUE (pipe.createSymbolicLink (linkToPipe, true));
    }

    // Well-formed containers of a given size, sparse beyond their header.
    auto containerOfSize = [this] (const char* name, int64 total) {
        const auto f = file (name);
        std::vector<uint8> head;
        put32 (head, total);
        put32 (head, 3);
        head.insert (head.end(), { 'a', 'b', 'c' });
        put32 (head, total - 15);
        writeBytes (f, head);
        std::filesystem::resize_file (f.getFullPathName().toStdString(), (std::uintmax_t) total);
        return f;
    };

    const auto huge = containerOfSize ("huge.cfg", 64 << 20);
    const auto largest = containerOfSize ("largest.cfg", ConfigLoader::maxFileSize);

    struct Case
    {
        const char* what;
        File file;
        const char* reason;
    };
    std::vector<Case> cases {
        { "a folder", folder, "It is not a regular file but a folder." },
        { "a file over the limit", huge, "It is too large (64.0 MB); this program's files are never larger than 4.0 MB." },
    };

    if (testutil::hasNamedPipes)
        cases.insert (cases.end(), {
            { "a named pipe", pipe, "It is not a regular file but a named pipe." },
            { "a link to a named pipe", linkToPipe, "It is not a regular file but a named pipe." },
        });

    if (! testutil::onWindows)
        cases.push_back ({ "a device", File ("/dev/null"), "It is not a regular file but a device." });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (ConfigLoader::checkReadable (c.file), c.reason);

        int length = 0;
        EXPECT_TRUE (testutil::finishesWithoutWaitingOn (pipe, [&] {
            length = ConfigLoader::loadConfigFromFile ("abc", nullptr, 0, c.file.getFullPathName());
        })) << "the reader waited on the pipe";
        EXPECT_EQ (length, -1);
    }

    // The limit itself is still read, and a missing file is no reason of this kind.
    EXPECT_EQ (ConfigLoader::checkReadable (largest), String());
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("abc", nullptr, 0, largest.getFullPathName()), ConfigLoader::maxFileSize - 15);
    EXPECT_EQ (ConfigLoader::checkReadable (file ("missing.cfg")), String());
}

// Only a regular file is replaced. A link is followed as other programs' saves follow
// it: the file it names gets the new content and the link stays. A folder, a pipe or a
// device is left as it was, and the reason is given.
#if ! JUCE_WINDOWS // links, pipes and devices are POSIX's
TEST_F (ConfigLoaderTest, ReplacesOnlyRegularFilesAndWritesThroughLinks)
{
    const uint8 data[] = { 7, 8, 9 };
    const std::vector<uint8> container { 0x12, 0, 0, 0, 0x03, 0, 0, 0, 'a', 'b', 'c', 0x03, 0, 0, 0, 7, 8, 9 };

    auto typeOf = [] (const File& f) {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
    };

    auto link = [] (const File& at, const char* to) { return ::symlink (to, at.getFullPathName().toRawUTF8()) == 0; };

    struct Case
    {
        const char* what;
        std::function<bool (const File& in)> make; // makes "target" in the folder `in`
        const char* lands;                         // the file that gets the content, or nullptr
        const char* problem;
    };

    std::vector<Case> cases {
        { "an empty folder", [] (const File& in) { return in.getChildFile ("target").createDirectory().wasOk(); },
          nullptr, "it is not a regular file but a folder" },
        { "a folder with a file in it", [] (const File& in) {
             return in.getChildFile ("target").createDirectory().wasOk() && in.getChildFile ("target/keep").replaceWithText ("x"); },
          nullptr, "it is not a regular file but a folder" },
        { "a named pipe", [] (const File& in) { return ::mkfifo (in.getChildFile ("target").getFullPathName().toRawUTF8(), 0600) == 0; },
          nullptr, "it is not a regular file but a named pipe" },
        { "a link to a file", [&] (const File& in) { return in.getChildFile ("real").replaceWithText ("old") && link (in.getChildFile ("target"), "real"); },
          "real", "" },
        { "a link to a link to nothing", [&] (const File& in) {
             return link (in.getChildFile ("middle"), (in.getFullPathName() + "/absent").toRawUTF8()) && link (in.getChildFile ("target"), "middle"); },
          "absent", "" },
        { "a link to a folder", [&] (const File& in) { return in.getChildFile ("dir").createDirectory().wasOk() && link (in.getChildFile ("target"), "dir"); },
          nullptr, "it is not a regular file but a folder" },
        { "links in a loop", [&] (const File& in) { return link (in.getChildFile ("other"), "target") && link (in.getChildFile ("target"), "other"); },
          nullptr, "it lies behind too many symbolic links" },
    };

    // A device node can only be made with the privilege to; the rest holds without it.
    if (geteuid() == 0)
        cases.push_back ({ "a device", [] (const File& in) {
                              return ::mknod (in.getChildFile ("target").getFullPathName().toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0; },
                           nullptr, "it is not a regular file but a device" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto in = folder.getChildFile (String (c.what).replaceCharacter (' ', '-'));
        ASSERT_TRUE (in.createDirectory());
        ASSERT_TRUE (c.make (in));

        const auto target = in.getChildFile ("target");
        const auto typeBefore = typeOf (target);
        const auto linkBefore = target.getNativeLinkedTarget();

        String problem = "unset";
        EXPECT_EQ (ConfigLoader::saveConfigToFile ("abc", data, 3, target.getFullPathName(), problem), c.lands != nullptr);
        EXPECT_EQ (problem, c.problem);

        // What was at the path is still what it was.
        EXPECT_EQ (typeOf (target), typeBefore);
        EXPECT_EQ (target.getNativeLinkedTarget(), linkBefore);

        if (c.lands != nullptr)
        {
            EXPECT_EQ (readBytes (in.getChildFile (c.lands)), container);
        }

        EXPECT_EQ (in.getNumberOfChildFiles (File::findFiles, ".*"), 0) << "a temporary file was left";
    }
}
#endif
