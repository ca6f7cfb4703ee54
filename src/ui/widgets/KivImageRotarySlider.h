#pragma once

#include "ui/widgets/KivImageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/**
    The knob of every panel: shows its value as one frame of a film strip and is
    turned by dragging around its centre (or up and down, as the user prefers), by the
    mouse wheel, or by the keys while it has keyboard focus; a double-click opens a
    field to type the value in. While it turns, a bubble beside it shows the value in
    the control's own units. Owners configure it by setting its members.
*/
class KivImageRotarySlider : public juce::Component,
                             private juce::Timer
{
public:
    /** How a press and drag turns the knobs (the user's choice, for every knob). */
    enum class Gesture
    {
        rotary,  // the knob points where the mouse is pressed and follows it around
        vertical // a drag up or down moves it from where it stands; a press alone never moves it
    };

    static Gesture getGesture() noexcept;
    static void setGesture (Gesture) noexcept;

    /** The name a gesture is remembered by, and back (anything else is the rotary default). */
    static juce::String nameOf (Gesture);
    static Gesture gestureNamed (const juce::String&);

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

    /** The knob moved by `steps` of its step, or of its fine step. */
    void nudge (int steps, bool fine = false);

    /** What one wheel notch or arrow key moves: `step` when set, else the interval
        (or 1 % of the range when it has none). The fine step (Shift) is a tenth of
        it, but never below the interval. */
    double stepSize() const;
    double fineStepSize() const;

    /** The value as the control's own units show it ("63%", "-1.5dB"). */
    juce::String valueText() const;

    /** Opens the field to type a value in, over the knob; Return or leaving the
        field sets it, Escape leaves the knob as it was. */
    void showValueEntry();
    juce::TextEditor* getValueEntry() const noexcept;

    /** The bubble with the value, while it shows (null otherwise); its title is its text. */
    juce::Component* getValueBubble() const noexcept;

    void mouseDoubleClick (const juce::MouseEvent&) override;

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

    /** Wheel and arrow-key step in value units; 0 for the default (see stepSize). */
    double step = 0;

    /** The value in the control's units, and a typed text back to a value (nothing
        when the text is not one). Unset, the value is shown as a bare number. */
    std::function<juce::String (double)> textFromValue;
    std::function<std::optional<double> (const juce::String&)> valueFromText;

    /** Vertical drag: the pixels that take the knob over its whole range. */
    static constexpr float pixelsForRange = 200.0f;
    static constexpr float fineFactor = 10.0f;

    std::unique_ptr<KivImageComponent> knobPointer;
    std::unique_ptr<KivImageComponent> knobBackground;
    std::unique_ptr<juce::Image> stripImage;
    juce::int16 framesPerRow = 12;

private:
    class ValueBubble;

    void rotaryStep (float x, float y, bool moved);
    void relativeDrag (const juce::MouseEvent&);
    void showBubble (bool untilReleased);
    void timerCallback() override;
    void startWatching();
    juce::String textOf (double) const;
    void commitValueEntry (bool keepOpenIfInvalid);
    void closeValueEntry();
    std::optional<double> parse (const juce::String&) const;
    void rotatePointer (double angle);
    double snap (double v) const;

    template <typename Callback>
    void callListeners (Callback&&);

    juce::Array<Listener*> listeners;
    bool turnedByMouse = false;

    // A drag from where the knob stands (vertical gesture, Shift, or modes 2 and 3):
    // the unsnapped value it has reached, so fine movements add up across steps.
    bool dragsRelative = false;
    bool dragWasFine = false;
    double relativeValue = 0;
    juce::Point<float> relativeAnchor;

    static constexpr int watchIntervalMs = 100;
    double bubbleHideAt = 0;
    std::unique_ptr<ValueBubble> bubble;
    std::unique_ptr<juce::TextEditor> valueEntry;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivImageRotarySlider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivImageRotarySlider)
};
