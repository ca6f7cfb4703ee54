#pragma once

#include "ir/IRRecord.h"
#include "presets/PresetFile.h"
#include "protocol/DynamicMidiCC.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

/**
    Whole-unit backups (".kivunit") and preset bundles (".kivbundle"): the unit's
    state, or some presets with the impulse responses their cabinet uses, in one file.

    The file is the program's container (total length, header text, data length,
    data; written by replacing the file in one step) with the header text
    "Ostravel Unit Data". Its data, all integers little-endian:

        0   4   format version (1)
        4   4   kind: 1 whole unit, 2 preset bundle
        8   4   number of sections n
        12      n sections, one after the other, each:
                    4   type, four ASCII letters
                    4   length of its data in bytes
                    4   CRC-32 (the zlib one) of its data
                    ... its data
                The data ends exactly with the last section.

    Sections:

        INFO  12 bytes: firmware version of the unit it was read from (int32, 0 when
              unknown), when it was made (int64, milliseconds since 1970 UTC)
        PRST  a multiple of 90 bytes: preset dumps as the unit sends them, each
              going back to the place its index byte names
        IMPR  2194 bytes: the cabinet slot (1 byte, 0-7), then the impulse
              response's record as IR list files hold it (2193 bytes)
        VOLS  8 bytes: the cabinet slots' volumes (0-100)
        SETS  2 bytes: the system settings byte, the expression-pedal settings byte
        CTRL  38 bytes: the controller table as the unit's table messages carry it

    A whole unit holds every section, with all 128 presets once each and all eight
    slots once each. A bundle holds INFO, PRST (1-128 presets, each place at most
    once) and an IMPR for each slot its presets use, when it carries them.

    A section of a type this version does not know is passed over, with a note;
    everything else that is not exactly as above refuses the whole file, before
    any of it is used.
*/
namespace UnitFile
{
inline const char* const header = "Ostravel Unit Data";
inline const char* const unitExtension = ".kivunit";
inline const char* const bundleExtension = ".kivbundle";

constexpr juce::int32 formatVersion = 1;
constexpr int sectionHeaderSize = 12;
constexpr int irSectionSize = 1 + (int) sizeof (IRRecord);
constexpr int infoSectionSize = 12;
constexpr int volumesSectionSize = irSlotCount;
constexpr int settingsSectionSize = 2;
constexpr int tableSectionSize = (int) sizeof (SDevCtrlCC);

/** Far above anything this program writes (a whole unit is about 30 kB). */
constexpr int maxPayloadSize = 1024 * 1024;

enum class Kind
{
    wholeUnit = 1,
    bundle = 2
};

struct Contents
{
    Kind kind = Kind::wholeUnit;
    int firmwareVersion = 0;  // 0: not known
    juce::int64 createdMs = 0; // milliseconds since 1970 UTC

    std::vector<PresetFile::Preset> presets; // in place order
    std::map<int, IRRecord> irs;             // cabinet slot -> impulse response

    // Whole unit only.
    std::array<juce::uint8, irSlotCount> volumes {};
    juce::uint8 systemSettings = 0;
    juce::uint8 expressionPedalSettings = 0;
    SDevCtrlCC table {};
};

struct ReadResult
{
    Contents contents;
    juce::String problem;  // why the file was refused: a sentence for the user
    juce::StringArray notes; // sections passed over, one sentence each

    bool ok() const { return problem.isEmpty(); }
};

/** The container's data for `contents` (what write() puts in the file). */
std::vector<juce::uint8> makePayload (const Contents& contents);

/** Writes the file in one step; false, with the reason in `problem` when given,
    when it could not be written. The contents are not checked: they are the
    program's own. */
bool write (const juce::File& file, const Contents& contents, juce::String* problem = nullptr);

/** Reads and checks a file; never allocates more than maxPayloadSize, whatever its
    length fields say. */
ReadResult read (const juce::File& file);

/** Checks the container's data as read() does. */
ReadResult parsePayload (const juce::uint8* data, size_t size);

/** The file a name chosen for saving stands for: `file` itself when it ends in
    `extension`, otherwise a sibling with the extension added (a name with a dot of
    its own keeps it). */
juce::File withExtension (const juce::File& file, const char* extension);

/** The zlib CRC-32 of `size` bytes. */
juce::uint32 crc32 (const void* data, size_t size);

/** The preset's cabinet slot (the dump's Cab Mode byte): 0-7, or -1 for a value
    that names no slot. */
int cabinetSlotOf (const PresetFile::Dump& dump);

/** The dump with its Cab Mode byte set to `slot`. */
PresetFile::Dump withCabinetSlot (PresetFile::Dump dump, int slot);

/** Byte offset of Cab Mode in a dump. */
constexpr int cabinetOffset = PresetData::blockOffset + (int) offsetof (SDevCtrl, cabMode);
} // namespace UnitFile
