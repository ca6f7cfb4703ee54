#include "OstravelApplication.h"
#include "X11Quirks.h"
#include "cli/CommandLineTool.h"

namespace
{
// Runs before the framework starts and opens its own display connection.
const bool displayPrepared = (X11Quirks::prepareDisplay(), true);
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new OstravelApplication(); }

int main (int argc, char* argv[])
{
    // --backup, --restore, --list and --help run without a window; arguments that ask
    // for nothing this program does are refused here rather than ignored by the window.
    const auto request = parseCommandLine ({ argv + 1, argv + argc });

    if (request.action != CommandLineRequest::Action::window)
        return runCommandLine (request, argv[0]);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
