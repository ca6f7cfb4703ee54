// Any bytes as a preset dump from the unit: stored only when 90 bytes long, and
// whatever is stored reads back within its fields and travels back in 7-bit SysEx.
#include "FuzzSupport.h"

#include "protocol/KivMidiTransmission.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static KivMidiTransmission protocol;

    const int row = protocol.storeDump (data, (int) size);
    FUZZ_CHECK ((row >= 0) == (size == (size_t) PresetData::dumpSize));

    if (row < 0)
    {
        // The bytes as a bare name field, of any length up to a whole field.
        const auto name = PresetData::decodeName (data, (int) juce::jmin<size_t> (size, PresetData::nameSize));
        FUZZ_CHECK (name.length() <= PresetData::nameSize);
        return 0;
    }

    FUZZ_CHECK (row == (data[PresetData::indexOffset] & 0x7F));

    juce::uint8 copy[PresetData::dumpSize];
    FUZZ_CHECK (protocol.copyDump (row, copy));
    FUZZ_CHECK (std::memcmp (copy, data, PresetData::dumpSize) == 0);
    FUZZ_CHECK (protocol.getPresetName (row).length() <= 6 + PresetData::nameSize);

    const auto block = protocol.getParameterBlock (row);
    FUZZ_CHECK (std::memcmp (&block, data + PresetData::blockOffset, PresetData::blockSize) == 0);
    FUZZ_CHECK (getTempoText (block).endsWith ("Bpm"));

    DynamicMidiCC table;
    applyParameterBlock (block, table);

    for (int i = 0; i < table.count; ++i)
        FUZZ_CHECK (table.entries[i].value < 0x80);

    const auto write = protocol.makeWritePresetMessage (row);
    FUZZ_CHECK (write.size() == (size_t) PresetData::dumpSize && write.front() == 0xF0 && write.back() == 0xF7);
    FUZZ_CHECK (std::all_of (write.begin() + 1, write.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));
    return 0;
}
