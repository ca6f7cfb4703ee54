#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SimulatedUnit;

/**
    The front of the simulated unit in demo mode: lets the user do what a player
    standing at the unit would (step through presets, move a control, switch mode,
    split the chain, pull the cable, make the unit stop answering) and shows what
    the unit is doing now, whether the change came from here or from the editor.

    Every action is a call into the unit that only queues a message, so nothing
    here waits on the MIDI side. The display is refreshed by a timer rather than by
    callbacks, since the unit changes state on its own worker thread.
*/
class DemoUnitComponent : public juce::Component,
                          private juce::Timer
{
public:
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 430;
    static constexpr int refreshIntervalMs = 200;

    /** The unit must outlive this component. */
    explicit DemoUnitComponent (SimulatedUnit& unit);
    ~DemoUnitComponent() override;

    /** Reads the unit's state into the display and the button labels. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The controls, for keyboard access and tests.
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    juce::ComboBox& getControlChooser() noexcept { return controlChooser; }
    juce::Slider& getControlSlider() noexcept { return controlSlider; }
    juce::Button& getModeButton() noexcept { return modeButton; }
    juce::Button& getChainButton() noexcept { return chainButton; }
    juce::Button& getCableButton() noexcept { return cableButton; }
    juce::Button& getAnswerButton() noexcept { return answerButton; }

    // What the display shows.
    juce::String getPresetText() const { return presetNumberLabel.getText() + presetNameLabel.getText(); }
    juce::String getModeText() const { return modeValue.getText(); }
    juce::String getCableText() const { return cableValue.getText(); }
    juce::String getAnswerText() const { return answerValue.getText(); }
    juce::String getChainText() const { return chainValue.getText(); }
    juce::String getControllerText() const { return controllerLabel.getText(); }

    /** Offset in the unit's controller table of the control chosen now (2..37). */
    int getChosenTableOffset() const;

    /** The name the unit's manual gives the control at a table offset 2..37. */
    static juce::String getControlName (int tableOffset);

    static const juce::Colour backgroundColour, panelColour, accentColour, greyColour;

private:
    void timerCallback() override;

    void stepPreset (int delta);
    void moveChosenControl();
    void toggleMode();
    void toggleChain();
    void toggleCable();
    void toggleAnswering();

    SimulatedUnit& unit;

    // The unit cannot be asked whether it is silent; only this window makes it so.
    bool answering = true;

    class Look;
    std::unique_ptr<Look> look;

    juce::Label presetNumberLabel, presetNameLabel;
    juce::Label modeCaption, cableCaption, answerCaption, chainCaption;
    juce::Label modeValue, cableValue, answerValue, chainValue;
    juce::Label presetSection, controlSection, modeSection, cableSection;

    juce::TextButton previousButton { "< Previous preset" }, nextButton { "Next preset >" };
    juce::ComboBox controlChooser;
    juce::Label controllerLabel;
    juce::Slider controlSlider;
    juce::TextButton modeButton, chainButton, cableButton, answerButton;

    juce::Rectangle<int> displayArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoUnitComponent)
};
