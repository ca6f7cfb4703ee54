// The palette as look-and-feel colour ids: a look that sets a role recolours it where
// the panels use it, and a component drawn without the editor's look still gets the
// editor's colours.
#include "ui/Design.h"
#include "ui/presets/PresetListComponent.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour skinRed { 0xffd0103a };

/** The framework's default look for the duration of a test. */
struct DefaultLook
{
    explicit DefaultLook (juce::LookAndFeel& look) { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};
} // namespace

TEST (Palette, ALookKeepsTheRolesItSetsAndGetsThePalettesForTheRest)
{
    juce::LookAndFeel_V4 skin;
    skin.setColour (Design::highlightColourId, skinRed);
    Design::applyPalette (skin);

    EXPECT_EQ (skin.findColour (Design::highlightColourId), skinRed);

    for (int id = Design::accentColourId; id <= Design::listTextColourId; ++id)
    {
        if (id != Design::highlightColourId)
        {
            EXPECT_EQ (skin.findColour (id), Design::defaultColour (id)) << std::hex << id;
        }
    }

    // Where nothing sets a role, a component still gets the palette's colour, not
    // the framework's black for an unknown id.
    juce::LookAndFeel_V4 plain;
    juce::Component bare;
    bare.setLookAndFeel (&plain);
    EXPECT_EQ (Design::colour (bare, Design::accentColourId), juce::Colour (0xff50e3c2));

    // A component's own setting wins over its look's.
    bare.setLookAndFeel (&skin);
    EXPECT_EQ (Design::colour (bare, Design::highlightColourId), skinRed);
    bare.setColour (Design::highlightColourId, juce::Colours::yellow);
    EXPECT_EQ (Design::colour (bare, Design::highlightColourId), juce::Colours::yellow);
    bare.setLookAndFeel (nullptr);
}

TEST (Palette, APanelBuiltUnderALookShowsThatLooksColoursForItsRoles)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::LookAndFeel_V4 skin;
    skin.setColour (Design::highlightColourId, skinRed);
    Design::applyPalette (skin);

    juce::StringArray names;
    for (int i = 0; i < 128; ++i)
        names.add ("Preset " + juce::String (i + 1));

    // As the application installs its look before it builds any panel.
    const DefaultLook installed (skin);
    PresetListComponent list (names, 5);

    EXPECT_EQ (list.buttons[5]->findColour (juce::TextButton::textColourOffId), skinRed) << "the current preset";
    EXPECT_EQ (list.buttons[6]->findColour (juce::TextButton::textColourOffId), Design::defaultColour (Design::listTextColourId));
}
