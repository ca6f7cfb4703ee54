#include "ui/effects/ParameterUndo.h"

#include "protocol/DynamicMidiCC.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/widgets/KivImageRotarySlider.h"

#include <algorithm>
#include <utility>

namespace ParameterUndo
{
namespace
{
    int nextGesture()
    {
        static int last = 0;
        return ++last;
    }

    bool sameControls (const ControlValues& a, const ControlValues& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                           [] (const ControlValue& x, const ControlValue& y) { return x.controlId == y.controlId; });
    }

    bool tableHasRows (const DynamicMidiCC& table, const ControlValues& values)
    {
        return std::all_of (values.begin(), values.end(),
                            [&table] (const ControlValue& v) { return table.findEntryOfControl (v.controlId) != nullptr; });
    }
} // namespace

bool ControlValue::operator== (const ControlValue& other) const noexcept
{
    return controlId == other.controlId && wire == other.wire && tableValue() == other.tableValue();
}

//==============================================================================
SentEdit::SentEdit (bool sent) : controlSentIt (sent) {}

bool SentEdit::perform()
{
    if (! std::exchange (controlSentIt, false))
        sendNew();

    return true;
}

bool SentEdit::undo()
{
    sendOld();
    return true;
}

//==============================================================================
ControlEdit::ControlEdit (PanelHost& p, ControlValues b, ControlValues a, int g, bool sent)
    : SentEdit (sent),
      panel (p),
      before (std::move (b)),
      after (std::move (a)),
      gesture (g)
{
}

juce::UndoableAction* ControlEdit::createCoalescedAction (juce::UndoableAction* next)
{
    auto* following = dynamic_cast<ControlEdit*> (next);

    if (gesture == 0 || following == nullptr || following->gesture != gesture || ! sameControls (after, following->after))
        return nullptr;

    // Both halves have been sent by the knob already; a redo of the whole sends the end.
    return new ControlEdit (panel, before, following->after, gesture, false);
}

void ControlEdit::send (const ControlValues& values)
{
    // The transport drops the messages while the unit is away; the table and the
    // panels still follow, as they do for the control itself.
    for (const auto& v : values)
        EffectBlocks::sendControl (panel.getTable(), v.controlId, v.wire, v.stored);

    panel.showCurrentValues();
}

//==============================================================================
SettingsEdit::SettingsEdit (PanelHost& p, SettingsByte w, juce::uint8 m, juce::uint8 b, juce::uint8 a)
    : SentEdit (true),
      panel (p),
      which (w),
      mask (m),
      before ((juce::uint8) (b & m)),
      after ((juce::uint8) (a & m))
{
}

void SettingsEdit::send (juce::uint8 bits)
{
    // Only the choice's own bits go back: the rest of the byte (the global tap, the
    // other page's choice) may have changed since and stays as the unit has it.
    const auto& state = panel.getPanelState();
    const int current = which == SettingsByte::system ? state.systemSettings : state.pedalSettings;
    const auto value = (juce::uint8) ((current & ~mask) | bits);

    panel.sendSettingsByte (which, value);
    panel.showCurrentValues();
}

//==============================================================================
void recordControlEdit (PanelHost& panel, ControlValues before, ControlValues after)
{
    if (before == after)
        return;

    const auto& table = panel.getTable();

    if (! tableHasRows (table, before) || ! tableHasRows (table, after))
        return;

    panel.getUndoManager().beginNewTransaction();
    panel.getUndoManager().perform (new ControlEdit (panel, std::move (before), std::move (after), 0, true));
}

void recordSettingsEdit (PanelHost& panel, SettingsByte which, juce::uint8 mask, juce::uint8 before, juce::uint8 after)
{
    if ((before & mask) == (after & mask))
        return;

    panel.getUndoManager().beginNewTransaction();
    panel.getUndoManager().perform (new SettingsEdit (panel, which, mask, before, after));
}

//==============================================================================
KnobTurns::KnobTurns (PanelHost& p) : panel (p) {}

KnobTurns::Sound KnobTurns::currentSound() const
{
    const auto& state = panel.getPanelState();
    return { state.curPreset, state.presetModeShown };
}

void KnobTurns::started (KivImageRotarySlider& knob)
{
    finishMouseTurn();
    mouseKnob = &knob;
    soundAtPress = currentSound();
}

void KnobTurns::ended (KivImageRotarySlider& knob)
{
    if (&knob == mouseKnob)
        finishMouseTurn();
}

void KnobTurns::sent (KivImageRotarySlider& knob, const ControlValue& before, const ControlValue& after)
{
    if (&knob != mouseKnob)
    {
        step (knob, before, after);
        return;
    }

    // The turn is recorded whole on release; a knob whose control changes under the
    // turn (the unit switched shimmer) starts a second one.
    if (mouseTurn.has_value() && mouseTurn->first.controlId != before.controlId)
    {
        auto* turning = mouseKnob;
        finishMouseTurn();
        mouseKnob = turning;
        soundAtPress = currentSound();
    }

    if (! mouseTurn.has_value())
        mouseTurn.emplace (before, after);
    else
        mouseTurn->second = after;
}

void KnobTurns::finishMouseTurn()
{
    const auto turn = std::exchange (mouseTurn, std::nullopt);
    mouseKnob = nullptr;

    // A turn across a preset change belongs to neither preset's history.
    if (turn.has_value() && currentSound() == soundAtPress)
        recordControlEdit (panel, { turn->first }, { turn->second });
}

bool KnobTurns::seriesIsCurrentStep() const
{
    juce::Array<const juce::UndoableAction*> actions;
    panel.getUndoManager().getActionsInCurrentTransaction (actions);

    const auto* edit = actions.size() == 1 ? dynamic_cast<const ControlEdit*> (actions.getFirst()) : nullptr;
    return edit != nullptr && edit->getGesture() == seriesGesture;
}

void KnobTurns::step (KivImageRotarySlider& knob, const ControlValue& before, const ControlValue& after)
{
    const int direction = after.tableValue() > before.tableValue() ? 1 : after.tableValue() < before.tableValue() ? -1
                                                                                                                  : 0;
    if (before == after || panel.getTable().findEntryOfControl (before.controlId) == nullptr)
        return;

    // Steps only join while they keep going one way, so a series can never end where
    // it began; anything else done in between (an undo, a preset change, another
    // edit) has left the series' step behind and a new one begins.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const bool continues = &knob == seriesKnob && before.controlId == seriesControl && direction == seriesDirection && now - lastStepMs < stepSeriesGapMs && seriesIsCurrentStep();

    if (! continues)
    {
        seriesGesture = nextGesture();
        panel.getUndoManager().beginNewTransaction();
    }

    seriesKnob = &knob;
    seriesControl = before.controlId;
    seriesDirection = direction;
    lastStepMs = now;

    panel.getUndoManager().perform (new ControlEdit (panel, { before }, { after }, seriesGesture, true));
}
} // namespace ParameterUndo
