#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/settings/SettingsLookAndFeel.h"

/**
    The look of the windows the editor opens over its main window: message boxes,
    the sync's progress window and the file choosers. They share the dark ground,
    the typeface and the flat buttons of the settings dialog, so no window of the
    editor falls back to the framework's light grey.
*/
class DialogLook : public SettingsLookAndFeel
{
public:
    DialogLook();

    /** The type of a message box's text; the title is a size larger. */
    static constexpr float messageHeight = 15.0f;
    static constexpr float titleHeight = 18.0f;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    /** Room for the text at the size the button will have (the editor's look sizes
        text by the button's current height, which is not set yet when a window
        fits a button to its text). */
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    JUCE_DECLARE_NON_COPYABLE (DialogLook)
};

/**
    Text laid out for a message box: lines break between words, and a file's path
    breaks only after one of its separators, never inside a name. A word too long
    for any line is kept whole rather than cut.
*/
namespace DialogText
{
/** The lines `text` takes in a column `width` pixels wide. */
juce::StringArray wrap (const juce::String& text, const juce::Font& font, float width);

/** A width for `text` of at most `maxWidth`: wide enough that every path and word
    fits on one line when there is room, and no wider than reads comfortably. */
float preferredWidth (const juce::String& text, const juce::Font& font, float maxWidth);

/** Text drawn as wrap() lays it out, sized to its lines. */
class Block : public juce::Component
{
public:
    Block (const juce::String& text, const juce::Font& font, float maxWidth);

    void setText (const juce::String& text, float maxWidth);
    const juce::StringArray& getLines() const noexcept { return lines; }

    void paint (juce::Graphics&) override;

private:
    juce::Font font;
    juce::StringArray lines;
};
} // namespace DialogText
