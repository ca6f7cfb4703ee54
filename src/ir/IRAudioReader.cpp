/*
 * Reads the leading frames of an audio file after checking its structure against the file's real
 * size. WAV, RF64 and AIFF/AIFC headers are walked chunk by chunk into a PcmLayout, and the wanted
 * frames are copied into a small little-endian WAV in memory. The framework's WAV reader then
 * decodes that WAV through decodeWith, with the original header's rate, channel count and length
 * passed in as Facts. Ogg Vorbis goes straight to decodeWith, and so does FLAC once its metadata
 * blocks are checked; both read through a non-owning view of the caller's stream.
 */
#include "ir/IRAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <memory>

namespace IRAudioReader
{
namespace
{
    using juce::int64;
    using juce::uint8;

    // The same cap readLeading puts on numFrames, so the buffers built from it stay small.
    constexpr int maxFramesPerRead = 65536;

    /** Where the sample frames of a WAV or AIFF file lie and how they are coded. */
    struct PcmLayout
    {
        int channels = 0;
        int bits = 0;
        int sampleRate = 0;
        bool isFloat = false;
        bool bigEndian = false;
        bool signed8 = false; // AIFF's 8-bit samples are signed, WAV's are offset by 128
        int64 dataStart = 0;
        int64 frames = 0;

        // bits is 8, 16, 24, 32 or 64 once a parser accepts it, so both sizes are whole bytes and
        // at least 1, and later divisions by them cannot be by zero.
        int bytesPerSample() const { return bits / 8; }
        int bytesPerFrame() const { return channels * bytesPerSample(); }
    };

    /** Random-access reads that never run past the end of the file. */
    class Source
    {
    public:
        explicit Source (juce::InputStream& s) : stream (s),
                                                 size (s.getTotalLength()) {}

        int64 getSize() const { return size; }

        bool read (int64 position, void* dest, int64 count)
        {
            // Compares count with size - position rather than adding position + count, so huge
            // values from a header cannot overflow past the check.
            if (position < 0 || count < 0 || position > size || count > size - position)
                return false;

            // Seeks before every read, so parsers may visit positions in any order; a short read
            // counts as failure.
            return stream.setPosition (position) && stream.read (dest, (int) count) == (int) count;
        }

        juce::InputStream& stream;

    private:
        const int64 size;
    };

    juce::uint32 le32 (const uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
    juce::uint16 le16 (const uint8* p) { return juce::ByteOrder::littleEndianShort (p); }
    juce::uint32 be32 (const uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
    juce::uint16 be16 (const uint8* p) { return juce::ByteOrder::bigEndianShort (p); }
    juce::uint64 le64 (const uint8* p) { return juce::ByteOrder::littleEndianInt64 (p); }

    bool is (const uint8* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

    bool rateIsSane (int64 rate) { return rate >= minSampleRate && rate <= maxSampleRate; }
    bool channelsAreSane (int64 n) { return n >= 1 && n <= maxChannels; }
    bool isIntegerDepth (int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

    //==============================================================================
    // WAVE_FORMAT_EXTENSIBLE names its coding by a GUID; these are the ones the framework
    // decodes (plain PCM, IEEE float, and PCM in the ambisonic GUID).
    bool isExtensibleSubFormat (const uint8* guid, juce::uint32 code)
    {
        static const uint8 standardTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        static const uint8 ambisonicTail[12] = { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

        // The first four bytes of the GUID carry the format code (1 PCM, 3 float); the remaining
        // twelve must match one of the known tails, and the ambisonic tail is accepted only with
        // code 1.
        if (le32 (guid) != code)
            return false;

        return std::memcmp (guid + 4, standardTail, 12) == 0 || (code == 1 && std::memcmp (guid + 4, ambisonicTail, 12) == 0);
    }

    // fmt is a zero-filled 40-byte copy of the chunk, so a 16-byte chunk reads zeros past its end;
    // the offsets are those of the standard WAVEFORMAT fields (tag, channels, rate, bits).
    bool parseWavFormat (const uint8* fmt, juce::uint32 length, PcmLayout& layout)
    {
        const int format = le16 (fmt);
        layout.channels = le16 (fmt + 2);
        const auto rate = (int64) le32 (fmt + 4);
        layout.bits = le16 (fmt + 14);

        if (format == 3)
            layout.isFloat = true;
        else if (format == 0xfffe)
        {
            // The sub-format GUID lies at offset 24..39, so an extensible chunk shorter than 40
            // bytes cannot name its coding.
            if (length < 40)
                return false;

            if (isExtensibleSubFormat (fmt + 24, 3))
                layout.isFloat = true;
            else if (! isExtensibleSubFormat (fmt + 24, 1))
                return false;
        }
        else if (format != 1)
            return false; // compressed codings (ADPCM, Ogg inside RIFF, ...) are not decoded

        if (! channelsAreSane (layout.channels) || ! rateIsSane (rate))
            return false;

        layout.sampleRate = (int) rate;
        // Float is accepted only at 32 or 64 bits, integer PCM only at 8, 16, 24 or 32.
        return layout.isFloat ? (layout.bits == 32 || layout.bits == 64) : isIntegerDepth (layout.bits);
    }

    bool parseWav (Source& src, PcmLayout& layout)
    {
        uint8 head[12];

        if (! src.read (0, head, 12) || ! is (head + 8, "WAVE"))
            return false;

        const bool isRF64 = is (head, "RF64");
        // The RIFF size counts from byte 8, so the file's logical end is 8 plus it, later clamped
        // to the real size.
        int64 end = 8 + (int64) le32 (head + 4);
        int64 pos = 12;
        int64 rf64DataLength = 0;

        if (isRF64)
        {
            // The 32-bit sizes are placeholders; the real ones sit in a ds64 chunk that
            // must come first.
            uint8 ds64[8 + 16];

            // The ds64 body must hold at least 28 bytes; only the RIFF and data sizes at offsets 8
            // and 16 are read.
            if (! src.read (pos, ds64, sizeof (ds64)) || ! is (ds64, "ds64") || le32 (ds64 + 4) < 28)
                return false;

            const auto length = (int64) le32 (ds64 + 4);
            const auto riffSize = le64 (ds64 + 8);
            const auto dataSize = le64 (ds64 + 16);

            const auto fileSize = (juce::uint64) src.getSize();
            // Both 64-bit sizes are clamped to the file size before being cast to signed, so a
            // size beyond the file cannot become negative or exceed what exists.
            end = 8 + (int64) juce::jmin (riffSize, fileSize);
            rf64DataLength = (int64) juce::jmin (dataSize, fileSize);
            // Skips the ds64 chunk and its pad byte, so the loop starts at the next chunk.
            pos += 8 + length + (length & 1);
        }

        end = juce::jmin (end, src.getSize());
        bool haveFormat = false, haveData = false;

        // A chunk is read only when its whole 8-byte header fits before end; maxChunks stops files
        // made of endless tiny chunks.
        for (int chunks = 0; pos + 8 <= end; ++chunks)
        {
            uint8 header[8];

            if (chunks >= maxChunks || ! src.read (pos, header, 8))
                return false;

            const auto body = pos + 8;
            auto length = (int64) le32 (header + 4);

            // In RF64 the data chunk's 32-bit length is a placeholder, so the length from ds64 is
            // used when it is non-zero.
            if (isRF64 && is (header, "data") && rf64DataLength > 0)
                length = rf64DataLength;

            // A chunk that claims more than the file holds is damaged or hostile; only its
            // pad byte may be missing at the very end.
            if (length > src.getSize() - body)
                return false;

            if (is (header, "fmt "))
            {
                uint8 fmt[40] = {};

                // A second format chunk is rejected, so the layout cannot change after the data
                // chunk was measured with it.
                if (haveFormat || length < 16 || ! src.read (body, fmt, juce::jmin<int64> (length, 40)) || ! parseWavFormat (fmt, (juce::uint32) length, layout))
                    return false;

                haveFormat = true;
            }
            else if (is (header, "data"))
            {
                // The data chunk must follow the format chunk: its frame count needs
                // bytesPerFrame. Example: 1000 bytes of stereo 24-bit give 1000 / 6 = 166 frames,
                // the 4 spare bytes dropped.
                if (! haveFormat || haveData)
                    return false;

                haveData = true;
                layout.dataStart = body;
                layout.frames = length / layout.bytesPerFrame();
            }

            // Chunks are padded to even lengths, so an odd length skips one extra byte.
            pos = body + length + (length & 1);
        }

        return haveFormat && haveData;
    }

    //==============================================================================
    /** The 80-bit extended sample rate of an AIFF COMM chunk, read as the framework does;
        false for a rate outside what it can represent. */
    bool aiffSampleRate (const uint8* ext, int64& rate)
    {
        // The exponent of the IEEE 80-bit extended value; the range keeps the shift below between
        // 30 and 2, so the top 32 mantissa bits give the integer rate.
        const int exponent = be16 (ext);

        if (exponent < 0x4000 || exponent > 0x401c)
            return false;

        // Example: 44100 is stored with exponent 0x400E and mantissa top bits 0xAC440000; the
        // shift is 16414 - 16398 = 16, giving 0xAC44 = 44100.
        rate = (int64) (be32 (ext + 2) >> (16414 - exponent));
        return true;
    }

    bool parseAiffCommon (const uint8* comm, juce::uint32 length, PcmLayout& layout, int64& frames)
    {
        // Read as signed 16 bits, so a count of 0x8000 or more turns negative and fails
        // channelsAreSane.
        layout.channels = (juce::int16) be16 (comm);
        frames = be32 (comm + 2);
        layout.bits = (juce::int16) be16 (comm + 6);
        int64 rate = 0;

        // The frame count is held to the int range before it is stored.
        if (! channelsAreSane (layout.channels) || frames > 0x7fffffff || ! aiffSampleRate (comm + 8, rate) || ! rateIsSane (rate))
            return false;

        layout.sampleRate = (int) rate;
        layout.bigEndian = true;

        if (length > 18)
        {
            // Compressed AIFC names its coding; an 18-byte COMM is plain big-endian PCM.
            if (length < 22)
                return false;

            const uint8* type = comm + 18;

            // sowt is little-endian PCM, fl32/FL32 is float, NONE and twos stay big-endian PCM;
            // every other compression type is refused.
            if (is (type, "sowt"))
                layout.bigEndian = false;
            else if (is (type, "fl32") || is (type, "FL32"))
                layout.isFloat = true;
            else if (! is (type, "NONE") && ! is (type, "twos"))
                return false;
        }

        // AIFF 8-bit samples are signed, so rebuildAsWav flips them to WAV's offset form.
        layout.signed8 = true;
        return layout.isFloat ? layout.bits == 32 : isIntegerDepth (layout.bits);
    }

    bool parseAiff (Source& src, PcmLayout& layout)
    {
        uint8 head[12];

        if (! src.read (0, head, 12) || ! (is (head + 8, "AIFF") || is (head + 8, "AIFC")))
            return false;

        // The FORM size also counts from byte 8 and is clamped to the real file size.
        const auto end = juce::jmin (8 + (int64) be32 (head + 4), src.getSize());
        int64 pos = 12, commFrames = 0, ssndStart = 0, ssndBytes = 0;
        bool haveCommon = false, haveSound = false;

        for (int chunks = 0; pos + 8 <= end; ++chunks)
        {
            uint8 header[8];

            if (chunks >= maxChunks || ! src.read (pos, header, 8))
                return false;

            const auto body = pos + 8;
            const auto length = (int64) be32 (header + 4);

            if (length > src.getSize() - body)
                return false;

            if (is (header, "COMM"))
            {
                uint8 comm[22] = {};

                // The copy takes at most 22 bytes: the 18 common fields plus the four-byte
                // compression type of AIFC.
                if (haveCommon || length < 18 || ! src.read (body, comm, juce::jmin<int64> (length, 22)) || ! parseAiffCommon (comm, (juce::uint32) length, layout, commFrames))
                    return false;

                haveCommon = true;
            }
            else if (is (header, "SSND"))
            {
                uint8 ssnd[8];

                if (haveSound || length < 8 || ! src.read (body, ssnd, 8))
                    return false;

                // The SSND offset skips bytes before the first sample frame; it must leave the
                // 8-byte offset/block-size header plus the offset inside the chunk.
                const auto offset = (int64) be32 (ssnd);

                if (offset > length - 8)
                    return false;

                haveSound = true;
                ssndStart = body + 8 + offset;
                // Only the byte count is kept; frames are computed after the loop because COMM may
                // come after SSND.
                ssndBytes = length - 8 - offset;
            }

            // Chunks start on even positions.
            pos = body + length;
            pos += pos & 1;
        }

        if (! haveCommon || ! haveSound)
            return false;

        layout.dataStart = ssndStart;
        // The smaller of COMM's claim and what the sound chunk holds, so a COMM that overstates
        // its frames cannot send reads past the samples.
        layout.frames = juce::jmin (commFrames, ssndBytes / layout.bytesPerFrame());
        return true;
    }

    //==============================================================================
    /**
        A little-endian WAV of the first frames of the first `keep` channels, coded as
        the source was (64-bit float becomes 32-bit float), for the framework's WAV reader.
    */
    bool rebuildAsWav (Source& src, const PcmLayout& layout, int numFrames, int keep, juce::MemoryBlock& out)
    {
        // May be fewer than numFrames; the WAV reader then yields zeros for the rest.
        const auto frames = (int) juce::jmin<int64> (layout.frames, numFrames);
        const int inBytes = layout.bytesPerSample();
        // 64-bit float is narrowed to 32 bits; every other depth is kept as it is.
        const int outBytes = juce::jmin (inBytes, 4);
        const int stride = layout.bytesPerFrame();
        const int outFrameBytes = keep * outBytes;

        // At least one byte, so an empty sound chunk still gives a valid buffer and the read below
        // is skipped.
        juce::HeapBlock<uint8> raw ((size_t) juce::jmax (1, frames * stride));

        if (frames > 0 && ! src.read (layout.dataStart, raw, (int64) frames * stride))
            return false;

        const auto dataBytes = (juce::uint32) (frames * outFrameBytes);
        juce::MemoryOutputStream wav (out, false);
        wav.write ("RIFF", 4);
        // 36 is the "WAVE" tag plus the 24-byte fmt chunk plus the data header. Example: 512 mono
        // 16-bit frames give 1024 data bytes and a RIFF size of 1060.
        wav.writeInt ((int) (36 + dataBytes + (dataBytes & 1)));
        wav.write ("WAVEfmt ", 8);
        wav.writeInt (16);
        wav.writeShort (layout.isFloat ? 3 : 1);
        wav.writeShort ((short) keep);
        wav.writeInt (layout.sampleRate);
        wav.writeInt (layout.sampleRate * outFrameBytes);
        wav.writeShort ((short) outFrameBytes);
        wav.writeShort ((short) (outBytes * 8));
        wav.write ("data", 4);
        wav.writeInt ((int) dataBytes);

        for (int k = 0; k < frames * keep; ++k)
        {
            // Sample k of the output is channel k % keep of frame k / keep, so only the first keep
            // channels of each source frame are copied.
            const uint8* s = raw + (size_t) (k / keep) * (size_t) stride + (size_t) (k % keep) * (size_t) inBytes;
            uint8 sample[8];

            for (int b = 0; b < inBytes; ++b)
                sample[b] = layout.bigEndian ? s[inBytes - 1 - b] : s[b];

            if (inBytes == 8)
            {
                const auto wideBits = le64 (sample);
                double wide;
                std::memcpy (&wide, &wideBits, 8);
                const auto narrow = (float) wide;
                juce::uint32 narrowBits;
                std::memcpy (&narrowBits, &narrow, 4);
                const auto out32 = juce::ByteOrder::swapIfBigEndian (narrowBits);
                std::memcpy (sample, &out32, 4);
            }
            else if (inBytes == 1 && layout.signed8)
            {
                // Flipping the top bit turns a signed 8-bit sample into WAV's offset-by-128 form
                // (0x80 becomes 0x00).
                sample[0] ^= 0x80;
            }

            wav.write (sample, (size_t) outBytes);
        }

        // Pads odd data to an even length, matching the RIFF size written above.
        if (dataBytes & 1)
            wav.writeByte (0);

        wav.flush();
        return true;
    }

    /** What the file says of itself, for the caller; the frames come from the decoder. */
    struct Facts
    {
        double sampleRate = 0;
        int channels = 0;
        int64 frames = 0;
    };

    bool decodeWith (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream, int numFrames, Channels which,
                     const Facts* known, Audio& out)
    {
        // With false, a reader that fails to open leaves the stream alone, so the unique_ptr still
        // deletes it when this returns false.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), false));

        if (reader == nullptr)
            return false;

        // Released only after success, so the stream is deleted exactly once.
        stream.release(); // the reader owns it now

        const int channels = (int) reader->numChannels;

        // The rate check applies to Ogg and FLAC only; for WAV and AIFF `known` is given and its
        // rate already passed the parser.
        if (channels < 1 || channels > maxChannels || (known == nullptr && ! rateIsSane ((int64) reader->sampleRate)))
            return false;

        // A mix needs every channel's samples; otherwise only the first is read.
        juce::AudioBuffer<float> buffer (which == Channels::mix ? channels : 1, numFrames);
        buffer.clear();

        // Reading past the end of the audio yields zeros, which is what a short file wants.
        if (! reader->read (&buffer, 0, numFrames, 0, true, which == Channels::mix))
            return false;

        // Channel 0 is copied first and, for a mix, the others are added in and the sum divided by
        // the count; a stereo frame of 0.5 and -0.1 becomes 0.2.
        out.frames.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + numFrames);

        if (which == Channels::mix && channels > 1)
        {
            for (int ch = 1; ch < channels; ++ch)
                for (int k = 0; k < numFrames; ++k)
                    out.frames[(size_t) k] += buffer.getSample (ch, k);

            for (auto& f : out.frames)
                f /= (float) channels;
        }

        // The rebuilt WAV holds only the frames read and maybe fewer channels, so the rate,
        // channel count and length come from the original header.
        if (known != nullptr)
        {
            out.sampleRate = known->sampleRate;
            out.channels = known->channels;
            out.length = known->frames;
        }
        else
        {
            out.sampleRate = reader->sampleRate;
            out.channels = channels;
            out.length = juce::jmax<int64> (0, reader->lengthInSamples);
        }

        return true;
    }

    bool readPcm (Source& src, bool aiff, int numFrames, Channels which, Audio& out)
    {
        PcmLayout layout;

        if (! (aiff ? parseAiff (src, layout) : parseWav (src, layout)))
            return false;

        juce::MemoryBlock wav;

        // A mix keeps all channels of each frame; otherwise only the first is kept.
        if (! rebuildAsWav (src, layout, numFrames, which == Channels::mix ? layout.channels : 1, wav))
            return false;

        const Facts facts { (double) layout.sampleRate, layout.channels, layout.frames };
        juce::WavAudioFormat format;
        return decodeWith (format, std::make_unique<juce::MemoryInputStream> (wav, false), numFrames, which, &facts, out);
    }

    //==============================================================================
    /** The position of "fLaC" after an optional ID3v2 tag, or -1. */
    int64 flacStart (Source& src)
    {
        uint8 head[10];

        if (! src.read (0, head, 10))
            return -1;

        int64 start = 0;

        // An ID3v2 header is 10 bytes: "ID3", version, flags at byte 5 and a size in bytes 6..9.
        if (std::memcmp (head, "ID3", 3) == 0)
        {
            // The tag's size is four 7-bit bytes, and a footer may follow it.
            if (((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0)
                return -1;

            // Each size byte adds 7 bits. Example: size bytes 00 00 02 01 give 2 * 128 + 1 = 257,
            // so fLaC is looked for at 267.
            start = 10 + ((int64) head[6] << 21 | (int64) head[7] << 14 | (int64) head[8] << 7 | (int64) head[9]);

            if ((head[5] & 0x10) != 0)
                start += 10;

            // Reuses head for the four bytes at the found position, which the check below then
            // compares.
            if (! src.read (start, head, 4))
                return -1;
        }

        return is (head, "fLaC") ? start : -1;
    }

    /** Every metadata block inside the file, STREAMINFO first and sane. */
    bool flacMetadataIsSound (Source& src, int64 pos)
    {
        // Skips the four-byte "fLaC" marker to the first block header.
        pos += 4;

        for (int blocks = 0; blocks < maxChunks; ++blocks)
        {
            uint8 header[4];

            if (! src.read (pos, header, 4))
                return false;

            const bool last = (header[0] & 0x80) != 0;
            const int type = header[0] & 0x7f;
            const int64 length = (int64) header[1] << 16 | (int64) header[2] << 8 | header[3];

            // Type 127 is invalid, STREAMINFO (type 0) must be the first block and only the first,
            // and the 24-bit length must fit in what is left of the file.
            if (type == 127 || (blocks == 0) != (type == 0) || length > src.getSize() - pos - 4)
                return false;

            if (type == 0)
            {
                uint8 info[34];

                if (length != 34 || ! src.read (pos + 4, info, 34))
                    return false;

                const int maxBlockSize = (info[2] << 8) | info[3];
                // The rate is 20 bits spanning bytes 10..12. Example: 0A C4 4x give 0xA000 + 0xC40
                // + 4 = 0xAC44 = 44100.
                const int64 rate = (int64) info[10] << 12 | (int64) info[11] << 4 | info[12] >> 4;

                if (maxBlockSize < 16 || ! rateIsSane (rate))
                    return false;
            }

            pos += 4 + length;

            if (last)
                return true;
        }

        // No block marked last within maxChunks blocks means the metadata is refused.
        return false;
    }
} // namespace

//==============================================================================
bool readLeading (juce::InputStream& file, int numFrames, Channels which, Audio& out)
{
    // 12 bytes is the smallest RIFF or FORM header the parsers read.
    if (numFrames < 1 || numFrames > maxFramesPerRead || file.getTotalLength() < 12)
        return false;

    Source src (file);
    uint8 magic[4];

    if (! src.read (0, magic, 4))
        return false;

    // Dispatch is by the first four bytes only; file names and extensions play no part.
    if (is (magic, "RIFF") || is (magic, "RF64"))
        return readPcm (src, false, numFrames, which, out);

    if (is (magic, "FORM"))
        return readPcm (src, true, numFrames, which, out);

    // The decoders below read through a view of the caller's stream, which they
    // may own and delete without taking the stream with them.
    auto view = [&file] { return std::make_unique<juce::SubregionStream> (&file, 0, -1, false); };

    if (is (magic, "OggS"))
    {
        juce::OggVorbisAudioFormat ogg;
        return decodeWith (ogg, view(), numFrames, which, nullptr, out);
    }

    // Anything that is not RIFF, RF64, FORM or OggS is tried as FLAC, with or without an ID3v2
    // tag, and refused otherwise.
    const auto flac = flacStart (src);

    if (flac >= 0 && flacMetadataIsSound (src, flac))
    {
        juce::FlacAudioFormat format;
        return decodeWith (format, view(), numFrames, which, nullptr, out);
    }

    return false;
}

bool readLeadingFrames (juce::InputStream& file, float* dest, int numFrames)
{
    Audio audio;

    if (dest == nullptr || ! readLeading (file, numFrames, Channels::first, audio))
        return false;

    // audio.frames holds exactly numFrames values after success, and dest is written only then, so
    // a failure leaves it untouched.
    std::memcpy (dest, audio.frames.data(), sizeof (float) * (size_t) numFrames);
    return true;
}

bool readLeadingFrames (const void* data, size_t size, float* dest, int numFrames)
{
    if (data == nullptr || size == 0)
        return false;

    // The stream does not copy the bytes, so `data` must stay valid for the call.
    juce::MemoryInputStream in (data, size, false);
    return readLeadingFrames (in, dest, numFrames);
}
} // namespace IRAudioReader
