#include "OstravelApplication.h"
#include "X11Quirks.h"
#include "cli/CommandLineTool.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
/** Descriptors 0, 1 and 2 stay the standard streams even when whoever started the
    program left them closed: the next thing opened (the message loop's own pipe, the
    X connection) would take a free one, and the trace written to standard output would
    go into it. A closed one gets /dev/null. */
void keepStandardStreamsTaken()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl (fd, F_GETFD) == -1 && errno == EBADF)
            open ("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY); // the lowest free number: fd
}
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new OstravelApplication(); }

int main (int argc, char* argv[])
{
    // Before anything at all is opened.
    keepStandardStreamsTaken();

    // --backup, --restore, --list and --help run without a window; arguments that ask
    // for nothing this program does are refused here rather than ignored by the window.
    const auto request = parseCommandLine ({ argv + 1, argv + argc });

    if (request.action != CommandLineRequest::Action::window)
        return runCommandLine (request, argv[0]);

    // Before the framework starts and opens its own display connection.
    const auto display = X11Quirks::prepareDisplay();

    if (display != X11Quirks::DisplayState::ready)
    {
        const char* name = std::getenv ("DISPLAY");
        std::cerr << "Ostravel: no display: "
                  << (display == X11Quirks::DisplayState::notSet ? juce::String ("DISPLAY is not set")
                                                                 : "the X server at " + quotedName (name != nullptr ? name : "") + " (DISPLAY) cannot be reached")
                  << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
