#include "RepaintFallback.h"

RepaintFallback::RepaintFallback (juce::Component& watched)
    : blanks (&watched, [this] { lastBlankMs = juce::Time::getMillisecondCounterHiRes(); }),
      lastBlankMs (juce::Time::getMillisecondCounterHiRes())
{
    startTimer (tickMs);
}

RepaintFallback::~RepaintFallback()
{
    stopTimer();
}

void RepaintFallback::timerCallback()
{
    standingIn = juce::Time::getMillisecondCounterHiRes() - lastBlankMs > blanksMissingAfterMs;

    if (! standingIn)
        return;

    // Backwards: painting may close a window, and with it take a peer off the list.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}
