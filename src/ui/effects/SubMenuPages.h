#pragma once

#include "ui/Design.h"
#include "ui/effects/ParameterUndo.h"
#include "ui/widgets/KivImageRotarySlider.h"
#include "ui/widgets/KivImageToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/**
    One page of the sub-menu. The page lies over the whole overlay and takes no
    presses of its own, so a press beside its controls reaches the box (which keeps
    the overlay open) or the dimmed panel (which closes it). Its controls are placed
    in the design's pixels, scaled to the overlay.
*/
class SubMenuPage : public juce::Component, protected juce::Button::Listener
{
public:
    explicit SubMenuPage (PanelHost& host);

    /** Where the page's framed box lies in the overlay. */
    virtual juce::Rectangle<int> boxIn (const Design::Scale&) const = 0;

    /** The controls in Tab order; hidden ones are skipped. */
    virtual std::vector<juce::Component*> tabOrder() = 0;

    /** Shows the settings bytes and the table as they stand. Sends nothing. */
    virtual void refresh() {}

    /** Writes one of the unit's settings bytes as the pages do. The panel state takes
        the byte at once, so the next choice is composed from it; the unit's answer
        reaches the main panel, which shows what the unit then holds. */
    static void sendSettingsByte (PanelHost&, ParameterUndo::SettingsByte, juce::uint8 value);

    void paintOverChildren (juce::Graphics&) override;

protected:
    /** A text choice: grey until chosen, the accent once chosen. */
    void addChoice (juce::TextButton&, const char* name, const char* text);
    void setSelected (juce::TextButton&, bool selected);
    /** Places `c` centred on (cx, cy), all in the design's pixels. */
    void centre (juce::Component& c, int cx, int cy, int w, int h);

    PanelHost& host;
    PanelState& state;
};

/** The CFSP function: what the unit's CFSP switch does. */
class CfspPage : public SubMenuPage
{
public:
    explicit CfspPage (PanelHost&);

    juce::Rectangle<int> boxIn (const Design::Scale&) const override;
    std::vector<juce::Component*> tabOrder() override;
    void refresh() override;
    void resized() override;

    std::array<juce::TextButton, 5> cfspButtons;

private:
    void buttonClicked (juce::Button*) override;
};

/** The boost: on or off, and its level in dB. */
class BoostPage : public SubMenuPage, private KivImageRotarySlider::Listener
{
public:
    explicit BoostPage (PanelHost&);

    /** The level shown by a table byte (0-100 scale), in tenths of a dB. */
    static int levelTenthsOfByte (int byte);
    /** The table byte of a level in tenths of a dB: trunc(level x 100 / 6). */
    static int byteOfLevelTenths (int tenths);
    /** The control-change value of a level in tenths of a dB: trunc(level x 127 / 6). */
    static int wireOfLevelTenths (int tenths);

    juce::Rectangle<int> boxIn (const Design::Scale&) const override;
    std::vector<juce::Component*> tabOrder() override;
    void refresh() override;
    void resized() override;

    std::unique_ptr<KivImageRotarySlider> pvbSlider;
    KivImageToggleButton pvbSwitch;
    juce::Label pvbDBLabel { "pvbDBLabel", "0.0dB" };

private:
    void buttonClicked (juce::Button*) override;
    void imageRotarySliderValueChanged (KivImageRotarySlider*) override;
    void imageRotarySliderTurnStarted (KivImageRotarySlider*) override;
    void imageRotarySliderTurnEnded (KivImageRotarySlider*) override;

    ParameterUndo::ControlValue sendBoostLevel (int tenths);
    ParameterUndo::ControlValue boostLevelOfTable() const;
    ParameterUndo::ControlValues boostAsInTable() const;

    ParameterUndo::KnobTurns turns { host };
};

/** The expression pedal's two switches, T and R, and the function each has. */
class PedalPage : public SubMenuPage
{
public:
    explicit PedalPage (PanelHost&);

    juce::Rectangle<int> boxIn (const Design::Scale&) const override;
    /** Only the switches: the function names are captions. */
    std::vector<juce::Component*> tabOrder() override;
    void refresh() override;
    void resized() override;

    /** The four function names, the ones a switch has marked. */
    void showFunctions();

    std::array<juce::TextButton, 4> expFunctionButtons;
    std::array<juce::ToggleButton, 4> tBoxes, rBoxes;
    std::array<juce::Label, 4> tLabels, rLabels;

private:
    void buttonClicked (juce::Button*) override;
    void boxClicked (bool isT, int row);
};

/** The reverb with or without shimmer, pictured as the preset's reverb pedal. */
class ReverbPage : public SubMenuPage
{
public:
    explicit ReverbPage (PanelHost&);

    juce::Rectangle<int> boxIn (const Design::Scale&) const override;
    std::vector<juce::Component*> tabOrder() override;
    void refresh() override;
    void resized() override;

    /** The preset's reverb type; 3 (shimmer) stands for the type shimmer is combined with. */
    void showReverb (int reverbType);

    void paint (juce::Graphics&) override;

    juce::ImageButton reverbButton { "reverbButton" };
    juce::ImageButton shimmerButton { "shimmerButton" };
    int reverbType = 0;
    /** The reverb type shimmer is combined with, -1 while shimmer is off. */
    int shimmerBase = -1;

private:
    void buttonClicked (juce::Button*) override;
    void showShimmerChoice();
};

/** The cabinet slot of the current sound, each slot named after its response. */
class CabinetPage : public SubMenuPage
{
public:
    explicit CabinetPage (PanelHost&);

    juce::Rectangle<int> boxIn (const Design::Scale&) const override;
    std::vector<juce::Component*> tabOrder() override;
    void refresh() override;
    void resized() override;

    std::array<juce::TextButton, 8> cabButtons;

private:
    void buttonClicked (juce::Button*) override;
};
