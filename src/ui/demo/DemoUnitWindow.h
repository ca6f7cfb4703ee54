#pragma once

#include "DemoUnitComponent.h"

/**
    The "Demo unit" window that sits beside the editor in demo mode. It lives as
    long as the simulated unit it shows: a close request only minimises it, since
    there is no way to bring the unit's front back otherwise.
*/
class DemoUnitWindow : public juce::DocumentWindow
{
public:
    static constexpr const char* title = "Demo unit";

    /** The unit must outlive the window. The window is not on the desktop yet. */
    explicit DemoUnitWindow (SimulatedUnit& unit);
    ~DemoUnitWindow() override;

    void closeButtonPressed() override;

    DemoUnitComponent& getUnitComponent() const noexcept { return *component; }

    struct Placement
    {
        juce::Rectangle<int> main, demo;
    };

    /** Where the editor's window and this one go in a display area: side by side,
        the pair centred, when the area is wide enough; else the demo window below
        the editor's when it is tall enough; else the editor centred and the demo
        window in the area's top-right corner, over the editor but never off screen.
        `gap` leaves room for the frames a window manager adds. */
    static Placement placeBeside (juce::Rectangle<int> area, juce::Point<int> mainSize,
                                  juce::Point<int> demoSize, int gap = 24);

private:
    DemoUnitComponent* component = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoUnitWindow)
};
