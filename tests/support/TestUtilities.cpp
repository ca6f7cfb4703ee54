/*
 * Provides platform-specific helpers for the tests: setting environment variables, making private
 * folders and named pipes, running an action with a time limit, and capturing standard output.
 * finishesWithoutWaitingOn runs the action on a worker thread and, if it overruns, keeps opening
 * the pipe's write end until the action returns. StdoutCapture points the stdout descriptor at a
 * temporary file from construction until finish() or destruction. finish() puts the saved
 * descriptor back once and only reads the file on later calls.
 */
#include "TestUtilities.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>

#if JUCE_WINDOWS
 #include <io.h>
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace testutil
{

void setEnvironment (const char* name, const juce::String& value)
{
#if JUCE_WINDOWS
    // The C library and the system keep copies of their own; the framework reads the system's.
    _putenv_s (name, value.toRawUTF8());
    SetEnvironmentVariableW (juce::String (name).toWideCharPointer(), value.isEmpty() ? nullptr : value.toWideCharPointer());
#else
    if (value.isEmpty())
        ::unsetenv (name);
    else
        ::setenv (name, value.toRawUTF8(), 1);
#endif
}

juce::File makePrivateFolder (const juce::String& prefix)
{
#if JUCE_WINDOWS
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = temp.getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

        // CreateDirectory fails on a name that exists, so no two processes share one.
        if (CreateDirectoryW (folder.getFullPathName().toWideCharPointer(), nullptr))
            return folder;
    }

    return {};
#else
    // mkdtemp overwrites the six X's in place, which is why the pattern is a mutable std::string.
    auto pattern = (juce::String ("/tmp/") + prefix + "XXXXXX").toStdString();
    const char* made = ::mkdtemp (pattern.data());
    return made != nullptr ? juce::File (made) : juce::File();
#endif
}

bool makeNamedPipe (const juce::File& file)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (file);
    return false;
#else
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
#endif
}

bool finishesWithoutWaitingOn (const juce::File& pipe, const std::function<void()>& action, int timeoutMs)
{
    std::atomic<bool> finished { false };
    // The worker captures by reference, so the function must join it before returning on every
    // path.
    std::thread worker ([&] {
        action();
        finished = true;
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! finished && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (5);

    // This is read before the release loop, so an action that only ended because of the pipe
    // counts as late.
    const bool inTime = finished;

    // A reader waiting in open() gets a writer and then the end of the data; one that
    // has not opened the pipe yet meets the same on a later round.
    while (! finished)
    {
#if JUCE_WINDOWS
        juce::ignoreUnused (pipe);
#else
        // A non-blocking open for writing fails while no reader holds the pipe, so the loop
        // retries until one does.
        const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd >= 0)
            ::close (fd);
#endif
        juce::Thread::sleep (5);
    }

    worker.join();
    return inTime;
}

StdoutCapture::StdoutCapture()
    : file (juce::File::createTempFile ("stdout"))
{
    // Text buffered before the redirection is flushed to the real stdout, not to the file.
    std::fflush (stdout);
    savedFd = ::dup (fileno (stdout));
#if JUCE_WINDOWS
    const int fd = ::_wopen (file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
#endif
    ::dup2 (fd, fileno (stdout));
    ::close (fd);
}

StdoutCapture::~StdoutCapture()
{
    finish();
    file.deleteFile();
}

juce::String StdoutCapture::finish()
{
    if (! finished)
    {
        // Text still in the buffer is flushed into the file before stdout is restored.
        std::fflush (stdout);
        ::dup2 (savedFd, fileno (stdout));
        ::close (savedFd);
        finished = true;
    }

    return file.loadFileAsString();
}

} // namespace testutil
