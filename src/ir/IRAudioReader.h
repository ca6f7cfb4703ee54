#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    Reads the first frames of an audio file's first channel for the impulse-response
    import, without letting a damaged or hostile file near code that trusts it.

    The framework's WAV and AIFF readers believe every size, channel count and bit
    depth a header claims: a few dozen bytes can make them allocate gigabytes, write
    outside a stack buffer, divide by zero or loop for ever. So WAV (RIFF and RF64) and
    AIFF/AIFC files are parsed here: every chunk must lie inside the file, there must
    be exactly one format chunk and one sample chunk, the channel count, sample coding
    and sample rate must be ones real audio uses. From what passes, a minimal mono WAV
    holding only the frames wanted is rebuilt and decoded by the framework's WAV
    reader, so the samples are exactly what that reader always delivered: an integer
    sample left-aligned into 32 bits times the single-precision 1 / 0x7fffffff, float
    samples as they are. 64-bit float WAV samples are rounded to single precision.

    FLAC files (optionally behind an ID3v2 tag) have their metadata blocks checked
    against the file's size first; FLAC and Ogg Vorbis are then decoded by their
    reference libraries through the framework.
*/
namespace IRAudioReader
{
/** Limits of what the import accepts; real impulse responses lie far inside them. */
constexpr int maxChannels = 64;
constexpr int minSampleRate = 1000;
constexpr int maxSampleRate = 768000;
/** No real file has more chunks or metadata blocks than this. */
constexpr int maxChunks = 4096;

/** Which of a file's channels the frames are taken from. */
enum class Channels
{
    first, // the first (the left of a stereo file)
    mix    // every channel, averaged
};

/** The leading frames of a file and what the file says of itself. */
struct Audio
{
    double sampleRate = 0;
    int channels = 0;
    /** Frames in the whole file, as its header gives them. */
    juce::int64 length = 0;
    /** The frames read: the first channel or the mix, zeros past the end of the audio. */
    std::vector<float> frames;
};

/**
    Reads frames 0 .. numFrames-1 of the file's first channel or of all its channels
    averaged, with its sample rate and channel count. `file` must know its length; it
    is read from position 0 and only as far as needed. Returns false for anything that
    cannot be read safely; numFrames is at most 65536.
*/
bool readLeading (juce::InputStream& file, int numFrames, Channels, Audio& out);

/**
    Fills dest[0 .. numFrames-1] with frames 0 .. numFrames-1 of the file's first
    channel, zeros past the end of its audio. `file` must know its length; it is read
    from position 0 and only as far as needed. Returns false, with dest untouched, for
    anything that cannot be read safely; numFrames is at most 65536.
*/
bool readLeadingFrames (juce::InputStream& file, float* dest, int numFrames);

/** The same for a file's bytes in memory. */
bool readLeadingFrames (const void* data, size_t size, float* dest, int numFrames);
} // namespace IRAudioReader
