#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Keyboard use of an overlay (the effect editor, the sub-menu): Escape closes it,
    Tab and shift-Tab walk its controls, and the control reached that way is ringed
    until the mouse is used again. The picture widgets draw no focus of their own.
*/
class OverlayKeys : private juce::MouseListener
{
public:
    explicit OverlayKeys (juce::Component& overlayToServe);
    ~OverlayKeys() override;

    /** Call from the overlay's keyPressed, with its controls in Tab order; hidden ones are skipped. */
    bool keyPressed (const juce::KeyPress&, const std::vector<juce::Component*>& controls);

    /** Call from the overlay's paintOverChildren. */
    void paintRing (juce::Graphics&) const;

    bool isRingShown() const noexcept { return ringShown; }

private:
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& overlay;
    bool ringShown = false;
};
