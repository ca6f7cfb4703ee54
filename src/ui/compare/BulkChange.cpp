/*
 * Edits preset dumps one parameter at a time: each parameter's byte lies at
 * PresetData::blockOffset plus its own offset. Named choices are found by writing each byte into
 * an otherwise zeroed dump and asking PresetCompare for its text, so the names match the compare
 * view. Neither withParameter nor withBlock ever writes a tempo parameter.
 */
#include "ui/compare/BulkChange.h"

#include "ui/effects/SubMenuPages.h"

namespace BulkChange
{
namespace
{
PresetCompare::Side sideOf (const PresetFile::Dump& dump)
{
    // Reads a dump as one side of a comparison, passing an empty second argument.
    return PresetCompare::sideOfDump (dump, {});
}
} // namespace

std::vector<std::pair<juce::String, int>> choicesOf (const PresetCompare::Parameter& p)
{
    using Kind = PresetCompare::Kind;
    std::vector<std::pair<juce::String, int>> choices;
    int count = 0;

    switch (p.kind)
    {
        case Kind::percent:
        case Kind::boostLevel:
        case Kind::tempo:
            // These are set by a number, so they have no named choices.
            return choices;
        case Kind::onOff:
            count = 2;
            break;
        case Kind::delayType:
        case Kind::chorusType:
        case Kind::modulationType:
            count = 3;
            break;
        case Kind::reverbType:
        case Kind::chainOrder:
        case Kind::driveOrder:
            count = 4;
            break;
        case Kind::cabinet:
            // A cabinet parameter lists bytes 0 to 7.
            count = 8;
            break;
    }

    // Each value named as the compare view names it.
    for (int byte = 0; byte < count; ++byte)
    {
        PresetFile::Dump dump {};
        dump[(size_t) (PresetData::blockOffset + p.offset)] = (juce::uint8) byte;
        choices.emplace_back (PresetCompare::valueText (p, sideOf (dump)), byte);
    }

    return choices;
}

int byteOfNumber (const PresetCompare::Parameter& p, double number)
{
    if (p.kind == PresetCompare::Kind::boostLevel)
        return BoostPage::byteOfLevelTenths (juce::jlimit (0, 60, juce::roundToInt (number * 10.0)));

    // Percent is rounded and clamped: 120.4 becomes 100.
    return juce::jlimit (0, 100, juce::roundToInt (number));
}

PresetFile::Dump withParameter (PresetFile::Dump dump, const PresetCompare::Parameter& p, int byte)
{
    if (p.kind != PresetCompare::Kind::tempo)
        dump[(size_t) (PresetData::blockOffset + p.offset)] = (juce::uint8) (byte & 0x7f);

    return dump;
}

PresetFile::Dump withBlock (PresetFile::Dump dump, const juce::String& block, const PresetFile::Dump& source)
{
    for (const auto& p : PresetCompare::parameters())
        if (block == p.block && p.kind != PresetCompare::Kind::tempo)
            dump[(size_t) (PresetData::blockOffset + p.offset)] = source[(size_t) (PresetData::blockOffset + p.offset)];

    return dump;
}

juce::StringArray blockNames()
{
    juce::StringArray names;

    for (const auto& p : PresetCompare::parameters())
        if (juce::String (p.block) != "Tempo")
            names.addIfNotAlreadyThere (p.block);

    return names;
}
} // namespace BulkChange
