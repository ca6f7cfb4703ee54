/*
 * A knob that changes a value within its range by drag, wheel, keys or typed entry. It is drawn
 * either as a rotated pointer image over a background (displayMode 1) or as a frame picked from a
 * strip image (displayMode 2). Every input ends in setSliderValue or rotaryStep, which snap the
 * value, redraw and, when asked, tell listeners through callListeners, which stops if a listener
 * deletes the knob. A value bubble and a text field float in the window's content rather than in
 * the knob, and a timer hides them when the knob stops being shown or the bubble's time runs out.
 * The drag gesture is one file-level setting read by every knob.
 */
#include "ui/widgets/KivImageRotarySlider.h"

#include "ui/Design.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// After the last step of a wheel or the keys the bubble stays this long, so a
// series of notches reads as one.
constexpr int bubbleLingerMs = 900;

// Read at each press, so a change affects the next drag, not one already in progress.
KivImageRotarySlider::Gesture preferredGesture = KivImageRotarySlider::Gesture::rotary;

/** Where the bubble and the value field go: the window's content (above every
    panel and overlay, not clipped by the knob's own parent), or the outermost
    component when the knob is in none. */
juce::Component* overlayHost (juce::Component& knob)
{
    auto* top = knob.getTopLevelComponent();

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
        if (auto* content = window->getContentComponent())
            return content;

    // A knob that is itself the top component has nowhere else to put the overlays, so it gets
    // none.
    return top != &knob ? top : nullptr;
}

/** Whether the knob can be seen in the host, as far as its panels go (a window need
    not be on the screen for this). */
bool shownIn (const juce::Component& knob, const juce::Component& host)
{
    // Walks up from the knob: any hidden component on the way hides it, and reaching the top
    // without meeting host means it is not inside host. The host's own visibility is not checked.
    for (auto* c = &knob; c != nullptr; c = c->getParentComponent())
    {
        if (c == &host)
            return true;

        if (! c->isVisible())
            return false;
    }

    return false;
}

/** The panels are laid out in design pixels and scaled to the window: the bubble
    and the field grow with them. */
float overlayScale (const juce::Component& host)
{
    // Window width over design width, kept within 1 to 3: a window twice the design width doubles
    // the overlay sizes, and a narrower one keeps them at design size.
    return juce::jlimit (1.0f, 3.0f, (float) host.getWidth() / (float) Design::width);
}

double angularDistance (double a, double b)
{
    // The shorter way round the circle between two angles in 0 to 2π: 0.1 and 6.2 are about 0.18
    // apart, not 6.1.
    return juce::jmin (std::abs (a - b), std::abs (a + twoPi - b), std::abs (b + twoPi - a));
}
} // namespace

//==============================================================================
class KivImageRotarySlider::ValueBubble : public juce::Component
{
public:
    ValueBubble()
    {
        // Clicks pass through to whatever lies beneath.
        setInterceptsMouseClicks (false, false);

        // Screen readers hear the knob's own value; the bubble only repeats it.
        setAccessible (false);
    }

    void show (juce::Component& knob, juce::Component& host, const juce::String& newText)
    {
        // Added to the host once; the knob's unique_ptr owns it, not the host.
        if (getParentComponent() != &host)
            host.addChildComponent (this);

        text = newText;
        setTitle (text);
        font = juce::Font (Design::Type::small * overlayScale (host), juce::Font::bold);

        // The width is the text plus one font height of padding, and the height is 1.6 font
        // heights.
        const int w = juce::roundToInt (font.getStringWidthFloat (text) + font.getHeight());
        const int h = juce::roundToInt (font.getHeight() * 1.6f);
        const auto area = host.getLocalArea (&knob, knob.getLocalBounds());
        // Centred over the knob, with its bottom 2 pixels above the knob's top.
        auto bounds = juce::Rectangle<int> (w, h).withCentre ({ area.getCentreX(), area.getY() - h / 2 - 2 });

        // Above the knob, or below it when the knob is at the top of the window.
        if (bounds.getY() < 0)
            bounds.setY (area.getBottom() + 2);

        // Pushed back inside the host, so a knob near a side edge still shows the whole bubble.
        setBounds (bounds.constrainedWithin (host.getLocalBounds()));
        setVisible (true);
        // Brought to the front without taking focus, so the knob keeps receiving keys.
        toFront (false);
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        const auto r = getLocalBounds().toFloat().reduced (0.5f);
        // The corner radius is 30% of the height.
        const float corner = r.getHeight() * 0.3f;
        g.setColour (Design::colour (*this, Design::windowColourId).withAlpha (0.94f));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Design::colour (*this, Design::accentColourId));
        g.drawRoundedRectangle (r, corner, 1.0f);
        g.setColour (Design::colour (*this, Design::captionColourId));
        g.setFont (font);
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    }

    juce::String text;
    juce::Font font;
};

//==============================================================================
KivImageRotarySlider::Gesture KivImageRotarySlider::getGesture() noexcept
{
    return preferredGesture;
}

void KivImageRotarySlider::setGesture (Gesture gesture) noexcept
{
    preferredGesture = gesture;
}

juce::String KivImageRotarySlider::nameOf (Gesture gesture)
{
    return gesture == Gesture::vertical ? "vertical" : "rotary";
}

KivImageRotarySlider::Gesture KivImageRotarySlider::gestureNamed (const juce::String& name)
{
    // Any name other than "vertical" reads as rotary, so an unknown or empty stored name gives
    // rotary.
    return name == "vertical" ? Gesture::vertical : Gesture::rotary;
}

KivImageRotarySlider::KivImageRotarySlider()
{
    // The pointer is added after the background, so it is drawn above it; both let the mouse
    // through to the knob.
    knobBackground = std::make_unique<KivImageComponent> ("knobBackground");
    knobPointer = std::make_unique<KivImageComponent> ("knobPointer");

    for (auto* child : { knobBackground.get(), knobPointer.get() })
    {
        child->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (child);
    }

    // Focus lets the arrow, page, Home, End and Return keys reach keyPressed.
    setWantsKeyboardFocus (true);
}

KivImageRotarySlider::~KivImageRotarySlider()
{
    stopTimer();

    // They live in the window, not in the knob: they go with it.
    valueEntry.reset();
    bubble.reset();

    knobPointer.reset();
    knobBackground.reset();
    stripImage.reset();
    listeners.clear();
}

double KivImageRotarySlider::snap (double v) const
{
    // Uses the range's own snapping; with no custom snap function the value is clamped to
    // start..end and rounded to the interval.
    return range.snapToLegalValue (v);
}

void KivImageRotarySlider::setSliderValue (float newValue, bool notify)
{
    value = (float) snap ((double) newValue);
    // Clamped again in float after snapping, so rounding to the interval cannot leave the value
    // past an end.
    value = juce::jmax ((float) range.start, juce::jmin ((float) range.end, value));

    // Strip mode repaints to pick a new frame. Pointer mode turns the pointer to the matching
    // angle: with angles 0 and 4 and the value at 25% of the range, that is 1 radian.
    if (displayMode == 2)
        repaint();
    else if (displayMode == 1)
    {
        const auto p = juce::jlimit (0.0, 1.0, range.convertTo0to1 ((double) value));
        rotatePointer (rotaryStartAngle + p * (rotaryEndAngle - rotaryStartAngle));
    }

    // Without notify only the display changes; listeners and accessibility are not told.
    if (notify)
        sliderValueChanged (value);
}

template <typename Callback>
void KivImageRotarySlider::callListeners (Callback&& call)
{
    // The weak reference turns null if a listener deletes the knob, and the loop then stops before
    // touching the listener list again.
    juce::WeakReference<KivImageRotarySlider> alive (this);

    // Re-read the count after every call: a listener may add another.
    for (int i = listeners.size(); --i >= 0;)
    {
        // Runs from the last listener down. If a listener removes entries, the index is pulled
        // back to the new size, so no entry past the end is read.
        call (*listeners.getUnchecked (i));

        if (alive == nullptr)
            return;

        i = juce::jmin (i, listeners.size());
    }
}

void KivImageRotarySlider::sliderValueChanged (float newValue)
{
    // Stored again here because rotaryStep reaches this point without going through
    // setSliderValue.
    value = newValue;
    juce::WeakReference<KivImageRotarySlider> alive (this);

    callListeners ([this] (Listener& l) { l.imageRotarySliderValueChanged (this); });

    if (alive == nullptr)
        return;

    // Accessibility hears of the change only if the knob survived its listeners.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void KivImageRotarySlider::addListener (Listener* listener)
{
    // Null and duplicate listeners are ignored.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KivImageRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Zero marks "no previous position" for the linear drag modes, so their first drag event only
    // records where the mouse is.
    lastMouseX = lastMouseY = 0;

    // Listeners hear of the turn before the press moves the knob.
    juce::WeakReference<KivImageRotarySlider> alive (this);
    turnedByMouse = true;
    callListeners ([this] (Listener& l) { l.imageRotarySliderTurnStarted (this); });

    if (alive == nullptr)
        return;

    // The vertical gesture and a press with Shift move the knob from where it
    // stands, never to where the mouse is.
    dragsRelative = dragMode == 1 && (preferredGesture == Gesture::vertical || e.mods.isShiftDown());
    // The starting point for a relative drag: the knob's value and the press position.
    relativeValue = value;
    relativeAnchor = e.position;

    // A rotary press jumps the knob to the angle under the mouse. moved is false, so the end-stop
    // check is skipped.
    if (dragMode == 1 && ! dragsRelative)
        rotaryStep (e.position.x, e.position.y, false);

    // The bubble shows only if the knob survived and nothing in between cleared the turn.
    if (alive != nullptr && turnedByMouse)
        showBubble (true);
}

void KivImageRotarySlider::mouseUp (const juce::MouseEvent&)
{
    dragsRelative = false;

    // Only a press that began a turn ends one; a press on a disabled knob never set the flag, so
    // listeners get no unmatched end.
    if (! std::exchange (turnedByMouse, false))
        return;

    // A bubble held for the press (hide time at the maximum) now lingers 900 ms before the timer
    // hides it.
    if (bubble != nullptr && bubble->isVisible())
        bubbleHideAt = juce::Time::getMillisecondCounterHiRes() + bubbleLingerMs;

    callListeners ([this] (Listener& l) { l.imageRotarySliderTurnEnded (this); });
}

void KivImageRotarySlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Typed entry is offered only in rotary drag mode.
    if (isEnabled() && dragMode == 1)
        showValueEntry();
}

void KivImageRotarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const float x = e.position.x, y = e.position.y;

    // Rotary mode either steps relatively or follows the angle. Modes 3 and 2 move the value by
    // the pixel difference from the last event, one value unit per pixel.
    if (dragMode == 1 && dragsRelative)
        relativeDrag (e);
    else if (dragMode == 1)
        rotaryStep (x, y, e.mouseWasDraggedSinceMouseDown());
    else if (dragMode == 3 && lastMouseY != 0)
    {
        // Moving up 4 pixels gives d = -4 and raises the value by 4; moving down lowers it.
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

    // Recorded after every event, including the first one.
    lastMouseX = x;
    lastMouseY = y;

    if (turnedByMouse)
        showBubble (true);
}

void KivImageRotarySlider::relativeDrag (const juce::MouseEvent& e)
{
    // Step by step from the last position, so Shift can be pressed or let go
    // halfway through a drag without the knob jumping.
    const float pixels = relativeAnchor.y - e.position.y;
    relativeAnchor = e.position;

    // pixelsForRange pixels cover the whole range, and Shift divides that by fineFactor. For
    // example, a range of 0..127 over 200 pixels is 0.635 per pixel, so a 10-pixel upward move
    // adds 6.35.
    const double perPixel = (range.end - range.start) / (double) pixelsForRange / (e.mods.isShiftDown() ? fineFactor : 1.0);
    // relativeValue keeps unsnapped precision across events, so many tiny moves below one interval
    // still add up.
    relativeValue = juce::jlimit (range.start, range.end, relativeValue + (double) pixels * perPixel);

    // Only a change that survives snapping is applied, which spares listeners repeats of the same
    // value.
    if ((float) snap (relativeValue) != value)
        setSliderValue ((float) relativeValue, true);
}

double KivImageRotarySlider::stepSize() const
{
    // An explicit step wins, then the range interval, then a hundredth of the range: 1.27 for
    // 0..127 with no interval.
    if (step > 0)
        return step;

    return range.interval > 0 ? range.interval : (range.end - range.start) / 100.0;
}

double KivImageRotarySlider::fineStepSize() const
{
    // The fine step is the normal step divided by fineFactor, but never less than the range
    // interval.
    return juce::jmax (stepSize() / fineFactor, range.interval);
}

void KivImageRotarySlider::nudge (int steps, bool fine)
{
    if (! isEnabled() || steps == 0)
        return;

    // Clamped before snapping: a value of 120 plus 10 steps of 1 in 0..127 stops at 127.
    const auto target = juce::jlimit (range.start, range.end, (double) value + steps * (fine ? fineStepSize() : stepSize()));

    if ((float) snap (target) != value)
        setSliderValue ((float) target, true);
}

void KivImageRotarySlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Whichever axis has the larger delta is used; the horizontal delta is sign-flipped.
    const float delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;

    if (delta == 0 || ! isEnabled())
    {
        // A zero delta or a disabled knob passes the wheel to the base class, which hands it on to
        // the parent.
        Component::mouseWheelMove (e, wheel);
        return;
    }

    // Each wheel event is one step whatever its size; a reversed wheel flips the direction.
    nudge ((delta > 0) != wheel.isReversed ? 1 : -1, e.mods.isShiftDown());
    // The bubble is timed because a wheel has no release.
    showBubble (false);
}

bool KivImageRotarySlider::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool fine = key.getModifiers().isShiftDown();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge (1, fine);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge (-1, fine);
    else if (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
        nudge (code == juce::KeyPress::pageUpKey ? 10 : -10);
    else if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        if (isEnabled())
            setSliderValue ((float) (code == juce::KeyPress::homeKey ? range.start : range.end), true);
    }
    else if (code == juce::KeyPress::returnKey && isEnabled())
        showValueEntry();
    else
        return false;

    // Return opens the field instead of the bubble; a disabled knob shows nothing.
    if (code != juce::KeyPress::returnKey && isEnabled())
        showBubble (false);

    // Handled keys are consumed even on a disabled knob, so they do not reach the parent.
    return true;
}

//==============================================================================
juce::String KivImageRotarySlider::valueText() const
{
    return textOf ((double) value);
}

juce::String KivImageRotarySlider::textOf (double v) const
{
    if (textFromValue != nullptr)
        return textFromValue (v);

    // The number of decimals follows the interval, up to 3: 0.01 gives 2, 0.5 gives 1 and 0.0001
    // gives 3, while a whole interval or none gives 0. The tiny subtraction keeps 0.1 at 1 when
    // log10 lands a hair above the integer.
    const int decimals = range.interval > 0 && range.interval < 1.0 ? juce::jmin (3, (int) std::ceil (-std::log10 (range.interval) - 1.0e-9)) : 0;
    return juce::String (v, decimals);
}

std::optional<double> KivImageRotarySlider::parse (const juce::String& typed) const
{
    if (valueFromText != nullptr)
        return valueFromText (typed);

    // Ignores surrounding spaces and reads the Unicode minus sign as '-'.
    const auto text = typed.trim().replaceCharacter (0x2212, '-');

    // Text with no digit is rejected; otherwise getDoubleValue reads the leading number, so
    // "12abc" gives 12.
    if (! text.containsAnyOf ("0123456789"))
        return std::nullopt;

    return text.getDoubleValue();
}

void KivImageRotarySlider::showBubble (bool untilReleased)
{
    auto* host = overlayHost (*this);

    // No bubble when the knob has no host or is hidden within it.
    if (host == nullptr || ! shownIn (*this, *host))
        return;

    if (bubble == nullptr)
        bubble = std::make_unique<ValueBubble>();

    bubble->show (*this, *host, valueText());
    // While the mouse holds the knob the bubble stays until mouseUp sets a time; otherwise it goes
    // 900 ms after this step.
    bubbleHideAt = untilReleased ? std::numeric_limits<double>::max() : juce::Time::getMillisecondCounterHiRes() + bubbleLingerMs;
    startWatching();
}

void KivImageRotarySlider::startWatching()
{
    // The timer is started only once and stops itself when neither overlay is showing.
    if (! isTimerRunning())
        startTimer (watchIntervalMs);
}

void KivImageRotarySlider::timerCallback()
{
    // The bubble and the field live in the window: when the knob's panel closes
    // under them they go too.
    auto* host = overlayHost (*this);

    // Whatever the hide time, a knob no longer shown takes both overlays down.
    if (host == nullptr || ! shownIn (*this, *host))
    {
        if (bubble != nullptr)
            bubble->setVisible (false);

        if (valueEntry != nullptr)
            valueEntry->setVisible (false);
    }

    if (bubble != nullptr && bubble->isVisible() && juce::Time::getMillisecondCounterHiRes() >= bubbleHideAt)
        bubble->setVisible (false);

    // The ticks stop once both overlays are hidden.
    if (getValueBubble() == nullptr && getValueEntry() == nullptr)
        stopTimer();
}

juce::Component* KivImageRotarySlider::getValueBubble() const noexcept
{
    // Reports the bubble only while it is visible; a hidden bubble is kept for reuse.
    return bubble != nullptr && bubble->isVisible() ? bubble.get() : nullptr;
}

juce::TextEditor* KivImageRotarySlider::getValueEntry() const noexcept
{
    return valueEntry != nullptr && valueEntry->isVisible() ? valueEntry.get() : nullptr;
}

void KivImageRotarySlider::showValueEntry()
{
    auto* host = overlayHost (*this);

    if (host == nullptr || ! isEnabled() || ! shownIn (*this, *host))
        return;

    if (valueEntry == nullptr)
    {
        // Created on first use and then reused; its colours are read at creation only.
        valueEntry = std::make_unique<juce::TextEditor> ("value");
        valueEntry->setTitle ("Type a value");
        valueEntry->setJustification (juce::Justification::centred);
        valueEntry->setSelectAllWhenFocused (true);
        valueEntry->setColour (juce::TextEditor::backgroundColourId, Design::colour (*this, Design::windowColourId));
        valueEntry->setColour (juce::TextEditor::textColourId, Design::colour (*this, Design::captionColourId));
        valueEntry->setColour (juce::TextEditor::outlineColourId, Design::colour (*this, Design::accentColourId));
        valueEntry->setColour (juce::TextEditor::focusedOutlineColourId, Design::colour (*this, Design::accentColourId));
        // Return commits but stays open on bad text, Escape closes without applying, and losing
        // focus commits or quietly drops bad text.
        valueEntry->onReturnKey = [this] { commitValueEntry (true); };
        valueEntry->onEscapeKey = [this] { closeValueEntry(); };
        valueEntry->onFocusLost = [this] { commitValueEntry (false); };
    }

    if (valueEntry->getParentComponent() != host)
        host->addChildComponent (*valueEntry);

    const float scale = overlayScale (*host);
    valueEntry->setFont (juce::Font (Design::Type::caption * scale));
    valueEntry->setText (valueText(), false);

    const auto area = host->getLocalArea (this, getLocalBounds());
    // At least as wide as the knob and 76 scaled pixels, and 26 scaled pixels tall: at scale 1.5 a
    // 40-pixel knob gets a 114 by 39 field.
    const auto size = juce::Point<int> (juce::jmax (area.getWidth(), juce::roundToInt (76.0f * scale)), juce::roundToInt (26.0f * scale));
    valueEntry->setBounds (juce::Rectangle<int> (size.x, size.y).withCentre (area.getCentre()).constrainedWithin (host->getLocalBounds()));
    valueEntry->setVisible (true);
    valueEntry->toFront (false);
    // Lets the timer hide the field if the knob's panel closes while it is open.
    startWatching();
    valueEntry->grabKeyboardFocus();
    valueEntry->selectAll();

    // The bubble is hidden while the user types.
    if (bubble != nullptr)
        bubble->setVisible (false);
}

void KivImageRotarySlider::commitValueEntry (bool keepOpenIfInvalid)
{
    // A call made after the field is hidden, such as one from its focus-lost callback, does
    // nothing.
    if (getValueEntry() == nullptr)
        return;

    const auto typed = parse (valueEntry->getText());

    // Bad text on Return keeps the field open with a range hint; bad text on focus loss is
    // dropped.
    if (! typed.has_value() && keepOpenIfInvalid)
    {
        // Says what it takes, where the user is typing.
        if (auto* host = overlayHost (*this))
        {
            if (bubble == nullptr)
                bubble = std::make_unique<ValueBubble>();

            // The hint is placed over the field itself and kept three times as long, 2.7 seconds.
            bubble->show (*valueEntry, *host, "From " + textOf (range.start) + " to " + textOf (range.end));
            bubbleHideAt = juce::Time::getMillisecondCounterHiRes() + 3 * bubbleLingerMs;
            startWatching();
        }

        valueEntry->selectAll();
        return;
    }

    closeValueEntry();

    // Invalid text, or a knob disabled in the meantime, closes the field without a change.
    if (! typed.has_value() || ! isEnabled())
        return;

    // A typed value is one turn: a single step to undo.
    juce::WeakReference<KivImageRotarySlider> alive (this);
    callListeners ([this] (Listener& l) { l.imageRotarySliderTurnStarted (this); });

    if (alive == nullptr)
        return;

    // Out-of-range input is clamped: 300 in 0..127 sets 127.
    const auto target = juce::jlimit (range.start, range.end, *typed);

    if ((float) snap (target) != value)
        setSliderValue ((float) target, true);

    if (alive == nullptr)
        return;

    // The turn ends even when the value did not change, so listeners get a matched pair.
    callListeners ([this] (Listener& l) { l.imageRotarySliderTurnEnded (this); });

    if (alive != nullptr)
        showBubble (false);
}

void KivImageRotarySlider::closeValueEntry()
{
    if (valueEntry == nullptr || ! valueEntry->isVisible())
        return;

    // Hidden, not deleted: this runs inside the field's own key and focus callbacks.
    valueEntry->setVisible (false);

    // Focus returns to the knob only if it is shown in its host and wants focus.
    if (auto* host = overlayHost (*this); host != nullptr && shownIn (*this, *host) && getWantsKeyboardFocus())
        grabKeyboardFocus();
}

void KivImageRotarySlider::rotaryStep (float x, float y, bool moved)
{
    // The angle is measured from the knob's centre, clockwise from straight up: atan2(dx, -dy)
    // gives 0 at the top and π/2 to the right.
    const auto dx = (double) (x - (float) (getWidth() / 2));
    const auto dy = (double) (y - (float) (getHeight() / 2));

    // Within 5 pixels of the centre the angle is too unstable, so the event is ignored.
    if (dx * dx + dy * dy <= 25.0)
        return;

    double angle = std::atan2 (dx, -dy);

    // Normalised into 0 to 2π.
    while (angle < 0.0)
        angle += twoPi;

    const double start = rotaryStartAngle, end = rotaryEndAngle;

    // With stopAtEnd during a drag, the angle is taken the nearer way round from the last one and
    // held at the ends, so sweeping past an end does not jump to the other end.
    if (stopAtEnd && moved)
    {
        // For example, last 6.1 and now 0.2 differ by more than π, so the angle becomes 0.2 + 2π ≈
        // 6.48 and is then capped at the larger end.
        if (std::abs (angle - lastAngle) > juce::MathConstants<double>::pi)
            angle += angle >= lastAngle ? -twoPi : twoPi;

        angle = angle >= lastAngle ? juce::jmin (angle, juce::jmax (start, end))
                                   : juce::jmax (angle, juce::jmin (start, end));
    }
    else
    {
        // Otherwise the angle is lifted to start or beyond; in the gap past end it goes to
        // whichever end is nearer around the circle.
        while (angle < start)
            angle += twoPi;

        // Equal distances go to the start; the ends are stored in single precision,
        // so "equal" allows for its rounding.
        if (angle > end)
            angle = angularDistance (angle, start) <= angularDistance (angle, end) + 1.0e-4 ? start : end;
    }

    // A linear map from the angle to 0..1 between the two ends.
    double proportion = (angle - start) / (end - start);

    // Equal ends give 0/0, and the knob then takes the range start.
    if (std::isnan (proportion))
        proportion = 0.0;

    const double v = snap (range.convertFrom0to1 (juce::jlimit (0.0, 1.0, proportion)));

    lastDragValue = v;
    // lastAngle holds the clamped angle, which is the reference for the next stopAtEnd step and
    // for resized().
    lastAngle = angle;

    // The pointer follows the clamped angle rather than the snapped value, so it moves smoothly
    // between steps.
    if (displayMode == 2)
        repaint();
    else if (displayMode == 1)
        rotatePointer (angle);

    // sliderValueChanged stores the value directly, so setSliderValue's redraw is not repeated.
    sliderValueChanged ((float) v);
}

int KivImageRotarySlider::getFrameIndex() const
{
    // The value divided by the range's width, clamped to 0..1.
    const float n = juce::jlimit (0.0f, 1.0f, value / (float) (range.end - range.start));

    // A whole value must not be pushed a frame on by rounding noise in the product
    // (0.15f * 100 is a hair above 15): a hundredth of a frame is far below any step.
    const auto frames = [] (double degrees) { return (int) std::ceil (degrees / 3.0 - 0.01); };
    // Frames are 3 degrees apart: the start offset plus the swept frames. With a start of 30, an
    // end of 330 and n = 0.5, that is 10 + 50 = 60.
    int frame = frames ((double) frameStartDegrees) + frames ((double) (frameEndDegrees - frameStartDegrees) * (double) n);
    // Frame 120 is a full 360 degrees, the same picture as frame 0.
    return frame == 120 ? 0 : frame;
}

void KivImageRotarySlider::paint (juce::Graphics& g)
{
    if (displayMode != 2 || stripImage == nullptr || ! stripImage->isValid() || framesPerRow <= 0)
        return;

    const int frame = getFrameIndex();
    // Frames are squares whose side is the strip width over framesPerRow, laid out row by row.
    const int side = stripImage->getWidth() / framesPerRow;

    if (side <= 0)
        return;

    // With 10 frames per row, frame 23 is column 3, row 2.
    const auto source = juce::Rectangle<int> ((frame % framesPerRow) * side, (frame / framesPerRow) * side, side, side)
                            .getIntersection (stripImage->getBounds());

    // A frame past the strip's end gives an empty intersection and draws nothing.
    if (source.isEmpty())
        return;

    // The source is scaled by knob size over frame side, so a partial frame at the edge keeps its
    // proportion.
    g.drawImage (*stripImage, 0, 0, juce::roundToInt ((float) source.getWidth() * (float) getWidth() / (float) side),
                 juce::roundToInt ((float) source.getHeight() * (float) getHeight() / (float) side), source.getX(),
                 source.getY(), source.getWidth(), source.getHeight());
}

void KivImageRotarySlider::rotatePointer (double angle)
{
    // Rotates about the pointer's centre in knob coordinates.
    knobPointer->setTransform (juce::AffineTransform::rotation ((float) angle, knobPointer->getBounds().toFloat().getCentreX(),
                                                                knobPointer->getBounds().toFloat().getCentreY()));
}

void KivImageRotarySlider::resized()
{
    // Only pointer mode lays out the two images.
    if (displayMode != 1)
        return;

    for (auto* child : { knobBackground.get(), knobPointer.get() })
    {
        const auto size = child->image.isValid() ? child->image.getBounds() : juce::Rectangle<int>();
        // The transform is cleared before setBounds so the bounds are untransformed; the rotation
        // is restored below.
        child->setTransform ({});
        // Each image sits at its natural size, centred; a missing image gives zero size.
        child->setBounds (size.withCentre (getLocalBounds().getCentre()));
    }

    // Re-applied from lastAngle because the pointer's centre may have moved.
    rotatePointer (lastAngle);
}

std::unique_ptr<juce::AccessibilityHandler> KivImageRotarySlider::createAccessibilityHandler()
{
    struct Value : juce::AccessibilityRangedNumericValueInterface
    {
        explicit Value (KivImageRotarySlider& k) : knob (k) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return knob.value; }
        // A value set by a screen reader goes through setSliderValue with notify, so listeners
        // hear it, though with no turn start or end.
        void setValue (double v) override { knob.setSliderValue ((float) v, true); }
        AccessibleValueRange getRange() const override
        {
            // Reports the range's interval as its step.
            return { { knob.range.start, knob.range.end }, knob.range.interval };
        }

        KivImageRotarySlider& knob;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}
