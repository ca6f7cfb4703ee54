#include "OstravelApplication.h"
#include "X11Quirks.h"
#include "cli/CommandLineTool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_WINDOWS
/** A Windows program with a window has no console of its own: the command line's
    progress and trace go to the console it was started from, when there is one, and
    nowhere otherwise (started from the desktop). */
void useParentConsole()
{
    if (! ::AttachConsole (ATTACH_PARENT_PROCESS))
        return;

    // Streams the caller redirected to a file or a pipe stay where they point.
    if (::GetFileType (::GetStdHandle (STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN)
        std::freopen ("CONOUT$", "w", stdout);

    if (::GetFileType (::GetStdHandle (STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN)
        std::freopen ("CONOUT$", "w", stderr);

    std::ios::sync_with_stdio (true);
}

/** The arguments as UTF-8: a C program's narrow arguments there are in the system's
    code page, which has no room for most names (and turns the rest into bytes that
    are not UTF-8), so they are taken from the wide command line instead. */
std::vector<std::string> argumentsOf (int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;

    if (auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.push_back (juce::String (wide[i]).toStdString());

        ::LocalFree (wide);
    }

    return arguments;
}
#else
std::vector<std::string> argumentsOf (int argc, char** argv)
{
    return { argv + 1, argv + argc };
}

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
#endif
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new OstravelApplication(); }

int main (int argc, char* argv[])
{
#if JUCE_WINDOWS
    useParentConsole();
#else
    // Before anything at all is opened.
    keepStandardStreamsTaken();
#endif

    // --backup, --restore, --list and --help run without a window; arguments that ask
    // for nothing this program does are refused here rather than ignored by the window.
    const auto request = parseCommandLine (argumentsOf (argc, argv));

    if (request.action != CommandLineRequest::Action::window)
        return runCommandLine (request, argv[0]);

#if JUCE_WINDOWS
    // The framework reads the arguments from the system itself there.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
#else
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
#endif
}
