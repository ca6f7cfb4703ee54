/*
 * Reads and writes preset files holding either one dump or the whole set, and checks dumps before
 * they can go to the unit. The make…Payload functions lay out the bytes and the write wrapper
 * hands them to the program's container. read() checks in order: the length is sane, the whole
 * file was read, then the single or whole-set layout, the presence map and every dump. Any failure
 * returns a Contents with only a problem set.
 */
#include "PresetFile.h"

#include "transport/Transport.h"

#include <algorithm>
#include <cstring>

namespace PresetFile
{
namespace
{
    // Stores `value` little-endian at `offset`; 1 becomes 01 00 00 00. The caller must have sized
    // `out` to hold four bytes there.
    void putInt32 (std::vector<juce::uint8>& out, int offset, juce::int32 value)
    {
        const auto v = (juce::uint32) value;

        for (int i = 0; i < 4; ++i)
            out[(size_t) (offset + i)] = (juce::uint8) (v >> (8 * i));
    }

    juce::int32 getInt32 (const juce::uint8* data)
    {
        return (juce::int32) juce::ByteOrder::littleEndianInt (data);
    }

    // The leading bytes every preset dump must start with, compared by checkDump().
    const juce::uint8 dumpHeader[] = { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x07 };

    // The returned Contents keeps kind == refused and holds no presets.
    Contents refuse (const juce::String& why)
    {
        Contents c;
        c.problem = why;
        return c;
    }

    juce::String presetLabel (int index)
    {
        return PresetData::getPresetNumberText (index).trimEnd();
    }
} // namespace

Dump copyDump (const PresetData& presets, int index)
{
    // Zero-filled first, so any bytes the copy leaves untouched stay zero.
    Dump d {};
    presets.copyDump (index, d.data());
    return d;
}

std::vector<juce::uint8> makeSinglePayload (const Dump& dump)
{
    // Four bytes of version, then the dump as it is.
    std::vector<juce::uint8> out ((size_t) singlePayloadSize, 0);
    putInt32 (out, 0, version);
    std::memcpy (out.data() + 4, dump.data(), dump.size());
    return out;
}

std::vector<juce::uint8> makeWholeSetPayload (const PresetData& presets)
{
    // Zero-filled, so the reserved block after the dumps stays zeros.
    std::vector<juce::uint8> out ((size_t) wholeSetPayloadSize, 0);
    putInt32 (out, 0, PresetData::numPresets);
    putInt32 (out, 4, version);

    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        // Every place is marked present, since the whole set is written.
        out[(size_t) (mapOffset + i)] = (juce::uint8) i;
        presets.copyDump (i, out.data() + dumpsOffset + i * PresetData::dumpSize);
    }

    return out;
}

namespace
{
    bool write (const juce::File& file, const std::vector<juce::uint8>& payload, juce::String* problem)
    {
        juce::String why;
        // The reason is passed on even on success, when it may be empty.
        const bool ok = ostravel::ConfigLoader::saveConfigToFile (header, payload.data(), (int) payload.size(), file.getFullPathName(), why);

        if (problem != nullptr)
            *problem = why;

        return ok;
    }
} // namespace

bool writeSingle (const juce::File& file, const Dump& dump, juce::String* problem)
{
    return write (file, makeSinglePayload (dump), problem);
}

bool writeWholeSet (const juce::File& file, const PresetData& presets, juce::String* problem)
{
    return write (file, makeWholeSetPayload (presets), problem);
}

juce::String checkDump (const Dump& dump)
{
    // Checks the frame first: the fixed header and the closing 0xf7.
    if (std::memcmp (dump.data(), dumpHeader, sizeof (dumpHeader)) != 0 || dump.back() != 0xf7)
        return "it is not a preset dump";

    // The first and last bytes are skipped, since the frame's ends carry the top bit.
    for (size_t i = 1; i + 1 < dump.size(); ++i)
        if (dump[i] > 0x7f)
            return "it holds bytes a MIDI message cannot carry";

    return {};
}

Contents read (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // A call with no buffer only reports the payload length; zero or less means no payload was
    // found.
    const int length = ostravel::ConfigLoader::loadConfigFromFile (header, nullptr, 0, path);

    if (length <= 0)
    {
        // A pipe, a device or a huge file is refused for what it is; the reader never
        // opened it.
        const auto why = ostravel::ConfigLoader::checkReadable (file);
        return refuse (why.isNotEmpty() ? why : juce::String ("It is not a preset file, or it is damaged."));
    }

    // The largest file this program writes; anything longer is not one of ours and
    // is never read into memory.
    if (length > wholeSetPayloadSize)
        return refuse ("It is too large to be a preset file.");

    std::vector<juce::uint8> payload ((size_t) length);

    // Anything short of the length just reported means the file changed or failed between the two
    // reads.
    if (ostravel::ConfigLoader::loadConfigFromFile (header, payload.data(), length, path) != length)
        return refuse ("It could not be read.");

    // Only an exact length with version 1 is a single preset; a whole set is always longer than
    // singlePayloadSize.
    if (length == singlePayloadSize && getInt32 (payload.data()) == version)
    {
        Contents c;
        c.kind = Contents::Kind::singlePreset;
        c.map.fill (absent);

        Preset p;
        std::memcpy (p.dump.data(), payload.data() + 4, p.dump.size());

        if (auto why = checkDump (p.dump); why.isNotEmpty())
            return refuse ("Its preset cannot be sent to the unit: " + why + ".");

        // Masking keeps the index within 0–127 whatever the file's byte holds.
        p.index = p.dump[PresetData::indexOffset] & 0x7f;
        c.presets.push_back (p);
        return c;
    }

    if (length < wholeSetFixedSize)
        return refuse ("It is neither a single preset nor a whole set.");

    const auto count = getInt32 (payload.data());

    // The 64-bit arithmetic keeps a hostile count from overflowing count × dumpSize. Since length
    // is at most wholeSetPayloadSize, a count that passes lies between 0 and numPresets.
    if ((juce::int64) length - wholeSetFixedSize != (juce::int64) count * PresetData::dumpSize || getInt32 (payload.data() + 4) != version)
        return refuse ("Its length or version does not match a whole set.");

    Contents c;
    c.kind = Contents::Kind::wholeSet;
    // All 128 dumps are present in any accepted length, so each place can be read whatever `count`
    // says.
    std::memcpy (c.map.data(), payload.data() + mapOffset, c.map.size());

    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        const auto m = c.map[(size_t) i];

        if (m == absent)
            continue;

        // Each preset sits in its own place; a map that points elsewhere would write
        // one preset over another, or nothing at all for a byte above 127.
        if (m != i)
            return refuse ("Its list of presets is damaged (place " + presetLabel (i) + ").");

        Preset p;
        p.index = i;
        std::memcpy (p.dump.data(), payload.data() + dumpsOffset + i * PresetData::dumpSize, p.dump.size());

        if (auto why = checkDump (p.dump); why.isNotEmpty())
            return refuse ("Preset " + presetLabel (i) + " cannot be sent to the unit: " + why + ".");

        c.presets.push_back (p);
    }

    // A map with every byte FF would otherwise pass as an empty whole set.
    if (c.presets.empty())
        return refuse ("It holds no presets.");

    return c;
}

juce::String fileNameFor (const juce::String& entry)
{
    juce::String out;

    for (auto c : entry)
    {
        // Control characters, DEL and path or reserved characters each become '_', so the length
        // is unchanged.
        const bool refused = c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c);
        out << (refused ? juce::juce_wchar ('_') : c);
    }

    int dots = 0;
    while (dots < out.length() && out[dots] == '.')
        ++dots;

    // Leading dots are replaced one for one, so "..x" becomes "__x" and the name can never be a
    // hidden file or a parent reference.
    if (dots > 0)
        out = juce::String::repeatedString ("_", dots) + out.substring (dots);

    return out.isEmpty() ? juce::String ("_") : out;
}
std::vector<Preset> placedFrom (int first, const std::vector<Dump>& dumps)
{
    std::vector<Preset> presets;

    // Stops at whichever ends first, the dumps or the last place; first = 126 with three dumps
    // yields places 126 and 127 only.
    for (int i = 0; i < (int) dumps.size() && juce::isPositiveAndBelow (first + i, PresetData::numPresets); ++i)
    {
        Preset p { first + i, dumps[(size_t) i] };
        p.dump[(size_t) PresetData::indexOffset] = (juce::uint8) p.index;
        presets.push_back (p);
    }

    return presets;
}

bool samePreset (const Dump& a, const Dump& b)
{
    // Compares from nameOffset to the end, so bytes before the name, such as the header, are
    // ignored.
    return std::equal (a.begin() + PresetData::nameOffset, a.end(), b.begin() + PresetData::nameOffset);
}
} // namespace PresetFile
