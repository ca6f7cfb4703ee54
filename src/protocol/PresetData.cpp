/*
 * Keeps the editor's copy of every preset dump as raw bytes behind one lock, and turns parts of
 * those bytes into names, a parameter block and controller values. Whole dumps come in through
 * storeDump and go out through copyDump. Names and the parameter block are copied out under the
 * lock and worked on after it is released. applyParameterBlock then writes one preset's settings
 * into a controller table, finding each control by its identity.
 */
#include "PresetData.h"

#include <cstring>

PresetData::PresetData()
{
    // Starts every stored dump as zeros, so a preset never read has an empty name and a parameter
    // block whose tempo reads "- - Bpm".
    std::memset (presets, 0, sizeof (presets));
}

juce::String PresetData::getPresetNumberText (int index)
{
    // Four presets to a bank, lettered A to D. Index 17 gives bank 17 / 4 + 1 = 5 and letter 'A' +
    // 1, so "05 B. ", with a trailing space before the name.
    return juce::String::formatted ("%02d %c. ", index / 4 + 1, (char) ('A' + index % 4));
}

juce::String PresetData::getPresetName (int index, bool unused) const
{
    juce::ignoreUnused (unused);

    if (! juce::isPositiveAndBelow (index, numPresets))
        return {};

    // The name bytes are copied out under the lock and decoded after it is released, so decoding
    // never holds up a writer.
    juce::uint8 field[nameSize];

    {
        const juce::ScopedLock sl (presetLock);
        std::memcpy (field, presets[index] + nameOffset, (size_t) nameSize);
    }

    return getPresetNumberText (index) + decodeName (field, nameSize);
}

juce::String PresetData::decodeName (const juce::uint8* field, int maxBytes)
{
    juce::String result;

    if (field == nullptr)
        return result;

    // Decodes up to the first zero byte or maxBytes, whichever comes first, so a field filled to
    // its last byte needs no terminator.
    int end = 0;

    while (end < maxBytes && field[end] != 0)
        ++end;

    for (int i = 0; i < end;)
    {
        // Each pass decodes one UTF-8 sequence starting at i: the lead byte gives the count of
        // continuation bytes and its own payload bits. For C3 A9, extra is 1 and c starts at 0x03,
        // then becomes (0x03 << 6) | 0x29 = 0xE9.
        const auto lead = field[i];
        int extra = 0;
        juce::uint32 c = lead;

        if (lead < 0x80)
        {
            extra = 0;
        }
        else if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            c = lead & 0x1f;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            c = lead & 0x0f;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            c = lead & 0x07;
        }
        else
        {
            extra = -1;
        }

        // Fails when the sequence would run past the end, or when the lead byte is itself a
        // continuation byte or F8 to FF. When extra is -1, ok is already false, so minimum is
        // never indexed with it.
        bool ok = extra >= 0 && i + extra < end;

        for (int k = 1; ok && k <= extra; ++k)
        {
            const auto next = field[i + k];

            if ((next & 0xc0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3f);
        }

        // Overlong forms, surrogates and values past the Unicode range are as broken
        // as a truncated sequence.
        static constexpr juce::uint32 minimum[] = { 0, 0x80, 0x800, 0x10000 };

        if (ok && (c < minimum[extra] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)))
            ok = false;

        // A bad sequence yields one U+FFFD and advances a single byte, so decoding picks up again
        // at the next byte. C0 80 is overlong (c = 0 < 0x80) and becomes two replacement
        // characters.
        if (ok)
        {
            result += juce::String::charToString ((juce::juce_wchar) c);
            i += extra + 1;
        }
        else
        {
            result += juce::String::charToString ((juce::juce_wchar) 0xfffd);
            ++i;
        }
    }

    return result;
}

void PresetData::encodeName (const juce::String& text, juce::uint8* field)
{
    // Zero-fills first, so shorter text is padded with zeros. Text of nameSize characters or more
    // fills the whole field with no terminator, and the rest is dropped.
    std::memset (field, 0, (size_t) nameSize);

    auto p = text.getCharPointer();

    for (int i = 0; i < nameSize && ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();
        // Only printable ASCII is stored; every other character, letters outside ASCII included,
        // becomes '?'.
        field[i] = (c >= 0x20 && c < 0x7f) ? (juce::uint8) c : (juce::uint8) '?';
    }
}

int PresetData::storeDump (const juce::uint8* data, int size)
{
    // Only a dump of exactly dumpSize bytes is taken. It goes to the slot named by its own index
    // byte with the top bit cleared, and that index is returned.
    if (data == nullptr || size != dumpSize)
        return -1;

    const int index = data[indexOffset] & 0x7f;

    const juce::ScopedLock sl (presetLock);
    std::memcpy (presets[index], data, (size_t) dumpSize);
    return index;
}

bool PresetData::setStoredName (int index, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return false;

    juce::uint8 field[nameSize];
    encodeName (text, field);

    const juce::ScopedLock sl (presetLock);
    std::memcpy (presets[index] + nameOffset, field, (size_t) nameSize);
    return true;
}

bool PresetData::copyDump (int index, juce::uint8* dest) const
{
    if (dest == nullptr || ! juce::isPositiveAndBelow (index, numPresets))
        return false;

    const juce::ScopedLock sl (presetLock);
    std::memcpy (dest, presets[index], (size_t) dumpSize);
    return true;
}

SDevCtrl PresetData::getParameterBlock (int index) const
{
    // Stays all zeros when the index is out of range.
    SDevCtrl block {};

    if (juce::isPositiveAndBelow (index, numPresets))
    {
        const juce::ScopedLock sl (presetLock);
        std::memcpy (&block, presets[index] + blockOffset, sizeof (block));
    }

    return block;
}

//==============================================================================
juce::uint8 scalePercentToMidi (juce::uint8 percent)
{
    // Maps 0..100 onto 0..127 by truncation: 50 gives 63.5, stored as 63, and 100 gives 127.
    return (juce::uint8) ((int) (percent / 100.0 * 127.0) & 0x7f);
}

juce::String getTempoText (const SDevCtrl& block)
{
    if (block.bpmValid == 0)
        return "- - Bpm";

    // The tempo is split over two 7-bit bytes: high 1 and low 4 give 1 * 128 + 4 = 132 Bpm.
    return juce::String::formatted ("%d Bpm", block.bpmHigh * 128 + block.bpmLow);
}

void applyParameterBlock (const SDevCtrl& block, DynamicMidiCC& table)
{
    // Pairs each block byte with the identity of the control it sets, and says whether the byte is
    // kept on the 0..100 scale and needs converting to the MIDI range.
    struct Pair
    {
        juce::uint8 SDevCtrl::*field;
        int controlId;
        bool scaled;
    };

    static const Pair pairs[] = {
        { &SDevCtrl::reserved21, 70, false },
        { &SDevCtrl::delayEnable, 28, false },
        { &SDevCtrl::routing, 11, false },
        { &SDevCtrl::reverbEnable, 36, false },
        { &SDevCtrl::delayLevel, 82, true },
        { &SDevCtrl::delayTime, 30, true },
        { &SDevCtrl::delayRepeat, 31, true },
        { &SDevCtrl::reverbDecay, 86, true },
        { &SDevCtrl::reverbLevel, 87, true },
        { &SDevCtrl::delayMode, 88, false },
        { &SDevCtrl::reverbRouting, 34, false },
        { &SDevCtrl::reverbMode, 37, false },
        { &SDevCtrl::chorusEnable, 57, false },
        { &SDevCtrl::modEnable, 56, false },
        { &SDevCtrl::chorusRate, 53, true },
        { &SDevCtrl::chorusDepth, 54, true },
        { &SDevCtrl::chorusLevel, 55, true },
        { &SDevCtrl::modRate, 51, true },
        { &SDevCtrl::modDepth, 52, true },
        { &SDevCtrl::chorusMode, 61, false },
        { &SDevCtrl::modMode, 58, false },
        { &SDevCtrl::distEnable, 84, false },
        { &SDevCtrl::distGain, 21, true },
        { &SDevCtrl::distTone, 17, true },
        { &SDevCtrl::distLevel, 10, true },
        { &SDevCtrl::odEnable, 111, false },
        { &SDevCtrl::odDrive, 13, true },
        { &SDevCtrl::odTone, 14, true },
        { &SDevCtrl::odLevel, 15, true },
        { &SDevCtrl::cabMode, 71, false },
        { &SDevCtrl::boostPvb, 104, false },
        { &SDevCtrl::boostLevel, 103, false },
    };

    // By identity: the user may have moved a control to another number, and its old
    // number may now belong to another control.
    for (const auto& p : pairs)
    {
        // A control missing from the table is left alone; a value that is set is kept to seven
        // bits.
        if (auto* entry = table.findEntryOfControl (p.controlId))
        {
            const auto raw = block.*(p.field);
            entry->value = (juce::uint8) ((p.scaled ? scalePercentToMidi (raw) : raw) & 0x7f);
        }
    }
}
