#pragma once

#include "backup/PresetBundle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
    "Import bundle": the impulse responses a preset bundle carries, each with the
    cabinet slot of the unit it goes to, before the presets' places are chosen.

    Each starts on the slot PresetBundle::proposeSlots finds for it. The lists say
    which slots are free and which hold the response already (nothing is sent
    there). Two different responses cannot go to one slot: "Next" waits until they
    are apart, and a line says which ones collide.
*/
class BundleImportComponent : public juce::Component
{
public:
    /** `library` and `unitPresets` (the unit's 128 dumps) are looked at here only:
        the dialog keeps no reference to them. */
    BundleImportComponent (const juce::String& fileName, const UnitFile::ReadResult& read, const IR_DataList& library,
                           const std::vector<PresetFile::Dump>& unitPresets);
    ~BundleImportComponent() override;

    /** The slot each response goes to now, by its slot in the bundle, and whether it
        has to be sent there. */
    std::map<int, PresetBundle::SlotChoice> getChoices() const;

    /** Why the choices cannot be taken as they are; empty when they can. */
    juce::String getConflict() const;

    /** Heard on "Next" with choices that can be taken. */
    std::function<void (const std::map<int, PresetBundle::SlotChoice>&)> onNext;
    std::function<void()> onCancelled;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One carried response: its name and the slot it goes to (item id = slot + 1). */
    struct Row
    {
        int bundleSlot = 0;
        juce::Label name;
        juce::ComboBox slots;
        std::array<bool, irSlotCount> holdsItAlready {};
    };

    juce::Label heading, details, conflict;
    std::vector<std::unique_ptr<Row>> rows; // in the bundle's slot order
    juce::TextButton nextButton { "Next" }, cancelButton { "Cancel" };

private:
    void choicesChanged();
    int detailsHeight() const;

    /** Each carried response's samples, by bundle slot, to tell one that differs. */
    std::map<int, IRRecord> responses;

    static constexpr int width = 660, margin = 16, rowHeight = 30, rowGap = 6, nameWidth = 220;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BundleImportComponent)
};
