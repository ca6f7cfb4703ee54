#pragma once

#include "ui/widgets/KivImageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The knob of every panel: shows its value as one frame of a film strip and is
    turned by dragging around its centre, by the mouse wheel, or by the arrow keys
    while it has keyboard focus. Owners configure it by setting its members.
*/
class KivImageRotarySlider : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void imageRotarySliderValueChanged (KivImageRotarySlider*) = 0;

        /** A press on the knob begins a turn and its release ends it: every value
            change in between belongs to that one turn. Arrow keys, the wheel and
            values set from code change the value without a turn around them. */
        virtual void imageRotarySliderTurnStarted (KivImageRotarySlider*) {}
        virtual void imageRotarySliderTurnEnded (KivImageRotarySlider*) {}
    };

    KivImageRotarySlider();
    ~KivImageRotarySlider() override;

    /** Sets the value from code, snapped to the range; listeners hear of it only
        when `notify` is true. */
    void setSliderValue (float newValue, bool notify);

    /** Stores the value and tells every listener, the last added first. */
    void sliderValueChanged (float newValue);

    /** Appends a listener; null or one already present is ignored. */
    void addListener (Listener*);

    /** The film-strip frame the current value shows (display mode 2). */
    int getFrameIndex() const;

    /** The knob moved by one interval (or by 1 % of the range when it has none). */
    void nudge (int steps);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A slider for screen readers, with the knob's range and value. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    float lastMouseX = 0, lastMouseY = 0;
    float value = 0;
    double lastAngle = 0;
    double lastDragValue = 0;
    juce::NormalisableRange<double> range { 0.0, 100.0, 1.0 };
    int dragMode = 1;
    int displayMode = 1;
    float frameStartDegrees = 0, frameEndDegrees = 360;
    float rotaryStartAngle = juce::MathConstants<float>::pi;
    float rotaryEndAngle = 3.0f * juce::MathConstants<float>::pi;
    bool stopAtEnd = true;
    std::unique_ptr<KivImageComponent> knobPointer;
    std::unique_ptr<KivImageComponent> knobBackground;
    std::unique_ptr<juce::Image> stripImage;
    juce::int16 framesPerRow = 12;

private:
    void rotaryStep (float x, float y, bool moved);
    void rotatePointer (double angle);
    double snap (double v) const;

    template <typename Callback>
    void callListeners (Callback&&);

    juce::Array<Listener*> listeners;
    bool turnedByMouse = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivImageRotarySlider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivImageRotarySlider)
};
