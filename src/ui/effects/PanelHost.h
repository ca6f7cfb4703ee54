#pragma once

#include "protocol/KivMidiTransmission.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/state/PanelState.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The unit's two settings bytes. */
enum class SettingsByte
{
    system,
    expressionPedal
};

/**
    All that the panels inside the main panel (the lower panel, the block editor, the
    sub-menu, their undo steps) and the impulse-response editor may ask of it. A child
    is handed its host by reference when it is made and never outlives it; windows
    that may outlive it hold a weak reference.
*/
class PanelHost
{
public:
    virtual ~PanelHost() = default;

    virtual PanelState& getPanelState() = 0;
    virtual KivMidiTransmission& getProtocol() = 0;
    virtual DynamicMidiCC& getTable() = 0;
    virtual juce::UndoManager& getUndoManager() = 0;
    virtual juce::LookAndFeel& getPanelLookAndFeel() = 0;

    /** Brings every panel that shows a control or settings value up to date. */
    virtual void showCurrentValues() = 0;

    /** The lower panel redraws its miniatures (a block was switched on or off). */
    virtual void refreshLowerPanel() = 0;

    /** The cabinet's name and slot in the header follow the controller table. */
    virtual void updateCabInfo() = 0;

    /** Opens the block editor on `block` at the type the current sound gives it. */
    virtual void editBlock (EffectBlocks::Block block) = 0;

    /** The header's boost button shows the boost on or off. */
    virtual void showBoostState (bool on) = 0;

    /** Sends a settings byte to the unit as the sub-menu's pages do. */
    virtual void sendSettingsByte (SettingsByte which, juce::uint8 value) = 0;

    /** The completion callback for a child's request: its reply is applied as the
        panel's own are. */
    virtual KivMidiTransmission::Callback replyCallback() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PanelHost)
};
