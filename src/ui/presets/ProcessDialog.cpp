/*
 * Shows the progress of a preset sync that other code performs. Callers on any thread report
 * acknowledged writes, verification counts and the outcome under lock, and each report wakes the
 * worker thread. The worker in run only sets the status text, pacing it with waits. A 100 ms timer
 * on the message thread copies the status, detail and progress into the progress window. When the
 * worker returns, the timer closes the window and calls threadComplete, which clears the transport
 * queue after a cancel or shows the outcome, then fires onEnded.
 */
#include "ProcessDialog.h"

namespace
{
// How long "Preparing data" and "Send data complete" stay up when nothing else happens.
constexpr int settleMs = 2000;
// The interval between status updates while writes are counted or checks are awaited.
constexpr int paceMs = 500;
} // namespace

ProcessDialog::ProcessDialog (const juce::uint8* presenceMap, ostravel::KIV_MIDI_IO* io, MainContentComponent* panel,
                              const juce::File& backupFile, bool finishByItself)
    : juce::Thread ("ProcessDialog"),
      midiIO (io),
      owner (panel),
      finishWhenCounted (finishByItself),
      backup (backupFile)
{
    // Entries left at 0xff are not counted, so a null map gives a total of 0.
    map.fill (0xff);

    // Exactly 128 bytes are copied, so a non-null map must hold at least that many.
    if (presenceMap != nullptr)
        std::copy (presenceMap, presenceMap + map.size(), map.begin());

    for (auto b : map)
        if (b != 0xff)
            ++total;
}

ProcessDialog::~ProcessDialog()
{
    // The timer stops first so it cannot call threadComplete during teardown; notify cuts short a
    // wait in progress.
    stopTimer();
    signalThreadShouldExit();
    notify();
    stopThread (10000);
}

void ProcessDialog::launchThread()
{
    // A second call does nothing, so the thread, timer and window start only once.
    if (launched)
        return;

    launched = true;
    // The cancel callback wakes the worker so it exits; the atomic cancelPressed is read later on
    // the message thread.
    window = DialogHost::get().showProgress (title, "Cancel", [this] {
        cancelPressed = true;
        signalThreadShouldExit();
        notify();
    });

    // A default File means no backup was made, and no note is shown.
    if (backup != juce::File())
        window->setNote ("The unit's presets, read from it just now, were saved first to\n" + backup.getFullPathName());

    // Filled once here so the window is not blank before the first timer tick.
    refreshWindow();

    startThread();
    startTimer (100);
}

void ProcessDialog::acknowledge()
{
    {
        const juce::ScopedLock sl (lock);
        ++received;
    }

    notify();
}

void ProcessDialog::setVerifying (int done, int count)
{
    {
        const juce::ScopedLock sl (lock);
        verified = done;
        verifyCount = count;
    }

    notify();
}

void ProcessDialog::finish (const juce::String& outcomeText, bool now)
{
    {
        const juce::ScopedLock sl (lock);
        // With now, cancelPressed stays false, so threadComplete still shows this outcome rather
        // than cancelling.
        finished = true;
        endNow = now;
        outcome = outcomeText;
    }

    if (now)
        signalThreadShouldExit();

    notify();
}

juce::String ProcessDialog::getStatusText() const
{
    const juce::ScopedLock sl (lock);
    return status;
}

int ProcessDialog::getReceived() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

void ProcessDialog::setStatus (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    status = text;
}

double ProcessDialog::getProgress() const
{
    const juce::ScopedLock sl (lock);

    // The writes and, when the panel's sync checks them, the reads that check them:
    // a bar that only fills when something has really happened, for one preset too.
    const int checks = finishWhenCounted ? 0 : (verifyCount > 0 ? verifyCount : total);
    const int steps = total + checks;

    // An empty map shows a full bar instead of dividing by zero.
    if (steps == 0)
        return 1.0;

    // Both counts are clamped, so surplus acknowledgements cannot push the bar past 1.
    const int done = juce::jmin (received, total) + juce::jmin (verified, checks);
    return (double) done / (double) steps;
}

juce::String ProcessDialog::getDetailText() const
{
    const juce::ScopedLock sl (lock);
    // For example "Written 3 / 10, checked 0 / 10".
    auto text = juce::String::formatted ("Written %d / %d", juce::jmin (received, total), total);

    if (! finishWhenCounted)
    {
        const int checks = verifyCount > 0 ? verifyCount : total;
        text << juce::String::formatted (", checked %d / %d", juce::jmin (verified, checks), checks);
    }

    return text;
}

void ProcessDialog::refreshWindow()
{
    // Message thread only; window exists because launchThread creates it before the timer starts.
    window->setStatus (getStatusText());
    window->setDetail (getDetailText());
    window->setProgress (getProgress());
}

void ProcessDialog::run()
{
    // The wait lasts up to settleMs; any notify, such as an acknowledgement, shortens it.
    setStatus (preparingText);

    if (wait (settleMs); threadShouldExit())
        return;

    for (;;)
    {
        int got = 0;

        {
            const juce::ScopedLock sl (lock);
            got = received;

            // The counting loop ends once every write is acknowledged or finish has been called.
            if (got >= total || finished)
                break;
        }

        setStatus (juce::String::formatted ("%d / %d", got, total));

        if (wait (paceMs); threadShouldExit())
            return;
    }

    setStatus (completeText);
    // Elapsed time is taken as an unsigned difference of the millisecond counter.
    const auto completeAt = juce::Time::getMillisecondCounter();

    // The outcome comes from the panel once the unit's presets are checked; the
    // completion stays up for a moment either way so that it can be read.
    for (;;)
    {
        const auto shownFor = (int) (juce::Time::getMillisecondCounter() - completeAt);

        {
            const juce::ScopedLock sl (lock);

            // This is the self-ending path; a panel-driven dialog waits for finish instead.
            if (finishWhenCounted && ! finished && shownFor >= settleMs)
            {
                finished = true;
                outcome = "Finished!";
            }

            // finish without now still lets the completion text show for settleMs.
            if (finished && shownFor >= settleMs)
                return;

            // Once settled with no outcome yet, the status switches to the verification count if
            // one has arrived.
            if (! finished && shownFor >= settleMs && verifyCount > 0)
            {
                status = juce::String::formatted ("Verifying %d / %d", verified, verifyCount);
            }
        }

        // Until the completion has been up long enough, then at the display's pace;
        // progress and the outcome wake it earlier.
        if (wait (shownFor < settleMs ? juce::jmin (paceMs, settleMs - shownFor) : paceMs); threadShouldExit())
            return;
    }
}

void ProcessDialog::timerCallback()
{
    // The worker's end is detected by polling here, so the ending runs on the message thread.
    if (isThreadRunning())
    {
        refreshWindow();
        return;
    }

    stopTimer();
    // The progress window closes before any outcome message or queue clearing.
    window.reset();
    threadComplete (cancelPressed.load());
}

void ProcessDialog::threadComplete (bool userPressedCancel)
{
    if (userPressedCancel)
    {
        // Every request still queued goes, the writes and whatever stood behind them.
        if (midiIO != nullptr)
        {
            midiIO->removeAllMsgInList();
            midiIO->callCancelOnListeners();
        }
    }
    else
    {
        juce::String text;

        {
            const juce::ScopedLock sl (lock);
            // An empty outcome falls back to "Finished!".
            text = outcome.isNotEmpty() ? outcome : juce::String ("Finished!");
        }

        DialogHost::get().showMessage (title, text, "OK");
    }

    // ended is set before the callback, because the owner may delete the dialog inside it.
    ended = true;

    // onEnded is copied first, so deleting the dialog from the callback does not destroy the
    // function while it runs.
    if (auto callback = onEnded)
        callback (this);
}
