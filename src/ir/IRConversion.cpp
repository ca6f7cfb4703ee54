/*
 * Turns audio file bytes into the reversed sample block and digest of an IRRecord. decode reads
 * the first channel or a mix through IRAudioReader; a 44.1 kHz file is copied as it is, other
 * rates are read again at a length that covers the resampler's filter and converted with
 * libsamplerate. storeSamples reverses the frames into the record and refreshes its digest, and
 * the report, when asked for, gathers the rate, channels and frames used into a sentence for the
 * user.
 */
#include "ir/IRConversion.h"
#include "ir/IRAudioReader.h"

#include <samplerate.h>

#include <cmath>
#include <cstring>

namespace
{
bool storeSamples (const float* frames, IRRecord& record)
{
    // The frames go in reverse: the last frame read becomes samples[0].
    for (int i = 0; i < irSampleCount; ++i)
        record.samples[i] = frames[irSampleCount - 1 - i];

    updateIRDigest (record);
    return true;
}

juce::String rateText (double rate)
{
    // "48 kHz", "44.1 kHz", "22.05 kHz"
    return juce::String (rate / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz";
}

juce::String channelsText (int channels)
{
    if (channels == 1)
        return "mono";

    return channels == 2 ? juce::String ("stereo") : juce::String (channels) + " channels";
}

juce::String takenText (int channels, IRChannels which)
{
    if (channels == 1)
        return {};

    if (which == IRChannels::mix)
        return channels == 2 ? ", both channels mixed" : ", all channels mixed";

    return channels == 2 ? ", left channel" : ", first channel";
}

/** The frames a file holds, counted at the unit's rate. */
juce::int64 framesAtUnitRate (const IRAudioReader::Audio& audio)
{
    // Example: 1000 frames at 48 kHz give floor(1000 * 44100 / 48000) = floor(918.75) = 918
    // frames.
    return (juce::int64) std::floor ((double) audio.length * irSampleRate / audio.sampleRate);
}

bool decode (juce::InputStream& file, IRRecord& record, IRChannels which, IRImportReport* report)
{
    using namespace IRAudioReader;
    const auto channels = which == IRChannels::mix ? Channels::mix : Channels::first;

    Audio audio;

    if (! readLeading (file, irSampleCount, channels, audio))
        return false;

    const double rate = audio.sampleRate;
    float frames[irSampleCount] {};

    if (rate == irSampleRate)
    {
        // Taken as they are, bit for bit.
        std::memcpy (frames, audio.frames.data(), sizeof (frames));
    }
    else
    {
        // Enough input for 512 output frames and the converter's filter beyond them;
        // past the end of the audio the reader gives silence.
        const double ratio = irSampleRate / rate;
        // Example for 48 kHz: ratio 0.91875, so ceil(512 / 0.91875) = 558 frames plus ceil(256 /
        // 0.91875) = 279 for the filter, 837 in all.
        const int wanted = (int) std::ceil (irSampleCount / ratio) + (int) std::ceil (256.0 / juce::jmin (1.0, ratio));

        // The first read moved the stream, so it is rewound; a stream that cannot seek fails the
        // import. 65536 is the reader's limit.
        if (! file.setPosition (0) || ! readLeading (file, juce::jmin (wanted, 65536), channels, audio))
            return false;

        // Room for every output frame the ratio can give plus a margin of 64.
        std::vector<float> out ((size_t) std::ceil ((double) audio.frames.size() * ratio) + 64);

        SRC_DATA data {};
        data.data_in = audio.frames.data();
        data.input_frames = (long) audio.frames.size();
        data.data_out = out.data();
        data.output_frames = (long) out.size();
        data.src_ratio = ratio;
        data.end_of_input = 1;

        // end_of_input makes the converter flush its filter tail; fewer than a full block of
        // output frames fails the import.
        if (src_simple (&data, SRC_SINC_BEST_QUALITY, 1) != 0 || data.output_frames_gen < irSampleCount)
            return false;

        std::memcpy (frames, out.data(), sizeof (frames));
    }

    storeSamples (frames, record);

    if (report != nullptr)
    {
        report->sampleRate = rate;
        report->channels = audio.channels;
        // The file's own length at 44.1 kHz, or its length converted to that rate, capped at the
        // block size.
        report->samples = (int) juce::jmin<juce::int64> (irSampleCount, rate == irSampleRate ? audio.length : framesAtUnitRate (audio));

        auto text = rateText (rate) + " " + channelsText (audio.channels);

        if (rate != irSampleRate)
            text << juce::String::fromUTF8 (" \xe2\x86\x92 ") << rateText (irSampleRate); // an arrow

        text << takenText (audio.channels, which) << ", " << report->samples << " samples";

        if (report->samples < irSampleCount)
            text << " and silence to " << irSampleCount;

        report->text = text;
    }

    return true;
}
} // namespace

bool decodeIRSamples (const void* data, size_t size, IRRecord& record, IRChannels which, IRImportReport* report)
{
    if (data == nullptr || size == 0)
        return false;

    juce::MemoryInputStream in (data, size, false);
    return decode (in, record, which, report);
}

bool decodeIRSamples (juce::InputStream& file, IRRecord& record, IRChannels which, IRImportReport* report)
{
    return decode (file, record, which, report);
}

std::unique_ptr<IRRecord> makeUserRecord (const juce::String& name)
{
    auto record = std::make_unique<IRRecord>();
    std::memset (record.get(), 0, sizeof (IRRecord));
    setIRField (record->name, name);
    setIRField (record->displayName, name);
    record->isBuiltIn = 0;
    return record;
}

std::unique_ptr<IRRecord> makeUserIR (const void* data, size_t size, const juce::String& name, IRChannels which)
{
    auto record = makeUserRecord (name);
    return decodeIRSamples (data, size, *record, which) ? std::move (record) : nullptr;
}
