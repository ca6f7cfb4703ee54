// The editor's transport and protocol object connected to the simulated unit, as the
// monitor's tests and its benchmark need them: no main panel, nothing but the traffic.
// Only the program's own headers here, so that the benchmark can share it.
#pragma once

#include <protocol/KivMidiTransmission.h>
#include <sim/SimulatedUnit.h>

#include <memory>

namespace testutil
{
struct MonitorRig
{
    MonitorRig()
    {
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        io = std::make_unique<ostravel::KIV_MIDI_IO>();
        transmission.io = io.get();
        io->addAutoConnectName ("Ostravel", &transmission);
        io->scanPorts();
    }

    ~MonitorRig()
    {
        io.reset();
        transmission.io = nullptr;
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
        ostravel::KivMessageManager::deleteInstance();
    }

    bool isConnected() const { return io->isInputOpen() && io->isOutputOpen(); }

    /** Nothing queued and the unit has answered all it was sent. */
    bool idle() const { return io->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }

    void queueHandshake()
    {
        transmission.queueConnectionHandshake ([] (const DeviceReply&) {});
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<ostravel::KIV_MIDI_IO> io;
    KivMidiTransmission transmission;
};
} // namespace testutil
