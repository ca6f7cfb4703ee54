/*
 * Gives the fuzz targets their shared helpers: a temporary folder named after the process, a
 * one-time switch of the home and configuration variables into it, a scratch file there that each
 * input overwrites, and the conversion between a raw input and a list of length-prefixed messages.
 * Everything a target writes goes into that one folder, and an atexit handler deletes it when the
 * process exits.
 */
#include "FuzzSupport.h"

#include "transport/Transport.h"

#include <cstdlib>
#include <unistd.h>

namespace fuzz
{
namespace
{
    juce::File privateFolder()
    {
        // The static local is initialised once, on the first call; the process id in the name
        // keeps fuzzers running side by side out of each other's folders.
        static const juce::File folder = [] {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("ostravel-fuzz-" + juce::String ((int) getpid()));
            f.createDirectory();
            return f;
        }();
        return folder;
    }
} // namespace

void prepareEnvironment()
{
    // The lambda runs only on the first call, so later calls change no variable and register no
    // second atexit handler.
    static const bool ready = [] {
        const auto home = privateFolder().getChildFile ("home");
        home.getChildFile (".config").createDirectory();
#if JUCE_WINDOWS
        _putenv_s ("APPDATA", home.getChildFile ("AppData").getFullPathName().toRawUTF8());
#else
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
#endif
        ostravel::ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");

        // The folder goes with the process, however it ends.
        std::atexit ([] { privateFolder().deleteRecursively(); });
        return true;
    }();
    juce::ignoreUnused (ready);
}

juce::File writeScratchFile (const uint8_t* data, size_t size)
{
    const auto file = privateFolder().getChildFile ("input");

    // The same path comes back whether or not the file could be opened, so a failed open leaves
    // whatever the file held before.
    if (auto* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb"))
    {
        // A zero-length input writes nothing and leaves an empty file, so data is never read when
        // size is 0.
        if (size > 0)
            std::fwrite (data, 1, size, f);

        std::fclose (f);
    }

    return file;
}

std::vector<Bytes> splitMessages (const uint8_t* data, size_t size)
{
    std::vector<Bytes> out;
    size_t pos = 0;

    while (pos < size)
    {
        // The length byte is clipped to the bytes left, so reading never passes the end. Example:
        // {5, a, b} gives min(5, 3 − 0 − 1) = 2, so one message {a, b}. A length byte that is the
        // last byte gives one empty message.
        const size_t length = juce::jmin ((size_t) data[pos], size - pos - 1);
        out.emplace_back (data + pos + 1, data + pos + 1 + length);
        pos += 1 + length;
    }

    return out;
}

Bytes joinMessages (const std::vector<Bytes>& messages)
{
    Bytes out;

    for (const auto& m : messages)
    {
        // A message longer than 255 bytes keeps only its first 255 so its length fits one byte;
        // messages of 255 bytes or fewer come back unchanged from splitMessages.
        out.push_back ((juce::uint8) juce::jmin<size_t> (m.size(), 255));
        out.insert (out.end(), m.begin(), m.begin() + (ptrdiff_t) juce::jmin<size_t> (m.size(), 255));
    }

    return out;
}
} // namespace fuzz
