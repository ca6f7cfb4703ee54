// Shared by the fuzz targets and the seed maker.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

/** A broken promise is a finding: report it and abort, as a sanitizer would. */
#define FUZZ_CHECK(condition)                                                                   \
    do                                                                                          \
    {                                                                                           \
        if (! (condition))                                                                      \
        {                                                                                       \
            std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace fuzz
{
using Bytes = std::vector<juce::uint8>;

/** Points HOME, XDG_CONFIG_HOME and the configuration path at a private temporary
    folder, once per process, so no input can touch the user's files. */
void prepareEnvironment();

/** A file of this process's own, rewritten with each input for the parsers that
    read from a path. */
juce::File writeScratchFile (const uint8_t* data, size_t size);

/** An input cut into messages: each starts with its length byte. */
std::vector<Bytes> splitMessages (const uint8_t* data, size_t size);

/** The inverse, for seeds. */
Bytes joinMessages (const std::vector<Bytes>& messages);
} // namespace fuzz
