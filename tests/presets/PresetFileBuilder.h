// Preset files written byte by byte, as another program (or an attacker) would.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <vector>

namespace presetfiles
{
using Bytes = std::vector<juce::uint8>;

// createTempFile gives a fresh path. The constructor makes it a folder and the destructor removes
// it with everything inside.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("presetfiles");
};

/** The container around a payload, written by hand. */
inline Bytes container (const Bytes& payload, const std::string& header = "Ostravel Preset Data")
{
    Bytes out;
    auto put = [&out] (juce::uint32 v) {
        for (int i = 0; i < 4; ++i)
            out.push_back ((juce::uint8) (v >> (8 * i)));
    };

    // The first field is the whole length: three 4-byte fields plus the header and the payload.
    // With the 20-character header and a 94-byte single payload, that is 12 + 20 + 94 = 126, the
    // 32 + 94 the layout test expects. All fields are little-endian.
    put ((juce::uint32) (12 + header.size() + payload.size()));
    put ((juce::uint32) header.size());
    out.insert (out.end(), header.begin(), header.end());
    put ((juce::uint32) payload.size());
    out.insert (out.end(), payload.begin(), payload.end());
    return out;
}

// Writes v little-endian over four bytes already in b; it does not grow b.
inline void putLE (Bytes& b, size_t at, juce::int32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (juce::uint8) ((juce::uint32) v >> (8 * i));
}

// A 90-byte dump with the index at byte 8, the name from byte 9 and fixed bytes at the start, at
// 60 and at the end.
inline Bytes dumpBytes (int index, const char* name)
{
    Bytes d (90, 0);
    const juce::uint8 head[] = { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x07 };
    std::copy (std::begin (head), std::end (head), d.begin());
    d[8] = (juce::uint8) index;
    std::memcpy (d.data() + 9, name, std::strlen (name));
    d[60] = 0x33;
    d[89] = 0xf7;
    return d;
}

// A single-preset payload is a 4-byte version followed by the dump, 94 bytes in all.
inline Bytes singlePayload (const Bytes& dump, juce::int32 version = 1)
{
    Bytes p (4, 0);
    putLE (p, 0, version);
    p.insert (p.end(), dump.begin(), dump.end());
    return p;
}

/** A whole set holding the presets in `present` (others FF), as the editor writes one. */
inline Bytes wholeSetPayload (const std::vector<int>& present)
{
    // 23176 bytes: the count 128 and version 1, a 128-byte map from offset 8 with 0xFF for empty
    // places, and each present dump at 136 + 90 × i. The dumps end at 136 + 128 × 90 = 11656, and
    // the rest stays zero.
    Bytes p (23176, 0);
    putLE (p, 0, 128);
    putLE (p, 4, 1);
    std::fill (p.begin() + 8, p.begin() + 136, 0xff);

    for (int i : present)
    {
        p[(size_t) (8 + i)] = (juce::uint8) i;
        const auto d = dumpBytes (i, ("Set " + std::to_string (i)).c_str());
        std::copy (d.begin(), d.end(), p.begin() + 136 + 90 * i);
    }

    return p;
}

inline juce::File writeBytes (const juce::File& folder, const char* name, const Bytes& bytes)
{
    auto f = folder.getChildFile (name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}
} // namespace presetfiles
