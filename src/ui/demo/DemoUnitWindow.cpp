/*
 * Hosts a DemoUnitComponent for a simulated unit in a fixed-size window with the native title bar,
 * and turns a close request into minimising. It also works out where the editor's window and this
 * one go in a display area. The window owns the component through setContentOwned and keeps a
 * plain pointer to it for getUnitComponent.
 */
#include "DemoUnitWindow.h"

DemoUnitWindow::DemoUnitWindow (SimulatedUnit& unit)
    : DocumentWindow (title, DemoUnitComponent::backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);

    auto content = std::make_unique<DemoUnitComponent> (unit);
    // The pointer is taken before release() hands ownership to the window, so getUnitComponent can
    // reach the component that the window deletes.
    component = content.get();
    setContentOwned (content.release(), true);
    setResizable (false, false);
}

DemoUnitWindow::~DemoUnitWindow()
{
    clearContentComponent();
}

void DemoUnitWindow::closeButtonPressed()
{
    setMinimised (true);
}

DemoUnitWindow::Placement DemoUnitWindow::placeBeside (juce::Rectangle<int> area, juce::Point<int> mainSize,
                                                       juce::Point<int> demoSize, int gap)
{
    Placement p;

    if (mainSize.x + gap + demoSize.x <= area.getWidth())
    {
        // The pair is centred across the width. With an area 1920 wide, a 800-wide editor, a gap
        // of 24 and a 400-wide demo window, left is (1920 - 1224) / 2 = 348 and the demo window
        // starts at 348 + 800 + 24 = 1172.
        const int left = area.getX() + (area.getWidth() - mainSize.x - gap - demoSize.x) / 2;
        const int top = area.getY() + juce::jmax (0, (area.getHeight() - juce::jmax (mainSize.y, demoSize.y)) / 2);
        p.main = { left, top, mainSize.x, mainSize.y };
        p.demo = { p.main.getRight() + gap, top, demoSize.x, demoSize.y };
        return p;
    }

    if (mainSize.y + gap + demoSize.y <= area.getHeight())
    {
        const int top = area.getY() + (area.getHeight() - mainSize.y - gap - demoSize.y) / 2;
        const int left = area.getX() + juce::jmax (0, (area.getWidth() - mainSize.x) / 2);
        p.main = { left, top, mainSize.x, mainSize.y };
        p.demo = { left, p.main.getBottom() + gap, demoSize.x, demoSize.y };
        // The demo window shares the editor's left edge. If it is wider than the editor and would
        // pass the area's right edge, it is moved left so its right edge meets the area's.
        return p.demo.getRight() <= area.getRight() ? p : Placement { p.main, p.demo.withRightX (area.getRight()) };
    }

    p.main = juce::Rectangle<int> (mainSize.x, mainSize.y).withCentre (area.getCentre());
    p.demo = { area.getRight() - demoSize.x, area.getY() + gap, demoSize.x, demoSize.y };
    // In the top-right fallback, a demo window wider than the area is pinned to the area's left
    // edge instead of starting off screen.
    p.demo.setX (juce::jmax (area.getX(), p.demo.getX()));
    return p;
}
