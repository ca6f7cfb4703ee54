// The editor's main panel against the simulated unit on the in-process MIDI backend,
// torn down in the editor's own order: the transport first, then the panel.
#pragma once

#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/main/MainContentComponent.h"

#include <memory>

namespace testutil
{
struct PanelRig
{
    PanelRig()
    {
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        panel = std::make_unique<MainContentComponent>();
    }

    ~PanelRig()
    {
        ostravel::KIV_MIDI_IO_Manager::deleteShared();
        panel.reset();
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
    }

    /** The read-out has finished, its final refresh included, and the unit is idle. */
    bool readOutDone() const
    {
        return panel->hasReadAllPresets() && ! panel->isReadingUnit() && panel->midiIO->getNumQueuedMessages() == 0 && ! panel->noDeviceLabel.isVisible() && unit->waitUntilIdle (0);
    }

    /** Scans the ports now (not in 1.1 s) and waits for the whole read-out. */
    bool connect (int timeoutMs = 20000)
    {
        panel->midiIO->scanPorts();
        return pumpUntil ([this] { return readOutDone(); }, timeoutMs);
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<MainContentComponent> panel;
};
} // namespace testutil
