/*
 * Builds the parameter-by-parameter comparison of two sides, each a copy of a preset's `SDevCtrl`
 * block with an optional live controller table. `parameters()` is the fixed list of what is
 * compared. `tableValue` gives each parameter a number in the form the controller table keeps, and
 * `compare` and `anyDifference` decide differences by that number alone. `valueText` turns the
 * same value into panel units for display. A parameter whose control has an entry in the live
 * table is read from there, and otherwise from the block's raw byte.
 */
#include "ui/compare/PresetCompare.h"

#include "ui/effects/EffectBlocks.h"
#include "ui/effects/SubMenuPages.h"

#include <cstddef>
#include <cstring>

namespace PresetCompare
{
namespace
{
using namespace EffectBlocks::Control;

// The effect types by the names their pedals carry.
const char* const delayTypes[] = { "BBD delay", "Tape Echo", "Digi-Delay" };
const char* const reverbTypes[] = { "Spring", "Plate", "Hall", "Shimmer" };
const char* const chorusTypes[] = { "Analog chorus", "Chorus Ensemble", "Stereo Chorus" };
const char* const modulationTypes[] = { "Tremolo", "Phase 45", "Uni-Vibe" };

template <size_t n>
juce::String nameOf (const char* const (&names)[n], int value)
{
    // An index outside the name list is shown as "Type" and its number, for example 7 gives "Type
    // 7".
    return juce::isPositiveAndBelow (value, (int) n) ? juce::String (names[value]) : "Type " + juce::String (value);
}

int byteAt (const SDevCtrl& block, int offset)
{
    // Reads the raw byte `offset` bytes into the block; the offsets come from `offsetof` in the
    // parameter list.
    return reinterpret_cast<const juce::uint8*> (&block)[offset];
}

bool isMirrored (const Parameter& p, const Side& side)
{
    // A side mirrors a parameter only when it has a live table, the parameter has a control, and
    // that table has an entry for the control.
    return side.live != nullptr && p.controlId >= 0 && side.live->findEntryOfControl (p.controlId) != nullptr;
}
} // namespace

const std::vector<Parameter>& parameters()
{
    // Built once on first call and never changed, so pointers to its entries stay valid for the
    // whole run. The tempo has `controlId` -1, so it is never mirrored and never taken.
    static const std::vector<Parameter> list {
        { "Overdrive", "On", offsetof (SDevCtrl, odEnable), odEnable, Kind::onOff },
        { "Overdrive", "Drive", offsetof (SDevCtrl, odDrive), odDrive, Kind::percent },
        { "Overdrive", "Tone", offsetof (SDevCtrl, odTone), odTone, Kind::percent },
        { "Overdrive", "Level", offsetof (SDevCtrl, odLevel), odLevel, Kind::percent },
        { "Distortion", "On", offsetof (SDevCtrl, distEnable), distEnable, Kind::onOff },
        { "Distortion", "Gain", offsetof (SDevCtrl, distGain), distGain, Kind::percent },
        { "Distortion", "Tone", offsetof (SDevCtrl, distTone), distTone, Kind::percent },
        { "Distortion", "Level", offsetof (SDevCtrl, distLevel), distLevel, Kind::percent },
        { "Modulation", "On", offsetof (SDevCtrl, modEnable), modEnable, Kind::onOff },
        { "Modulation", "Type", offsetof (SDevCtrl, modMode), 58, Kind::modulationType },
        { "Modulation", "Rate", offsetof (SDevCtrl, modRate), modRate, Kind::percent },
        { "Modulation", "Depth", offsetof (SDevCtrl, modDepth), modDepth, Kind::percent },
        { "Chorus", "On", offsetof (SDevCtrl, chorusEnable), chorusEnable, Kind::onOff },
        { "Chorus", "Type", offsetof (SDevCtrl, chorusMode), 61, Kind::chorusType },
        { "Chorus", "Rate", offsetof (SDevCtrl, chorusRate), chorusRate, Kind::percent },
        { "Chorus", "Depth", offsetof (SDevCtrl, chorusDepth), chorusDepth, Kind::percent },
        { "Chorus", "Level", offsetof (SDevCtrl, chorusLevel), chorusLevel, Kind::percent },
        { "Delay", "On", offsetof (SDevCtrl, delayEnable), delayEnable, Kind::onOff },
        { "Delay", "Type", offsetof (SDevCtrl, delayMode), 88, Kind::delayType },
        { "Delay", "Level", offsetof (SDevCtrl, delayLevel), delayLevel, Kind::percent },
        { "Delay", "Time", offsetof (SDevCtrl, delayTime), delayTime, Kind::percent },
        { "Delay", "Repeat", offsetof (SDevCtrl, delayRepeat), delayRepeat, Kind::percent },
        { "Reverb", "On", offsetof (SDevCtrl, reverbEnable), reverbEnable, Kind::onOff },
        { "Reverb", "Type", offsetof (SDevCtrl, reverbMode), 37, Kind::reverbType },
        { "Reverb", "Decay", offsetof (SDevCtrl, reverbDecay), reverbDecay, Kind::percent },
        { "Reverb", "Level", offsetof (SDevCtrl, reverbLevel), reverbLevel, Kind::percent },
        { "Chain", "Delay and reverb", offsetof (SDevCtrl, reverbRouting), 34, Kind::chainOrder },
        { "Chain", "Overdrive and distortion", offsetof (SDevCtrl, routing), 11, Kind::driveOrder },
        { "Boost", "On", offsetof (SDevCtrl, boostPvb), boostPvb, Kind::onOff },
        { "Boost", "Level", offsetof (SDevCtrl, boostLevel), boostLevel, Kind::boostLevel },
        { "Cabinet", "Impulse response", offsetof (SDevCtrl, cabMode), cabMode, Kind::cabinet },
        { "Tempo", "Tempo", offsetof (SDevCtrl, bpmValid), -1, Kind::tempo },
    };
    return list;
}

Side sideOfDump (const PresetFile::Dump& dump, const juce::String& title)
{
    Side side;
    side.title = title;
    // Copies only the parameter block out of the dump, which has to reach at least `blockOffset`
    // plus the block's size; `live` stays null, so this side is read from the block alone.
    std::memcpy (&side.block, dump.data() + PresetData::blockOffset, sizeof (SDevCtrl));
    return side;
}

int percentOfTable (int value)
{
    int nearest = 0;

    // Scans the percents 0 to 100 and returns the first whose scaled value matches exactly.
    // Otherwise it returns the closest one, and on a tie the lower percent stays because the test
    // is strict.
    for (int percent = 0; percent <= 100; ++percent)
    {
        const int scaled = scalePercentToMidi ((juce::uint8) percent);

        if (scaled == value)
            return percent;

        if (std::abs (scaled - value) < std::abs (scalePercentToMidi ((juce::uint8) nearest) - value))
            nearest = percent;
    }

    return nearest;
}

int tableValue (const Parameter& p, const Side& side)
{
    if (p.kind == Kind::tempo)
        return side.block.bpmValid == 0 ? -1 : side.block.bpmHigh * 128 + side.block.bpmLow;

    // A mirrored value comes from the live table as it stands. A stored percent byte is scaled to
    // the table's 0 to 127 range so that it compares equal to a live value. Other stored bytes
    // keep their low 7 bits.
    const int value = isMirrored (p, side) ? EffectBlocks::valueOf (*side.live, p.controlId)
                      : p.kind == Kind::percent ? scalePercentToMidi ((juce::uint8) byteAt (side.block, p.offset))
                                                : (byteAt (side.block, p.offset) & 0x7f);

    // A switch is on or off, whatever non-zero value says "on" (a preset keeps 1, the
    // footswitch sends 127).
    return p.kind == Kind::onOff ? (value != 0 ? 1 : 0) : value;
}

juce::String valueText (const Parameter& p, const Side& side)
{
    const int value = tableValue (p, side);

    switch (p.kind)
    {
        case Kind::onOff:
            return value != 0 ? "On" : "Off";
        case Kind::percent:
            // A mirrored percent is mapped back from the table's range, while a stored one shows
            // its own byte, so both sides print the percent a knob would show.
            return juce::String (isMirrored (p, side) ? percentOfTable (value) : byteAt (side.block, p.offset) & 0x7f) + "%";
        case Kind::delayType:
            return nameOf (delayTypes, value);
        case Kind::reverbType:
            return nameOf (reverbTypes, value);
        case Kind::chorusType:
            return nameOf (chorusTypes, value);
        case Kind::modulationType:
            return nameOf (modulationTypes, value);
        case Kind::chainOrder:
            return value == 0 ? "Side by side" : "One after the other (" + juce::String (value) + ")";
        case Kind::driveOrder:
            return value == 0 ? "As switched on" : "Order " + juce::String (value);
        case Kind::boostLevel:
            // The level is shown in dB with one decimal, from tenths returned by
            // `BoostPage::levelTenthsOfByte`.
            return juce::String::formatted ("%.1fdB", BoostPage::levelTenthsOfByte (value) / 10.0);
        case Kind::cabinet:
            // Slots are shown counting from 1, so the value 0 prints "Slot 1".
            return "Slot " + juce::String (value + 1);
        case Kind::tempo:
            return getTempoText (side.block);
    }

    // Reached only by a kind that the switch does not handle.
    return juce::String (value);
}

std::vector<Row> compare (const Side& left, const Side& right)
{
    std::vector<Row> rows;

    for (const auto& p : parameters())
        rows.push_back ({ &p, valueText (p, left), valueText (p, right), tableValue (p, left) != tableValue (p, right) });

    return rows;
}

bool anyDifference (const Side& left, const Side& right)
{
    // Stops at the first differing parameter; it gives the same answer as looking for any row of
    // `compare` with `differs` set.
    for (const auto& p : parameters())
        if (tableValue (p, left) != tableValue (p, right))
            return true;

    return false;
}
} // namespace PresetCompare
