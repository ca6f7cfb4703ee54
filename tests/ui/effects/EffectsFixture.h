// The main panel against the simulated unit, read out and ready, for the effect
// panels' tests: what a panel does is checked where it lands (the unit's log and
// state, the controller table, the other panels).
#pragma once

#include "protocol/DynamicMidiCC.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/effects/SubMenuComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"
#include "ui/widgets/Pictures.h"

#include <gtest/gtest.h>

namespace effects_test
{
using Bytes = std::vector<juce::uint8>;

inline Bytes bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, p, {}, 1.0f, 0, 0, 0, 0, &c, &c, juce::Time::getCurrentTime(), p,
                             juce::Time::getCurrentTime(), 1, false);
}

/** A press where the user would make it: the component hit-testing finds there
    receives the event, as it would from the window. Returns that component. */
inline juce::Component* pressAt (juce::Component& root, juce::Point<int> p)
{
    auto* target = root.getComponentAt (p);

    if (target != nullptr)
    {
        const auto local = target->getLocalPoint (&root, p).toFloat();
        target->mouseDown (mouseAt (*target, local));
    }

    return target;
}

class EffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig->panel->setVisible (true); // as in its window, so hit-testing finds what lies on it
        ASSERT_TRUE (rig->connect());
        table = panel->ccTable;
        unit->clearLog();
    }

    void TearDown() override
    {
        rig.reset();
    }

    /** Both sides back on the factory assignments, so the wire carries the factory numbers. */
    void useFactoryAssignments()
    {
        table->resetToDefaults();
        sendTableToUnit();
    }

    /** Moves a control to another controller number, on both sides. */
    void reassign (int controlId, int controller)
    {
        table->findEntryOfControl (controlId)->controller = (juce::uint8) controller;
        sendTableToUnit();
    }

    void sendTableToUnit()
    {
        panel->midiCCDataSaved();
        ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }, 5000));
        unit->clearLog();
    }

    /** The channel messages the unit has received, in order. */
    std::vector<Bytes> controlChanges() const
    {
        std::vector<Bytes> out;
        for (auto& m : unit->getReceivedMessages())
            if (m.isController())
                out.push_back (bytesOf (m));
        return out;
    }

    /** Waits until the unit has received `count` control changes in all. */
    ::testing::AssertionResult receivedControlChanges (size_t count)
    {
        if (testutil::pumpUntil ([this, count] { return controlChanges().size() >= count; }, 5000))
            return ::testing::AssertionSuccess();

        auto failure = ::testing::AssertionFailure() << "the unit received only:";
        for (auto& m : controlChanges())
            failure << " [" << juce::String::toHexString (m.data(), (int) m.size()) << "]";
        return failure;
    }

    /** Everything the unit has received up to a marker sent now: proves that nothing
        else was on its way, without waiting for a time to pass. */
    std::vector<Bytes> receivedBeforeMarker()
    {
        const Bytes marker { 0xb0, 0x77, 0x2a };
        panel->midiIO->addControllerEvent (0x77, 0x2a, 0, true);

        std::vector<Bytes> before;
        const bool arrived = testutil::pumpUntil ([&] {
            before.clear();
            for (auto& m : unit->getReceivedMessages())
            {
                if (bytesOf (m) == marker)
                    return true;
                before.push_back (bytesOf (m));
            }
            return false;
        },
                                                  5000);
        EXPECT_TRUE (arrived) << "the marker never reached the unit";
        unit->clearLog();
        return before;
    }

    /** Waits until every request has been answered and the panel has applied the answers. */
    void settle()
    {
        ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }, 5000));
        panel->applyPendingDeviceEvents();
    }

    /** Visible, and so is everything between it and the main panel. */
    bool visibleOnPanel (const juce::Component& c) const
    {
        for (auto* p = &c; p != nullptr && p != panel.get(); p = p->getParentComponent())
            if (! p->isVisible())
                return false;
        return true;
    }

    int valueOfControl (int controlId) const { return table->findEntryOfControl (controlId)->value; }

    ScriptedDialogHost dialogs;
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
    DynamicMidiCC* table = nullptr;
};
} // namespace effects_test
