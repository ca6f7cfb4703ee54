#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The framework's Windows windows keep their repaints until the display's next
    vertical blank. Where the system never reports one (Wine's DXGI fails every wait
    for it), a window would show its first frame for ever. This watches the blanks of
    a window and, only while none arrives, hands the repaints waiting in every window
    to the system itself, about sixty times a second. Where blanks arrive it does
    nothing, so a real display keeps its own pace.
*/
class RepaintFallback : private juce::Timer
{
public:
    explicit RepaintFallback (juce::Component& watched);
    ~RepaintFallback() override;

    /** Whether it flushed repaints itself at its last tick. */
    bool isStandingIn() const noexcept { return standingIn; }

    static constexpr int tickMs = 16;
    static constexpr double blanksMissingAfterMs = 250.0;

private:
    void timerCallback() override;

    juce::VBlankAttachment blanks;
    double lastBlankMs = 0.0;
    bool standingIn = false;
};
