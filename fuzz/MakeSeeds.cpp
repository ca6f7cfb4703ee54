// Writes the seed inputs of every fuzz target into OUTPUT_DIR/<target>/: valid files
// and messages of every kind each parser meets, made by the framework's writers and
// by our own code, small enough for a fuzzer to mutate quickly.
//
//   ostravel_fuzz_seeds OUTPUT_DIR
#include "FuzzSupport.h"

#include "ir/IRConversion.h"
#include "ir/IRListFile.h"
#include "sim/SimFactoryContent.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include "transport/Transport.h"

#include <cmath>

namespace
{
using fuzz::Bytes;

// Each SeedFolder holds one target's folder under the root. Any failed write sets the shared flag,
// and main turns that flag into exit code 1.
class SeedFolder
{
public:
    // Deleting and recreating the folder keeps no seed from an earlier run beside the new ones.
    SeedFolder (const juce::File& root, const char* target) : folder (root.getChildFile (target))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    // A failed write is noted and the remaining seeds are still written.
    void add (const juce::String& name, const void* data, size_t size)
    {
        if (! folder.getChildFile (name).replaceWithData (data, size))
            failed = true;
    }

    void add (const juce::String& name, const Bytes& b) { add (name, b.data(), b.size()); }
    void add (const juce::String& name, const juce::MemoryBlock& b) { add (name, b.getData(), b.getSize()); }

    // Static, so writeAudio and checkAudioSeeds, which hold no SeedFolder, can report a failure
    // too.
    static bool failed;

private:
    juce::File folder;
};

bool SeedFolder::failed = false;

// A decaying sine whose frequency grows with the channel, so each channel differs and every sample
// stays within ±0.9. Example: channel 0, k 0 gives sin(0.05) · 0.9 ≈ 0.045.
float signal (int channel, int k)
{
    return (float) (std::sin (0.05 * (k + 1) * (channel + 1)) * std::exp (-k / 300.0) * 0.9);
}

juce::MemoryBlock writeAudio (juce::AudioFormat& format, int frames, int channels, double rate, int bits,
                              const juce::StringPairArray& metadata = {}, int quality = 0)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k)
            buffer.setSample (c, k, signal (c, k));

    juce::MemoryBlock block;
    // On success the writer takes ownership of the stream; only when createWriterFor returns null
    // is it deleted here.
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, rate, (unsigned int) channels, bits, metadata, quality));

    if (writer == nullptr)
    {
        delete stream;
        SeedFolder::failed = true;
        return {};
    }

    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset(); // flushes the header sizes and the stream
    return block;
}

// Reads four little-endian bytes at `at`; at + 4 must not exceed b.size().
juce::uint32 le32 (const Bytes& b, size_t at) { return juce::ByteOrder::littleEndianInt (b.data() + at); }

// Overwrites the n bytes from `at` with the low n bytes of v, least significant first; those bytes
// must already exist.
void putLE (Bytes& b, size_t at, juce::uint64 v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + (size_t) i] = (juce::uint8) (v >> (8 * i));
}

Bytes toBytes (const juce::MemoryBlock& m)
{
    const auto* p = static_cast<const juce::uint8*> (m.getData());
    return Bytes (p, p + m.getSize());
}

/** A plain RIFF WAV turned into RF64: placeholders in the 32-bit sizes, the real
    ones in a ds64 chunk at the front. */
Bytes toRF64 (const Bytes& wav)
{
    // The first 12 bytes of the RIFF header are kept with the new tag; the size in them is
    // replaced below.
    Bytes out (wav.begin(), wav.begin() + 12);
    out[0] = 'R', out[1] = 'F', out[2] = '6', out[3] = '4';

    // The ds64 chunk has an 8-byte header and a 28-byte body of zeros. Since it follows the
    // 12-byte header, its RIFF size lands at offset 20 and its data size at 28.
    Bytes ds64 { 'd', 's', '6', '4', 28, 0, 0, 0 };
    ds64.resize (8 + 28, 0);
    out.insert (out.end(), ds64.begin(), ds64.end());

    size_t pos = 12, dataSizeAt = 0;
    juce::uint64 dataSize = 0;

    // Each chunk after the header is copied whole, with its pad byte when the length is odd; a
    // stated length that runs past the end is cut at the end of the input.
    while (pos + 8 <= wav.size())
    {
        const auto length = le32 (wav, pos + 4);
        // Example: a fmt chunk at 12 with length 16 gives next = 12 + 8 + 16 = 36.
        const size_t next = juce::jmin (wav.size(), pos + 8 + length + (length & 1));

        if (std::memcmp (wav.data() + pos, "data", 4) == 0)
        {
            // This is where the data chunk's 32-bit size sits in the output, kept so that a
            // placeholder can go there.
            dataSizeAt = out.size() + 4;
            dataSize = length;
        }

        out.insert (out.end(), wav.begin() + (ptrdiff_t) pos, wav.begin() + (ptrdiff_t) next);
        pos = next;
    }

    // The 32-bit RIFF size becomes the placeholder; the 64-bit size below counts every byte after
    // the first 8.
    putLE (out, 4, 0xffffffff, 4);
    putLE (out, 20, out.size() - 8, 8);
    putLE (out, 28, dataSize, 8);

    // A value of zero means no data chunk was found; the output's first bytes are the header, so a
    // real position is never 0.
    if (dataSizeAt != 0)
        putLE (out, dataSizeAt, 0xffffffff, 4);

    return out;
}

/** A WAV of 64-bit float samples, made byte by byte (the framework writes none). */
Bytes float64Wav (int frames)
{
    // A 44-byte header: RIFF size 36 + data bytes, a 16-byte fmt chunk (format 3 for IEEE float,
    // one channel, 48000 Hz, byte rate 48000 · 8, block align 8, 64 bits), then the data chunk.
    // Example: 300 frames give 2400 data bytes and a RIFF size of 2436.
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) frames * 8;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (48000 * 8);
    out.writeShort (8);
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);

    for (int k = 0; k < frames; ++k)
        out.writeDouble ((double) signal (0, k));

    return toBytes (out.getMemoryBlock());
}

// Covers WAV, AIFF, FLAC and Ogg at several bit depths, channel counts and rates, plus the RF64,
// float64 and metadata variants.
void audioSeeds (const juce::File& root)
{
    SeedFolder s (root, "audio_import");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    for (int bits : { 8, 16, 24, 32 })
        s.add ("mono" + juce::String (bits) + ".wav", writeAudio (wav, 600, 1, 44100, bits));

    s.add ("stereo24.wav", writeAudio (wav, 600, 2, 48000, 24));
    s.add ("quad16-extensible.wav", writeAudio (wav, 300, 4, 44100, 16));
    s.add ("short.wav", writeAudio (wav, 40, 1, 44100, 16));
    s.add ("float64.wav", float64Wav (300));
    s.add ("rf64.wav", toRF64 (toBytes (writeAudio (wav, 300, 1, 44100, 24))));

    // The cue point, unity note and title go into the metadata beside the broadcast-wave fields,
    // so the writer emits more than one chunk kind.
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("cabinet", "ostravel", "ref", juce::Time (2026, 0, 1, 0, 0), 0, "");
    metadata.set ("NumCuePoints", "1");
    metadata.set ("Cue0Identifier", "1");
    metadata.set ("Cue0Offset", "100");
    metadata.set ("MidiUnityNote", "60");
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Cab");
    s.add ("metadata.wav", writeAudio (wav, 300, 1, 44100, 24, metadata));

    for (int bits : { 8, 16, 24 })
        s.add ("mono" + juce::String (bits) + ".aiff", writeAudio (aiff, 600, 1, 44100, bits));

    s.add ("stereo16.aiff", writeAudio (aiff, 300, 2, 44100, 16));
    s.add ("mono16.flac", writeAudio (flac, 600, 1, 44100, 16));
    s.add ("stereo24.flac", writeAudio (flac, 600, 2, 96000, 24));
    s.add ("mono.ogg", writeAudio (ogg, 1200, 1, 44100, 16, {}, 0));

    // The embedded built-ins, as real impulse responses.
    s.add ("builtin-dr112.wav", defaultIR[1].data, (size_t) defaultIR[1].size);
}

/** Every audio seed is a file the import must accept; one it refuses is a fault. */
void checkAudioSeeds (const juce::File& root)
{
    // Reads back each file in the folder, not recursing, and passes it through the same makeUserIR
    // the import uses.
    for (const auto& f : root.getChildFile ("audio_import").findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;

        if (! f.loadFileAsData (bytes) || makeUserIR (bytes.getData(), bytes.getSize(), f.getFileName()) == nullptr)
        {
            std::fprintf (stderr, "the import refuses the seed %s\n", f.getFileName().toRawUTF8());
            SeedFolder::failed = true;
        }
    }
}

// Each record differs from the others: the sample at index `seed` is set to 0.25 · seed (seed 2
// gives 0.5), and the digest is recomputed afterwards so it matches the changed samples.
IRRecord userRecord (int seed)
{
    const auto bytes = writeAudio (*std::make_unique<juce::WavAudioFormat>(), 520, 1, 44100, 24);
    auto record = makeUserIR (bytes.getData(), bytes.getSize(), "user " + juce::String (seed) + ".wav");
    record->samples[seed] = 0.25f * (float) seed;
    updateIRDigest (*record);
    return *record;
}

void containerSeeds (const juce::File& root, const juce::File& scratch)
{
    SeedFolder lists (root, "ir_list_import");
    SeedFolder containers (root, "container_loader");

    IR_DataList list;
    list.initAllDefaultIR();

    // The list is not reset between passes. Two users go to slots 0 and 4; eight users fill slots
    // 0 to 7, replacing those two.
    for (int users : { 0, 2, 8 })
    {
        for (int slot = 0; slot < users; ++slot)
            list.setUserIR (slot * (8 / juce::jmax (1, users)) % 8, std::make_unique<IRRecord> (userRecord (slot)));

        // The list goes through the real exporter into a scratch file, and the same bytes seed
        // both targets.
        const auto file = scratch.getChildFile ("list.kivcfg");
        exportIRList (list, file.getFullPathName());

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        lists.add ("users" + juce::String (users) + ".kivcfg", bytes);
        containers.add ("irlist" + juce::String (users) + ".kivcfg", bytes);
    }

    const auto file = scratch.getChildFile ("container");
    const Bytes small { 1, 2, 3, 4, 5 };
    // The same five-byte payload under each of three headers, the last of them empty.
    const char* headers[] = { "Ostravel Preset Data", "Ostravel I.R. Data", "" };

    for (int i = 0; i < 3; ++i)
    {
        ostravel::ConfigLoader::saveConfigToFile (headers[i], small.data(), (int) small.size(), file.getFullPathName());
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        containers.add ("small" + juce::String (i), bytes);
    }

    // A container whose payload is null and zero bytes long.
    ostravel::ConfigLoader::saveConfigToFile ("Ostravel Preset Data", nullptr, 0, file.getFullPathName());
    juce::MemoryBlock empty;
    file.loadFileAsData (empty);
    containers.add ("empty-payload", empty);
}

// Wraps data as SysEx: F0, a fixed prefix, the group and command bytes, the data, then F7.
Bytes deviceMessage (juce::uint8 group, juce::uint8 command, const Bytes& data)
{
    Bytes m { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, group, command };
    m.insert (m.end(), data.begin(), data.end());
    m.push_back (0xF7);
    return m;
}

void protocolSeeds (const juce::File& root)
{
    SeedFolder dumps (root, "preset_dump");
    SeedFolder intake (root, "protocol_intake");
    // The dump seeds are a few presets, including the first, the last and the one with a
    // full-length name.
    const auto presets = SimFactory::makePresets();

    for (int i : { 0, 5, 31, 64, SimFactory::fullLengthNamePreset, 127 })
        dumps.add ("dump" + juce::String (i), presets[(size_t) i].data(), presets[(size_t) i].size());

    auto table = SimFactory::makeControllerTable();
    const Bytes tableReply = deviceMessage (0x70, 0x01, Bytes (table.begin(), table.end()));

    // A copy of preset 9's dump with one byte altered; it appears as a message of its own in the
    // handshake and player seeds.
    auto current = Bytes (presets[9].begin(), presets[9].end());
    current[7] = 0x27;

    // What a connection reads, and what the unit says on its own.
    std::vector<Bytes> handshake { tableReply, deviceMessage (0x10, 0x17, {}) };

    for (int i = 0; i < 4; ++i)
        handshake.emplace_back (presets[(size_t) i].begin(), presets[(size_t) i].end());

    handshake.push_back (deviceMessage (0x70, 0x05, { 0x01, 0x01, 0x09, 0x00, 0x00 }));
    handshake.push_back (deviceMessage (0x70, 0x05, { 0x02, 0x01, 0x00, 0x00, 0x00 }));
    handshake.push_back (deviceMessage (0x70, 0x05, { 0x06, 0x00, 0x15, 0x00, 0x00 }));
    handshake.push_back (deviceMessage (0x70, 0x05, { 0x07, 0x00, 0x03, 0x00, 0x00 }));
    handshake.push_back (current);
    // The messages are joined with length bytes, the form splitMessages cuts apart again.
    intake.add ("handshake", fuzz::joinMessages (handshake));

    // Program change and control changes on channel 1, mixed with SysEx, as a player's actions
    // reach the editor.
    intake.add ("player", fuzz::joinMessages ({ Bytes { 0xC0, 0x11 }, Bytes { 0xB0, 0x14, 0x7F }, Bytes { 0xB0, 0x62, 0x06 },
                                                Bytes { 0xB0, 0x63, 0x26 }, current,
                                                deviceMessage (0x70, 0x05, { 0x01, 0x00, 0x00, 0x00, 0x00 }),
                                                deviceMessage (0x70, 0x05, { 0x08, 0x01, 0x0C, 0x00, 0x00 }) }));

    intake.add ("acks", fuzz::joinMessages ({ deviceMessage (0x70, 0x02, {}), deviceMessage (0x70, 0x08, { 0x05, 0x00 }),
                                              deviceMessage (0x70, 0x20, { 0x05, 0x00 }),
                                              deviceMessage (0x70, 0x50, { 0x02, 0x00, 0x00, 0x66 }),
                                              deviceMessage (0x70, 0x0F, { 0x01, 50, 50, 60, 70, 80, 90, 100, 0 }) }));
}
} // namespace

// Exits with 2 on wrong usage, 1 when any seed failed to write or an audio seed is refused, and 0
// otherwise.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }

    // Runs first, so that every seed is written with the private home and configuration path in
    // place.
    fuzz::prepareEnvironment();
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    root.createDirectory();
    const auto scratch = root.getChildFile (".scratch");
    scratch.createDirectory();

    audioSeeds (root);
    // Must follow audioSeeds, since it reads those seeds back from disk.
    checkAudioSeeds (root);
    containerSeeds (root, scratch);
    protocolSeeds (root);

    // The scratch folder is under the root; removing it leaves only the target folders.
    scratch.deleteRecursively();
    return SeedFolder::failed ? 1 : 0;
}
