#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The length of the well-formed UTF-8 sequence at `i` of `s` (its character in `c`),
    or 0. Overlong forms, surrogates and anything past U+10FFFF are not well formed. */
size_t utf8SequenceAt (const std::string& s, size_t i, juce::uint32& c);

/** A name for a message: in double quotes, on one line whatever it holds. Line breaks,
    tabs, other control characters and bytes that are not UTF-8 text are written as
    escapes (\n, \r, \t, \xNN for each byte), as are the quote and the backslash.
    On Windows the backslash is shown as it is: it separates a path's folders there, and
    no name can hold a quote or a control character, so it is never mistaken for an escape. */
juce::String quotedName (const std::string& bytes);
juce::String quotedName (const juce::File& file);
