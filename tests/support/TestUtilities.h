#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testutil
{

/** Runs the message loop until `done` holds or the time is up; returns whether it held. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

/** Runs the message loop for a while. */
inline void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline juce::MidiMessage bytes (std::initializer_list<int> values)
{
    juce::HeapBlock<juce::uint8> data (values.size());
    size_t i = 0;

    for (auto v : values)
        data[i++] = (juce::uint8) v;

    return juce::MidiMessage (data.get(), (int) values.size(), 0.0);
}

inline std::vector<juce::uint8> rawBytes (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

/** Sets or, given an empty value, removes an environment variable of this process. */
void setEnvironment (const char* name, const juce::String& value);

/** Makes a new folder only this process uses, named `prefix` and a random part, in
    /tmp (Windows: the user's temporary folder); File() if none could be made. */
juce::File makePrivateFolder (const juce::String& prefix);

#if JUCE_WINDOWS
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

/** Whether the file system has named pipes (FIFOs). Windows' own are not files. */
constexpr bool hasNamedPipes = ! onWindows;

/** Makes a named pipe (FIFO) at `file`; false if it could not be made. */
bool makeNamedPipe (const juce::File& file);

/** Runs `action` on another thread and waits up to `timeoutMs` for it. An action that
    opened the named pipe `pipe` meanwhile and waits on it is then released by opening
    and closing the pipe's other end, so a failing test ends instead of hanging.
    Returns whether the action finished in time by itself. */
bool finishesWithoutWaitingOn (const juce::File& pipe, const std::function<void()>& action, int timeoutMs = 5000);

/** Captures everything written to standard output while it lives. */
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    /** Stops capturing and returns what was written. */
    juce::String finish();

private:
    int savedFd = -1;
    juce::File file;
    bool finished = false;
};

} // namespace testutil
