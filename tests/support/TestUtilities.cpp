#include "TestUtilities.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil
{

bool makeNamedPipe (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool finishesWithoutWaitingOn (const juce::File& pipe, const std::function<void()>& action, int timeoutMs)
{
    std::atomic<bool> finished { false };
    std::thread worker ([&] {
        action();
        finished = true;
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! finished && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (5);

    const bool inTime = finished;

    // A reader waiting in open() gets a writer and then the end of the data; one that
    // has not opened the pipe yet meets the same on a later round.
    while (! finished)
    {
        const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd >= 0)
            ::close (fd);

        juce::Thread::sleep (5);
    }

    worker.join();
    return inTime;
}

StdoutCapture::StdoutCapture()
    : file (juce::File::createTempFile ("stdout"))
{
    std::fflush (stdout);
    savedFd = ::dup (STDOUT_FILENO);
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fd, STDOUT_FILENO);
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
        std::fflush (stdout);
        ::dup2 (savedFd, STDOUT_FILENO);
        ::close (savedFd);
        finished = true;
    }

    return file.loadFileAsString();
}

} // namespace testutil
