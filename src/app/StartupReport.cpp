/*
 * Reads start-up figures from the Linux proc files and prints them once, at the first painted
 * frame. Elsewhere both figures are -1.
 */
#include "StartupReport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace StartupReport
{
double millisecondsSinceProcessStart()
{
#if JUCE_LINUX
    // Field 22 of /proc/self/stat is the start time in clock ticks since boot; the
    // name in field 2 may hold spaces, so fields are counted after its ')'.
    const auto stat = juce::File ("/proc/self/stat").loadFileAsString();
    // The first token after the name is field 3, so field 22 sits at index 19.
    const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
    const auto fields = juce::StringArray::fromTokens (afterName, " ", "");
    const auto uptime = juce::File ("/proc/uptime").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);

    // Fewer than 20 tokens means field 22 is absent.
    if (fields.size() < 20 || uptime.isEmpty())
        return -1.0;

    const double ticks = (double) sysconf (_SC_CLK_TCK);
    const double startSeconds = fields[19].getDoubleValue() / ticks; // field 22
    // Uptime minus the start time since boot gives the process's age.
    return (uptime.getDoubleValue() - startSeconds) * 1000.0;
#else
    return -1.0;
#endif
}

long peakResidentKilobytes()
{
#if JUCE_LINUX
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (auto& line : lines)
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
#endif
    return -1;
}

void framePainted()
{
    static bool reported = false;

    if (reported)
        return;

    // Set before the environment check, so only the very first frame is ever considered.
    reported = true;
    const char* mode = std::getenv ("OSTRAVEL_STARTUP_REPORT");

    if (mode == nullptr)
        return;

    std::fprintf (stderr, "first frame: %.0f ms after start, peak RSS: %.1f MB\n", millisecondsSinceProcessStart(),
                  (double) peakResidentKilobytes() / 1024.0);
    std::fflush (stderr);

    // Posted to the message loop, so the quit runs after the current paint has returned.
    if (juce::String (mode) == "quit")
        juce::MessageManager::callAsync ([] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
}
} // namespace StartupReport
