/*
 * Gives an overlay keyboard handling. keyPressed closes the overlay on Escape or moves focus on
 * Tab and sets ringShown. paintRing reads ringShown to outline the focused control, and any mouse
 * press inside the overlay clears it.
 */
#include "ui/effects/OverlayKeys.h"
#include "ui/Design.h"

OverlayKeys::OverlayKeys (juce::Component& overlayToServe) : overlay (overlayToServe)
{
    // Registered for children too, so a press on any control inside clears the ring.
    overlay.addMouseListener (this, true);
}

OverlayKeys::~OverlayKeys()
{
    overlay.removeMouseListener (this);
}

bool OverlayKeys::keyPressed (const juce::KeyPress& key, const std::vector<juce::Component*>& controls)
{
    if (key == juce::KeyPress::escapeKey)
    {
        ringShown = false;
        overlay.setVisible (false);
        return true;
    }

    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return false;

    std::vector<juce::Component*> reachable;
    for (auto* c : controls)
        if (c != nullptr && c->isShowing() && c->getWantsKeyboardFocus())
            reachable.push_back (c);

    // Tab is consumed even when nothing is reachable, so focus never leaves the overlay.
    if (reachable.empty())
        return true;

    const bool back = key.getModifiers().isShiftDown();
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto at = std::find (reachable.begin(), reachable.end(), focused);
    const auto n = (long) reachable.size();

    long next = back ? n - 1 : 0;
    // Wraps both ways: with four controls, forward from index 3 goes to 0 and back from 0 goes to
    // 3. With nothing focused, Tab starts at the first control and shift-Tab at the last.
    if (at != reachable.end())
        next = ((long) (at - reachable.begin()) + (back ? n - 1 : 1)) % n;

    reachable[(size_t) next]->grabKeyboardFocus();
    ringShown = true;
    overlay.repaint();
    return true;
}

void OverlayKeys::paintRing (juce::Graphics& g) const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Draws only around a focused descendant of the overlay.
    if (! ringShown || focused == nullptr || focused == &overlay || ! overlay.isParentOf (focused))
        return;

    const auto area = overlay.getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (3.0f);
    g.setColour (Design::colour (overlay, Design::accentColourId));
    g.drawRoundedRectangle (area, 6.0f, 2.0f);
}

void OverlayKeys::mouseDown (const juce::MouseEvent&)
{
    if (ringShown)
    {
        ringShown = false;
        overlay.repaint();
    }
}
