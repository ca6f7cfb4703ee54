/*
 * Exercises writing and reading the impulse-response list file, and the default configuration file
 * that import and a parameterless export also write. Each test builds an IR_DataList, writes it
 * with exportIRList or assembles a container with ConfigLoader::saveConfigToFile, then reads it
 * back with importIRList and checks the bytes, the records and the default file. The fixture gives
 * every test a fresh temporary folder and removes the configuration file before and after, so
 * tests share no state. The layout checked is a 30-byte container head followed by a 17556-byte
 * payload: a version word, eight presence bytes and eight 2193-byte records.
 */
#include "ir/IRConversion.h"
#include "ir/IRListFile.h"
#include "IRTestSupport.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
 #include <unistd.h>
#endif

namespace
{
class IRListFile : public irtest::IRFileFixture
{
protected:
    // Reads the whole file into one block so tests can compare exact bytes and offsets.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    /** A library with built-ins and user records in slots 1 and 6. */
    static void fill (IR_DataList& list)
    {
        list.initAllDefaultIR();
        // Only slots 1 and 6 get user records, so presence bytes 1 and 6 are the only ones a
        // correct export sets.
        list.setUserIR (1, irtest::sampleRecord (1, "one.wav"));
        list.setUserIR (6, irtest::sampleRecord (6, "six.wav"));
    }
};

// Decodes a little-endian 32-bit word at byte offset `at`; the caller must keep at + 4 within the
// block.
juce::uint32 le32 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at);
}
} // namespace

TEST_F (IRListFile, AnEmptyListIsTheHeadVersionAndZeros)
{
    IR_DataList list;
    list.initAllDefaultIR();
    const auto file = folder.getChildFile ("empty.kivcfg");
    ASSERT_TRUE (exportIRList (list, file.getFullPathName()));

    const auto b = bytesOf (file);
    // 17586 = 4 (total length) + 4 (header length) + 18 (header text) + 4 (payload length) + 17556
    // (payload); the payload length therefore sits at 8 + 18 = 26 and the version word at 30.
    ASSERT_EQ (b.getSize(), 17586u);
    EXPECT_EQ (le32 (b, 0), 17586u);
    EXPECT_EQ (le32 (b, 4), 18u);
    EXPECT_EQ (0, std::memcmp (static_cast<const char*> (b.getData()) + 8, "Ostravel I.R. Data", 18));
    EXPECT_EQ (le32 (b, 26), 17556u);
    EXPECT_EQ (le32 (b, 30), 1u);

    // From byte 34 on lie the eight presence bytes and all eight records, and every one is zero
    // when no user slot is filled.
    for (size_t i = 34; i < b.getSize(); ++i)
        ASSERT_EQ (b[i], 0) << "byte " << i;
}

TEST_F (IRListFile, UserRecordsRoundTripByteForByte)
{
    IR_DataList source;
    fill (source);
    const auto file = folder.getChildFile ("mine.kivcfg");
    ASSERT_TRUE (exportIRList (source, file.getFullPathName()));

    const auto b = bytesOf (file);
    ASSERT_EQ (b.getSize(), 17586u);
    // The payload starts after the 30-byte head; within it the version takes bytes 0..3, presence
    // bytes 4..11, and slot n's record starts at 12 + n × 2193, so 12 + 8 × 2193 = 17556.
    const auto* payload = static_cast<const juce::uint8*> (b.getData()) + 30;

    for (int slot = 0; slot < irSlotCount; ++slot)
        EXPECT_EQ (payload[4 + slot], (slot == 1 || slot == 6) ? 1 : 0) << slot;

    EXPECT_EQ (0, std::memcmp (payload + 12 + 1 * 2193, source.getUserIR (1), 2193));
    EXPECT_EQ (0, std::memcmp (payload + 12 + 6 * 2193, source.getUserIR (6), 2193));

    IR_DataList target;
    target.initAllDefaultIR();
    // Slot 3 holds a record the file does not, so the checks below show that import replaces the
    // whole user list rather than merging into it.
    target.setUserIR (3, irtest::sampleRecord (3, "replaced.wav"));
    ASSERT_TRUE (importIRList (target, file.getFullPathName()));

    // The built-ins survive the import; only user records come from the file.
    ASSERT_EQ (target.builtInIRs.size(), 8u);
    EXPECT_EQ (target.userIRs.size(), 2u);
    EXPECT_EQ (0, std::memcmp (target.getUserIR (1), source.getUserIR (1), 2193));
    EXPECT_EQ (0, std::memcmp (target.getUserIR (6), source.getUserIR (6), 2193));
    EXPECT_EQ (irFieldText (target.getEffectiveIR (1)->displayName), "shown one.wav");
    // With its user record gone, slot 3 falls back to its built-in, whose display name is A212.
    EXPECT_EQ (irFieldText (target.getEffectiveIR (3)->displayName), "A212");
    EXPECT_EQ (target.getUserIR (3), nullptr);

    // The default file now holds the imported list.
    EXPECT_EQ (bytesOf (configFile()), b);
}

TEST_F (IRListFile, RejectedFilesLeaveTheLibraryAndRewriteTheDefaultOnlyOnceTheirLengthIsKnown)
{
    IR_DataList reference;
    fill (reference);
    const auto good = folder.getChildFile ("good.kivcfg");
    ASSERT_TRUE (exportIRList (reference, good.getFullPathName()));
    // Every variant below starts from this known-good export and changes one thing.
    const auto goodBytes = bytesOf (good);

    // Copies the good bytes, applies one change and writes them unchanged, so the container head
    // itself can be made inconsistent.
    auto variant = [&] (const char* name, std::function<void (juce::MemoryBlock&)> change) {
        auto b = goodBytes;
        change (b);
        auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (b.getData(), b.getSize()));
        return f;
    };

    // Writes a well-formed container through the loader with any header text and payload, so only
    // the header or the payload is wrong.
    auto container = [&] (const char* name, const char* header, const juce::MemoryBlock& payload) {
        auto f = folder.getChildFile (name);
        EXPECT_TRUE (ostravel::ConfigLoader::saveConfigToFile (header, payload.getData(), (int) payload.getSize(),
                                                           f.getFullPathName()));
        return f;
    };

    // Builds a payload of `size` bytes from the good one, cut short or zero-padded, then
    // overwrites its first four bytes with `version` in host byte order; payloadOf (17555, 1)
    // drops the last record byte.
    auto payloadOf = [&] (int size, juce::uint32 version) {
        juce::MemoryBlock p (goodBytes.begin() + 30, (size_t) juce::jmin<int> (size, 17556));
        p.setSize ((size_t) size, true);
        std::memcpy (p.getData(), &version, 4);
        return p;
    };

    struct Case
    {
        const char* what;
        juce::File file;
        bool rewritesDefault;
    };
    // The first six cases fail before a payload of known length is read, so no default file may
    // appear; the last four have a sound container but the wrong payload size or version, and then
    // the default is rewritten. Changing b[0] moves the total-length word by one, 17586 becoming
    // 17585 or 17587, so it no longer matches the real file size.
    const Case cases[] = {
        { "missing", folder.getChildFile ("none.kivcfg"), false },
        { "a folder", folder, false },
        { "preset header", container ("p.kivpreset", "Ostravel Preset Data", payloadOf (17556, 1)), false },
        { "size one less", variant ("short.kivcfg", [] (juce::MemoryBlock& b) { b[0] = (char) (b[0] - 1); }), false },
        { "size one more", variant ("long.kivcfg", [] (juce::MemoryBlock& b) { b[0] = (char) (b[0] + 1); }), false },
        { "empty payload", container ("zero.kivcfg", "Ostravel I.R. Data", {}), false },
        { "payload too short", container ("s.kivcfg", "Ostravel I.R. Data", payloadOf (17555, 1)), true },
        { "payload too long", container ("l.kivcfg", "Ostravel I.R. Data", payloadOf (17557, 1)), true },
        { "version 2", container ("v2.kivcfg", "Ostravel I.R. Data", payloadOf (17556, 2)), true },
        { "version 0", container ("v0.kivcfg", "Ostravel I.R. Data", payloadOf (17556, 0)), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removing the default each round lets existsAsFile tell whether this import wrote it.
        configFile().deleteFile();

        IR_DataList list;
        list.initAllDefaultIR();
        list.setUserIR (4, irtest::sampleRecord (4, "mine.wav"));
        // A copy of the record and the built-in's address let the checks prove the list was
        // neither changed nor rebuilt.
        const auto before = *list.getUserIR (4);
        const auto* builtIn0 = list.builtInIRs[0].get();

        EXPECT_FALSE (importIRList (list, c.file.getFullPathName()));

        EXPECT_EQ (list.userIRs.size(), 1u);
        ASSERT_NE (list.getUserIR (4), nullptr);
        EXPECT_EQ (0, std::memcmp (list.getUserIR (4), &before, sizeof (IRRecord)));
        // Same pointer: the failed import did not reallocate the built-ins.
        EXPECT_EQ (list.builtInIRs[0].get(), builtIn0);
        EXPECT_EQ (configFile().existsAsFile(), c.rewritesDefault);

        if (c.rewritesDefault)
        {
            IR_DataList saved;
            // An empty path reads the default configuration file, which must hold the list as it
            // was before the failed import, slot 4 included.
            ASSERT_TRUE (importIRList (saved, {}));
            EXPECT_EQ (saved.userIRs.size(), 1u);
            ASSERT_NE (saved.getUserIR (4), nullptr);
            EXPECT_EQ (0, std::memcmp (saved.getUserIR (4), &before, sizeof (IRRecord)));
        }
    }
}

TEST_F (IRListFile, OnlyAPresenceByteOfOneCountsAndUnterminatedTextIsReadSafely)
{
    IR_DataList source;
    source.initAllDefaultIR();
    for (int slot = 0; slot < irSlotCount; ++slot)
        source.setUserIR (slot, irtest::sampleRecord (slot, "x.wav"));

    // Fill every text field of slot 2 to the brim: no terminating zero anywhere.
    auto* full = source.getUserIR (2);
    std::memset (full->name, 'N', 48);
    std::memset (full->displayName, 'D', 48);
    std::memset (full->md5, 'f', 48);

    // The payload is built directly so its presence bytes can be overwritten before it is wrapped
    // in a container.
    auto payload = buildIRListPayload (source);
    auto* bytes = static_cast<juce::uint8*> (payload.getData());
    // Only a byte of exactly 1 marks a slot present, here slots 2, 4 and 7; 2, 255 and 0x81 must
    // read as absent although they are non-zero, and the last two even have bit 0 set.
    const juce::uint8 presence[8] = { 0, 2, 1, 255, 1, 0, 0x81, 1 };
    std::memcpy (bytes + 4, presence, 8);

    const auto file = folder.getChildFile ("presence.kivcfg");
    ASSERT_TRUE (ostravel::ConfigLoader::saveConfigToFile ("Ostravel I.R. Data", payload.getData(),
                                                       (int) payload.getSize(), file.getFullPathName()));

    IR_DataList list;
    list.initAllDefaultIR();
    ASSERT_TRUE (importIRList (list, file.getFullPathName()));

    for (int slot = 0; slot < irSlotCount; ++slot)
        EXPECT_EQ (list.getUserIR (slot) != nullptr, presence[slot] == 1) << slot;

    const auto* r = list.getUserIR (2);
    ASSERT_NE (r, nullptr);
    // A 48-byte field with no terminator reads as exactly 48 characters and does not run on into
    // the next field.
    EXPECT_EQ (irFieldText (r->name), juce::String::repeatedString ("N", 48));
    EXPECT_EQ (irFieldText (r->displayName), juce::String::repeatedString ("D", 48));
    EXPECT_EQ (irFieldText (r->md5), juce::String::repeatedString ("f", 48));
}

// The configuration file is rewritten as a whole. One the editor cannot read as its own
// list is renamed aside first, whatever it is, and the user is told once; the editor's
// own file is simply replaced.
TEST_F (IRListFile, AConfigurationFileNotItsOwnIsKeptAsideBeforeItIsReplaced)
{
    IR_DataList reference;
    fill (reference);
    const auto good = folder.getChildFile ("good.kivcfg");
    ASSERT_TRUE (exportIRList (reference, good.getFullPathName()));

    // Returns a maker that writes a zeroed payload of `size` bytes under the correct header with
    // the given version, so only the version or the size differs from the editor's own list.
    auto listWith = [&] (int size, juce::uint32 version) {
        juce::MemoryBlock p ((size_t) size, true);
        std::memcpy (p.getData(), &version, 4);
        return [p] (const juce::File& f) {
            return ostravel::ConfigLoader::saveConfigToFile (irListHeaderText, p.getData(), (int) p.getSize(), f.getFullPathName());
        };
    };

    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        const char* reason; // nullptr: the editor's own, replaced in place
    };
    std::vector<Case> cases {
        { "a list of version 2", listWith (17556, 2), "It is a list of impulse responses of another version or size." },
        { "a list with a longer payload", listWith (17600, 1), "It is a list of impulse responses of another version or size." },
        { "damaged bytes", [] (const juce::File& f) { return f.replaceWithText ("not a list"); }, "It is damaged, or not a list of impulse responses." },
        { "an empty file", [] (const juce::File& f) { return f.create().wasOk(); }, "It is damaged, or not a list of impulse responses." },
        { "its own list", [&] (const juce::File& f) { return good.copyFileTo (f); }, nullptr },
    };

    // The pipe case is added only where the file system supports named pipes.
    if (testutil::hasNamedPipes)
        cases.push_back ({ "a named pipe", [] (const juce::File& f) { return testutil::makeNamedPipe (f); }, "It is not a regular file but a named pipe." });

    // Returns the file-type bits of the path itself, since lstat does not follow links, or 0 when
    // the path cannot be examined; the kept file must be the same kind as the original.
    auto kindOf = [] (const juce::File& f) {
#if JUCE_WINDOWS
        struct _stat64 info {};
        return ::_wstat64 (f.getFullPathName().toWideCharPointer(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
#else
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
#endif
    };

    const auto config = configFile();
    IR_DataList list;
    fill (list);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Deletes the configuration file and any copies earlier cases kept beside it, which share
        // its name as a prefix; otherwise `kept` would count them too.
        for (const auto& f : config.getParentDirectory().findChildFiles (juce::File::findFiles, false, config.getFileName() + "*"))
            f.deleteFile();

        // Drains notices left from earlier cases, so the count below belongs to this case alone.
        takeConfigurationNotices();
        ASSERT_TRUE (c.make (config));
        const auto kind = kindOf (config);
        // Bytes are read only from a regular file, because opening a pipe to read would block.
        const auto before = kind == S_IFREG ? bytesOf (config) : juce::MemoryBlock();

        // What the impulse-response editor does after every change and as it closes.
        ASSERT_TRUE (exportIRList (list, {}));
        // The second save must neither keep another copy nor raise another notice, because the
        // file it replaces is now the editor's own.
        ASSERT_TRUE (exportIRList (list, {}));

        const auto kept = config.getParentDirectory().findChildFiles (juce::File::findFiles, false, config.getFileName() + ".unreadable-*");
        const auto notices = takeConfigurationNotices();

        IR_DataList saved;
        EXPECT_TRUE (importIRList (saved, {})) << "the new file is the editor's own";
        EXPECT_EQ (saved.userIRs.size(), 2u);

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (kept.isEmpty());
            EXPECT_TRUE (notices.isEmpty()) << notices.joinIntoString ("\n");
            continue;
        }

        // Kept once, by a rename: the same kind of thing with the same bytes.
        ASSERT_EQ (kept.size(), 1) << "kept once, whatever the number of saves";
        EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("com.kiv.ostravel.cfg.unreadable-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?", false)) << kept[0].getFileName();
        EXPECT_EQ (kindOf (kept[0]), kind);

        if (kind == S_IFREG)
        {
            // Sizes first: two empty blocks are not compared byte by byte (the framework
            // would hand memcmp a null pointer).
            const auto keptBytes = bytesOf (kept[0]);
            EXPECT_EQ (keptBytes.getSize(), before.getSize());

            if (! before.isEmpty())
            {
                EXPECT_EQ (keptBytes, before);
            }
        }

        ASSERT_EQ (notices.size(), 1);
        EXPECT_EQ (notices[0], "The configuration file " + config.getFullPathName() + " could not be read as this editor's own. " + c.reason + " It has been kept as \"" + kept[0].getFileName() + "\" beside it, and the editor keeps its impulse responses in a new one.");
        EXPECT_TRUE (takeConfigurationNotices().isEmpty()) << "told once";
    }
}

// A pipe where a list, the configuration file or an impulse response is expected: opening
// it to read would wait for a writer for ever, and the editor with it.
TEST_F (IRListFile, APipeIsNeverWaitedOn)
{
    if (! testutil::hasNamedPipes)
        GTEST_SKIP() << "no named pipes in this file system";

    const auto pipe = folder.getChildFile ("pipe.kivcfg");
    ASSERT_TRUE (testutil::makeNamedPipe (pipe));
    // The default configuration path is made a pipe as well, for the reader that is given an empty
    // path.
    ASSERT_TRUE (testutil::makeNamedPipe (configFile()));

    IR_DataList list;
    list.initAllDefaultIR();

    struct Reader
    {
        const char* what;
        juce::File pipe;
        std::function<bool()> read;
    };
    const Reader readers[] = {
        { "a list file", pipe, [&] { return importIRList (list, pipe.getFullPathName()); } },
        { "the configuration file", configFile(), [&] { return importIRList (list, {}); } },
        { "an impulse response", pipe, [&] { return importIRFile (list, 0, pipe, {}); } },
    };

    for (const auto& r : readers)
    {
        SCOPED_TRACE (r.what);
        // Starts true, so a reader that never returns also fails the check on acceptance below.
        bool accepted = true;

        EXPECT_TRUE (testutil::finishesWithoutWaitingOn (r.pipe, [&] { accepted = r.read(); }))
            << "the reader waited on the pipe";
        EXPECT_FALSE (accepted);
    }

    // No reader may have added a user record.
    EXPECT_EQ (list.userIRs.size(), 0u);
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! JUCE_WINDOWS
namespace
{
// Runs in the child process of EXPECT_EXIT: it caps the address space, imports, and exits with 0
// only when the import is refused.
[[noreturn]] void importUnderMemoryCap (const juce::File& file)
{
    long pages = 0;
    // The first field of /proc/self/statm is the process's total virtual size in pages; the cap
    // adds 256 MiB to it, far below the 1.5 GB the file declares.
    std::ifstream ("/proc/self/statm") >> pages;
    const auto cap = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + ((rlim_t) 256 << 20);
    const rlimit limit { cap, cap };
    setrlimit (RLIMIT_AS, &limit);

    IR_DataList list;
    list.initAllDefaultIR();
    // _Exit ends the child at once, without destructors or atexit handlers; exit code 1 means the
    // huge file was accepted.
    std::_Exit (importIRList (list, file.getFullPathName()) ? 1 : 0);
}
} // namespace

TEST_F (IRListFile, AHugeDeclaredPayloadIsRefusedWithoutAllocatingIt)
{
    // A valid header declaring 1.5 GB of payload, in a sparse file that really has
    // that size: the loader's own checks pass, so only the payload size can stop it.
    const auto file = folder.getChildFile ("huge.kivcfg");
    const juce::String header (irListHeaderText);
    // 1,500,000,000 still fits a signed 32-bit int, and so does the total length of 1,500,000,030
    // written below.
    const juce::int64 payload = 1500 * 1000 * 1000;
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.writeInt ((int) (12 + header.length() + payload));
        out.writeInt (header.length());
        out.write (header.toRawUTF8(), (size_t) header.length());
        out.writeInt ((int) payload);
    }
    // Extends the file to its declared size without writing those bytes, so a check of the
    // declared size against the real one passes.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) (12 + header.length() + payload));

    // With the address space capped a little above what the process already uses, an
    // allocation of the declared size fails, and an uncaught failure ends the process.
    EXPECT_EXIT (importUnderMemoryCap (file), ::testing::ExitedWithCode (0), "");
}
#endif
