#pragma once

#include "ui/DialogHost.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include "transport/Transport.h"

#include <array>
#include <functional>

class MainContentComponent;

/**
    "Synchronizing to device": the progress of presets being written into the unit.
    It sends nothing itself. The writes are queued before it starts; it counts the
    acknowledgements the main panel hands it and, when the panel's sync has checked
    what the unit holds, shows the outcome.

    The worker thread paces the status line; the window is updated from the message
    thread. A dialog whose sync is not driven by the panel (finishWhenCounted) ends by
    itself once every write is counted, saying "Finished!".
*/
class ProcessDialog : public juce::Thread, private juce::Timer
{
public:
    ProcessDialog (const juce::uint8* presenceMap, ostravel::KIV_MIDI_IO* midiIO, MainContentComponent* owner,
                   const juce::File& backupFile, bool finishWhenCounted);
    ~ProcessDialog() override;

    /** Starts the worker and shows the window. */
    void launchThread();

    /** A write was acknowledged (the panel's code 2); any thread. */
    void acknowledge();

    /** Presets read back for checking so far. */
    void setVerifying (int done, int count);

    /** The sync's outcome is known. With `now`, the dialog ends at once (a port went
        away, the unit stopped answering); otherwise after showing completion. */
    void finish (const juce::String& outcomeText, bool now);

    /** Called on the message thread once the worker has returned; shows the outcome,
        or on a cancel abandons the queue and tells every transport listener. */
    virtual void threadComplete (bool userPressedCancel);

    /** Heard once, after threadComplete; the owner deletes the dialog then. */
    std::function<void (ProcessDialog*)> onEnded;

    juce::String getStatusText() const;
    /** How far the writes (and the checks of them) have got, in numbers: the line
        under the status. */
    juce::String getDetailText() const;
    /** 0-1: the writes and the checks done of all there are to do. */
    double getProgress() const;
    int getTotal() const noexcept { return total; }
    int getReceived() const;
    bool hasEnded() const noexcept { return ended; }

    const juce::String preparingText { "Preparing data" };
    const juce::String completeText { "Send data complete" };
    const juce::String title { "Synchronizing to device" };

private:
    void run() override;
    void timerCallback() override;
    void setStatus (const juce::String& text);
    void refreshWindow();

    juce::CriticalSection lock;
    int total = 0;
    int received = 0;
    std::array<juce::uint8, 128> map {};
    ostravel::KIV_MIDI_IO* midiIO = nullptr;
    MainContentComponent* owner = nullptr;

    // Guarded by lock: what the window shows and how the sync ended.
    juce::String status { "Initializing" };
    int verified = 0, verifyCount = 0;
    bool finished = false, endNow = false;
    juce::String outcome;

    const bool finishWhenCounted;
    const juce::File backup;
    std::unique_ptr<DialogHost::ProgressWindow> window;
    std::atomic<bool> cancelPressed { false };
    bool launched = false, ended = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessDialog)
};
