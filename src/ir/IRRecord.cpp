#include "ir/IRRecord.h"

#include <cstring>
#include <juce_cryptography/juce_cryptography.h>

// Records are written to disk as they lie in memory, and the files must read the same
// on every machine.
#if ! JUCE_LITTLE_ENDIAN
#error "IR records are stored little-endian"
#endif

size_t irFieldLength (const char (&field)[irTextFieldSize])
{
    size_t n = 0;

    while (n < (size_t) irTextFieldSize && field[n] != 0)
        ++n;

    return n;
}

juce::String irFieldText (const char (&field)[irTextFieldSize])
{
    return juce::String::fromUTF8 (field, (int) irFieldLength (field));
}

void setIRField (char (&field)[irTextFieldSize], const juce::String& text)
{
    std::memset (field, 0, sizeof (field));

    const char* utf8 = text.toRawUTF8();
    size_t length = std::strlen (utf8);

    if (length > (size_t) irTextFieldSize - 1)
    {
        length = (size_t) irTextFieldSize - 1;

        // Back off over continuation bytes so the cut falls before a lead byte.
        while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xC0) == 0x80)
            --length;
    }

    std::memcpy (field, utf8, length);
}

juce::String md5Hex (const void* data, size_t size)
{
    return juce::MD5 (data, size).toHexString();
}

juce::String computeIRDigest (const IRRecord& record)
{
    return md5Hex (record.samples, 512);
}

void updateIRDigest (IRRecord& record)
{
    setIRField (record.md5, computeIRDigest (record));
}
