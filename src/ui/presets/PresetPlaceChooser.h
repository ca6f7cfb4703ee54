#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Where a sound goes: a heading that says what is being put where, the 128 places
    in the chooser's grid, optionally a field for the name it gets, and a button that
    does it. A place that holds another preset is replaced only after the user has
    been asked ("Replace 02 B. Tape Slapback?") and has pressed the button again;
    nothing is stored by a click in the grid alone.
*/
class PresetPlaceChooser : public juce::Component,
                           private juce::Button::Listener
{
public:
    struct Options
    {
        juce::String heading;      // "Save the current sound into…"
        juce::String actionText;   // the button that does it: "Save", "Import"
        int initialPlace = -1;     // chosen when it opens (0-127), none for -1
        int ownPlace = -1;         // the place the sound came from: replaced without asking
        bool withName = false;     // show the name field
        juce::String initialName;  // its text
        int span = 1;              // places taken from the chosen one on (several presets)
    };

    /** `entries` are the places' list texts ("02 B. Tape Slapback"), 128 of them. */
    PresetPlaceChooser (const juce::StringArray& entries, Options options);
    ~PresetPlaceChooser() override;

    /** Heard once the user has chosen and confirmed: the place (0-127) and the name
        in the field (the initial one without a field). */
    std::function<void (int place, const juce::String& name)> onChosen;

    /** Heard when the user gives up (Escape outside the name field, "Cancel"). */
    std::function<void()> onCancelled;

    int getChosenPlace() const noexcept { return chosen; }

    /** "Replace 02 B. Tape Slapback?" while the user is asked; empty otherwise. */
    juce::String getQuestion() const;

    void choosePlace (int place);

    /** What the action button does now: asks first, or does it. */
    void pressAction();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::Label heading;
    juce::Viewport viewport;
    juce::Component grid;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Label nameCaption { "nameCaption", "Name" };
    juce::TextEditor nameField;
    juce::Label question;
    juce::TextButton actionButton, cancelButton { "Cancel" };

private:
    void buttonClicked (juce::Button*) override;
    void showChoice();

    const juce::StringArray entries;
    const Options options;
    int chosen = -1;
    bool asking = false;
    int columnWidth = 50;

    static constexpr int rowHeight = 30, margin = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPlaceChooser)
};
