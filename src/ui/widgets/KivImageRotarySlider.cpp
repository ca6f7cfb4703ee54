#include "ui/widgets/KivImageRotarySlider.h"

#include <cmath>
#include <utility>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double angularDistance (double a, double b)
{
    return juce::jmin (std::abs (a - b), std::abs (a + twoPi - b), std::abs (b + twoPi - a));
}
} // namespace

KivImageRotarySlider::KivImageRotarySlider()
{
    knobBackground = std::make_unique<KivImageComponent> ("knobBackground");
    knobPointer = std::make_unique<KivImageComponent> ("knobPointer");

    for (auto* child : { knobBackground.get(), knobPointer.get() })
    {
        child->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (child);
    }

    setWantsKeyboardFocus (true);
}

KivImageRotarySlider::~KivImageRotarySlider()
{
    knobPointer.reset();
    knobBackground.reset();
    stripImage.reset();
    listeners.clear();
}

double KivImageRotarySlider::snap (double v) const
{
    return range.snapToLegalValue (v);
}

void KivImageRotarySlider::setSliderValue (float newValue, bool notify)
{
    value = (float) snap ((double) newValue);
    value = juce::jmax ((float) range.start, juce::jmin ((float) range.end, value));

    if (displayMode == 2)
        repaint();
    else if (displayMode == 1)
    {
        const auto p = juce::jlimit (0.0, 1.0, range.convertTo0to1 ((double) value));
        rotatePointer (rotaryStartAngle + p * (rotaryEndAngle - rotaryStartAngle));
    }

    if (notify)
        sliderValueChanged (value);
}

template <typename Callback>
void KivImageRotarySlider::callListeners (Callback&& call)
{
    juce::WeakReference<KivImageRotarySlider> alive (this);

    // Re-read the count after every call: a listener may add another.
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));

        if (alive == nullptr)
            return;

        i = juce::jmin (i, listeners.size());
    }
}

void KivImageRotarySlider::sliderValueChanged (float newValue)
{
    value = newValue;
    juce::WeakReference<KivImageRotarySlider> alive (this);

    callListeners ([this] (Listener& l) { l.imageRotarySliderValueChanged (this); });

    if (alive == nullptr)
        return;

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void KivImageRotarySlider::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KivImageRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    lastMouseX = lastMouseY = 0;

    // Listeners hear of the turn before the press moves the knob.
    juce::WeakReference<KivImageRotarySlider> alive (this);
    turnedByMouse = true;
    callListeners ([this] (Listener& l) { l.imageRotarySliderTurnStarted (this); });

    if (alive != nullptr && dragMode == 1)
        rotaryStep (e.position.x, e.position.y, false);
}

void KivImageRotarySlider::mouseUp (const juce::MouseEvent&)
{
    if (! std::exchange (turnedByMouse, false))
        return;

    callListeners ([this] (Listener& l) { l.imageRotarySliderTurnEnded (this); });
}

void KivImageRotarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const float x = e.position.x, y = e.position.y;

    if (dragMode == 1)
        rotaryStep (x, y, e.mouseWasDraggedSinceMouseDown());
    else if (dragMode == 3 && lastMouseY != 0)
    {
        const float d = y - lastMouseY;

        if (d < 0)
            setSliderValue (value + std::abs (d), true);
        else if (d > 0)
            setSliderValue (value - d, true);
    }
    else if (dragMode == 2 && lastMouseX != 0)
    {
        const float d = x - lastMouseX;

        if (d < 0)
            setSliderValue (value - std::abs (d), true);
        else if (d > 0)
            setSliderValue (value + d, true);
    }

    lastMouseX = x;
    lastMouseY = y;
}

void KivImageRotarySlider::nudge (int steps)
{
    if (! isEnabled() || steps == 0)
        return;

    const double step = range.interval > 0 ? range.interval : (range.end - range.start) / 100.0;
    const auto target = juce::jlimit (range.start, range.end, (double) value + steps * step);

    if ((float) snap (target) != value)
        setSliderValue ((float) target, true);
}

void KivImageRotarySlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;

    if (delta == 0 || ! isEnabled())
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    nudge ((delta > 0) != wheel.isReversed ? 1 : -1);
}

bool KivImageRotarySlider::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge (1);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge (-1);
    else if (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
        nudge (code == juce::KeyPress::pageUpKey ? 10 : -10);
    else if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        if (isEnabled())
            setSliderValue ((float) (code == juce::KeyPress::homeKey ? range.start : range.end), true);
    }
    else
        return false;

    return true;
}

void KivImageRotarySlider::rotaryStep (float x, float y, bool moved)
{
    const auto dx = (double) (x - (float) (getWidth() / 2));
    const auto dy = (double) (y - (float) (getHeight() / 2));

    if (dx * dx + dy * dy <= 25.0)
        return;

    double angle = std::atan2 (dx, -dy);

    while (angle < 0.0)
        angle += twoPi;

    const double start = rotaryStartAngle, end = rotaryEndAngle;

    if (stopAtEnd && moved)
    {
        if (std::abs (angle - lastAngle) > juce::MathConstants<double>::pi)
            angle += angle >= lastAngle ? -twoPi : twoPi;

        angle = angle >= lastAngle ? juce::jmin (angle, juce::jmax (start, end))
                                   : juce::jmax (angle, juce::jmin (start, end));
    }
    else
    {
        while (angle < start)
            angle += twoPi;

        // Equal distances go to the start; the ends are stored in single precision,
        // so "equal" allows for its rounding.
        if (angle > end)
            angle = angularDistance (angle, start) <= angularDistance (angle, end) + 1.0e-4 ? start : end;
    }

    double proportion = (angle - start) / (end - start);

    if (std::isnan (proportion))
        proportion = 0.0;

    const double v = snap (range.convertFrom0to1 (juce::jlimit (0.0, 1.0, proportion)));

    lastDragValue = v;
    lastAngle = angle;

    if (displayMode == 2)
        repaint();
    else if (displayMode == 1)
        rotatePointer (angle);

    sliderValueChanged ((float) v);
}

int KivImageRotarySlider::getFrameIndex() const
{
    const float n = juce::jlimit (0.0f, 1.0f, value / (float) (range.end - range.start));

    // A whole value must not be pushed a frame on by rounding noise in the product
    // (0.15f * 100 is a hair above 15): a hundredth of a frame is far below any step.
    const auto frames = [] (double degrees) { return (int) std::ceil (degrees / 3.0 - 0.01); };
    int frame = frames ((double) frameStartDegrees) + frames ((double) (frameEndDegrees - frameStartDegrees) * (double) n);
    return frame == 120 ? 0 : frame;
}

void KivImageRotarySlider::paint (juce::Graphics& g)
{
    if (displayMode != 2 || stripImage == nullptr || ! stripImage->isValid() || framesPerRow <= 0)
        return;

    const int frame = getFrameIndex();
    const int side = stripImage->getWidth() / framesPerRow;

    if (side <= 0)
        return;

    const auto source = juce::Rectangle<int> ((frame % framesPerRow) * side, (frame / framesPerRow) * side, side, side)
                            .getIntersection (stripImage->getBounds());

    if (source.isEmpty())
        return;

    g.drawImage (*stripImage, 0, 0, juce::roundToInt ((float) source.getWidth() * (float) getWidth() / (float) side),
                 juce::roundToInt ((float) source.getHeight() * (float) getHeight() / (float) side), source.getX(),
                 source.getY(), source.getWidth(), source.getHeight());
}

void KivImageRotarySlider::rotatePointer (double angle)
{
    knobPointer->setTransform (juce::AffineTransform::rotation ((float) angle, knobPointer->getBounds().toFloat().getCentreX(),
                                                                knobPointer->getBounds().toFloat().getCentreY()));
}

void KivImageRotarySlider::resized()
{
    if (displayMode != 1)
        return;

    for (auto* child : { knobBackground.get(), knobPointer.get() })
    {
        const auto size = child->image.isValid() ? child->image.getBounds() : juce::Rectangle<int>();
        child->setTransform ({});
        child->setBounds (size.withCentre (getLocalBounds().getCentre()));
    }

    rotatePointer (lastAngle);
}

std::unique_ptr<juce::AccessibilityHandler> KivImageRotarySlider::createAccessibilityHandler()
{
    struct Value : juce::AccessibilityRangedNumericValueInterface
    {
        explicit Value (KivImageRotarySlider& k) : knob (k) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return knob.value; }
        void setValue (double v) override { knob.setSliderValue ((float) v, true); }
        AccessibleValueRange getRange() const override
        {
            return { { knob.range.start, knob.range.end }, knob.range.interval };
        }

        KivImageRotarySlider& knob;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}
