#pragma once

#include "ui/effects/PanelHost.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <utility>
#include <vector>

class KivImageRotarySlider;

/**
    Undo and redo of what the effect panels change on the unit, kept in the main
    panel's undo manager: one step per knob turn (press to release), footswitch or
    switch click, settings choice and cabinet choice.

    An edit remembers the messages that set the values before and after it, in the
    form the control itself sends them, so undoing goes out exactly as the user
    setting the old value would: control changes through EffectBlocks::sendControl on
    the number the table assigns at that moment, settings bytes through the sub-menu.
    The control has already sent the new value when the edit is recorded; recording
    sends nothing. Undoing and redoing also bring every panel that shows the value up
    to date. Message thread only.
*/
namespace ParameterUndo
{
/** One control change: the value the message carries and the value the table keeps
    (-1: the same), for a control named by its identity. */
struct ControlValue
{
    int controlId = -1;
    int wire = 0;
    int stored = -1;

    int tableValue() const noexcept { return stored >= 0 ? stored : wire; }
    bool operator== (const ControlValue& other) const noexcept;
    bool operator!= (const ControlValue& other) const noexcept { return ! operator== (other); }
};

using ControlValues = std::vector<ControlValue>;

/** An edit that sends its old values when undone and its new ones when redone; with
    `controlSentIt` the first perform() sends nothing, the control having sent them. */
class SentEdit : public juce::UndoableAction
{
public:
    bool perform() override;
    bool undo() override;

protected:
    explicit SentEdit (bool controlSentIt);

    virtual void sendOld() = 0;
    virtual void sendNew() = 0;

private:
    bool controlSentIt;
};

/** An edit of controls of the current sound. */
class ControlEdit : public SentEdit
{
public:
    /** `gesture` ties the steps of one run of key or wheel steps together (0: none). */
    ControlEdit (PanelHost&, ControlValues before, ControlValues after, int gesture, bool controlSentIt);

    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

    int getGesture() const noexcept { return gesture; }

private:
    void sendOld() override { send (before); }
    void sendNew() override { send (after); }
    void send (const ControlValues&);

    PanelHost& panel;
    const ControlValues before, after;
    const int gesture;
};

using SettingsByte = ::SettingsByte;

/** A change of some bits of a settings byte; the other bits are left as the unit has them then. */
class SettingsEdit : public SentEdit
{
public:
    SettingsEdit (PanelHost&, SettingsByte, juce::uint8 mask, juce::uint8 before, juce::uint8 after);

private:
    void sendOld() override { send (before); }
    void sendNew() override { send (after); }
    void send (juce::uint8 bits);

    PanelHost& panel;
    const SettingsByte which;
    const juce::uint8 mask, before, after;
};

/** Records a click's edit, already sent, as one step of its own. Nothing is recorded
    for an edit that changes nothing, or for a control the table has no row for (its
    old value is not known). */
void recordControlEdit (PanelHost&, ControlValues before, ControlValues after);

/** Records a settings choice, already sent, as one step of its own; `mask` selects
    the bits the choice owns. */
void recordSettingsEdit (PanelHost&, SettingsByte, juce::uint8 mask, juce::uint8 before, juce::uint8 after);

/**
    The knob turns of one panel as undo steps. A turn by the mouse is one step, made
    when the knob is released; one that ends where it began makes none. Key and wheel
    steps of the same knob in the same direction, each less than `stepSeriesGapMs`
    after the last, make one step between them.
*/
class KnobTurns
{
public:
    explicit KnobTurns (PanelHost&);

    static constexpr double stepSeriesGapMs = 500.0;

    void started (KivImageRotarySlider&);
    void ended (KivImageRotarySlider&);

    /** The knob has sent a value: the control stood at `before` and now stands at `after`. */
    void sent (KivImageRotarySlider&, const ControlValue& before, const ControlValue& after);

private:
    struct Sound
    {
        int preset;
        bool presetMode;
        bool operator== (const Sound& o) const noexcept { return preset == o.preset && presetMode == o.presetMode; }
    };

    Sound currentSound() const;
    void finishMouseTurn();
    void step (KivImageRotarySlider&, const ControlValue& before, const ControlValue& after);
    bool seriesIsCurrentStep() const;

    PanelHost& panel;

    KivImageRotarySlider* mouseKnob = nullptr;
    std::optional<std::pair<ControlValue, ControlValue>> mouseTurn;
    Sound soundAtPress {};

    const KivImageRotarySlider* seriesKnob = nullptr;
    int seriesControl = -1, seriesGesture = 0, seriesDirection = 0;
    double lastStepMs = 0;
};
} // namespace ParameterUndo
