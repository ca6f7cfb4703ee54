#pragma once

#include "protocol/PresetData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    Preset files (".kivpreset"): one preset, or the whole set of 128, in the
    program's container under the header "Ostravel Preset Data".

    Single preset:  version (int32 = 1) | the 90-byte dump as the unit sent it
    Whole set:      count (int32) | version (int32 = 1) | presence map (128 bytes:
                    byte i is i when preset i is in the file, FF when not) |
                    128 dumps of 90 bytes | count x 90 reserved bytes (zeros)

    Reading checks everything a hostile or damaged file could get wrong before any
    of it is used, so that what reaches the unit is always a well-formed write.
*/
namespace PresetFile
{
inline const char* const header = "Ostravel Preset Data";
inline const char* const extension = ".kivpreset";
inline const char* const pattern = "*.kivpreset";
inline const char* const wholeSetFileName = "OstravelAllPreset.kivpreset";

constexpr int version = 1;
constexpr int singlePayloadSize = 4 + PresetData::dumpSize;
constexpr int mapOffset = 8;
constexpr int dumpsOffset = mapOffset + PresetData::numPresets;
constexpr int wholeSetFixedSize = dumpsOffset + PresetData::numPresets * PresetData::dumpSize;
constexpr int wholeSetPayloadSize = wholeSetFixedSize + PresetData::numPresets * PresetData::dumpSize;
constexpr juce::uint8 absent = 0xff;

using Dump = std::array<juce::uint8, PresetData::dumpSize>;

struct Preset
{
    int index = 0; // where it goes: its own place in a whole set, the file's index byte for a single preset
    Dump dump {};
};

struct Contents
{
    enum class Kind
    {
        refused,
        singlePreset,
        wholeSet
    };

    Kind kind = Kind::refused;
    juce::String problem;        // why it was refused, in words for the user
    std::vector<Preset> presets; // in index order
    std::array<juce::uint8, PresetData::numPresets> map {};
};

std::vector<juce::uint8> makeSinglePayload (const Dump& dump);
std::vector<juce::uint8> makeWholeSetPayload (const PresetData& presets);

/** Both return false when the file could not be written, and then put the reason in
    `problem` when one is given. */
bool writeSingle (const juce::File& file, const Dump& dump, juce::String* problem = nullptr);
bool writeWholeSet (const juce::File& file, const PresetData& presets, juce::String* problem = nullptr);

/** Reads either kind; never allocates more than a whole set holds, whatever the
    file's length fields say. */
Contents read (const juce::File& file);

/** Why a dump cannot go to the unit as it is (empty when it can): the frame must be a
    preset dump and every byte between the ends must fit in 7 bits. */
juce::String checkDump (const Dump& dump);

/** A list entry ("01 A. Clean") as a file name inside a folder: characters file
    systems refuse, path separators and leading dots are replaced, so the preset
    always lands as one file in the chosen folder. */
juce::String fileNameFor (const juce::String& entry);

Dump copyDump (const PresetData& presets, int index);

/** `dumps` for the places from `first` on, one after the other: each with its place
    as where it goes and in its index byte. Those that would go past the last place
    are left out. */
std::vector<Preset> placedFrom (int first, const std::vector<Dump>& dumps);

/** Whether two dumps hold the same preset: name and parameters. The index byte only
    says where a dump was read from or goes to. */
bool samePreset (const Dump& a, const Dump& b);
} // namespace PresetFile
