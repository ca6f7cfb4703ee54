/*
 * Writes and reads the unit and bundle payload whose layout the header describes. makePayload lays
 * out the payload header and the CRC-checked sections, and write hands the result to the container
 * saver. read bounds the file's size, loads the payload into a buffer capped at maxPayloadSize and
 * passes it to parsePayload. parsePayload walks the sections once, refusing the whole file at the
 * first bad length, checksum, duplicate or value, and noting sections it passes over. Only after
 * the walk does it require the mandatory sections and sort the presets by place.
 */
#include "UnitFile.h"

#include "transport/Transport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

namespace UnitFile
{
namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Format version, kind and section count, four bytes each, come before the first section.
    constexpr int payloadHeaderSize = 12;

    // Byte-at-a-time lookup table for the CRC-32 the header names, built at compile time by
    // running each byte value through eight shift steps.
    constexpr std::array<juce::uint32, 256> makeCrcTable()
    {
        std::array<juce::uint32, 256> table {};

        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

            table[n] = c;
        }

        return table;
    }

    constexpr auto crcTable = makeCrcTable();

    // Written little-endian: 0x01020304 goes out as 04 03 02 01, which is what getUint32 reads
    // back.
    void appendInt32 (Bytes& out, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((juce::uint8) (value >> (8 * i)));
    }

    void appendInt64 (Bytes& out, juce::uint64 value)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back ((juce::uint8) (value >> (8 * i)));
    }

    // Each section is written as its type (the literal's four characters, terminator left out),
    // its length, the CRC of its data, then the data. parsePayload checks these in the same order.
    void appendSection (Bytes& out, const char (&type)[5], const juce::uint8* data, size_t size)
    {
        out.insert (out.end(), type, type + 4);
        appendInt32 (out, (juce::uint32) size);
        appendInt32 (out, crc32 (data, size));
        out.insert (out.end(), data, data + size);
    }

    void appendSection (Bytes& out, const char (&type)[5], const Bytes& data)
    {
        appendSection (out, type, data.data(), data.size());
    }

    juce::uint32 getUint32 (const juce::uint8* data)
    {
        return juce::ByteOrder::littleEndianInt (data);
    }

    // A ReadResult with problem set makes ok() false, and its contents stay at their defaults.
    ReadResult refuse (const juce::String& why)
    {
        ReadResult r;
        r.problem = why;
        return r;
    }

    ReadResult damaged (const juce::String& what)
    {
        return refuse ("It is damaged: " + what + ".");
    }

    // Slots are numbered from 1 wherever the user sees them.
    juce::String slotLabel (int slot)
    {
        return "cabinet slot " + juce::String (slot + 1);
    }

    // trimEnd drops any trailing spaces of the preset number text so it sits cleanly inside a
    // sentence.
    juce::String presetLabel (int place)
    {
        return PresetData::getPresetNumberText (place).trimEnd();
    }

    // Only letters, digits and space are accepted, so no control byte from a damaged type can
    // reach a message shown to the user.
    bool isTypeCharacter (juce::uint8 c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
    }

    // MIDI data bytes carry seven bits, so any byte above 0x7f could not be sent back to the unit.
    bool fitsSysEx (const juce::uint8* data, size_t size)
    {
        return std::all_of (data, data + size, [] (juce::uint8 b) { return b <= 0x7f; });
    }

    /** The header plus the largest payload read() takes: anything longer on disk is
        refused from its size alone, before a byte of it is read. */
    juce::int64 maxContainerSize()
    {
        return 12 + (juce::int64) std::strlen (header) + maxPayloadSize;
    }
} // namespace

juce::uint32 crc32 (const void* data, size_t size)
{
    // The register starts with all bits set, each byte is folded through the table, and the result
    // is inverted at the end.
    auto crc = 0xffffffffu;
    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size; ++i)
        crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);

    return crc ^ 0xffffffffu;
}

juce::File withExtension (const juce::File& file, const char* extension)
{
    // For example, "rig.kivunit" is returned as it is, while "rig.v2" becomes "rig.v2.kivunit"
    // beside it.
    if (file.hasFileExtension (extension))
        return file;

    return file.getSiblingFile (file.getFileName() + extension);
}

int cabinetSlotOf (const PresetFile::Dump& dump)
{
    // A value of irSlotCount or more names no slot: byte 3 gives slot 3, while any higher stray
    // value gives -1.
    const auto value = dump[(size_t) cabinetOffset];
    return value < irSlotCount ? (int) value : -1;
}

PresetFile::Dump withCabinetSlot (PresetFile::Dump dump, int slot)
{
    // Only 0 to irSlotCount - 1 may be stored. The dump is taken by value, so the caller's copy is
    // untouched.
    jassert (slot >= 0 && slot < irSlotCount);
    dump[(size_t) cabinetOffset] = (juce::uint8) slot;
    return dump;
}

std::vector<juce::uint8> makePayload (const Contents& contents)
{
    const bool wholeUnit = contents.kind == Kind::wholeUnit;

    Bytes out;
    // The size is estimated up front only to limit reallocation while the sections are appended.
    out.reserve ((size_t) payloadHeaderSize + 6 * sectionHeaderSize + (size_t) infoSectionSize
                 + contents.presets.size() * PresetData::dumpSize + contents.irs.size() * (size_t) irSectionSize
                 + (size_t) (volumesSectionSize + settingsSectionSize + tableSectionSize));

    appendInt32 (out, (juce::uint32) formatVersion);
    appendInt32 (out, (juce::uint32) contents.kind);
    // The section count is INFO and PRST, one IMPR per response, plus VOLS, SETS and CTRL for a
    // whole unit. For example, eight responses in a whole unit give 13, and a bundle with two
    // gives 4.
    appendInt32 (out, (juce::uint32) (2 + contents.irs.size() + (wholeUnit ? 3 : 0)));

    Bytes info;
    appendInt32 (info, (juce::uint32) contents.firmwareVersion);
    appendInt64 (info, (juce::uint64) contents.createdMs);
    appendSection (out, "INFO", info);

    // The index byte is what a reader goes by, so it is made to name the place the
    // preset was given here, whatever the dump was read from.
    Bytes dumps;
    dumps.reserve (contents.presets.size() * PresetData::dumpSize);

    for (const auto& p : contents.presets)
    {
        auto dump = p.dump;
        // Masking keeps the byte to seven bits. For example, a preset given place 5 gets index
        // byte 5 even if its dump came from place 9.
        dump[(size_t) PresetData::indexOffset] = (juce::uint8) (p.index & 0x7f);
        dumps.insert (dumps.end(), dump.begin(), dump.end());
    }

    appendSection (out, "PRST", dumps);

    for (const auto& [slot, record] : contents.irs)
    {
        // The slot byte comes first, then the raw record bytes, irSectionSize in all, as
        // parsePayload expects.
        Bytes section ((size_t) irSectionSize);
        section[0] = (juce::uint8) slot;
        std::memcpy (section.data() + 1, &record, sizeof (IRRecord));
        appendSection (out, "IMPR", section);
    }

    if (wholeUnit)
    {
        appendSection (out, "VOLS", contents.volumes.data(), contents.volumes.size());

        const juce::uint8 settings[] = { contents.systemSettings, contents.expressionPedalSettings };
        appendSection (out, "SETS", settings, sizeof (settings));
        appendSection (out, "CTRL", contents.table.bytes(), sizeof (SDevCtrlCC));
    }

    return out;
}

bool write (const juce::File& file, const Contents& contents, juce::String* problem)
{
    const auto payload = makePayload (contents);
    juce::String why;
    // The saver's reason is copied out even when it is empty, so a caller's problem string is
    // always overwritten.
    const bool ok = ostravel::ConfigLoader::saveConfigToFile (header, payload.data(), (int) payload.size(), file.getFullPathName(), why);

    if (problem != nullptr)
        *problem = why;

    return ok;
}

ReadResult read (const juce::File& file)
{
    // The container reader takes in the whole file to find its lengths, so a file
    // larger than any of ours is refused from its size before it is opened.
    if (auto why = ostravel::ConfigLoader::checkReadable (file, maxContainerSize()); why.isNotEmpty())
        return refuse (why);

    const auto path = file.getFullPathName();
    // A null buffer asks only for the payload length. A result of 0 means an empty payload, which
    // parsePayload refuses as too short; a negative result means no matching container was found.
    const int length = ostravel::ConfigLoader::loadConfigFromFile (header, nullptr, 0, path);

    if (length == 0)
        return parsePayload (nullptr, 0);

    if (length < 0)
        return refuse ("It is not a backup of the unit nor a preset bundle, or it is damaged.");

    if (length > maxPayloadSize)
        return refuse ("It is too large to be a backup of the unit or a preset bundle.");

    // The buffer is allocated only after the length has passed the maxPayloadSize check, and the
    // second read must return exactly that length.
    Bytes payload ((size_t) length);

    if (ostravel::ConfigLoader::loadConfigFromFile (header, payload.data(), length, path) != length)
        return refuse ("It could not be read.");

    return parsePayload (payload.data(), payload.size());
}

ReadResult parsePayload (const juce::uint8* data, size_t size)
{
    // A null buffer, or one shorter than the payload header, is refused before any field is read.
    if (data == nullptr || size < (size_t) payloadHeaderSize)
        return refuse ("It is too short to be a backup of the unit or a preset bundle.");

    const auto version = (juce::int32) getUint32 (data);

    // Newer formats are refused outright. For example, version 2 read against formatVersion 1
    // names both numbers in the message.
    if (version > formatVersion)
        return refuse ("It was made by a newer version of the editor (format " + juce::String (version)
                       + "; this one reads " + juce::String (formatVersion) + ").");

    if (version < 1)
        return damaged ("its format version (" + juce::String (version) + ") is not one there has ever been");

    const auto kindValue = getUint32 (data + 4);

    if (kindValue != (juce::uint32) Kind::wholeUnit && kindValue != (juce::uint32) Kind::bundle)
        return refuse ("It is neither a backup of the unit nor a preset bundle (kind " + juce::String ((juce::int64) kindValue) + ").");

    const auto kind = (Kind) kindValue;
    const bool wholeUnit = kind == Kind::wholeUnit;

    // Every section takes at least its header, so a count the data cannot hold is
    // refused before any section is looked at.
    const juce::uint64 count = getUint32 (data + 8);

    // Each section needs its 12 header bytes, so 100 bytes leave room for at most (100 - 12) / 12
    // = 7 sections. A larger count is damage.
    if (count > ((juce::uint64) size - payloadHeaderSize) / sectionHeaderSize)
        return damaged ("it claims " + juce::String ((juce::int64) count) + " sections, more than it has room for");

    ReadResult result;
    auto& c = result.contents;
    c.kind = kind;

    std::set<juce::String> seen;
    std::array<bool, PresetData::numPresets> placeTaken {};
    juce::uint64 pos = payloadHeaderSize;

    for (juce::uint64 i = 0; i < count; ++i)
    {
        // The header's count is only a ceiling: each section is also checked against the bytes
        // actually left.
        if ((juce::uint64) size - pos < (juce::uint64) sectionHeaderSize)
            return refuse ("It is truncated: section " + juce::String ((juce::int64) i + 1) + " of "
                           + juce::String ((juce::int64) count) + " is cut off.");

        const auto* head = data + pos;

        // Checked before the type is ever shown in a message.
        if (! std::all_of (head, head + 4, isTypeCharacter))
            return damaged ("section " + juce::String ((juce::int64) i + 1) + " has no valid type");

        const juce::String type (reinterpret_cast<const char*> (head), 4);
        const juce::uint64 length = getUint32 (head + 4);
        const auto storedCrc = getUint32 (head + 8);
        pos += sectionHeaderSize;

        // The length is compared in 64 bits against what remains, so a huge length field cannot
        // push pos past the buffer.
        if (length > (juce::uint64) size - pos)
            return refuse ("It is truncated: the section " + type + " ends after the file does.");

        const auto* body = data + pos;
        const auto bodySize = (size_t) length;
        pos += length;

        // The checksum is tested before the type is acted on, so a corrupted known section never
        // reaches its size or value checks.
        if (crc32 (body, bodySize) != storedCrc)
            return damaged ("the section " + type + " fails its checksum");

        auto wrongSize = [&] (int expected) {
            return damaged ("the section " + type + " is " + juce::String ((juce::int64) length) + " bytes long, not " + juce::String (expected));
        };

        const bool unitOnly = type == "VOLS" || type == "SETS" || type == "CTRL";
        const bool known = type == "INFO" || type == "PRST" || type == "IMPR" || unitOnly;

        // Unknown sections are skipped with a note rather than refused, though their length and
        // checksum were still checked above.
        if (! known)
        {
            result.notes.add ("A section of type " + type + " (" + juce::String ((juce::int64) length)
                              + " bytes) is not known to this version and was passed over.");
            continue;
        }

        if (unitOnly && ! wholeUnit)
        {
            result.notes.add ("The section " + type + " belongs in a backup of the whole unit, not in a preset bundle, and was passed over.");
            continue;
        }

        // IMPR may repeat, one per slot, and its duplicates are caught per slot below. Every other
        // type may appear only once.
        if (type != "IMPR" && ! seen.insert (type).second)
            return damaged ("it holds the section " + type + " twice");

        if (type == "INFO")
        {
            if (length != (juce::uint64) infoSectionSize)
                return wrongSize (infoSectionSize);

            // The firmware version is stored as a signed 32-bit value, with 0 meaning not known.
            c.firmwareVersion = (int) (juce::int32) getUint32 (body);
            c.createdMs = (juce::int64) juce::ByteOrder::littleEndianInt64 (body + 4);
        }
        else if (type == "PRST")
        {
            if (length == 0)
                return damaged ("the section PRST holds no presets");

            if (length % PresetData::dumpSize != 0)
                return damaged ("the section PRST is " + juce::String ((juce::int64) length) + " bytes long, not a multiple of "
                                + juce::String (PresetData::dumpSize));

            const auto dumps = length / PresetData::dumpSize;

            if (dumps > (juce::uint64) PresetData::numPresets)
                return damaged ("it holds " + juce::String ((juce::int64) dumps) + " presets; the unit has "
                                + juce::String (PresetData::numPresets) + " places");

            for (juce::uint64 d = 0; d < dumps; ++d)
            {
                PresetFile::Preset p;
                std::memcpy (p.dump.data(), body + d * PresetData::dumpSize, p.dump.size());
                // The place comes from the index byte masked to 0-127, so it always indexes
                // placeTaken within range.
                const int place = p.dump[(size_t) PresetData::indexOffset] & 0x7f;

                // Every dump must pass PresetFile::checkDump. The message names both the preset's
                // position in the section and its place.
                if (auto why = PresetFile::checkDump (p.dump); why.isNotEmpty())
                    return damaged ("preset " + juce::String ((juce::int64) d + 1) + " (for place " + presetLabel (place)
                                    + ") cannot be sent to the unit: " + why);

                if (placeTaken[(size_t) place])
                    return damaged ("it holds two presets for place " + presetLabel (place));

                placeTaken[(size_t) place] = true;
                p.index = place;
                c.presets.push_back (p);
            }
        }
        else if (type == "IMPR")
        {
            if (length != (juce::uint64) irSectionSize)
                return wrongSize (irSectionSize);

            const int slot = body[0];

            // The slot is the first byte of the section. For example, byte 9 names no cabinet
            // slot, and the whole file is refused.
            if (slot >= irSlotCount)
                return damaged ("an impulse response is meant for a cabinet slot the unit does not have (byte " + juce::String (slot) + ")");

            if (c.irs.count (slot) != 0)
                return damaged ("it holds two impulse responses for " + slotLabel (slot));

            IRRecord record;
            std::memcpy (&record, body + 1, sizeof (IRRecord));

            // The unit would play a NaN or an infinity through the cabinet as noise.
            for (int s = 0; s < irSampleCount; ++s)
            {
                const float sample = record.samples[s];

                if (! std::isfinite (sample))
                    return damaged ("the impulse response for " + slotLabel (slot) + " holds a sample that is not a number");
            }

            c.irs.emplace (slot, record);
        }
        else if (type == "VOLS")
        {
            if (length != (juce::uint64) volumesSectionSize)
                return wrongSize (volumesSectionSize);

            // Each of the volume bytes, one per slot, must lie between 0 and 100.
            for (int s = 0; s < irSlotCount; ++s)
                if (body[s] > 100)
                    return damaged ("the volume of " + slotLabel (s) + " is " + juce::String (body[s]) + ", above 100");

            std::copy (body, body + volumesSectionSize, c.volumes.begin());
        }
        else if (type == "SETS")
        {
            if (length != (juce::uint64) settingsSectionSize)
                return wrongSize (settingsSectionSize);

            if (! fitsSysEx (body, bodySize))
                return damaged ("the section SETS holds bytes a MIDI message cannot carry");

            c.systemSettings = body[0];
            c.expressionPedalSettings = body[1];
        }
        else // CTRL
        {
            if (length != (juce::uint64) tableSectionSize)
                return wrongSize (tableSectionSize);

            if (! fitsSysEx (body, bodySize))
                return damaged ("the section CTRL holds bytes a MIDI message cannot carry");

            std::memcpy (c.table.bytes(), body, sizeof (SDevCtrlCC));
        }
    }

    // Bytes after the last counted section are treated as damage, not padding: the payload must
    // end exactly where its sections do.
    if (pos != (juce::uint64) size)
        return damaged (juce::String ((juce::int64) ((juce::uint64) size - pos)) + " bytes follow its last section");

    auto missing = [] (const char* type) { return refuse (juce::String ("It is incomplete: the section ") + type + " is missing."); };

    // Presence is checked only after the walk, because sections may come in any order.
    for (const char* type : { "INFO", "PRST" })
        if (seen.count (type) == 0)
            return missing (type);

    if (wholeUnit)
    {
        // Together with the duplicate-place check, this means a whole unit holds each of its
        // places exactly once.
        if (c.presets.size() != (size_t) PresetData::numPresets)
            return refuse ("It is incomplete: it holds " + juce::String ((int) c.presets.size()) + " of the unit's "
                           + juce::String (PresetData::numPresets) + " presets.");

        for (int s = 0; s < irSlotCount; ++s)
            if (c.irs.count (s) == 0)
                return refuse ("It is incomplete: the impulse response for " + slotLabel (s) + " is missing.");

        for (const char* type : { "VOLS", "SETS", "CTRL" })
            if (seen.count (type) == 0)
                return missing (type);
    }

    // The presets are sorted by place, as Contents.presets promises, whatever order the PRST dumps
    // were stored in.
    std::sort (c.presets.begin(), c.presets.end(), [] (const auto& a, const auto& b) { return a.index < b.index; });
    return result;
}
} // namespace UnitFile
