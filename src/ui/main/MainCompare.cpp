// The main panel's comparisons: the current sound against the stored preset it came
// from (and the header's mark while they differ), and any two sounds the library
// window puts side by side.
#include "MainContentComponent.h"

#include "ui/DialogHost.h"
#include "ui/compare/CompareComponent.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/effects/ParameterUndo.h"
#include "ui/effects/SubMenuPages.h"

namespace
{
/** The control change a control sends for a parameter's value in a parameter block,
    as the panel's own control for it would send it. */
ParameterUndo::ControlValue controlValueOf (const PresetCompare::Parameter& p, const SDevCtrl& block)
{
    using Kind = PresetCompare::Kind;
    const int byte = reinterpret_cast<const juce::uint8*> (&block)[p.offset] & 0x7f;

    switch (p.kind)
    {
        case Kind::onOff:
            return { p.controlId, byte != 0 ? 127 : 0 };
        case Kind::percent:
            return { p.controlId, scalePercentToMidi ((juce::uint8) byte) };
        case Kind::boostLevel:
            // The level knob's wire value; the table keeps the block's own byte.
            return { p.controlId, BoostPage::wireOfLevelTenths (BoostPage::levelTenthsOfByte (byte)), byte };
        default:
            return { p.controlId, byte };
    }
}

/** The control as the table holds it now, in the form it would be sent. */
ParameterUndo::ControlValue controlValueInTable (const PresetCompare::Parameter& p, const DynamicMidiCC& table)
{
    const int value = EffectBlocks::valueOf (table, p.controlId);

    if (p.kind == PresetCompare::Kind::boostLevel)
        return { p.controlId, BoostPage::wireOfLevelTenths (BoostPage::levelTenthsOfByte (value)), value };

    return { p.controlId, value };
}
} // namespace

PresetCompare::Side MainContentComponent::storedSide (int place) const
{
    PresetFile::Dump dump {};
    transmission.copyDump (place, dump.data());
    return PresetCompare::sideOfDump (dump, transmission.getPresetName (place).trimEnd());
}

PresetCompare::Side MainContentComponent::currentSoundSide() const
{
    auto side = storedSide (panelState.curPreset);
    side.title = "Current sound";
    side.live = ccTable;
    return side;
}

bool MainContentComponent::currentSoundIsModified() const
{
    if (ccTable == nullptr || ! panelState.allPresetsRead || ! panelState.presetModeShown
        || ! juce::isPositiveAndBelow (panelState.curPreset, PresetData::numPresets))
        return false;

    return PresetCompare::anyDifference (storedSide (panelState.curPreset), currentSoundSide());
}

void MainContentComponent::updateModifiedMarker()
{
    const bool modified = currentSoundIsModified();

    if (modified != modifiedButton.isVisible())
    {
        modifiedButton.setVisible (modified);
        resized();
    }
}

void MainContentComponent::openCompareWithStored()
{
    if (! currentSoundIsModified() && ! (panelState.allPresetsRead && panelState.presetModeShown))
        return;

    openCompare (storedSide (panelState.curPreset), currentSoundSide());
}

void MainContentComponent::openCompare (PresetCompare::Side left, PresetCompare::Side right)
{
    std::function<void (const std::vector<const PresetCompare::Parameter*>&)> take;

    if (right.live != nullptr)
    {
        juce::Component::SafePointer<MainContentComponent> self (this);
        take = [self, from = left] (const std::vector<const PresetCompare::Parameter*>& parameters) {
            if (self != nullptr)
                self->takeIntoCurrentSound (from, parameters);
        };
    }

    compareWindow = openCompareWindow (std::move (left), std::move (right), std::move (take));
}

void MainContentComponent::takeIntoCurrentSound (const PresetCompare::Side& from, const std::vector<const PresetCompare::Parameter*>& parameters)
{
    if (ccTable == nullptr || ! panelState.allPresetsRead)
        return;

    ParameterUndo::ControlValues before, after;

    for (const auto* p : parameters)
    {
        if (p->controlId < 0 || ccTable->findEntryOfControl (p->controlId) == nullptr)
            continue;

        const auto now = controlValueInTable (*p, *ccTable);
        const auto wanted = controlValueOf (*p, from.block);

        if (now.tableValue() != wanted.tableValue())
        {
            before.push_back (now);
            after.push_back (wanted);
        }
    }

    if (after.empty())
        return;

    // Sent now, as one step the user can take back.
    undoManager.beginNewTransaction();
    undoManager.perform (new ParameterUndo::ControlEdit (*this, std::move (before), std::move (after), 0, false));
    updateModifiedMarker();
}
