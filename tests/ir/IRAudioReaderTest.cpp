// Audio files as a user may pick them: every valid coding decodes exactly as the
// framework's readers decode it, and damaged or hostile files are refused before
// anything trusts them.
#include "ir/IRAudioReader.h"
#include "ir/IRConversion.h"
#include "ir/IRListFile.h"
#include "IRTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

/** Little- and big-endian writers for building files byte by byte. */
struct Writer
{
    // The bytes written so far. Each writer appends to the end and returns the writer, so calls
    // chain.
    Bytes b;

    // Copies exactly four characters from t, so every id must have four bytes; shorter ids such as
    // "cue " carry their trailing space.
    Writer& tag (const char* t)
    {
        b.insert (b.end(), t, t + 4);
        return *this;
    }
    // Appends the low n bytes of v, least significant first: le (0x1234, 2) gives 0x34 then 0x12.
    // Bytes above n are dropped, which is how negative values come out at the right width.
    Writer& le (juce::uint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back ((juce::uint8) (v >> (8 * i)));
        return *this;
    }
    // The same bytes as le in the reverse order: be (0x1234, 2) gives 0x12 then 0x34. AIFF, AIFC
    // and FLAC headers are built with this one.
    Writer& be (juce::uint64 v, int n)
    {
        for (int i = n; --i >= 0;)
            b.push_back ((juce::uint8) (v >> (8 * i)));
        return *this;
    }
    Writer& raw (const Bytes& x)
    {
        b.insert (b.end(), x.begin(), x.end());
        return *this;
    }
    Writer& zeros (size_t n)
    {
        b.insert (b.end(), n, 0);
        return *this;
    }
};

// Joins the parts in the order given.
Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

/** A RIFF file around the given chunks, its size field right. */
Bytes riff (const Bytes& chunks, const char* magic = "RIFF")
{
    // The size field counts the WAVE tag plus the chunks, so 24 bytes of chunks give 28. magic
    // lets the same builder write an RF64 header that has ordinary sizes.
    Writer w;
    w.tag (magic).le (4 + chunks.size(), 4).tag ("WAVE").raw (chunks);
    return w.b;
}

// The length field gives the unpadded body size in the chosen byte order, and the pad byte follows
// the body.
Bytes chunk (const char* id, const Bytes& body, bool bigEndian = false)
{
    Writer w;
    w.tag (id);
    bigEndian ? w.be (body.size(), 4) : w.le (body.size(), 4);
    w.raw (body);

    // An odd body gets one zero pad byte so the next chunk starts at an even offset. The length
    // field still says the odd size, which is what the odd-sized chunk case tests.
    if (body.size() & 1)
        w.b.push_back (0);

    return w.b;
}

// Builds the 16-byte PCM format body. For example, fmtBody (1, 2, 48000, 24) gives a byte rate of
// 288000 and a block align of 6.
Bytes fmtBody (int format, int channels, int rate, int bits)
{
    Writer w;
    w.le ((juce::uint64) format, 2).le ((juce::uint64) channels, 2).le ((juce::uint64) rate, 4);
    // Hostile headers claim channel counts whose byte rate overflows an int; the field keeps the low 32 bits.
    const auto byteRate = (juce::uint64) rate * (juce::uint64) channels * (juce::uint64) bits / 8;
    // Block align is computed in int and written as two bytes, so for 65535 channels at 24 bits
    // the value 196605 keeps only its low 16 bits.
    w.le (byteRate & 0xffffffffu, 4).le ((juce::uint64) (channels * bits / 8), 2).le ((juce::uint64) bits, 2);
    return w.b;
}

// Writes the plain 16 bytes with tag 0xfffe at 44100 Hz, then an extension size of 22, valid bits
// equal to the container bits, a channel mask of 4 and a sub-format whose first four bytes are
// subFormat, followed by twelve fixed bytes.
Bytes extensibleFmt (int channels, int bits, juce::uint32 subFormat)
{
    Writer w;
    w.raw (fmtBody (0xfffe, channels, 44100, bits)).le (22, 2).le ((juce::uint64) bits, 2).le (4, 4);
    w.le (subFormat, 4).raw ({ 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 });
    return w.b;
}

// Sample values: frame k of channel c, distinct at every frame the import reads and
// far apart between channels, so a mix-up or an off-by-one shows.
double value (int c, int k)
{
    // Channel 0 is a sine scaled by 0.9 whose sign flips on every seventh frame, so value (0, 0)
    // is about -0.063. Every other channel ramps down from 0.5 by 0.001 a frame and repeats after
    // 97 frames, so all of them share the same values.
    return c == 0 ? std::sin (0.07 * (k + 1)) * 0.9 * (k % 7 == 0 ? -1 : 1) : 0.5 - 0.001 * (k % 97);
}

/** Interleaved integer or float samples, each `bits` wide, little- or big-endian. */
Bytes samples (int frames, int channels, int bits, bool isFloat, bool bigEndian, bool unsigned8 = false)
{
    Writer w;

    for (int k = 0; k < frames; ++k)
    {
        for (int c = 0; c < channels; ++c)
        {
            juce::uint64 v;
            const double x = value (c, k);

            // A 64-bit float sample keeps the double's bytes unchanged, while a 32-bit float
            // sample is rounded to single precision first.
            if (isFloat && bits == 64)
                std::memcpy (&v, &x, 8);
            else if (isFloat)
            {
                const float f = (float) x;
                juce::uint32 u;
                std::memcpy (&u, &f, 4);
                v = u;
            }
            else
            {
                // Integers are scaled to the largest positive code and rounded half away from
                // zero. At 24 bits, 0.5 * 8388607 = 4194303.5 becomes 4194304.
                const auto full = (juce::int64) std::llround (x * (double) ((1LL << (bits - 1)) - 1));
                // 8-bit data is written unsigned by adding 128: -0.5 at 8 bits gives llround
                // (-63.5) = -64, which is stored as 64.
                v = (juce::uint64) (unsigned8 ? full + 128 : full);
            }

            // Only bits / 8 bytes are emitted, so the two's complement of a negative value is cut
            // to the sample width.
            bigEndian ? w.be (v, bits / 8) : w.le (v, bits / 8);
        }
    }

    return w.b;
}

// Builds a 44100 Hz WAV with 600 frames unless told otherwise. Format 3 selects float samples, and
// 8-bit integer data is written unsigned.
Bytes wav (int format, int channels, int bits, int frames = 600)
{
    const bool isFloat = format == 3;
    return riff (concat ({ chunk ("fmt ", fmtBody (format, channels, 44100, bits)),
                           chunk ("data", samples (frames, channels, bits, isFloat, false, bits == 8)) }));
}

/** The 80-bit extended form of a whole sample rate. */
Bytes extendedRate (juce::uint32 rate)
{
    // Shifts the rate until bit 31 is set and lowers the exponent from bias + 31 once per shift.
    // For 44100 (highest bit 15) that takes 16 shifts, giving exponent 16398. A rate of 0 stops
    // the loop at once and keeps exponent 16414.
    int exponent = 16383 + 31;
    juce::uint64 mantissa = rate;

    while (mantissa != 0 && (mantissa & 0x80000000u) == 0)
    {
        mantissa <<= 1;
        --exponent;
    }

    Writer w;
    // Writes two exponent bytes, then the 32-bit mantissa, then four zero bytes to fill the 64-bit
    // mantissa field.
    w.be ((juce::uint64) exponent, 2).be (mantissa, 4).be (0, 4);
    return w.b;
}

// Lays out channels (2 bytes), frame count (4), bits (2) and the 10-byte rate; when compression is
// given, the AIFC coding tag follows.
Bytes commBody (int channels, juce::uint32 frames, int bits, const char* compression = nullptr, juce::uint32 rate = 44100)
{
    Writer w;
    w.be ((juce::uint64) channels, 2).be (frames, 4).be ((juce::uint64) bits, 2).raw (extendedRate (rate));

    if (compression != nullptr)
        w.tag (compression).be (0, 2); // an empty Pascal name, padded

    return w.b;
}

// Builds a big-endian FORM container whose size counts the type tag plus the chunks.
Bytes form (const char* type, const Bytes& chunks)
{
    Writer w;
    w.tag ("FORM").be (4 + chunks.size(), 4).tag (type).raw (chunks);
    return w.b;
}

// The body is offset, a zero block size, offset bytes of padding and then the samples. An offset
// of 6 puts six zeros before the sound, which readers must skip.
Bytes ssnd (const Bytes& data, juce::uint32 offset = 0)
{
    Writer w;
    w.be (offset, 4).be (0, 4).zeros (offset).raw (data);
    return chunk ("SSND", w.b, true);
}

// Samples are big-endian except under sowt, which is little-endian; fl32 selects float. type and
// compression together let the same builder write AIFC.
Bytes aiff (int channels, int bits, int frames = 600, const char* type = "AIFF", const char* compression = nullptr)
{
    const bool isFloat = compression != nullptr && std::strcmp (compression, "fl32") == 0;
    const bool little = compression != nullptr && std::strcmp (compression, "sowt") == 0;
    return form (type, concat ({ chunk ("COMM", commBody (channels, (juce::uint32) frames, bits, compression), true),
                                 ssnd (samples (frames, channels, bits, isFloat, ! little)) }));
}

/** What the framework's own readers make of the bytes: the decoding every valid file
    had before the import read through IRAudioReader. */
bool decodeDirectly (const Bytes& file, float* frames)
{
    // Asks the framework's own registered formats to pick a reader from the bytes; the stream
    // reads the vector in place.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (file.data(), file.size(), false)));

    if (reader == nullptr)
        return false;

    // The one-channel buffer is cleared first and filled from the reader's left channel only, so
    // frames the file lacks compare as zero.
    juce::AudioBuffer<float> buffer (1, irSampleCount);
    buffer.clear();
    reader->read (&buffer, 0, irSampleCount, 0, true, false);
    std::memcpy (frames, buffer.getReadPointer (0), sizeof (float) * irSampleCount);
    return true;
}

// The reader under test writes irSampleCount leading frames into frames when it accepts the file.
bool read (const Bytes& file, float* frames)
{
    return IRAudioReader::readLeadingFrames (file.data(), file.size(), frames, irSampleCount);
}
} // namespace

// Each case must first be accepted by the framework, which proves the file is valid. The reader's
// output is then compared to the framework's with memcmp, so any bit that differs fails, even
// where the floats would compare equal.
TEST (IRAudioReader, ValidFilesDecodeBitForBitAsTheFrameworkDecodesThem)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };

    // 700 stereo 24-bit frames, shared by the extensible PCM case and the metadata case.
    const Bytes pcm24 = samples (700, 2, 24, false, false);
    const Case cases[] = {
        { "WAV 8-bit", wav (1, 1, 8) },
        { "WAV 16-bit stereo", wav (1, 2, 16) },
        { "WAV 24-bit", wav (1, 1, 24) },
        { "WAV 32-bit integer", wav (1, 1, 32) },
        { "WAV 32-bit float", wav (3, 2, 32) },
        { "WAV short (100 frames)", wav (1, 1, 24, 100) },
        { "WAV long (10000 frames)", wav (1, 1, 16, 10000) },
        { "WAV 6 channels", wav (1, 6, 24) },
        { "WAV extensible PCM", riff (concat ({ chunk ("fmt ", extensibleFmt (2, 24, 1)), chunk ("data", pcm24) })) },
        { "WAV extensible float", riff (concat ({ chunk ("fmt ", extensibleFmt (1, 32, 3)), chunk ("data", samples (600, 1, 32, true, false)) })) },
        { "WAV with metadata around the data",
          riff (concat ({ chunk ("LIST", Bytes { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'c', 'a', 'b', 0 }),
                          chunk ("fmt ", fmtBody (1, 2, 48000, 24)), chunk ("bext", Bytes (602, 0x20)),
                          chunk ("data", pcm24), chunk ("cue ", Bytes (4, 0)) })) },
        { "WAV with an odd-sized chunk and its pad", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 44100, 24)), chunk ("junk", Bytes (3, 7)),
                                                                     chunk ("data", samples (601, 1, 24, false, false)) })) },
        { "WAV with no frames", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 44100, 16)), chunk ("data", {}) })) },
        { "AIFF 8-bit", aiff (1, 8) },
        { "AIFF 16-bit stereo", aiff (2, 16) },
        { "AIFF 24-bit", aiff (1, 24) },
        { "AIFF 32-bit", aiff (1, 32) },
        { "AIFC NONE", aiff (1, 24, 600, "AIFC", "NONE") },
        { "AIFC sowt", aiff (2, 16, 600, "AIFC", "sowt") },
        { "AIFC fl32", aiff (1, 32, 600, "AIFC", "fl32") },
        { "AIFF short", aiff (1, 16, 50) },
        { "AIFF with the sound before the common chunk and an offset",
          form ("AIFF", concat ({ chunk ("MARK", Bytes { 0, 0 }, true), ssnd (samples (600, 1, 16, false, true), 6),
                                  chunk ("COMM", commBody (1, 600, 16), true) })) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        float expected[irSampleCount], got[irSampleCount];
        ASSERT_TRUE (decodeDirectly (c.file, expected)) << "the case must be a file the framework reads";
        ASSERT_TRUE (read (c.file, got));
        // A byte comparison, not a tolerance: the decoding must match the framework's bit for bit.
        EXPECT_EQ (0, std::memcmp (expected, got, sizeof (got)));
        // The empty data chunk decodes to all zeros, so only the cases that carry audio are
        // checked for a non-zero frame.
        if (std::strcmp (c.name, "WAV with no frames") != 0)
        {
            EXPECT_NE (got[5], 0.0f) << "the case carries audio";
        }
    }
}

TEST (IRAudioReader, FormatsTheFrameworkRefusedOrMisreadAreDecodedByTheirDefinition)
{
    float got[irSampleCount];

    // 64-bit float WAV: each sample rounded to single precision.
    ASSERT_TRUE (read (wav (3, 2, 64), got));
    // Only channel 0 is compared, so a channel mix-up shows against value (0, k).
    for (int k = 0; k < irSampleCount; ++k)
        ASSERT_EQ (got[k], (float) value (0, k)) << k;

    // RF64 with its sizes in the ds64 chunk and placeholders in the others.
    const auto data = samples (600, 1, 24, false, false);
    Writer ds64;
    // The RIFF size is 4 for WAVE, plus 36 for ds64 (8-byte header and 28-byte body), plus 24 for
    // fmt (8 + 16), plus the 8-byte data header and the data. The fields after it are the data
    // size, 600 frames and an empty table count.
    ds64.le (4 + 36 + 24 + 8 + data.size(), 8).le (data.size(), 8).le (600, 8).le (0, 4);
    Writer body;
    // The data header is written by hand rather than with chunk, so its length can be the
    // placeholder. The 1800 data bytes need no pad.
    body.raw (chunk ("ds64", ds64.b)).raw (chunk ("fmt ", fmtBody (1, 1, 44100, 24))).tag ("data").le (0xffffffff, 4).raw (data);
    Writer rf64;
    rf64.tag ("RF64").le (0xffffffff, 4).tag ("WAVE").raw (body.b);

    float plain[irSampleCount];
    // The plain WAV carries the same 600 24-bit mono frames, so the RF64 file must decode to
    // identical bits.
    ASSERT_TRUE (read (wav (1, 1, 24), plain));
    ASSERT_TRUE (read (rf64.b, got));
    EXPECT_EQ (0, std::memcmp (plain, got, sizeof (got)));

    // A 24-bit value is its left-aligned integer times the single-precision 1 / 0x7fffffff.
    for (int k : { 0, 1, 100, 511 })
    {
        // The 24-bit code is rebuilt as the sample generator rounded it; multiplying by 256
        // left-aligns it in 32 bits before the scale is applied.
        const auto v = (int) std::llround (value (0, k) * 8388607.0);
        EXPECT_EQ (got[k], (float) (v * 256) * (1.0f / (float) 0x7fffffff)) << k;
    }
}

// Each file must be refused by both readIeadingFrames and makeUserIR, within two seconds, and
// without a single output value written.
TEST (IRAudioReader, DamagedAndHostileFilesAreRefusedQuickly)
{
    const auto fmt24 = chunk ("fmt ", fmtBody (1, 1, 44100, 24));
    const auto data24 = chunk ("data", samples (600, 1, 24, false, false));
    const auto comm24 = chunk ("COMM", commBody (1, 600, 24), true);
    const auto ssnd24 = ssnd (samples (600, 1, 24, false, true));

    // A chunk header claiming far more than the file holds.
    auto claims = [] (const char* id, juce::uint32 length, bool bigEndian = false) {
        Writer w;
        w.tag (id);
        bigEndian ? w.be (length, 4) : w.le (length, 4);
        w.zeros (16);
        return w.b;
    };

    // 5000 empty junk chunks of 8 bytes each, placed between the format and the data.
    Bytes manyChunks;
    for (int i = 0; i < 5000; ++i)
        manyChunks = concat ({ manyChunks, chunk ("junk", {}) });

    // Prefixes the fLaC marker to the given metadata blocks.
    auto flac = [] (const Bytes& blocks) { return concat ({ Bytes { 'f', 'L', 'a', 'C' }, blocks }); };
    Writer streamInfo;
    // Header 0x00000022 marks a block that is not last, of type 0, with length 34; the body that
    // follows is 2 + 2 + 6 + 4 + 20 = 34 bytes.
    streamInfo.be (0x00000022, 4).be (4096, 2).be (4096, 2).zeros (6).be (0x0ac442f0, 4).zeros (20);
    Writer hugeBlock;
    hugeBlock.be (0x84ffffff, 4).zeros (8); // last block, type 4, 16 MB claimed

    struct Case
    {
        const char* name;
        Bytes file;
    };

    // Each case breaks one thing about an otherwise plausible file: a missing or repeated chunk, a
    // wrong order, a length beyond the bytes present, an out-of-range channel count, depth or
    // rate, or an unsupported coding. The rate of -1 is written as 0xffffffff by le.
    const Case cases[] = {
        { "empty", {} },
        { "a RIFF header alone", Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0 } },
        { "no data chunk", riff (fmt24) },
        { "no format chunk", riff (data24) },
        { "data before format", riff (concat ({ data24, fmt24 })) },
        { "two data chunks", riff (concat ({ fmt24, data24, data24 })) },
        { "two format chunks", riff (concat ({ fmt24, fmt24, data24 })) },
        { "a format chunk of 14 bytes", riff (concat ({ chunk ("fmt ", Bytes (14, 1)), data24 })) },
        { "bext claiming 4 GB", riff (concat ({ fmt24, claims ("bext", 0xf0000000) })) },
        { "smpl claiming 4 GB", riff (concat ({ fmt24, data24, claims ("smpl", 0xffffffff) })) },
        { "inst claiming 2 GB", riff (concat ({ claims ("inst", 0x80000000) })) },
        { "cue claiming 1 GB", riff (concat ({ fmt24, claims ("cue ", 0x40000000) })) },
        { "data claiming 4 GB", riff (concat ({ fmt24, claims ("data", 0xfffffff0) })) },
        { "65535 channels", riff (concat ({ chunk ("fmt ", fmtBody (1, 65535, 44100, 24)), data24 })) },
        { "40000 channels", riff (concat ({ chunk ("fmt ", fmtBody (1, 40000, 44100, 16)), data24 })) },
        { "no channels", riff (concat ({ chunk ("fmt ", fmtBody (1, 0, 44100, 24)), data24 })) },
        { "bit depth 0", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 44100, 0)), data24 })) },
        { "bit depth 20", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 44100, 20)), data24 })) },
        { "bit depth 200", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 44100, 200)), data24 })) },
        { "64-bit integers", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 44100, 64)), data24 })) },
        { "16-bit float", riff (concat ({ chunk ("fmt ", fmtBody (3, 1, 44100, 16)), data24 })) },
        { "sample rate 0", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, 0, 24)), data24 })) },
        { "sample rate 4 GHz", riff (concat ({ chunk ("fmt ", fmtBody (1, 1, -1, 24)), data24 })) },
        { "ADPCM", riff (concat ({ chunk ("fmt ", fmtBody (2, 1, 44100, 4)), data24 })) },
        { "Ogg inside RIFF", riff (concat ({ chunk ("fmt ", fmtBody (0x6750, 1, 44100, 16)), data24 })) },
        { "extensible too short", riff (concat ({ chunk ("fmt ", fmtBody (0xfffe, 1, 44100, 24)), data24 })) },
        { "extensible of an unknown coding", riff (concat ({ chunk ("fmt ", extensibleFmt (1, 24, 2)), data24 })) },
        { "5000 chunks", riff (concat ({ fmt24, manyChunks, data24 })) },
        { "RF64 without ds64", riff (concat ({ fmt24, data24 }), "RF64") },
        { "AIFF without sound", form ("AIFF", comm24) },
        { "AIFF without common chunk", form ("AIFF", ssnd24) },
        { "AIFF 65535 channels", form ("AIFF", concat ({ chunk ("COMM", commBody (0xffff, 600, 24), true), ssnd24 })) },
        { "AIFF 3000 channels", form ("AIFF", concat ({ chunk ("COMM", commBody (3000, 600, 24), true), ssnd24 })) },
        { "AIFF bit depth 0", form ("AIFF", concat ({ chunk ("COMM", commBody (1, 600, 0), true), ssnd24 })) },
        { "AIFF bit depth 32767", form ("AIFF", concat ({ chunk ("COMM", commBody (1, 600, 32767), true), ssnd24 })) },
        { "AIFF bit depth 12", form ("AIFF", concat ({ chunk ("COMM", commBody (1, 600, 12), true), ssnd24 })) },
        { "AIFF rate 0", form ("AIFF", concat ({ chunk ("COMM", commBody (1, 600, 24, nullptr, 0), true), ssnd24 })) },
        { "AIFF absurd rate exponent", form ("AIFF", concat ({ chunk ("COMM", Writer().be (1, 2).be (600, 4).be (24, 2).be (0x7fff, 2).be (0xffffffff, 4).be (0, 4).b, true), ssnd24 })) },
        { "AIFF sound offset past its chunk", form ("AIFF", concat ({ comm24, chunk ("SSND", Writer().be (0x7ffffff0, 4).be (0, 4).b, true) })) },
        { "AIFF common chunk of 20 bytes", form ("AIFC", concat ({ chunk ("COMM", concat ({ commBody (1, 600, 24), Bytes (2, 0) }), true), ssnd24 })) },
        { "AIFC of an unknown coding", form ("AIFC", concat ({ chunk ("COMM", commBody (1, 600, 24, "ima4"), true), ssnd24 })) },
        { "AIFF MARK of 65535 markers", form ("AIFF", concat ({ comm24, claims ("MARK", 0x0001fffe, true) })) },
        { "AIFF COMT of 65535 notes", form ("AIFF", concat ({ comm24, ssnd24, claims ("COMT", 0x00ffff00, true) })) },
        { "AIFF sound claiming 4 GB", form ("AIFF", concat ({ comm24, claims ("SSND", 0xfffffff8, true) })) },
        { "FLAC without STREAMINFO", flac (hugeBlock.b) },
        { "FLAC block claiming 16 MB", flac (concat ({ streamInfo.b, hugeBlock.b })) },
        { "FLAC cut inside its metadata", flac (Bytes (streamInfo.b.begin(), streamInfo.b.begin() + 20)) },
        { "ID3 tag claiming 256 MB", Bytes { 'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f, 0, 0 } },
        { "not audio", Bytes (300, 'x') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        float got[irSampleCount];
        // A sentinel value, so any write made before the refusal shows in got[0].
        std::fill (std::begin (got), std::end (got), 1.5f);
        const auto start = std::chrono::steady_clock::now();

        EXPECT_FALSE (read (c.file, got));
        // makeUserIR must refuse the same bytes; the file name given to it plays no part in the
        // check.
        EXPECT_EQ (makeUserIR (c.file.data(), c.file.size(), "hostile.wav"), nullptr);
        // Lengths that claim gigabytes must be refused from the header, not found out by reading
        // or allocating.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2)) << "refused, not ground through";
        EXPECT_EQ (got[0], 1.5f) << "nothing written on refusal";
    }
}
