/*
 * Checks the path from audio file bytes to an IRRecord. makeUserIR and decodeIRSamples turn a file
 * into 512 stored samples in reversed order, so stored element 511 - k holds frame k. A response
 * at another rate is resampled to 44.1 kHz, and its channels are taken or mixed as asked.
 * importIRFile puts the record into an IR_DataList slot, saves the list and hands the record to an
 * upload callback; a file that fails to decode leaves the slot, the callback and the saved list
 * untouched. The fixture's writeAudio writes real files into a folder, and the tests read them
 * back from there.
 */
#include "ir/IRConversion.h"
#include "ir/IRListFile.h"
#include "IRTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Supplies the folder, writeAudio and configFile that the import tests use.
class IRImport : public irtest::IRFileFixture
{};

// Exactly representable at 16 bits and above, and different at every frame that matters.
float ramp (int, int k)
{
    // Values run from -125/256 to 125/256 in steps of 1/256 and repeat after 251 frames; frame 0
    // gives -125/256.
    return (float) ((k % 251) - 125) / 256.0f;
}

using irtest::wav24;

// A failed load is recorded by EXPECT, but the empty block is still passed on to makeUserIR.
std::unique_ptr<IRRecord> decodeFile (const juce::File& f)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (f.loadFileAsData (bytes));
    return makeUserIR (bytes.getData(), bytes.getSize(), f.getFileName());
}
} // namespace

TEST_F (IRImport, ConvertsEveryFormatAt44100ToTheFirst512FramesOfTheLeftChannelReversed)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    struct Case
    {
        juce::AudioFormat* format;
        const char* file;
        int frames, channels;
        double rate;
        int bits;
    };

    const Case cases[] = {
        { &wav, "mono24.wav", 2000, 1, 44100, 24 },
        { &wav, "mono16.wav", 2000, 1, 44100, 16 },
        { &wav, "float32.wav", 2000, 1, 44100, 32 },
        { &wav, "stereo.wav", 2000, 2, 44100, 24 },
        { &wav, "long.wav", 10000, 1, 44100, 16 },
        { &wav, "short.wav", 100, 1, 44100, 24 },
        { &aiff, "cab.aiff", 1000, 1, 44100, 24 },
        { &flac, "cab.flac", 1000, 2, 44100, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // The right channel is far from the left so a channel mix-up shows.
        const auto file = writeAudio (*c.format, c.file, c.frames, c.channels, c.rate, c.bits,
                                      [] (int ch, int k) { return ch == 0 ? ramp (ch, k) : 0.75f; });
        const auto record = decodeFile (file);
        ASSERT_NE (record, nullptr);

        // Both names are the file name. The digest is md5Hex over the first 512 stored samples.
        EXPECT_EQ (irFieldText (record->name), c.file);
        EXPECT_EQ (irFieldText (record->displayName), c.file);
        EXPECT_EQ (record->isBuiltIn, 0);
        EXPECT_EQ (irFieldText (record->md5), md5Hex (record->samples, 512));

        // Stored element i holds frame 511 - i. Frames past the end of the file are zero: for
        // short.wav's 100 frames, elements 0 to 411 are zero.
        for (int i = 0; i < irSampleCount; ++i)
        {
            const int k = 511 - i;
            const float expected = k < c.frames ? ramp (0, k) : 0.0f;
            ASSERT_FLOAT_EQ (record->samples[i], expected) << "element " << i;
        }
    }
}

TEST_F (IRImport, AResponseAtAnotherRateIsResampledSoTheCabinetKeepsItsLengthAndPitch)
{
    // Taken as 44.1 kHz, a 48 kHz response plays 9 % short and high: a click 10 ms in
    // would come 0.8 ms early and a 1 kHz tone would sound at 1088 Hz.
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const double pi = juce::MathConstants<double>::pi;

    struct Case
    {
        juce::AudioFormat* format;
        const char* file;
        double rate;
        int bits;
    };

    const Case cases[] = {
        { &wav, "cab48k.wav", 48000, 24 },
        { &wav, "cab96k.wav", 96000, 24 },
        { &flac, "cab88k.flac", 88200, 16 },
        { &wav, "cab32k.wav", 32000, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const int frames = (int) c.rate; // a second, so the converter never runs out

        // A click 10 ms in; a 1 kHz tone in the right channel.
        const auto clickAt = (int) std::lround (0.01 * c.rate);
        const auto click = writeAudio (*c.format, juce::String ("click_") + c.file, frames, 2, c.rate, c.bits,
                                       [clickAt] (int ch, int k) { return ch == 0 && k == clickAt ? 0.5f : 0.0f; });
        auto record = decodeFile (click);
        ASSERT_NE (record, nullptr);

        // Searches in frame order through the reversed array; the strict comparison keeps the
        // first of two equal peaks.
        int peak = 0;
        for (int k = 0; k < irSampleCount; ++k)
            if (std::abs (record->samples[511 - k]) > std::abs (record->samples[511 - peak]))
                peak = k;

        EXPECT_EQ (peak, 441) << "10 ms at 44.1 kHz";
        // A lower target rate scales the click by 44100 / rate (0.5 * 0.919 ≈ 0.46 from 48 kHz),
        // while the 32 kHz case keeps 0.5.
        EXPECT_NEAR (record->samples[511 - peak], 0.5f * (float) std::min (1.0, 44100.0 / c.rate), 0.05f);

        const auto tone = writeAudio (*c.format, juce::String ("tone_") + c.file, frames, 2, c.rate, c.bits,
                                      [&] (int ch, int k) { return ch == 1 ? (float) (0.5 * std::sin (2.0 * pi * 1000.0 * k / c.rate)) : 0.0f; });
        juce::MemoryBlock bytes;
        ASSERT_TRUE (tone.loadFileAsData (bytes));
        auto right = std::make_unique<IRRecord>();
        IRImportReport report;
        // The left channel is silent and the right carries the tone, so mixing the two halves its
        // 0.5 amplitude to 0.25.
        ASSERT_TRUE (decodeIRSamples (bytes.getData(), bytes.getSize(), *right, IRChannels::mix, &report));

        // Past the converter's start-up, the tone at the unit's rate (halved by the mix).
        for (int k = 200; k < irSampleCount; ++k)
            ASSERT_NEAR (right->samples[511 - k], 0.25 * std::sin (2.0 * pi * 1000.0 * k / 44100.0), 0.01) << "frame " << k;

        // The report gives the source rate and channel count, not the converted ones.
        EXPECT_EQ (report.sampleRate, c.rate);
        EXPECT_EQ (report.channels, 2);
        EXPECT_EQ (report.samples, 512);
    }
}

TEST_F (IRImport, TheChannelsAreTakenAsChosenAndTheUserIsToldWhatWasDone)
{
    juce::WavAudioFormat wav;
    // The separator the report text puts between a source rate and 44.1 kHz.
    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");

    struct Case
    {
        const char* file;
        int frames, channels;
        double rate;
        IRChannels which;
        float rightChannel; // every frame of the second channel (and of any further one)
        juce::String says;
    };

    const Case cases[] = {
        { "stereo.wav", 2000, 2, 44100, IRChannels::first, 0.75f, "44.1 kHz stereo, left channel, 512 samples" },
        { "mixed.wav", 2000, 2, 44100, IRChannels::mix, 0.75f, "44.1 kHz stereo, both channels mixed, 512 samples" },
        { "mono.wav", 2000, 1, 44100, IRChannels::mix, 0.0f, "44.1 kHz mono, 512 samples" },
        { "four.wav", 2000, 4, 44100, IRChannels::mix, 0.25f, "44.1 kHz 4 channels, all channels mixed, 512 samples" },
        { "short.wav", 100, 1, 44100, IRChannels::first, 0.0f, "44.1 kHz mono, 100 samples and silence to 512" },
        { "rate48k.wav", 48000, 2, 48000, IRChannels::first, 0.75f, "48 kHz stereo" + arrow + "44.1 kHz, left channel, 512 samples" },
        { "short22k.wav", 200, 1, 22050, IRChannels::first, 0.0f, "22.05 kHz mono" + arrow + "44.1 kHz, 400 samples and silence to 512" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = writeAudio (wav, c.file, c.frames, c.channels, c.rate, 24,
                                      [&c] (int ch, int k) { return ch == 0 ? ramp (ch, k) : c.rightChannel; });
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        IRRecord record {};
        IRImportReport report;
        ASSERT_TRUE (decodeIRSamples (bytes.getData(), bytes.getSize(), record, c.which, &report));
        EXPECT_EQ (report.text, c.says);

        // Resampled cases are checked only by their report text; the 44.1 kHz cases are also
        // checked frame by frame.
        if (c.rate != 44100)
            continue;

        for (int k = 0; k < irSampleCount; ++k)
        {
            const float left = k < c.frames ? ramp (0, k) : 0.0f;
            // The sum of the other channels. For four.wav that is 3 * 0.25 = 0.75, so the mix is
            // (left + 0.75) / 4.
            const float others = k < c.frames ? c.rightChannel * (float) (c.channels - 1) : 0.0f;
            const float expected = c.which == IRChannels::mix ? (left + others) / (float) c.channels : left;
            ASSERT_NEAR (record.samples[511 - k], expected, 1.0e-6f) << "frame " << k;
        }
    }
}

TEST (IRConversion, A24BitValueBecomesItsLeftAlignedIntegerTimesTheFixedScale)
{
    // Covers zero, ±1, both ends of the 24-bit range and a few arbitrary codes.
    const std::vector<int> frames { 0, 1, -1, 8388607, -8388608, 0x123456, -0x654321, 4096, 777 };
    const auto bytes = wav24 (frames);
    IRRecord record {};

    ASSERT_TRUE (decodeIRSamples (bytes.getData(), bytes.getSize(), record));

    for (size_t k = 0; k < frames.size(); ++k)
    {
        // Multiplying by 256 left-aligns the 24-bit value in 32 bits: 1 becomes 256, and -8388608
        // becomes -2147483648.
        const float expected = (float) (frames[k] * 256) * 4.656612873077393e-10f;
        EXPECT_EQ (record.samples[511 - k], expected) << "frame " << k;
    }

    // The 502 elements before the nine written frames stand for frames past the end of the file
    // and must be exactly zero.
    for (int i = 0; i < 511 - (int) frames.size(); ++i)
        ASSERT_EQ (record.samples[i], 0.0f);
}

TEST (IRConversion, TheDigestIgnoresFramesBeyond127OfTheStoredOrder)
{
    // Stored elements 0..127 are frames 511..384; frames 0..383 are outside the digest.
    std::vector<int> a (600), b (600);

    // The values run from -200000 at frame 0 to 399000 at frame 599, all within 24 bits.
    for (int k = 0; k < 600; ++k)
        a[(size_t) k] = b[(size_t) k] = k * 1000 - 200000;

    // Changes only frames 0 to 383, all outside the digest, so the samples differ while the digest
    // stays the same.
    for (int k = 0; k < 384; ++k)
        b[(size_t) k] = -a[(size_t) k] + 17;

    const auto wa = wav24 (a), wb = wav24 (b);
    auto ra = makeUserIR (wa.getData(), wa.getSize(), "a.wav");
    auto rb = makeUserIR (wb.getData(), wb.getSize(), "b.wav");
    ASSERT_NE (ra, nullptr);
    ASSERT_NE (rb, nullptr);
    EXPECT_NE (0, std::memcmp (ra->samples, rb->samples, sizeof (ra->samples)));
    EXPECT_STREQ (ra->md5, rb->md5);

    // Frame 384 is stored element 127, the last one the digest covers, so a single-step change
    // there must change the md5.
    b[384] += 1;
    const auto wc = wav24 (b);
    auto rc = makeUserIR (wc.getData(), wc.getSize(), "c.wav");
    ASSERT_NE (rc, nullptr);
    EXPECT_STRNE (ra->md5, rc->md5);
}

TEST_F (IRImport, ImportStoresTheRecordSavesTheListAndUploadsIt)
{
    IR_DataList list;
    list.initAllDefaultIR();
    // Slot 2 already holds a user record, which the import must replace.
    list.setUserIR (2, irtest::sampleRecord (9, "old.wav"));

    juce::WavAudioFormat wav;
    const auto file = writeAudio (wav, "MyCab.wav", 700, 1, 44100, 24, ramp);

    std::vector<int> uploadedSlots;
    juce::String uploadedName;
    IRRecord uploaded {};
    // The callback gets the record and its slot; the pointer check shows the list has stored the
    // record before the upload runs.
    const bool ok = importIRFile (list, 2, file, [&] (const IRRecord& r, int slot) {
        uploadedSlots.push_back (slot);
        uploadedName = irFieldText (r.name);
        uploaded = r;
        // The library already holds the new record when the upload starts.
        EXPECT_EQ (list.getUserIR (2), &r);
    });

    ASSERT_TRUE (ok);

    // By the time the import returns, the default list holds what was uploaded.
    IR_DataList saved;
    // Reading the default list back shows the import saved it before returning.
    EXPECT_TRUE (importIRList (saved, {}));
    ASSERT_NE (saved.getUserIR (2), nullptr);
    EXPECT_EQ (0, std::memcmp (saved.getUserIR (2), &uploaded, sizeof (IRRecord)));
    EXPECT_EQ (uploadedSlots, std::vector<int> { 2 });
    EXPECT_EQ (uploadedName, "MyCab.wav");
    ASSERT_NE (list.getUserIR (2), nullptr);
    EXPECT_EQ (irFieldText (list.getEffectiveIR (2)->displayName), "MyCab.wav");
    EXPECT_FLOAT_EQ (list.getUserIR (2)->samples[511], ramp (0, 0));
    // The built-in record under slot 2 is left unchanged.
    EXPECT_EQ (irFieldText (list.builtInIRs[2]->name), "BS410");
}

TEST_F (IRImport, AFileThatCannotBeDecodedLeavesTheSlotAsItWas)
{
    IR_DataList list;
    list.initAllDefaultIR();
    list.setUserIR (5, irtest::sampleRecord (3, "keep.wav"));
    // A copy taken now, so each failed import can be compared byte for byte with it.
    const auto before = *list.getUserIR (5);

    auto garbage = folder.getChildFile ("noise.wav");
    ASSERT_TRUE (garbage.replaceWithText ("RIFF this is not audio at all"));
    auto truncated = folder.getChildFile ("cut.wav");
    const auto whole = wav24 ({ 1, 2, 3 });
    // Keeps only the first 20 bytes of a valid file.
    ASSERT_TRUE (truncated.replaceWithData (whole.getData(), 20));

    // A metadata chunk claiming 4 GB, inside a RIFF size that covers it.
    auto hostile = folder.getChildFile ("bext.wav");
    auto claims = wav24 ({ 1, 2, 3 });
    // Appends a bext header whose little-endian length is 0xf0000000, followed by four zero bytes.
    claims.append ("bext\0\0\0\xf0\0\0\0\0", 12);
    // Rewrites the RIFF size at offset 4 as the total minus 8, so the outer container covers the
    // claim; swapIfBigEndian stores it little-endian on any host.
    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) claims.getSize() - 8);
    claims.copyFrom (&riffSize, 4, 4);
    ASSERT_TRUE (hostile.replaceWithData (claims.getData(), claims.getSize()));

    // The inputs are text that starts with RIFF, a cut file, a missing path, a directory, an empty
    // file made on the next line, and the hostile file.
    const juce::File inputs[] = { garbage, truncated, folder.getChildFile ("missing.wav"), folder,
                                  folder.getChildFile ("empty.wav"), hostile };
    ASSERT_TRUE (inputs[4].create());
    ASSERT_NE (makeUserIR (whole.getData(), whole.getSize(), "whole.wav"), nullptr) << "the file before damage is valid";

    int uploads = 0;

    for (const auto& f : inputs)
    {
        SCOPED_TRACE (f.getFullPathName());
        // Tried on occupied slot 5 and on empty slot 1: no upload may run, slot 5 must stay
        // byte-identical and slot 1 empty.
        EXPECT_FALSE (importIRFile (list, 5, f, [&] (const IRRecord&, int) { ++uploads; }));
        ASSERT_NE (list.getUserIR (5), nullptr);
        EXPECT_EQ (0, std::memcmp (list.getUserIR (5), &before, sizeof (IRRecord)));
        EXPECT_FALSE (importIRFile (list, 1, f, {}));
        EXPECT_EQ (list.getUserIR (1), nullptr);
    }

    EXPECT_EQ (uploads, 0);
    // No list file may be written when every import fails.
    EXPECT_FALSE (configFile().exists());
}

TEST_F (IRImport, ALongFileNameIsCutToWholeCharactersWithin47Bytes)
{
    juce::WavAudioFormat wav;
    // 40 ASCII bytes, then characters of 2 bytes: the cut must not split one.
    const auto name = juce::String::repeatedString ("n", 40) + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 6) + ".wav";
    const auto file = writeAudio (wav, name, 600, 1, 44100, 24, ramp);
    ASSERT_TRUE (file.existsAsFile());

    IR_DataList list;
    list.initAllDefaultIR();
    ASSERT_TRUE (importIRFile (list, 0, file, {}));

    const auto* r = list.getUserIR (0);
    ASSERT_NE (r, nullptr);
    // 40 ASCII bytes plus three whole two-byte characters give 46; a fourth would reach 48, past
    // the limit of 47.
    EXPECT_EQ (irFieldLength (r->name), 46u);
    EXPECT_EQ (irFieldText (r->name), name.substring (0, 43));
    EXPECT_STREQ (r->name, r->displayName);
}
