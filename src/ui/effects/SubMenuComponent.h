#pragma once

#include "ui/effects/OverlayKeys.h"
#include "ui/effects/ParameterUndo.h"
#include "ui/effects/SubMenuPages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The overlay with the small pages that have no pedal of their own: the CFSP
    function, the boost, the expression-pedal switches, shimmer for the reverb and the
    cabinet slot (one SubMenuPage each). A page is a framed box over the dimmed main
    panel; a press outside the box closes the overlay.

    The CFSP, shimmer and pedal pages write the unit's two settings bytes (kept in the
    panel state, so the pages survive closing); boost and cabinet are controls of
    the current sound, sent as control changes and kept in the controller table.
    Every choice, switch click and turn of the level knob is one step of the main
    panel's undo history.
*/
class SubMenuComponent : public juce::Component
{
public:
    enum SubMenuType
    {
        globalSettings = 0,
        boost = 1,
        expressionPedal = 2,
        reverb = 3,
        cabinet = 4
    };

    explicit SubMenuComponent (PanelHost& host);
    ~SubMenuComponent() override;

    /** Shows the page and hides all others; any other value hides them all. */
    void setSubMenuType (int page);

    /** Every page from the settings bytes and the table. Sends nothing. */
    void updateSubMenu();

    /** The preset's reverb type; 3 (shimmer) stands for the type shimmer is combined with. */
    void updateReverb (int reverbType);

    /** The pedal page's four function names from the pedal byte. */
    void updateExpState();

    /** The cabinet page's buttons: the slot in the table marked, each named after its response. */
    void updateCabinets();

    /** Writes one of the unit's settings bytes as the pages do; the unit's answer
        reaches the main panel, which shows what the unit then holds. */
    void sendSettingsByte (ParameterUndo::SettingsByte, juce::uint8 value);

    int getPage() const noexcept { return subMenuType; }

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    PanelHost& host;
    PanelState& state { host.getPanelState() };

    /** Presses inside the box land here and close nothing. */
    juce::Component pageBox;

    CfspPage cfspPage { host };
    BoostPage boostPage { host };
    PedalPage pedalPage { host };
    ReverbPage reverbPage { host };
    CabinetPage cabinetPage { host };

private:
    /** The page of a SubMenuType, nullptr for any other value. */
    SubMenuPage* pageOf (int page);

    int subMenuType = globalSettings;
    OverlayKeys keys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubMenuComponent)
};
