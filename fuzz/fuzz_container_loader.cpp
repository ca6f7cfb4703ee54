// Any file as a tagged container: either refused with -1, or its lengths account for
// the file exactly and the data read back is the file's tail.
#include "FuzzSupport.h"

#include "transport/Transport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::prepareEnvironment();
    const auto file = fuzz::writeScratchFile (data, size);
    const auto path = file.getFullPathName();

    for (const char* header : { "Ostravel I.R. Data", "Ostravel Preset Data", "" })
    {
        const int headerLength = (int) std::strlen (header);
        const int length = ostravel::ConfigLoader::loadConfigFromFile (header, nullptr, 0, path);

        if (length < 0)
            continue;

        FUZZ_CHECK ((size_t) length + 12 + (size_t) headerLength == size);
        FUZZ_CHECK (std::memcmp (data + 8, header, (size_t) headerLength) == 0);

        // A short buffer gets a prefix, a long one the whole data and no more.
        for (const int wanted : { 1, 7, length, length + 5 })
        {
            if (wanted <= 0)
                continue;

            std::vector<juce::uint8> buffer ((size_t) wanted + 1, 0xEE);
            const int read = ostravel::ConfigLoader::loadConfigFromFile (header, buffer.data(), wanted, path);
            const int expected = juce::jmin (wanted, length);
            FUZZ_CHECK (read == expected);
            FUZZ_CHECK (std::memcmp (buffer.data(), data + 12 + headerLength, (size_t) expected) == 0);
            FUZZ_CHECK (buffer[(size_t) wanted] == 0xEE);
        }
    }

    return 0;
}
