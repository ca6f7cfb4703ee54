#pragma once

#include "backup/UnitTransfer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    "Restore the whole unit": what the file holds and where it came from, the parts
    to write back (all of them to begin with), and the promise that the unit as it
    is now is kept first.
*/
class UnitRestoreComponent : public juce::Component
{
public:
    UnitRestoreComponent (const juce::File& file, const UnitFile::ReadResult& read);

    /** The parts ticked now. */
    UnitTransfer::Parts getParts() const;

    /** Heard when the user presses "Restore" with at least one part ticked. */
    std::function<void (UnitTransfer::Parts)> onRestore;
    std::function<void()> onCancelled;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label heading, details, note;
    juce::ToggleButton presets { "Presets: all 128 places" };
    juce::ToggleButton irs { "Impulse responses of the eight cabinets, with their volumes" };
    juce::ToggleButton settings { "Settings: global tap tempo, shimmer, CFSP, expression pedal" };
    juce::ToggleButton table { "Controller table" };
    juce::TextButton restoreButton { "Restore" }, cancelButton { "Cancel" };

private:
    void partsChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitRestoreComponent)
};
