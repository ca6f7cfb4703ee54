/*
 * Turns a file name's raw bytes into one double-quoted printable line. Well-formed UTF-8 is kept,
 * any byte that does not start a valid sequence becomes \xNN, and quotes, backslashes, line
 * breaks, tabs and control characters are escaped. utf8SequenceAt decodes one sequence at a time,
 * and quotedName walks the bytes with it.
 */
#include "cli/QuotedName.h"

namespace
{
// Example: byte 0xE9 gives "\xe9", the high nibble first, then the low one.
void appendByteEscape (std::string& out, char byte)
{
    const char* const hex = "0123456789abcdef";
    const auto b = (juce::uint8) byte;
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
}
} // namespace

#if JUCE_WINDOWS
// On Windows a backslash is a folder separator and is printed as it is, not doubled.
constexpr bool backslashSeparatesFolders = true;
#else
constexpr bool backslashSeparatesFolders = false;
#endif

// Returns the sequence's length (1 to 4) with its code point in `c`, or 0 for a bad lead byte, a
// truncated or malformed continuation, an overlong form, a value above 0x10ffff or a surrogate.
// `i` must be below s.size().
size_t utf8SequenceAt (const std::string& s, size_t i, juce::uint32& c)
{
    const auto lead = (juce::uint8) s[i];
    size_t length = 0;
    juce::uint32 smallest = 0;

    if (lead < 0x80)
    {
        c = lead;
        return 1;
    }

    if ((lead & 0xe0) == 0xc0)
    {
        length = 2;
        c = lead & 0x1fu;
        smallest = 0x80;
    }
    else if ((lead & 0xf0) == 0xe0)
    {
        length = 3;
        c = lead & 0x0fu;
        smallest = 0x800;
    }
    else if ((lead & 0xf8) == 0xf0)
    {
        length = 4;
        c = lead & 0x07u;
        smallest = 0x10000;
    }
    else
        return 0;

    if (i + length > s.size())
        return 0;

    for (size_t k = 1; k < length; ++k)
    {
        const auto next = (juce::uint8) s[i + k];

        if ((next & 0xc0) != 0x80)
            return 0;

        c = (c << 6) | (next & 0x3fu);
    }

    // Example: the overlong pair C0 80 decodes to 0, below 0x80, so it is refused and each byte is
    // escaped on its own.
    if (c < smallest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;

    return length;
}


juce::String quotedName (const std::string& bytes)
{
    std::string out = "\"";

    for (size_t i = 0; i < bytes.size();)
    {
        juce::uint32 c = 0;
        const auto length = utf8SequenceAt (bytes, i, c);

        // An invalid byte costs one position only, so a valid sequence right after it is still
        // kept.
        if (length == 0)
        {
            appendByteEscape (out, bytes[i]);
            ++i;
            continue;
        }

        // Control characters other than the three named ones are escaped byte by byte: U+0085
        // (bytes C2 85) prints as \xc2\x85.
        if (c == '"' || (c == '\\' && ! backslashSeparatesFolders))
        {
            out += '\\';
            out += (char) c;
        }
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0)) // C0, DEL and C1: a terminal acts on them
            for (size_t k = 0; k < length; ++k)
                appendByteEscape (out, bytes[i + k]);
        else
            out.append (bytes, i, length);

        i += length;
    }

    out += '"';
    // `out` holds only sequences that passed the checks plus ASCII escapes, so it converts as
    // UTF-8 in full.
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::String quotedName (const juce::File& file)
{
    return quotedName (file.getFullPathName().toStdString());
}
