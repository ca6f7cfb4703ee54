// A preset library the size a collector's reaches after years, made by our own
// generator: whole-set backups imported as the editor imports them, then tags,
// favourites and comments on some of the presets, as a user leaves them.
#pragma once

#include <library/PresetLibrary.h>
#include <presets/PresetFile.h>

namespace benchlib
{
inline const char* const firstWords[] = { "Surf",  "Lead",   "Clean", "Crunch", "Blues",  "Metal", "Ambient", "Shimmer",
                                          "Hall",  "Room",   "Plate", "Drive",  "Fuzz",   "Chorus", "Flanger", "Phaser",
                                          "Tremolo", "Echo", "Tape",  "Warm",   "Bright", "Dark",  "Jazz",    "Funk" };
inline const char* const secondWords[] = { "Spring", "Rhythm", "Solo", "Verse", "Bridge", "Intro", "Outro", "Stack",
                                           "Combo",  "Twin",   "Boost", "Swell", "Pad",   "Slap",  "Drone", "Wash" };
inline const char* const friends[] = { "Tom", "Ana", "Jonas", "Mira", "Petr", "Lucie", "Karel", "Eva" };
inline const char* const tagWords[] = { "live", "studio", "gig-2026", "church", "practice", "favourite-verb" };

/** A preset dump with a name and a parameter block of random 7-bit bytes. */
inline PresetFile::Dump makeDump (juce::Random& random, const juce::String& name, int index)
{
    PresetFile::Dump dump {};
    const juce::uint8 header[] = { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x07 };
    std::copy (std::begin (header), std::end (header), dump.begin());
    dump[PresetData::indexOffset] = (juce::uint8) index;
    PresetData::encodeName (name, dump.data() + PresetData::nameOffset);

    for (int i = 0; i < PresetData::blockSize; ++i)
        dump[(size_t) (PresetData::blockOffset + i)] = (juce::uint8) random.nextInt (128);

    dump.back() = 0xf7;
    return dump;
}

inline juce::String makeName (juce::Random& random, int number)
{
    return juce::String (firstWords[random.nextInt ((int) std::size (firstWords))]) + " "
           + secondWords[random.nextInt ((int) std::size (secondWords))] + " " + juce::String (number % 1000);
}

/** Writes `count` presets as whole-set files of 128 into folders named after friends. */
inline void writeSets (const juce::File& folder, int count, juce::Random& random)
{
    PresetData set;

    for (int first = 0, file = 0; first < count; first += PresetData::numPresets, ++file)
    {
        for (int i = 0; i < PresetData::numPresets; ++i)
        {
            const auto dump = makeDump (random, makeName (random, first + i), i);
            set.storeDump (dump.data(), (int) dump.size());
        }

        const auto owner = folder.getChildFile (friends[file % (int) std::size (friends)]);
        owner.createDirectory();
        PresetFile::writeWholeSet (owner.getChildFile ("Backup " + juce::String (file).paddedLeft ('0', 4) + PresetFile::extension), set);
    }
}

/** Single-preset files, as friends send them. */
inline void writeSingles (const juce::File& folder, int count, juce::Random& random)
{
    folder.createDirectory();

    for (int i = 0; i < count; ++i)
    {
        const auto name = makeName (random, i);
        PresetFile::writeSingle (folder.getChildFile (name + " " + juce::String (i) + PresetFile::extension), makeDump (random, name, 0));
    }
}

/** Makes the library at `file` (which must not exist) with about `count` presets. */
inline bool makeLibrary (const juce::File& file, int count, juce::int64 seed = 20261213)
{
    juce::Random random (seed);
    const auto sets = juce::File::createTempFile ("-sets");
    sets.createDirectory();
    writeSets (sets, count, random);

    PresetLibrary library (file);
    const auto report = library.importPath (sets, PresetLibrary::SourceKind::backup);
    sets.deleteRecursively();

    if (report.problem.isNotEmpty() || report.newPresets == 0)
        return false;

    // One preset in ten tagged, one in twenty a favourite, one in fifty commented.
    for (juce::int64 id = 1; id <= report.newPresets; ++id)
    {
        if (id % 10 == 0)
            library.addTag (id, tagWords[random.nextInt ((int) std::size (tagWords))]);
        if (id % 20 == 0)
            library.setFavourite (id, true);
        if (id % 50 == 0)
            library.setComment (id, "from " + juce::String (friends[random.nextInt ((int) std::size (friends))]) + "'s rig, more gain at the gig");
    }

    return true;
}
} // namespace benchlib
