#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/lookandfeel/CustomLookAndFeel_V1.h"

/**
    The look of the settings dialog and the controller-table editor: the editor's own
    look-and-feel (buttons and labels in the embedded typeface) with the dark colours
    of the main panel, and flat combo boxes, tabs and table headers in the same
    typeface so nothing in these dialogs falls back to the framework's glossy default.

    Each dialog owns one and sets it on its top component only; children inherit it.
*/
class SettingsLookAndFeel : public ostravel::CustomLookAndFeel_V1
{
public:
    SettingsLookAndFeel();

    /** The embedded typeface at `height`, or the framework's default font without it. */
    juce::Font fontOfSize (float height) const;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    JUCE_DECLARE_NON_COPYABLE (SettingsLookAndFeel)
};
