// Unit backups and preset bundles: what is written reads back exactly, and data that
// is cut short, damaged, forged or simply too large is refused with a reason before
// any of it is used.
#include "backup/UnitFile.h"
#include "backup/UnitFileBuilder.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace unitfiles;

// Tests that unit backups and preset bundles written by UnitFile read back unchanged, and that
// damaged, oversized or partly unknown data is refused or passed over with the expected wording.
// Most tests build a payload with makePayload, split it with sectionsOf, edit the sections and put
// them together again with join. This lets each check after the checksum be reached on its own,
// while raw byte edits reach the checksum and framing checks. Each refusal is tried through
// parsePayload and again through read on the same payload wrapped by container, and both must give
// the same problem text. The last test measures how much the process reads, using the Linux I/O
// counters, to show that too-large files are refused before they are read.
void expectSameContents (const UnitFile::Contents& got, const UnitFile::Contents& want)
{
    EXPECT_EQ (got.kind, want.kind);
    EXPECT_EQ (got.firmwareVersion, want.firmwareVersion);
    EXPECT_EQ (got.createdMs, want.createdMs);

    ASSERT_EQ (got.presets.size(), want.presets.size());

    for (size_t i = 0; i < want.presets.size(); ++i)
    {
        EXPECT_EQ (got.presets[i].index, want.presets[i].index) << "preset " << i;
        EXPECT_EQ (got.presets[i].dump, want.presets[i].dump) << "preset " << i;
    }

    ASSERT_EQ (got.irs.size(), want.irs.size());

    for (const auto& [slot, record] : want.irs)
    {
        const auto found = got.irs.find (slot);
        ASSERT_NE (found, got.irs.end()) << "slot " << slot;
        // IR records are compared byte for byte, so text fields must also match after their
        // terminator. The lookup is by slot, so the order of the map being checked does not
        // matter, only the set of slots and what each holds.
        EXPECT_EQ (0, std::memcmp (&found->second, &record, sizeof (IRRecord))) << "slot " << slot;
    }

    EXPECT_EQ (got.volumes, want.volumes);
    EXPECT_EQ (got.systemSettings, want.systemSettings);
    EXPECT_EQ (got.expressionPedalSettings, want.expressionPedalSettings);
    // The controller table is compared as raw bytes over the full size of SDevCtrlCC, not field by
    // field.
    EXPECT_EQ (0, std::memcmp (got.table.bytes(), want.table.bytes(), sizeof (SDevCtrlCC)));
}

Bytes readAll (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return { (const juce::uint8*) m.getData(), (const juce::uint8*) m.getData() + m.getSize() };
}

size_t indexOf (const std::vector<Section>& sections, const std::string& type, int nth = 0)
{
    // nth is decremented only on a type match, and it is tested before the decrement, so nth 0
    // returns the first match. For example, ("IMPR", 3) skips three IMPR sections and returns the
    // fourth.
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].type == type && nth-- == 0)
            return i;

    // When there is no match, the test is failed but not stopped, and index 0 is returned so that
    // callers still index a real element instead of running past the vector.
    ADD_FAILURE() << "no section " << type;
    return 0;
}

void putFloat (Bytes& b, size_t at, float value)
{
    // memcpy writes the float's native bytes at any offset, with no alignment required inside the
    // byte vector.
    std::memcpy (b.data() + at, &value, sizeof (value));
}

/** Bytes this process has read through system calls so far (Linux counts them in
    /proc/self/io), or -1 where that is not known. */
long long bytesReadSoFar()
{
    if (testutil::onWindows)
        return -1; // and under Wine the files are opened by another process

    // The file is read as whitespace-separated key and value pairs. If the file cannot be opened,
    // the loop never runs and -1 is returned, so callers skip their byte-count checks.
    std::ifstream io ("/proc/self/io");
    std::string key;
    long long value = 0;

    while (io >> key >> value)
        if (key == "rchar:")
            return value;

    return -1;
}

/** A bundle's data grown to exactly `size` bytes by a section no version knows. */
Bytes bundlePayloadOfSize (size_t size)
{
    // The payload starts as a one-preset bundle with one response. The joined size of that bundle
    // is the base, and an XTRA section fills the rest. Each section adds 12 bytes of framing
    // beyond its data, so size must be at least base + 12. For example, size 1000 with base 400
    // gives XTRA 588 data bytes.
    auto sections = sectionsOf (UnitFile::makePayload (bundle ({ { 4, 1 } }, { 1 })));
    const auto base = join (sections, 1, 2).size();
    sections.push_back ({ "XTRA", Bytes (size - base - 12, 0x5a) });
    // The arguments 1 and 2 are the same ones used everywhere in these tests to join bundle
    // payloads, so the result stays a valid bundle.
    return join (sections, 1, 2);
}
} // namespace

TEST (UnitFile, WholeUnitReadsBackAsItWasWritten)
{
    presetfiles::TempFolder tmp;
    const auto unit = wholeUnit();
    const auto file = tmp.folder.getChildFile (juce::String ("backup") + UnitFile::unitExtension);

    // problem starts out non-empty so that the next check proves write clears it on success,
    // rather than leaving it untouched.
    juce::String problem = "untouched";
    ASSERT_TRUE (UnitFile::write (file, unit, &problem)) << problem;
    EXPECT_TRUE (problem.isEmpty()) << problem;

    // The file is the program's container under its own header around makePayload().
    const auto payload = UnitFile::makePayload (unit);
    // The file must equal container(payload) exactly, so the bytes on disk depend only on
    // makePayload and the container framing.
    EXPECT_EQ (readAll (file), container (payload));

    std::vector<std::string> types;
    std::vector<int> slots;

    for (const auto& s : sectionsOf (payload))
    {
        types.push_back (s.type);

        // The first data byte of an IMPR section is the cabinet slot it belongs to.
        if (s.type == "IMPR")
            slots.push_back (s.data[0]);
    }

    // A whole unit is written in this fixed order: INFO, then all presets in one PRST, eight IMPR
    // sections for slots 0 to 7, and then volumes, settings and table. That gives 13 sections, the
    // count that the truncation case "13 of 13" refers to.
    const std::vector<std::string> order { "INFO", "PRST", "IMPR", "IMPR", "IMPR", "IMPR", "IMPR", "IMPR", "IMPR", "IMPR", "VOLS", "SETS", "CTRL" };
    EXPECT_EQ (types, order);
    EXPECT_EQ (slots, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    const auto back = UnitFile::read (file);
    ASSERT_TRUE (back.ok()) << back.problem;
    EXPECT_TRUE (back.notes.isEmpty()) << back.notes.joinIntoString (" ");
    expectSameContents (back.contents, unit);
    // Slot 7's name fills all irTextFieldSize characters with no room for a terminator, and it
    // still reads back at full length.
    EXPECT_EQ (irFieldText (back.contents.irs.at (7).name), juce::String::repeatedString ("x", irTextFieldSize));
}

TEST (UnitFile, BundleBringsItsPresetsToTheirPlacesWithTheirResponse)
{
    presetfiles::TempFolder tmp;

    // Given out of place order, and one preset read from place 9 that is to go to
    // place 3: the place it was given is the one it comes back with.
    auto b = bundle ({ { 70, 2 }, { 9, 2 } }, { 2 });
    // The preset read from place 9 is given place 3, while the index byte inside its dump still
    // says 9.
    b.presets[1].index = 3;

    const auto file = tmp.folder.getChildFile (juce::String ("two") + UnitFile::bundleExtension);
    ASSERT_TRUE (UnitFile::write (file, b));

    const auto back = UnitFile::read (file);
    ASSERT_TRUE (back.ok()) << back.problem;
    EXPECT_TRUE (back.notes.isEmpty());

    auto want = b;
    // On reading, the presets come back sorted by place, 3 before 70, and the dump's index byte is
    // rewritten to the place the preset was given.
    want.presets = { b.presets[1], b.presets[0] };
    want.presets[0].dump[(size_t) PresetData::indexOffset] = 3;
    expectSameContents (back.contents, want);

    EXPECT_EQ (sectionsOf (UnitFile::makePayload (b)).size(), 3u) << "INFO, PRST and one IMPR: nothing of the whole unit";
    EXPECT_EQ (UnitFile::cabinetSlotOf (back.contents.presets[0].dump), 2);
}

TEST (UnitFile, ChecksumIsTheZlibOne)
{
    // Standard CRC-32 check values. The empty input gives 0, and four zero bytes give a non-zero
    // value, so the initial and final inversions are both covered.
    const std::pair<std::string, juce::uint32> cases[] = {
        { "123456789", 0xcbf43926u },
        { "", 0u },
        { "The quick brown fox jumps over the lazy dog", 0x414fa339u },
        { std::string ("\0\0\0\0", 4), 0x2144df1cu },
    };

    for (const auto& [text, crc] : cases)
        EXPECT_EQ (UnitFile::crc32 (text.data(), text.size()), crc) << '"' << text << '"';
}

TEST (UnitFile, CabinetSlotIsTheCabModeByteOfTheBlock)
{
    // The cabinet is byte 44 of the 48-byte block that starts at byte 41.
    ASSERT_EQ (UnitFile::cabinetOffset, 85);

    // Values 0 to 7 name a slot. Anything from 8 upward, including the MIDI maximum 0x7f, gives
    // -1.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 5, 5 }, { 7, 7 }, { 8, -1 }, { 0x7f, -1 } };

    for (const auto& [byte, slot] : cases)
    {
        auto d = presetDump (12, 0);
        d[85] = (juce::uint8) byte;
        EXPECT_EQ (UnitFile::cabinetSlotOf (d), slot) << "byte " << byte;
    }

    const auto before = presetDump (12, 0);
    auto after = UnitFile::withCabinetSlot (before, 6);
    EXPECT_EQ (UnitFile::cabinetSlotOf (after), 6);
    // The cabinet byte is put back before the comparison, so any other byte changed by
    // withCabinetSlot would make the dumps differ.
    after[85] = before[85];
    EXPECT_EQ (after, before) << "only the cabinet byte changes";
}

TEST (UnitFile, DamagedOrHostileDataIsRefusedWithAReason)
{
    presetfiles::TempFolder tmp;

    const auto whole = UnitFile::makePayload (wholeUnit());
    const auto sections = sectionsOf (whole);
    const auto twoPresets = sectionsOf (UnitFile::makePayload (bundle ({ { 1, 0 }, { 2, 0 } }, { 0 })));

    // A prefix of the unedited whole-unit payload, used to test truncation at chosen offsets.
    auto cut = [&] (size_t at) { return Bytes (whole.begin(), whole.begin() + (long) at); };

    // Edits the payload bytes directly, without recomputing checksums, so these cases reach the
    // framing and checksum checks.
    auto raw = [&] (const std::function<void (Bytes&)>& change) {
        auto p = whole;
        change (p);
        return p;
    };

    // Sections changed and put together again with correct checksums.
    auto edited = [&] (const std::function<void (std::vector<Section>&)>& change) {
        auto s = sections;
        change (s);
        return join (s);
    };

    auto editedBundle = [&] (const std::function<void (std::vector<Section>&)>& change) {
        auto s = twoPresets;
        change (s);
        return join (s, 1, 2);
    };

    // Returns a reference into the section vector, so edits made through it change the section
    // that join later writes.
    auto data = [&] (std::vector<Section>& s, const std::string& type, int nth = 0) -> Bytes& { return s[indexOf (s, type, nth)].data; };

    // The offset of a sample inside an IMPR section's data: one leading slot byte, then the
    // record's samples field. For example, sample 100 is at 1 + offsetof(samples) + 400.
    const auto sampleAt = [] (int sample) { return (size_t) (1 + offsetof (IRRecord, samples) + sizeof (float) * (size_t) sample); };

    struct Case
    {
        const char* what;
        Bytes payload;
        std::vector<std::string> mentions;
    };

    // Offsets 0, 4 and 8 of the payload hold the format, kind and section count, so a cut at 11
    // falls inside that header. A section's length is at +4 from its start and its checksum at +8.
    // Presets are 90 bytes each inside PRST, and byte 8 of each preset holds its place. An empty
    // mentions list only requires that some problem is given.
    const Case cases[] = {
        { "empty", Bytes(), {} },
        { "cut inside the data's own header", cut (11), {} },
        { "cut inside the second section's header", cut (offsetOf (whole, "PRST") + 7), {} },
        { "cut inside the last section's header", cut (offsetOf (whole, "CTRL") + 7), { "truncated", "13 of 13" } },
        { "cut where a section ends, the count unchanged", cut (offsetOf (whole, "VOLS")), { "truncated" } },
        { "cut inside a section's data", cut (offsetOf (whole, "IMPR") + 100), { "truncated", "IMPR" } },
        { "a byte of a preset changed", raw ([&] (Bytes& p) { p[offsetOf (p, "PRST") + 12 + 500] ^= 0x01; }), { "PRST", "checksum" } },
        { "a checksum changed", raw ([&] (Bytes& p) { p[offsetOf (p, "CTRL") + 8] ^= 0x80; }), { "CTRL", "checksum" } },
        { "an unknown section failing its checksum", raw ([&] (Bytes& p) {
              // The unknown section is appended with a correct checksum, and then its last data
              // byte is flipped. The test expects this to be refused, so checksums are checked
              // before unknown types are passed over.
              auto s = sectionsOf (p);
              s.push_back ({ "XTRA", { 1, 2, 3 } });
              p = join (s);
              p.back() ^= 1; }), { "XTRA", "checksum" } },
        { "VOLS of 9 bytes", edited ([&] (auto& s) { data (s, "VOLS").push_back (0); }), { "the section VOLS is 9 bytes long, not 8" } },
        { "INFO of 11 bytes", edited ([&] (auto& s) { data (s, "INFO").pop_back(); }), { "the section INFO is 11 bytes long, not 12" } },
        { "IMPR a byte short", edited ([&] (auto& s) { data (s, "IMPR", 3).pop_back(); }), { "IMPR is 2193 bytes long, not 2194" } },
        { "CTRL of 39 bytes", edited ([&] (auto& s) { data (s, "CTRL").push_back (0); }), { "CTRL is 39 bytes long, not 38" } },
        { "a length of 0xFFFFFFF0", raw ([&] (Bytes& p) { presetfiles::putLE (p, offsetOf (p, "CTRL") + 4, (juce::int32) 0xfffffff0u); }), { "CTRL", "ends after the file does" } },
        { "a section count of 0x7FFFFFFF", raw ([] (Bytes& p) { presetfiles::putLE (p, 8, 0x7fffffff); }), { "sections" } },
        { "a section count of 0xFFFFFFFF", raw ([] (Bytes& p) { presetfiles::putLE (p, 8, -1); }), { "sections" } },
        { "one section fewer counted", raw ([&] (Bytes& p) { presetfiles::putLE (p, 8, (juce::int32) sections.size() - 1); }), { "follow its last section" } },
        { "bytes after the last section", raw ([] (Bytes& p) { p.insert (p.end(), { 0, 0, 0 }); }), { "3 bytes follow its last section" } },
        { "a newer format", raw ([] (Bytes& p) { presetfiles::putLE (p, 0, 2); }), { "newer version of the editor", "format 2" } },
        { "format 0", raw ([] (Bytes& p) { presetfiles::putLE (p, 0, 0); }), { "damaged" } },
        { "a negative format", raw ([] (Bytes& p) { presetfiles::putLE (p, 0, -3); }), { "damaged" } },
        { "kind 7", raw ([] (Bytes& p) { presetfiles::putLE (p, 4, 7); }), { "kind 7" } },
        { "a type that is not text", raw ([&] (Bytes& p) { p[offsetOf (p, "SETS") + 1] = 0x01; }), { "type" } },
        { "CTRL twice", edited ([&] (auto& s) { s.push_back (s[indexOf (s, "CTRL")]); }), { "CTRL twice" } },
        { "INFO twice", edited ([&] (auto& s) { s.push_back (s[indexOf (s, "INFO")]); }), { "INFO twice" } },
        { "a response for slot byte 9", edited ([&] (auto& s) { data (s, "IMPR", 0)[0] = 9; }), { "cabinet slot" } },
        { "two responses for one slot", edited ([&] (auto& s) { data (s, "IMPR", 3)[0] = 2; }), { "two impulse responses for cabinet slot 3" } },
        { "a response holding a NaN", edited ([&] (auto& s) { putFloat (data (s, "IMPR", 4), sampleAt (100), std::numeric_limits<float>::quiet_NaN()); }), { "cabinet slot 5", "not a number" } },
        { "a response holding an infinity", edited ([&] (auto& s) { putFloat (data (s, "IMPR", 0), sampleAt (511), -std::numeric_limits<float>::infinity()); }), { "cabinet slot 1" } },
        { "two presets for one place", edited ([&] (auto& s) { data (s, "PRST")[90 * 5 + 8] = 4; }), { "two presets for place 02 A." } },
        { "a preset byte above 7F", edited ([&] (auto& s) { data (s, "PRST")[90 * 9 + 50] = 0x80; }), { "03 B.", "MIDI" } },
        { "a preset that is not a dump", edited ([&] (auto& s) { data (s, "PRST")[90 * 3 + 89] = 0; }), { "not a preset dump" } },
        { "PRST not a multiple of 90", edited ([&] (auto& s) { data (s, "PRST").pop_back(); }), { "PRST", "multiple of 90" } },
        { "PRST of 129 presets", edited ([&] (auto& s) {
              auto& d = data (s, "PRST");
              d.insert (d.end(), d.begin(), d.begin() + 90); }), { "129 presets" } },
        { "PRST without presets", editedBundle ([&] (auto& s) { data (s, "PRST").clear(); }), { "PRST holds no presets" } },
        { "a volume of 101", edited ([&] (auto& s) { data (s, "VOLS")[2] = 101; }), { "cabinet slot 3", "101" } },
        { "a settings byte above 7F", edited ([&] (auto& s) { data (s, "SETS")[1] = 0x80; }), { "SETS", "MIDI" } },
        { "a table byte above 7F", edited ([&] (auto& s) { data (s, "CTRL")[37] = 0xff; }), { "CTRL", "MIDI" } },
        { "a whole unit without CTRL", edited ([&] (auto& s) { s.erase (s.begin() + (long) indexOf (s, "CTRL")); }), { "CTRL", "missing" } },
        { "a whole unit without INFO", edited ([&] (auto& s) { s.erase (s.begin() + (long) indexOf (s, "INFO")); }), { "INFO", "missing" } },
        { "a whole unit without slot 4's response", edited ([&] (auto& s) { s.erase (s.begin() + (long) indexOf (s, "IMPR", 3)); }), { "cabinet slot 4", "missing" } },
        { "a whole unit of 127 presets", edited ([&] (auto& s) { data (s, "PRST").resize (127 * 90); }), { "127 of the unit's 128 presets" } },
        { "a bundle without PRST", editedBundle ([&] (auto& s) { s.erase (s.begin() + (long) indexOf (s, "PRST")); }), { "PRST", "missing" } },
        { "a bundle with a preset twice", editedBundle ([&] (auto& s) { data (s, "PRST")[90 + 8] = 1; }), { "two presets for place 01 B." } },
    };

    // Every case must fail with a problem and hand on no presets or responses, whatever stage the
    // refusal came from.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto parsed = UnitFile::parsePayload (c.payload.data(), c.payload.size());

        EXPECT_FALSE (parsed.ok());
        EXPECT_TRUE (parsed.problem.isNotEmpty());
        EXPECT_TRUE (parsed.contents.presets.empty() && parsed.contents.irs.empty()) << "nothing of a refused file is handed on";

        for (const auto& m : c.mentions)
            EXPECT_TRUE (parsed.problem.contains (m)) << "\"" << parsed.problem << "\" does not mention \"" << m << "\"";

        // The same data in a file is refused for the same reason.
        const auto file = presetfiles::writeBytes (tmp.folder, "case.kivunit", container (c.payload));
        EXPECT_EQ (UnitFile::read (file).problem, parsed.problem);
    }

    EXPECT_FALSE (UnitFile::read (tmp.folder.getChildFile ("missing.kivunit")).problem.isEmpty());

    // And the data they were all made from is read as it is.
    EXPECT_TRUE (UnitFile::parsePayload (whole.data(), whole.size()).ok());
    const auto b = join (twoPresets, 1, 2);
    EXPECT_TRUE (UnitFile::parsePayload (b.data(), b.size()).ok());
}

TEST (UnitFile, SectionsThisVersionDoesNotTakeArePassedOverWithANote)
{
    const auto unit = wholeUnit();

    {
        SCOPED_TRACE ("unknown types in a whole unit");
        auto s = sectionsOf (UnitFile::makePayload (unit));
        // The unknown section is placed between PRST and the IMPR sections, to show that a section
        // passed over in the middle does not disturb the ones after it.
        s.insert (s.begin() + (long) indexOf (s, "PRST") + 1, Section { "XTRA", { 9, 8, 7, 6, 5 } });
        // A type with a space and lower-case letters, and no data, still counts as a valid type.
        // It is only unknown.
        s.push_back ({ "ab 1", {} });
        const auto p = join (s);

        const auto r = UnitFile::parsePayload (p.data(), p.size());
        ASSERT_TRUE (r.ok()) << r.problem;
        ASSERT_EQ (r.notes.size(), 2);
        // Notes appear in the order the sections occur, and each gives the type and data length.
        EXPECT_EQ (r.notes[0], "A section of type XTRA (5 bytes) is not known to this version and was passed over.");
        EXPECT_EQ (r.notes[1], "A section of type ab 1 (0 bytes) is not known to this version and was passed over.");
        expectSameContents (r.contents, unit);
    }

    {
        SCOPED_TRACE ("the whole unit's settings in a bundle");
        const auto b = bundle ({ { 8, 3 } }, { 3 });
        auto s = sectionsOf (UnitFile::makePayload (b));

        // VOLS, SETS and CTRL are known types, but a bundle does not take them, so each one gives
        // a note rather than a refusal.
        for (const auto& extra : sectionsOf (UnitFile::makePayload (unit)))
            if (extra.type == "VOLS" || extra.type == "SETS" || extra.type == "CTRL")
                s.push_back (extra);

        const auto p = join (s, 1, 2);
        const auto r = UnitFile::parsePayload (p.data(), p.size());
        ASSERT_TRUE (r.ok()) << r.problem;
        ASSERT_EQ (r.notes.size(), 3);
        EXPECT_TRUE (r.notes[0].contains ("VOLS")) << r.notes[0];
        expectSameContents (r.contents, b); // volumes, settings and table stay zero
    }
}

TEST (UnitFile, FilesLargerThanAnyBackupAreRefusedBeforeTheyAreRead)
{
    presetfiles::TempFolder tmp;
    // The container's header is the header text plus 12 bytes. The last four bytes before the
    // payload hold the payload's length, which is where headerSize - 4 points.
    const auto headerSize = 12 + std::strlen (UnitFile::header);
    const auto small = UnitFile::makePayload (bundle ({ { 4, 1 } }, { 1 }));

    {
        SCOPED_TRACE ("lengths claiming 2 GB in a small file");
        auto forged = container (small);
        presetfiles::putLE (forged, headerSize - 4, 0x7ffffff0);
        EXPECT_FALSE (UnitFile::read (presetfiles::writeBytes (tmp.folder, "data.kivbundle", forged)).problem.isEmpty());

        presetfiles::putLE (forged, 0, (juce::int32) (0x7ffffff0u + (juce::uint32) headerSize));
        EXPECT_FALSE (UnitFile::read (presetfiles::writeBytes (tmp.folder, "both.kivbundle", forged)).problem.isEmpty());
    }

    // Data that is valid but for its size, so that a reader that took it in would
    // accept it: a sparse 2 GB file whose lengths agree takes no room on the disk.
    struct Case
    {
        juce::int64 fileSize;
        bool taken;
    };

    const Case cases[] = {
        { (juce::int64) headerSize + UnitFile::maxPayloadSize, true },
        { (juce::int64) headerSize + UnitFile::maxPayloadSize + 1, false },
        { (juce::int64) headerSize + 1536 * 1024, false },
        { 0x7ffffff0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileSize);
        // At most header + 2 × maxPayloadSize bytes of real data are written. resize_file then
        // pads to fileSize, which on Linux leaves a sparse file. For 0x7ffffff0 this keeps the
        // disk use small.
        const auto written = std::min (c.fileSize, (juce::int64) headerSize + 2 * UnitFile::maxPayloadSize);
        const auto payload = bundlePayloadOfSize ((size_t) written - headerSize);
        // The payload itself is valid, so the size is the only reason a read could refuse it.
        ASSERT_TRUE (UnitFile::parsePayload (payload.data(), payload.size()).ok());

        auto bytes = container (payload);
        // Offset 0 and the payload length are made to agree with the padded size, so the file
        // looks consistent to a reader that trusts them.
        presetfiles::putLE (bytes, 0, (juce::int32) c.fileSize);
        presetfiles::putLE (bytes, headerSize - 4, (juce::int32) (c.fileSize - (juce::int64) headerSize));
        const auto file = presetfiles::writeBytes (tmp.folder, "big.kivbundle", bytes);
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) c.fileSize);

        const auto before = bytesReadSoFar();
        const auto r = UnitFile::read (file);
        // The difference in rchar is meaningful only when both readings are valid, and that is why
        // the checks below test before >= 0.
        const auto amount = bytesReadSoFar() - before;

        EXPECT_EQ (r.ok(), c.taken) << r.problem;

        if (c.taken)
        {
            // The one note is for the XTRA filler section, which is passed over.
            EXPECT_EQ (r.notes.size(), 1);

            if (before >= 0)
            {
                // The largest accepted file must be read in full. This shows that the counter does
                // see the reader's reads, so the small count below means something.
                EXPECT_GE (amount, c.fileSize) << "the count of bytes read does not see the reader";
            }
        }
        else
        {
            EXPECT_TRUE (r.problem.startsWith ("It is too large")) << r.problem;

            if (before >= 0)
            {
                // A refused file must cost less than 64 KiB of reads, so the size is checked
                // before the file is read.
                EXPECT_LT (amount, 64 * 1024) << "the file was read into memory";
            }
        }
    }
}
