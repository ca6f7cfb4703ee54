#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The "Editor" page of the settings dialog: how the editor itself behaves in the
    hand. "Knobs" chooses how a press and drag turns every knob; the choice holds at
    once and is remembered in the user's preferences when there are any.
*/
class EditorSettingsComponent : public juce::Component
{
public:
    /** The preferences key the knob gesture is kept under. */
    static constexpr const char* knobGestureKey = "knobGesture";

    /** `preferences` may be null (nothing is remembered). */
    explicit EditorSettingsComponent (juce::PropertiesFile* preferences);

    /** Sets every knob's gesture from the preferences (the rotary default without them). */
    static void applyRememberedGesture (const juce::PropertiesFile* preferences);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox knobsBox;

private:
    juce::Label knobsCaption { "knobsCaption", "Knobs" };
    juce::String knobsHint; // drawn in paint(): it wraps over lines, as a label here would not
    juce::Rectangle<int> hintArea;
    juce::PropertiesFile* preferences = nullptr;

    void showHint();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorSettingsComponent)
};
