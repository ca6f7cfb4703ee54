// Preset files: the bytes written, read back by a decoder of their own here, and
// every way a file made elsewhere can be damaged, truncated, lying or hostile.
#include "presets/PresetBackups.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileBuilder.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>
#include "transport/Transport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
using namespace presetfiles;

/** 128 presets as the unit would send them, each with its own name and values. */
void fillPresets (PresetData& p)
{
    // Each dump has its own name and body bytes 41 to 88. The bytes are masked to 7 bits, so no
    // byte is above 0x7F.
    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        juce::uint8 d[90] = { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x07, (juce::uint8) i };
        const auto name = "Sound " + std::to_string (i);
        std::memcpy (d + 9, name.data(), name.size());

        for (int b = 41; b < 89; ++b)
            d[b] = (juce::uint8) ((i * 7 + b) & 0x7f);

        d[89] = 0xf7;
        p.storeDump (d, 90);
    }
}

juce::uint32 le32 (const Bytes& b, size_t at)
{
    return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16) | ((juce::uint32) b[at + 3] << 24);
}

Bytes readAll (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return { (const juce::uint8*) m.getData(), (const juce::uint8*) m.getData() + m.getSize() };
}

} // namespace

TEST (PresetFile, WrittenFilesHaveTheExactLayout)
{
    TempFolder tmp;
    PresetData presets;
    fillPresets (presets);

    const auto whole = tmp.folder.getChildFile ("OstravelAllPreset.kivpreset");
    ASSERT_TRUE (PresetFile::writeWholeSet (whole, presets));
    const auto w = readAll (whole);

    // 32 bytes of container (size, header length, 20 header characters, payload length) come
    // before the 23176-byte payload.
    ASSERT_EQ (w.size(), 32u + 23176u);
    EXPECT_EQ (le32 (w, 0), w.size());
    EXPECT_EQ (le32 (w, 4), 20u);
    EXPECT_EQ (std::string (w.begin() + 8, w.begin() + 28), "Ostravel Preset Data");
    EXPECT_EQ (le32 (w, 28), 23176u);
    EXPECT_EQ (le32 (w, 32), 128u) << "count";
    EXPECT_EQ (le32 (w, 36), 1u) << "version";

    for (int i = 0; i < 128; ++i)
    {
        // The map at 32 + 8 says place i holds dump i.
        EXPECT_EQ (w[(size_t) (40 + i)], i) << "map byte " << i;
        EXPECT_EQ (0, std::memcmp (w.data() + 32 + 136 + 90 * i, presets.presets[i], 90)) << "dump " << i;
    }

    // The reserved part runs from 32 + 11656, the end of the 128 dumps, to the end of the file.
    EXPECT_TRUE (std::all_of (w.begin() + 32 + 11656, w.end(), [] (juce::uint8 b) { return b == 0; })) << "reserved part";

    const auto single = tmp.folder.getChildFile ("one.kivpreset");
    ASSERT_TRUE (PresetFile::writeSingle (single, PresetFile::copyDump (presets, 5)));
    const auto s = readAll (single);

    // 94 = 4 bytes of version + 90 bytes of dump, so the dump starts at 32 + 4 = 36.
    ASSERT_EQ (s.size(), 32u + 94u);
    EXPECT_EQ (le32 (s, 28), 94u);
    EXPECT_EQ (le32 (s, 32), 1u);
    EXPECT_EQ (0, std::memcmp (s.data() + 36, presets.presets[5], 90));

    // And what was written reads back as what it holds.
    const auto back = PresetFile::read (whole);
    ASSERT_EQ (back.kind, PresetFile::Contents::Kind::wholeSet);
    ASSERT_EQ (back.presets.size(), 128u);
    EXPECT_EQ (0, std::memcmp (back.presets[77].dump.data(), presets.presets[77], 90));

    const auto one = PresetFile::read (single);
    ASSERT_EQ (one.kind, PresetFile::Contents::Kind::singlePreset);
    // The index read back is byte 8 of the dump, 5 here.
    EXPECT_EQ (one.presets[0].index, 5);
}

TEST (PresetFile, FilesMadeElsewhereAreReadOrRefusedWithAReason)
{
    TempFolder tmp;

    // Puts `value` in the map at place `at` of a four-preset set.
    auto badMap = [] (int at, juce::uint8 value) {
        auto p = wholeSetPayload ({ 0, 1, 2, 3 });
        p[(size_t) (8 + at)] = value;
        return container (p);
    };

    // Changes one byte at `offset` inside the dump of place `index`.
    auto withDump = [] (Bytes payload, int index, size_t offset, juce::uint8 value) {
        payload[(size_t) (136 + 90 * index) + offset] = value;
        return container (payload);
    };

    struct Case
    {
        const char* what;
        Bytes file;
        PresetFile::Contents::Kind kind;
        std::vector<int> indices;
    };

    using K = PresetFile::Contents::Kind;
    const Bytes goodSingle = container (singlePayload (dumpBytes (9, "Solo")));
    // Only the first three cases are read. A set cut to 11656 bytes, with no reserved part and a
    // count of 0, is still read. Every other case changes one field or byte so that the length,
    // version, count, map or a dump no longer agrees with the rest, and must be refused.
    const Case cases[] = {
        { "single preset", goodSingle, K::singlePreset, { 9 } },
        { "part of a set", container (wholeSetPayload ({ 3, 64, 127 })), K::wholeSet, { 3, 64, 127 } },
        { "a set with count 0 and no reserved part", [] {
             auto p = wholeSetPayload ({ 7 });
             p.resize (11656);
             putLE (p, 0, 0);
             return container (p); }(), K::wholeSet, { 7 } },
        { "another header text", container (singlePayload (dumpBytes (9, "Solo")), "Ostravel Preset Dat4"), K::refused, {} },
        { "first field is not the size", [&] { auto f = goodSingle; f[0] ^= 1; return f; }(), K::refused, {} },
        { "truncated", Bytes (goodSingle.begin(), goodSingle.end() - 10), K::refused, {} },
        { "empty file", Bytes(), K::refused, {} },
        { "single of version 2, not a set either", container (singlePayload (dumpBytes (9, "Solo"), 2)), K::refused, {} },
        { "set of version 2", [] { auto p = wholeSetPayload ({ 1 }); putLE (p, 4, 2); return container (p); }(), K::refused, {} },
        { "count that does not match the length", [] { auto p = wholeSetPayload ({ 1 }); putLE (p, 0, 127); return container (p); }(), K::refused, {} },
        { "longer than any set (count 129)", [] { auto p = wholeSetPayload ({ 1 }); p.resize (p.size() + 90); putLE (p, 0, 129); return container (p); }(), K::refused, {} },
        { "map byte above 127, which could never be written", badMap (2, 0x80), K::refused, {} },
        { "map byte pointing at another place", badMap (2, 3), K::refused, {} },
        { "map of nothing but FF", container (wholeSetPayload ({})), K::refused, {} },
        { "dump with a byte above 7F", withDump (wholeSetPayload ({ 0, 1 }), 1, 30, 0x90), K::refused, {} },
        { "dump that is not a preset dump", withDump (wholeSetPayload ({ 0, 1 }), 0, 7, 0x27), K::refused, {} },
        { "dump without its end", withDump (wholeSetPayload ({ 0, 1 }), 1, 89, 0x00), K::refused, {} },
        { "single dump with a byte above 7F", [] { auto d = dumpBytes (2, "x"); d[50] = 0xff; return container (singlePayload (d)); }(), K::refused, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto f = writeBytes (tmp.folder, "case.kivpreset", c.file);
        const auto contents = PresetFile::read (f);

        EXPECT_EQ (contents.kind, c.kind);

        std::vector<int> indices;
        for (auto& p : contents.presets)
            indices.push_back (p.index);

        EXPECT_EQ (indices, c.indices);
        // A problem is given exactly when the file is refused.
        EXPECT_EQ (contents.problem.isEmpty(), c.kind != K::refused) << contents.problem;
    }

    // A missing file is refused like a damaged one.
    EXPECT_EQ (PresetFile::read (tmp.folder.getChildFile ("missing.kivpreset")).kind, K::refused);
}

TEST (PresetFile, APipeOrAHugeFileIsRefusedForWhatItIs)
{
    TempFolder tmp;
    const auto pipe = tmp.folder.getChildFile ("pipe.kivpreset");

    // A whole set whose file has been made far larger than any preset file.
    const auto huge = writeBytes (tmp.folder, "huge.kivpreset", container (wholeSetPayload ({ 1 })));
    // resize_file pads the file with zeros to 64 MiB, while its container still holds a valid set.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 64u << 20);

    std::vector<std::pair<juce::File, const char*>> cases {
        { huge, "It is too large (64.0 MB); this program's files are never larger than 4.0 MB." },
    };

    if (testutil::hasNamedPipes)
    {
        ASSERT_TRUE (testutil::makeNamedPipe (pipe));
        cases.push_back ({ pipe, "It is not a regular file but a named pipe." });
    }

    for (const auto& [file, reason] : cases)
    {
        SCOPED_TRACE (reason);
        PresetFile::Contents contents;
        // The kind starts as wholeSet, so the check shows that read set it to refused and did not
        // just leave a default.
        contents.kind = PresetFile::Contents::Kind::wholeSet;

        EXPECT_TRUE (testutil::finishesWithoutWaitingOn (pipe, [&] { contents = PresetFile::read (file); }))
            << "the reader waited on the pipe";
        EXPECT_EQ (contents.kind, PresetFile::Contents::Kind::refused);
        EXPECT_EQ (contents.problem, reason);
    }
}

TEST (PresetFile, NamesBecomeOneFileInTheChosenFolder)
{
    // Path separators, the characters \:*?"<> and |, and control characters become '_'. A leading
    // '.' becomes '_' too, so "../x" gives "___x", and an empty name gives "_".
    const std::pair<const char*, const char*> cases[] = {
        { "01 A. Clean", "01 A. Clean" },
        { "01 A. AC/DC", "01 A. AC_DC" },
        { "../x", "___x" },
        { ".hidden", "_hidden" },
        { "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i" },
        { "tab\there", "tab_here" },
        { "", "_" },
    };

    TempFolder tmp;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        const auto name = PresetFile::fileNameFor (juce::String::fromUTF8 (c.first));
        EXPECT_EQ (name, juce::String (c.second));
        // The file stays directly inside the chosen folder.
        EXPECT_EQ (tmp.folder.getChildFile (name + ".kivpreset").getParentDirectory(), tmp.folder);
    }
}

TEST (PresetBackups, KeepsTheNewestTwentyInTimeOrderAndLeavesOtherFilesAlone)
{
    TempFolder tmp;
    PresetData presets;
    fillPresets (presets);

    const auto other = writeBytes (tmp.folder, "My sounds.kivpreset", { 1, 2, 3 });
    const juce::Time start (2026, 11, 12, 15, 44, 30);
    juce::Array<juce::File> made;

    // 24 backups, two in each second (i / 2). Twenty are kept, the newest first, and the four
    // earliest are deleted.
    for (int i = 0; i < 24; ++i)
    {
        // Two backups in the same second must still sort in the order they were made.
        const auto when = start + juce::RelativeTime::seconds (i / 2);
        const auto r = PresetBackups::save (presets, tmp.folder, when);
        ASSERT_TRUE (r.ok()) << r.problem;
        made.add (r.file);
    }

    const auto kept = PresetBackups::list (tmp.folder);
    ASSERT_EQ (kept.size(), 20);

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (kept[i], made[23 - i]) << i;

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (made[i].exists()) << made[i].getFileName();

    EXPECT_TRUE (other.exists());
    // juce::Time counts months from 0, so the month 11 given appears as 12 in the file name.
    EXPECT_TRUE (made[0].getFileName().startsWith ("Presets 2026-12-12 15-44-30")) << made[0].getFileName();

    const auto back = PresetFile::read (kept[0]);
    ASSERT_EQ (back.kind, PresetFile::Contents::Kind::wholeSet);
    EXPECT_EQ (0, std::memcmp (back.presets[127].dump.data(), presets.presets[127], 90));
}

TEST (PresetBackups, AFolderThatCannotBeMadeIsReported)
{
    TempFolder tmp;
    PresetData presets;
    // A file stands where the folder would have to be made, so save cannot make the Backups
    // folder.
    const auto blocker = writeBytes (tmp.folder, "not a folder", { 0 });

    const auto r = PresetBackups::save (presets, blocker.getChildFile ("Backups"));
    EXPECT_FALSE (r.ok());
    EXPECT_TRUE (r.problem.contains ("Backups")) << r.problem;
}

// The time in a backup's name comes from the clock and time zone of the run that made
// it; only when each file was written tells which backups are the oldest.
TEST (PresetBackups, TheNewBackupIsKeptAndTheEarliestWrittenGo)
{
    // Every existing backup is named a day or more after the new one, so ordering by name alone
    // would prune the backup just made.
    const juce::Time newName (2026, 10, 3, 9, 0, 0);
    const juce::Time laterName (2026, 10, 4, 9, 0, 0);

    struct Case
    {
        const char* what;
        int existing;
        std::vector<int> minutesAgo; // when each existing backup was written
        std::vector<int> gone;       // which existing backups are pruned
    };

    auto ascending = [] (int n) {
        std::vector<int> ages;
        for (int i = 0; i < n; ++i)
            ages.push_back (100 - i); // backup 0 written first
        return ages;
    };

    // (i × 8) % 21 runs through 0 to 20 once, since 8 and 21 share no factor, so the ages are 30
    // to 50 in mixed order. Backups 5 and 17 are then made the earliest written, at 200 and 300
    // minutes ago.
    auto shuffled = [] {
        std::vector<int> ages;
        for (int i = 0; i < 21; ++i)
            ages.push_back (30 + (i * 8) % 21);
        ages[5] = 200;
        ages[17] = 300;
        return ages;
    };

    // 20 + 1 makes one too many, and backup 0, written first, goes. 21 + 1 makes two too many, and
    // backups 5 and 17 go. 19 + 1 is exactly twenty, and nothing goes.
    const Case cases[] = {
        { "twenty named by a clock a day ahead", 20, ascending (20), { 0 } },
        { "names in another order than the writing", 21, shuffled(), { 5, 17 } },
        { "room for one more", 19, ascending (19), {} },
    };

    PresetData presets;
    fillPresets (presets);
    const auto now = juce::Time::getCurrentTime();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder tmp;
        juce::Array<juce::File> existing;

        for (int i = 0; i < c.existing; ++i)
        {
            const auto name = "Presets " + (laterName + juce::RelativeTime::minutes (i)).formatted ("%Y-%m-%d %H-%M-%S") + ".kivpreset";
            auto f = writeBytes (tmp.folder, name.toRawUTF8(), { 1 });
            // Only the modification time tells the order the backups were written in; the names
            // say nothing of it.
            ASSERT_TRUE (f.setLastModificationTime (now - juce::RelativeTime::minutes (c.minutesAgo[(size_t) i])));
            existing.add (f);
        }

        const auto r = PresetBackups::save (presets, tmp.folder, newName);
        ASSERT_TRUE (r.ok()) << r.problem;
        EXPECT_TRUE (r.file.existsAsFile()) << "the backup just made was pruned: " << r.file.getFileName();

        const auto kept = PresetBackups::list (tmp.folder);
        EXPECT_EQ (kept.size(), juce::jmin (20, c.existing + 1));
        // The new backup comes first in the list even though its name is the earliest.
        EXPECT_EQ (kept[0], r.file);

        for (int i = 0; i < c.existing; ++i)
        {
            const bool pruned = std::find (c.gone.begin(), c.gone.end(), i) != c.gone.end();
            EXPECT_EQ (existing[i].exists(), ! pruned) << existing[i].getFileName();
        }
    }
}
