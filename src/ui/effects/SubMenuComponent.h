#pragma once

#include "ui/effects/OverlayKeys.h"
#include "ui/Design.h"
#include "ui/effects/ParameterUndo.h"
#include "ui/widgets/KivImageRotarySlider.h"
#include "ui/widgets/KivImageToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

#include <array>
#include <memory>

/**
    The overlay with the small pages that have no pedal of their own: the CFSP
    function, the boost, the expression-pedal switches, shimmer for the reverb and the
    cabinet slot. A page is a framed box over the dimmed main panel; a press outside
    the box closes the overlay.

    The CFSP, shimmer and pedal pages write the unit's two settings bytes (kept in the
    panel state, so the pages survive closing); boost and cabinet are controls of
    the current sound, sent as control changes and kept in the controller table.
    Every choice, switch click and turn of the level knob is one step of the main
    panel's undo history.
*/
class SubMenuComponent : public juce::Component,
                         public KivImageRotarySlider::Listener,
                         public juce::Button::Listener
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

    /** Shows the page's controls and hides all others; any other value hides them all. */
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

    void imageRotarySliderValueChanged (KivImageRotarySlider*) override;
    void imageRotarySliderTurnStarted (KivImageRotarySlider*) override;
    void imageRotarySliderTurnEnded (KivImageRotarySlider*) override;
    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The boost level shown by a table byte (0-100 scale), in tenths of a dB. */
    static int levelTenthsOfByte (int byte);
    /** The table byte of a level in tenths of a dB: trunc(level x 100 / 6). */
    static int byteOfLevelTenths (int tenths);
    /** The control-change value of a level in tenths of a dB: trunc(level x 127 / 6). */
    static int wireOfLevelTenths (int tenths);

    PanelHost& host;
    PanelState& state { host.getPanelState() };
    int subMenuType = globalSettings;
    int reverbType = 0;
    int shimmerBase = -1;

    juce::Component pageBox;
    juce::ImageButton shimmerButton { "shimmerButton" };
    std::unique_ptr<KivImageRotarySlider> pvbSlider;
    KivImageToggleButton pvbSwitch;
    juce::Label pvbDBLabel { "pvbDBLabel", "0.0dB" };
    juce::ImageButton reverbButton { "reverbButton" };
    std::array<juce::TextButton, 4> expFunctionButtons;
    std::array<juce::TextButton, 8> cabButtons;
    std::array<juce::ToggleButton, 4> tBoxes, rBoxes;
    std::array<juce::Label, 4> tLabels, rLabels;
    std::array<juce::TextButton, 5> cfspButtons;

private:
    juce::Rectangle<int> boxOfPage (int page) const;
    ostravel::KIV_MIDI_IO::Callback replyHandler();
    void setSelected (juce::TextButton&, bool selected);
    void pedalBoxClicked (bool isT, int row);
    ParameterUndo::ControlValue sendBoostLevel (int tenths);
    ParameterUndo::ControlValue boostLevelOfTable() const;
    ParameterUndo::ControlValues boostAsInTable() const;
    void showShimmerChoice();
    std::vector<juce::Component*> pageControls (int page);

    OverlayKeys keys { *this };
    ParameterUndo::KnobTurns turns { host };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubMenuComponent)
};
