// Unit backups and bundles made up for tests, and the means to take their data apart
// and put it together again the way a damaged or hostile file would have it.
#pragma once

#include "backup/UnitFile.h"
#include "presets/PresetFileBuilder.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace unitfiles
{
using presetfiles::Bytes;

/** A preset as the unit would send it, for place `place`, with its own name, values
    and cabinet slot. */
inline PresetFile::Dump presetDump (int place, int cabinetSlot)
{
    const auto bytes = presetfiles::dumpBytes (place, ("Sound " + std::to_string (place)).c_str());
    PresetFile::Dump d {};
    std::copy (bytes.begin(), bytes.end(), d.begin());

    for (int b = PresetData::blockOffset; b < PresetData::dumpSize - 1; ++b)
        d[(size_t) b] = (juce::uint8) ((place * 7 + b) & 0x7f);

    return UnitFile::withCabinetSlot (d, cabinetSlot);
}

/** An impulse response with recognisable names and samples derived from `seed`. */
inline IRRecord irRecord (int seed)
{
    IRRecord r;
    std::memset (&r, 0, sizeof (r));
    setIRField (r.name, "Cab " + juce::String (seed));
    setIRField (r.displayName, "Shown " + juce::String (seed));

    for (int i = 0; i < irSampleCount; ++i)
        r.samples[i] = (float) std::sin (0.05 * (i + 1) * (seed + 1)) * (float) (irSampleCount - i) / irSampleCount;

    updateIRDigest (r);
    r.isBuiltIn = (juce::uint8) (seed % 2);
    return r;
}

/** Everything a whole unit holds. Slot 7's record has a name with no terminator,
    as a record read from any file may have. */
inline UnitFile::Contents wholeUnit()
{
    UnitFile::Contents c;
    c.kind = UnitFile::Kind::wholeUnit;
    c.firmwareVersion = 0x010203;
    c.createdMs = 1794500000123; // needs more than 32 bits

    for (int i = 0; i < PresetData::numPresets; ++i)
        c.presets.push_back ({ i, presetDump (i, i % irSlotCount) });

    for (int s = 0; s < irSlotCount; ++s)
        c.irs[s] = irRecord (s);

    std::memset (c.irs[7].name, 'x', sizeof (c.irs[7].name));

    c.volumes = { 100, 0, 50, 73, 12, 99, 1, 64 };
    c.systemSettings = 0x15;
    c.expressionPedalSettings = 0x42;
    c.table.channel = 3;
    c.table.remoteEnable = 1;

    for (int i = 0; i < 36; ++i)
        c.table.controllers[i] = (juce::uint8) ((i * 3 + 7) & 0x7f);

    return c;
}

/** A bundle of the presets at `places`, each using a cabinet slot, with the
    responses for `slots`. */
inline UnitFile::Contents bundle (const std::vector<std::pair<int, int>>& placesAndSlots, const std::vector<int>& slots)
{
    UnitFile::Contents c;
    c.kind = UnitFile::Kind::bundle;
    c.firmwareVersion = 7;
    c.createdMs = 1700000000000;

    for (auto [place, slot] : placesAndSlots)
        c.presets.push_back ({ place, presetDump (place, slot) });

    for (int s : slots)
        c.irs[s] = irRecord (s + 20);

    return c;
}

inline juce::uint32 le32 (const Bytes& b, size_t at)
{
    return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16) | ((juce::uint32) b[at + 3] << 24);
}

/** A section as it sits in the data: where its header starts, its type and data. */
struct Section
{
    std::string type;
    Bytes data;
    size_t offset = 0;
};

/** The sections of data this program wrote (trusted: no checks). */
inline std::vector<Section> sectionsOf (const Bytes& payload)
{
    std::vector<Section> out;
    const auto count = le32 (payload, 8);
    size_t pos = 12;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto length = le32 (payload, pos + 4);
        out.push_back ({ std::string (payload.begin() + (long) pos, payload.begin() + (long) pos + 4),
                         Bytes (payload.begin() + (long) pos + 12, payload.begin() + (long) (pos + 12 + length)),
                         pos });
        pos += 12 + length;
    }

    return out;
}

/** Where the header of the first section of `type` starts. */
inline size_t offsetOf (const Bytes& payload, const std::string& type)
{
    for (const auto& s : sectionsOf (payload))
        if (s.type == type)
            return s.offset;

    return payload.size();
}

/** Data made of `sections` with correct checksums; `count` when the header should
    claim another number of sections. */
inline Bytes join (const std::vector<Section>& sections, juce::int32 version = 1, juce::uint32 kind = 1, long long count = -1)
{
    Bytes out (12, 0);
    presetfiles::putLE (out, 0, version);
    presetfiles::putLE (out, 4, (juce::int32) kind);
    presetfiles::putLE (out, 8, (juce::int32) (count >= 0 ? count : (long long) sections.size()));

    for (const auto& s : sections)
    {
        const auto at = out.size();
        out.resize (at + 12);
        std::memcpy (out.data() + at, s.type.data(), 4);
        presetfiles::putLE (out, at + 4, (juce::int32) s.data.size());
        presetfiles::putLE (out, at + 8, (juce::int32) UnitFile::crc32 (s.data.data(), s.data.size()));
        out.insert (out.end(), s.data.begin(), s.data.end());
    }

    return out;
}

/** The program's container around unit data, written by hand. */
inline Bytes container (const Bytes& payload)
{
    return presetfiles::container (payload, UnitFile::header);
}
} // namespace unitfiles
