/*
 * Offers the choice of how knobs respond to the mouse, turning around the centre or dragging up
 * and down, with a hint under it explaining the chosen gesture. The combo box starts from the
 * gesture KivImageRotarySlider currently holds. A change sets that gesture, stores its name in the
 * preferences file when one was given, and rewrites the hint. applyRememberedGesture reads the
 * stored name back, so the remembered gesture can be restored without this page.
 */
#include "ui/settings/EditorSettingsComponent.h"

#include "ui/Design.h"
#include "ui/widgets/KivImageRotarySlider.h"

namespace
{
using Gesture = KivImageRotarySlider::Gesture;

// The box's item ids, one per gesture.
constexpr int rotaryItem = 1;
constexpr int verticalItem = 2;
} // namespace

EditorSettingsComponent::EditorSettingsComponent (juce::PropertiesFile* preferencesToUse)
    : preferences (preferencesToUse)
{
    knobsCaption.setFont (juce::Font (Design::Type::caption, juce::Font::plain));
    knobsCaption.setJustificationType (juce::Justification::centredRight);
    knobsCaption.setColour (juce::Label::textColourId, Design::colour (knobsCaption, Design::dialogTextColourId));
    addAndMakeVisible (knobsCaption);

    knobsBox.setTitle ("Knobs");
    knobsBox.addItem ("Turn around the centre", rotaryItem);
    knobsBox.addItem ("Drag up and down", verticalItem);
    // dontSendNotification keeps the initial selection from counting as a user change.
    knobsBox.setSelectedId (KivImageRotarySlider::getGesture() == Gesture::vertical ? verticalItem : rotaryItem,
                            juce::dontSendNotification);
    knobsCaption.attachToComponent (&knobsBox, true);
    addAndMakeVisible (knobsBox);

    // The hint is built before onChange exists, so it matches the starting gesture.
    showHint();

    knobsBox.onChange = [this] {
        const auto gesture = knobsBox.getSelectedId() == verticalItem ? Gesture::vertical : Gesture::rotary;
        KivImageRotarySlider::setGesture (gesture);

        // Without preferences the gesture still changes now but is not remembered.
        if (preferences != nullptr)
            preferences->setValue (knobGestureKey, KivImageRotarySlider::nameOf (gesture));

        showHint();
    };
}

void EditorSettingsComponent::applyRememberedGesture (const juce::PropertiesFile* preferences)
{
    // Null preferences fall back to rotary; otherwise gestureNamed turns the stored name back into
    // a gesture.
    KivImageRotarySlider::setGesture (preferences != nullptr
                                          ? KivImageRotarySlider::gestureNamed (preferences->getValue (knobGestureKey))
                                          : Gesture::rotary);
}

void EditorSettingsComponent::showHint()
{
    const bool vertical = knobsBox.getSelectedId() == verticalItem;
    knobsHint = juce::String (vertical ? "A drag up or down turns a knob from where it stands; a click alone leaves it."
                                       : "A click points the knob where you click; dragging turns it around its centre.")
                + " Shift turns it in fine steps; a double-click types a value.";
    // The hint is drawn in paint rather than shown by a label, so it needs a repaint.
    repaint();
}

void EditorSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::panelColourId));
    g.setColour (Design::colour (*this, Design::mutedColourId));
    g.setFont (juce::Font (Design::Type::small + 1.0f));
    // Up to four lines; a minimum scale of 1.0 means the text is never shrunk to fit.
    g.drawFittedText (knobsHint, hintArea, juce::Justification::topLeft, 4, 1.0f);
}

void EditorSettingsComponent::resized()
{
    // Starting at 80 leaves room for the caption attached on the left; 93 adds a 13-pixel right
    // margin.
    knobsBox.setBounds (80, 8, getWidth() - 93, 24);
    hintArea = { 80, 40, getWidth() - 93, 64 };
}
