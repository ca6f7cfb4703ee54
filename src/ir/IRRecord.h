#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Number of cabinet slots of the unit, and the samples of one impulse response. */
constexpr int irSlotCount = 8;
constexpr int irSampleCount = 512;
constexpr int irTextFieldSize = 48;

/**
    One impulse response as the unit takes it. The record is copied byte for byte
    into IR list files, so its layout is a file format: keep it packed and unchanged.

    The text fields hold zero-terminated UTF-8, but a record read from a file may have
    no zero in a field: read them with irFieldText(), never as C strings.
*/
#pragma pack(push, 1)
struct IRRecord
{
    char name[irTextFieldSize];        // sent to the unit; never changes
    char displayName[irTextFieldSize]; // shown in the editor; the user may rename it
    char md5[irTextFieldSize];         // hex digest of the first 512 bytes of samples
    float samples[irSampleCount];      // little-endian floats, reversed time order
    juce::uint8 isBuiltIn;
};
#pragma pack(pop)

static_assert (sizeof (IRRecord) == 2193, "IRRecord is a file format");
static_assert (offsetof (IRRecord, name) == 0, "IRRecord is a file format");
static_assert (offsetof (IRRecord, displayName) == 48, "IRRecord is a file format");
static_assert (offsetof (IRRecord, md5) == 96, "IRRecord is a file format");
static_assert (offsetof (IRRecord, samples) == 144, "IRRecord is a file format");
static_assert (offsetof (IRRecord, isBuiltIn) == 2192, "IRRecord is a file format");
static_assert (sizeof (float) == 4, "samples are IEEE 754 single precision");

/** The text of a name field: up to its first zero byte, or all 48 bytes if it has none. */
juce::String irFieldText (const char (&field)[irTextFieldSize]);

/** Number of bytes of a name field before its first zero byte (48 if there is none). */
size_t irFieldLength (const char (&field)[irTextFieldSize]);

/** Writes text into a name field: at most 47 bytes of UTF-8, cut at a character
    boundary so the field never ends in half a character, and zero-filled after it. */
void setIRField (char (&field)[irTextFieldSize], const juce::String& text);

/** Writes the lowercase hex MD5 of the first 512 bytes of the record's samples into md5. */
void updateIRDigest (IRRecord& record);

/** The 32 lowercase hex digits of the MD5 digest of `size` bytes. */
juce::String md5Hex (const void* data, size_t size);

/** The lowercase hex MD5 of the first 512 bytes of the record's samples. */
juce::String computeIRDigest (const IRRecord& record);
