#pragma once

#include "ui/compare/PresetCompare.h"

#include <vector>

/**
    Changes made to many presets at once: one parameter set to one value, or a whole
    effect block (its switch, type and every parameter) copied from one preset into
    others. Only the parameter block changes; names and reserved bytes stay.
*/
namespace BulkChange
{
/** The choices a parameter takes, as the panels name them, each with its byte; empty
    for a parameter set by a number (percent, dB). */
std::vector<std::pair<juce::String, int>> choicesOf (const PresetCompare::Parameter&);

/** The byte a percent (0-100) or a boost level in dB (0.0-6.0) is kept as. */
int byteOfNumber (const PresetCompare::Parameter&, double number);

/** The dump with the parameter's byte set. */
PresetFile::Dump withParameter (PresetFile::Dump dump, const PresetCompare::Parameter&, int byte);

/** The dump with every parameter of `block` ("Delay") as `source` has it. */
PresetFile::Dump withBlock (PresetFile::Dump dump, const juce::String& block, const PresetFile::Dump& source);

/** The effect blocks whose settings can be copied, in the panels' order. */
juce::StringArray blockNames();
} // namespace BulkChange
