// The picture knob, the picture switch and the picture component, driven through
// synthesized mouse and key events and drawn into images.
#include "ui/widgets/KivImageRotarySlider.h"
#include "ui/widgets/KivImageToggleButton.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
// Builds a single-click event at (x, y) in c's own coordinates, with c as both the event component
// and the originator and the press position equal to the current one. `dragged` tells the knob
// whether the mouse has moved since the press.
juce::MouseEvent mouseAt (juce::Component& c, float x, float y, bool dragged, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, { x, y }, mods, 1.0f, 0, 0, 0, 0, &c, &c, juce::Time::getCurrentTime(), { x, y },
                             juce::Time::getCurrentTime(), 1, dragged);
}

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };

/** The knob gesture is the user's choice for every knob: a test that changes it puts it back. */
struct ScopedGesture
{
    explicit ScopedGesture (KivImageRotarySlider::Gesture g) { KivImageRotarySlider::setGesture (g); }
    // Restores rotary rather than whatever was set before, so these tests rely on rotary being the
    // gesture every other test expects.
    ~ScopedGesture() { KivImageRotarySlider::setGesture (KivImageRotarySlider::Gesture::rotary); }
};

struct Recorder : KivImageRotarySlider::Listener
{
    explicit Recorder (std::vector<int>& log, int id) : calls (log),
                                                        me (id) {}
    // Each call appends this recorder's id to the shared log, so the order across several
    // recorders can be checked, and keeps the knob's latest value.
    void imageRotarySliderValueChanged (KivImageRotarySlider* k) override
    {
        calls.push_back (me);
        last = k->value;
    }
    std::vector<int>& calls;
    int me;
    float last = -1;
};

/** A knob as every panel configures it: 0..100, 30/330 degrees, film strip. */
std::unique_ptr<KivImageRotarySlider> standardKnob (double interval = 1.0)
{
    auto k = std::make_unique<KivImageRotarySlider>();
    k->range = juce::NormalisableRange<double> (0.0, 100.0, interval);
    k->frameStartDegrees = 30;
    k->frameEndDegrees = 330;
    k->rotaryStartAngle = 3.6651914f;
    k->rotaryEndAngle = 8.90118f;
    k->displayMode = 2;
    // Hiding these child components keeps them out of the snapshots, so pixel checks see only what
    // the knob itself paints.
    k->knobPointer->setVisible (false);
    k->knobBackground->setVisible (false);
    k->setSize (60, 60);
    return k;
}

juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (c);
    return image;
}
} // namespace

TEST (KivImageRotarySlider, PressesAndDragsFollowTheAngleAroundTheCentre)
{
    auto knob = standardKnob();
    std::vector<int> calls;
    Recorder r (calls, 1);
    knob->addListener (&r);

    struct Case
    {
        const char* what;
        float x, y;
        float expected;
    };
    // On a 60x60 knob the centre is (30, 30), and the value follows the angle over a 300-degree
    // sweep. At 12 o'clock the press lies halfway, giving 50. At 3 o'clock it lies 90 degrees
    // further, giving 50 + 90/300*100 = 80. At 9 o'clock it gives 50 - 30 = 20.
    const Case presses[] = {
        { "12 o'clock", 30, 2, 50 },
        { "6 o'clock lies 30 degrees from both ends: the start wins", 30, 58, 0 },
        { "3 o'clock", 58, 30, 80 },
        { "9 o'clock", 2, 30, 20 },
    };

    for (const auto& c : presses)
    {
        SCOPED_TRACE (c.what);
        knob->mouseDown (mouseAt (*knob, c.x, c.y, false));
        EXPECT_FLOAT_EQ (knob->value, c.expected);
        EXPECT_FLOAT_EQ (r.last, c.expected);
    }

    // Within five pixels of the centre nothing happens.
    calls.clear();
    knob->setSliderValue (42, false);
    // (33, 34) lies exactly 5 pixels from (30, 30), a 3-4-5 triangle, so the dead zone includes
    // its edge.
    knob->mouseDown (mouseAt (*knob, 33, 34, false));
    EXPECT_FLOAT_EQ (knob->value, 42);
    EXPECT_TRUE (calls.empty());

    // Clockwise from near the end and past it: the value holds at the maximum.
    knob->mouseDown (mouseAt (*knob, 50, 50, false)); // about 4:30
    // The last point, (8, 45), lies clockwise past the end, near the start of the sweep, where the
    // angle alone would read a value near 9. The knob stays at 100 instead of jumping back.
    for (auto [x, y] : { std::pair<float, float> { 40, 57 }, { 30, 59 }, { 20, 57 }, { 8, 45 } })
        knob->mouseDrag (mouseAt (*knob, x, y, true));
    EXPECT_FLOAT_EQ (knob->value, 100);

    // A disabled knob ignores the mouse.
    knob->setEnabled (false);
    knob->mouseDown (mouseAt (*knob, 30, 2, false));
    EXPECT_FLOAT_EQ (knob->value, 100);
}

TEST (KivImageRotarySlider, SetFromCodeSnapsClampsAndNotifiesLastListenerFirst)
{
    auto knob = standardKnob (0.1);
    std::vector<int> calls;
    Recorder a (calls, 1), b (calls, 2), c (calls, 3);
    knob->addListener (&a);
    knob->addListener (&b);
    // The duplicate and the null are both ignored, as the single entry for each recorder in the
    // expected log shows.
    knob->addListener (&b); // already there
    knob->addListener (nullptr);
    knob->addListener (&c);

    // 150 clamps to the top of the range. With notification off, no listener is called.
    knob->setSliderValue (150, false);
    EXPECT_FLOAT_EQ (knob->value, 100);
    EXPECT_TRUE (calls.empty());

    // 37.26 snaps to the 0.1 interval as 37.3. The listeners run in reverse order of adding: c, b,
    // a.
    knob->setSliderValue (37.26f, true);
    EXPECT_NEAR (knob->value, 37.3f, 1e-5);
    EXPECT_EQ (calls, (std::vector<int> { 3, 2, 1 }));

    knob->setSliderValue (-4, false);
    EXPECT_FLOAT_EQ (knob->value, 0);
}

TEST (KivImageRotarySlider, AListenerThatDeletesTheKnobEndsTheRound)
{
    auto knob = standardKnob();
    std::vector<int> calls;
    Recorder first (calls, 1);

    struct Deleter : KivImageRotarySlider::Listener
    {
        std::unique_ptr<KivImageRotarySlider>* owner;
        void imageRotarySliderValueChanged (KivImageRotarySlider*) override { owner->reset(); }
    } deleter;
    deleter.owner = &knob;

    knob->addListener (&first);
    // The deleter runs first and resets `knob`. The empty log shows the knob calls no further
    // listener once it has been deleted.
    knob->addListener (&deleter); // called first, deletes the knob
    knob->setSliderValue (10, true);
    EXPECT_EQ (knob, nullptr);
    EXPECT_TRUE (calls.empty());
}

TEST (KivImageRotarySlider, EveryWholeValueShowsFrameTenPlusTheValue)
{
    auto knob = standardKnob();

    for (int v = 0; v <= 100; ++v)
    {
        knob->setSliderValue ((float) v, false);
        // With 3 degrees per frame, the 30-degree start is frame 10, and 300 degrees over 100
        // units is 3 degrees per unit. So value v sits at 30 + 3v degrees, which is frame 10 + v.
        ASSERT_EQ (knob->getFrameIndex(), 10 + v) << "value " << v;
    }

    // Between whole values the frame rounds up, as the strip's three-degree steps do.
    knob->range.interval = 0.1;
    knob->setSliderValue (15.5f, false);
    // 15.5 sits at 30 + 46.5 = 76.5 degrees, which is frame 25.5 and rounds up to 26.
    EXPECT_EQ (knob->getFrameIndex(), 26);

    // A full-circle configuration wraps frame 120 to 0.
    knob->frameStartDegrees = 0;
    knob->frameEndDegrees = 360;
    knob->setSliderValue (100, false);
    // With the start at 0 degrees, value 100 reaches 360 degrees, which is frame 120, shown as
    // frame 0.
    EXPECT_EQ (knob->getFrameIndex(), 0);
}

TEST (KivImageRotarySlider, PaintsItsFrameOutOfTheStripScaledToTheKnob)
{
    auto knob = standardKnob();
    knob->setSize (24, 24);

    // A strip of 12 x 10 frames of 8 pixels, each frame filled with a grey of its index.
    auto strip = std::make_unique<juce::Image> (juce::Image::RGB, 96, 80, true);
    {
        juce::Graphics g (*strip);
        for (int n = 0; n < 120; ++n)
        {
            g.setColour (juce::Colour ((juce::uint8) (n * 2), (juce::uint8) (n * 2), (juce::uint8) (n * 2)));
            // Frame n sits at column n % 12 and row n / 12 and is filled with grey 2n. For
            // example, value 27 uses frame 37 at (8, 24), grey 74. The largest frame used, 110,
            // gives grey 220, which still fits in a byte.
            g.fillRect ((n % 12) * 8, (n / 12) * 8, 8, 8);
        }
    }
    knob->stripImage = std::move (strip);

    for (int v : { 0, 27, 100 })
    {
        knob->setSliderValue ((float) v, false);
        const auto shot = knob->createComponentSnapshot (knob->getLocalBounds(), false, 1.0f);
        // The centre pixel and a pixel near the lower-left corner both carry frame 10 + v's grey,
        // so the 8x8 frame is stretched over the whole 24x24 knob.
        EXPECT_EQ (shot.getPixelAt (12, 12).getRed(), (10 + v) * 2) << v;
        EXPECT_EQ (shot.getPixelAt (1, 22).getRed(), (10 + v) * 2) << v;
    }
}

TEST (KivImageRotarySlider, WheelAndArrowKeysMoveOneIntervalAndTellListeners)
{
    auto knob = standardKnob (0.5);
    std::vector<int> calls;
    Recorder r (calls, 1);
    knob->addListener (&r);
    knob->setSliderValue (50, false);

    juce::MouseWheelDetails up {};
    up.deltaY = 0.1f;
    knob->mouseWheelMove (mouseAt (*knob, 30, 30, false), up);
    // One upward wheel notch moves the value up by the 0.5 interval: 50 becomes 50.5. Down and
    // Left then each take 0.5 off, giving 49.5, and End jumps to the maximum. That makes four
    // notifications in all.
    EXPECT_FLOAT_EQ (knob->value, 50.5f);

    EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FLOAT_EQ (knob->value, 49.5f);
    EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_FLOAT_EQ (knob->value, 100);
    EXPECT_EQ (calls.size(), 4u);
    EXPECT_FLOAT_EQ (r.last, 100);

    // At the end a further step changes nothing and tells nobody.
    EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (calls.size(), 4u);
    // Up at the maximum still returns true, since the key is consumed, while an unhandled key
    // returns false.
    EXPECT_FALSE (knob->keyPressed (juce::KeyPress ('x')));

    // A screen reader sees a slider with the knob's range and sets it as a user would.
    const auto handler = knob->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    auto* valueInterface = handler->getValueInterface();
    ASSERT_NE (valueInterface, nullptr);
    EXPECT_DOUBLE_EQ (valueInterface->getRange().getMaximumValue(), 100.0);
    // Setting the value through the accessibility interface notifies listeners as a user change
    // would, which raises the count to 5.
    valueInterface->setValue (12.0);
    EXPECT_FLOAT_EQ (knob->value, 12);
    EXPECT_EQ (calls.size(), 5u);
}

TEST (KivImagePictures, DrawnAtTheirPlaceAndHalfOpaqueUnderADisabledParent)
{
    juce::Component parent;
    parent.setSize (40, 40);
    KivImageToggleButton toggle;
    KivImageComponent picture ("picture");
    parent.addAndMakeVisible (toggle);
    parent.addAndMakeVisible (picture);
    toggle.setBounds (0, 0, 19, 19);
    picture.setBounds (20, 20, 19, 19);

    toggle.offImage = solid (19, 19, juce::Colours::red);
    toggle.onImage = solid (19, 19, juce::Colours::blue);
    picture.image = solid (19, 19, juce::Colours::green);

    auto shoot = [&] { return parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f); };

    auto shot = shoot();
    EXPECT_EQ (shot.getPixelAt (0, 0), juce::Colours::red) << "unscaled at (0, 0)";
    EXPECT_EQ (shot.getPixelAt (18, 18), juce::Colours::red);
    // The toggle covers 0 to 18 and the picture starts at 20, so (19, 19) lies on neither, and the
    // snapshot there stays transparent.
    EXPECT_EQ (shot.getPixelAt (19, 19).getAlpha(), 0);
    EXPECT_EQ (shot.getPixelAt (25, 25), juce::Colours::green);

    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (shoot().getPixelAt (5, 5), juce::Colours::blue);

    parent.setEnabled (false);
    shot = shoot();
    // Under a disabled parent, both children are drawn at about half opacity, an alpha near 128.
    EXPECT_NEAR (shot.getPixelAt (5, 5).getAlpha(), 128, 1);
    EXPECT_NEAR (shot.getPixelAt (25, 25).getAlpha(), 128, 1);
}

TEST (KivImagePictures, AToggleWithoutPicturesDrawsNothingAndStillToggles)
{
    KivImageToggleButton toggle;
    toggle.setSize (19, 19);
    const auto shot = toggle.createComponentSnapshot (toggle.getLocalBounds(), false, 1.0f);

    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ (shot.getPixelAt (x, y).getAlpha(), 0);

    toggle.triggerClick();
    // triggerClick posts the click asynchronously, so the message loop must run before the toggle
    // state changes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (toggle.getToggleState());
}

//==============================================================================
TEST (KivImageRotarySlider, DragsFromWhereTheKnobStandsWithTheVerticalGestureOrShift)
{
    struct Case
    {
        const char* what;
        KivImageRotarySlider::Gesture gesture;
        juce::ModifierKeys mods;
        float afterPress, afterUp40, afterDown20;
    };

    using G = KivImageRotarySlider::Gesture;
    // The vertical rate is 100 units per 200 pixels, which is 0.5 per pixel. Pressing at y = 2
    // leaves 20. Dragging up to y = -38 covers 40 pixels, adding 20 for a total of 40. Coming back
    // down to -18 takes off 10, giving 30. With Shift the rate is 0.05 per pixel, so the same
    // moves give 22 and then 21. The plain rotary press at 12 o'clock gives 50, and dragging
    // straight up keeps that angle.
    const Case cases[] = {
        // 200 pixels take the knob over its range; Shift ten times as many.
        { "vertical gesture", G::vertical, {}, 20, 40, 30 },
        { "vertical gesture with Shift", G::vertical, shift, 20, 22, 21 },
        { "rotary gesture with Shift", G::rotary, shift, 20, 22, 21 },
        // Without either the press points the knob at 12 o'clock, then follows the angle.
        { "rotary gesture", G::rotary, {}, 50, 50, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedGesture gesture (c.gesture);
        auto knob = standardKnob();
        knob->setSliderValue (20, false);

        knob->mouseDown (mouseAt (*knob, 30, 2, false, c.mods));
        EXPECT_FLOAT_EQ (knob->value, c.afterPress);

        for (float y = 1; y >= -38; --y)
            knob->mouseDrag (mouseAt (*knob, 30, y, true, c.mods));
        EXPECT_FLOAT_EQ (knob->value, c.afterUp40);

        knob->mouseDrag (mouseAt (*knob, 30, -18, true, c.mods));
        EXPECT_FLOAT_EQ (knob->value, c.afterDown20);
        knob->mouseUp (mouseAt (*knob, 30, -18, true, c.mods));
    }

    // Shift pressed or let go halfway: the knob goes on from where it is, and the
    // fine steps add up below the interval instead of being lost to rounding.
    ScopedGesture gesture (G::vertical);
    auto knob = standardKnob();
    knob->setSliderValue (60, false);
    knob->mouseDown (mouseAt (*knob, 30, 100, false));
    knob->mouseDrag (mouseAt (*knob, 30, 80, true));
    // The press at y = 100 moves nothing. The 20 pixels up to y = 80 add 10, giving 70.
    EXPECT_FLOAT_EQ (knob->value, 70);

    for (float y = 79; y >= 60; --y)
        knob->mouseDrag (mouseAt (*knob, 30, y, true, shift));
    // Twenty Shift steps of 0.05 each fall below the interval of 1, but they add up to 1, giving
    // 71.
    EXPECT_FLOAT_EQ (knob->value, 71);

    knob->mouseDrag (mouseAt (*knob, 30, -200, true));
    // From y = 60 to -200 is 260 pixels, or +130, which is capped at 100. Coming back 10 pixels
    // then gives 95, so the overshoot was never stored.
    EXPECT_FLOAT_EQ (knob->value, 100);
    knob->mouseDrag (mouseAt (*knob, 30, -190, true));
    EXPECT_FLOAT_EQ (knob->value, 95) << "past the end the knob waits at it, never beyond";
}

TEST (KivImageRotarySlider, WheelAndKeysTakeFineStepsWithShiftAndBigOnesWithPageKeys)
{
    // As the impulse-response volumes: steps of a whole unit on a range with tenths.
    auto knob = standardKnob (0.1);
    // A step of 1 sits on an interval of 0.1. The wheel and the arrows move by the step, Shift
    // moves by the interval, and Page Down moves by 10. So the values run 51, 51.1, 52.1, 52.0,
    // 42, and Home gives 0.
    knob->step = 1.0;
    knob->setSliderValue (50, false);

    juce::MouseWheelDetails up {};
    up.deltaY = 0.1f;

    struct Step
    {
        const char* what;
        std::function<void()> act;
        float expected;
    };
    const Step steps[] = {
        { "wheel", [&] { knob->mouseWheelMove (mouseAt (*knob, 30, 30, false), up); }, 51.0f },
        { "wheel with Shift", [&] { knob->mouseWheelMove (mouseAt (*knob, 30, 30, false, shift), up); }, 51.1f },
        { "arrow", [&] { knob->keyPressed (juce::KeyPress (juce::KeyPress::upKey)); }, 52.1f },
        { "arrow with Shift", [&] { knob->keyPressed (juce::KeyPress (juce::KeyPress::downKey, shift, 0)); }, 52.0f },
        { "page down", [&] { knob->keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)); }, 42.0f },
        { "home", [&] { knob->keyPressed (juce::KeyPress (juce::KeyPress::homeKey)); }, 0.0f },
    };

    for (const auto& s : steps)
    {
        s.act();
        EXPECT_NEAR (knob->value, s.expected, 1.0e-4) << s.what;
    }

    // A knob of whole steps has no finer one to give.
    auto whole = standardKnob (1.0);
    EXPECT_DOUBLE_EQ (whole->stepSize(), 1.0);
    // When the interval is already 1, the fine step cannot be finer than the interval, so both
    // sizes are 1.
    EXPECT_DOUBLE_EQ (whole->fineStepSize(), 1.0);
}

TEST (KivImageRotarySlider, ABubbleShowsTheValueInItsUnitsWhileItTurns)
{
    juce::Component window;
    window.setSize (400, 300);
    auto knob = standardKnob();
    knob->textFromValue = [] (double v) { return juce::String (juce::roundToInt (v)) + "%"; };
    knob->setTopLeftPosition (100, 100);
    window.addAndMakeVisible (*knob);

    EXPECT_EQ (knob->getValueBubble(), nullptr);

    knob->mouseDown (mouseAt (*knob, 30, 2, false));
    auto* bubble = knob->getValueBubble();
    ASSERT_NE (bubble, nullptr);
    // The bubble is added to the top-level parent rather than to the knob, so it can extend beyond
    // the knob's bounds.
    EXPECT_EQ (bubble->getParentComponent(), &window) << "drawn above the panels, not clipped by the knob's";
    EXPECT_LT (bubble->getBottom(), 100) << "above the knob";
    EXPECT_EQ (bubble->getTitle(), "50%");

    knob->mouseDrag (mouseAt (*knob, 58, 30, true));
    // Dragging to 3 o'clock gives 80, as in the press cases above, and the bubble's title follows
    // the value during the drag.
    EXPECT_EQ (bubble->getTitle(), "80%");
    knob->mouseUp (mouseAt (*knob, 58, 30, true));
    EXPECT_NE (knob->getValueBubble(), nullptr) << "lingers a moment after the release";
    EXPECT_TRUE (testutil::pumpUntil ([&] { return knob->getValueBubble() == nullptr; }, 3000));

    // A wheel notch shows it too; a value set from code (the unit's) does not.
    juce::MouseWheelDetails up {};
    up.deltaY = 0.1f;
    knob->mouseWheelMove (mouseAt (*knob, 30, 30, false), up);
    EXPECT_NE (knob->getValueBubble(), nullptr);

    // When the knob's panel closes the bubble goes with it.
    knob->setVisible (false);
    EXPECT_TRUE (testutil::pumpUntil ([&] { return knob->getValueBubble() == nullptr; }, 1000));
    knob->setVisible (true);
    // Even with notification on, a value set from code shows no bubble.
    knob->setSliderValue (10, true);
    EXPECT_EQ (knob->getValueBubble(), nullptr);
}

TEST (KivImageRotarySlider, ADoubleClickTypesAValueAsOneTurn)
{
    juce::Component window;
    window.setSize (400, 300);
    auto knob = standardKnob (0.1);
    // Decibels on a 0..100 knob, as the impulse-response volumes.
    knob->textFromValue = [] (double v) { return juce::String::formatted ("%.1fdB", v / 100.0 * 12.0 - 6.0); };
    knob->valueFromText = [] (const juce::String& t) -> std::optional<double> {
        // Text without a single digit yields nullopt, which the knob treats as not a number.
        if (! t.containsAnyOf ("0123456789"))
            return std::nullopt;
        // For "-3" this gives (-3 + 6) / 12 * 100 = 25. For "40" it gives about 383, which the
        // knob clamps to 100.
        return (t.getDoubleValue() + 6.0) / 12.0 * 100.0;
    };
    knob->setTopLeftPosition (100, 100);
    window.addAndMakeVisible (*knob);
    knob->setSliderValue (50, false);

    struct Turns : KivImageRotarySlider::Listener
    {
        void imageRotarySliderValueChanged (KivImageRotarySlider* k) override { log << "value " << k->valueText() << ";"; }
        void imageRotarySliderTurnStarted (KivImageRotarySlider*) override { log << "start;"; }
        void imageRotarySliderTurnEnded (KivImageRotarySlider*) override { log << "end;"; }
        juce::String log;
    } turns;
    knob->addListener (&turns);

    // The field answers Return and Escape through the message queue.
    const auto settle = [] {
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });
        EXPECT_TRUE (testutil::pumpUntil ([&done] { return done; }, 2000));
    };

    const auto type = [&] (const juce::String& text, int key) {
        knob->showValueEntry();
        auto* entry = knob->getValueEntry();
        EXPECT_NE (entry, nullptr);
        if (entry == nullptr)
            return;
        entry->setText (text);
        entry->keyPressed (juce::KeyPress (key));
        settle();
    };

    type ("-3", juce::KeyPress::returnKey);
    // A typed value is reported as one complete turn: start, a single value change, then end.
    EXPECT_EQ (turns.log, "start;value -3.0dB;end;");
    EXPECT_NEAR (knob->value, 25.0f, 1.0e-4);
    EXPECT_EQ (knob->getValueEntry(), nullptr);

    turns.log.clear();
    type ("+2", juce::KeyPress::escapeKey);
    EXPECT_EQ (turns.log, "") << "Escape leaves the knob as it was";
    EXPECT_EQ (knob->getValueEntry(), nullptr);

    // Not a number: the field stays open and says what it takes.
    type ("loud", juce::KeyPress::returnKey);
    EXPECT_EQ (turns.log, "");
    ASSERT_NE (knob->getValueEntry(), nullptr);
    ASSERT_NE (knob->getValueBubble(), nullptr);
    EXPECT_EQ (knob->getValueBubble()->getTitle(), "From -6.0dB to 6.0dB");

    // Beyond the range: the end of it.
    knob->getValueEntry()->setText ("40");
    knob->getValueEntry()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_FLOAT_EQ (knob->value, 100.0f);
    EXPECT_EQ (turns.log, "start;value 6.0dB;end;");

    // A disabled knob opens nothing.
    knob->setEnabled (false);
    knob->showValueEntry();
    EXPECT_EQ (knob->getValueEntry(), nullptr);
}
