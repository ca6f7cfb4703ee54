/*
 * Simulates the unit on a virtual MIDI backend. It publishes a pair of ports, answers the editor's
 * SysEx requests, follows program and controller changes, and lets test code drive it and inspect
 * what it received. Host messages are queued by messageFromHost and handled one at a time on the
 * worker thread. Presets, the controller table, the live block and the IR slots sit under
 * stateLock; replies are built under it and sent after it is released. The log and the drop, delay
 * and garble settings sit under logLock, and the queue sits under queueLock with its condition
 * variable.
 */
#include "SimulatedUnit.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
// Every protocol message starts with these six bytes, then a group byte, a command byte, data and
// F7, so a message with no data is 9 bytes.
const juce::uint8 sysexHeader[] = { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00 };

// Where a control's value lives in the parameter block, by control number;
// -1 for controls without a byte of their own.
int blockOffsetOf (int controlId)
{
    // Only these control numbers own a byte; any other gives -1, and applyControl then changes
    // nothing.
    switch (controlId)
    {
        case 28:
            return 1;
        case 36:
            return 2;
        case 82:
            return 3;
        case 30:
            return 4;
        case 31:
            return 5;
        case 86:
            return 6;
        case 87:
            return 7;
        case 88:
            return 8;
        case 34:
            return 9;
        case 37:
            return 10;
        case 57:
            return 11;
        case 56:
            return 12;
        case 53:
            return 13;
        case 54:
            return 14;
        case 55:
            return 15;
        case 51:
            return 16;
        case 52:
            return 17;
        case 61:
            return 18;
        case 58:
            return 19;
        case 11:
            return 22;
        case 84:
            return 23;
        case 21:
            return 24;
        case 17:
            return 25;
        case 10:
            return 26;
        case 111:
            return 27;
        case 13:
            return 28;
        case 14:
            return 29;
        case 15:
            return 30;
        case 103:
            return 43;
        case 71:
            return 44;
        case 104:
            return 46;
        default:
            return -1;
    }
}

// Block bytes kept on a 0..100 scale while the wire carries 0..127.
bool isScaled (int offset)
{
    // For example offset 4 (control 30) holds 50 when the wire carries 64.
    switch (offset)
    {
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 24:
        case 25:
        case 26:
        case 28:
        case 29:
        case 30:
        case 43:
            return true;
        default:
            return false;
    }
}

// Keys the message counts. A SysEx with the unit's header gives group << 8 | command, so 0x70,
// 0x06 gives 0x7006. A channel message gives 0x10000 | its status nibble, so a controller change
// on any channel gives 0x100B0. Anything else gives -1, and all such messages are counted
// together.
int keyOf (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData();
    const int size = m.getRawDataSize();

    if (m.isSysEx())
        return size >= 9 && std::memcmp (d, sysexHeader, sizeof (sysexHeader)) == 0 ? (d[6] << 8 | d[7]) : -1;

    return size > 0 ? (0x10000 | (d[0] & 0xF0)) : -1;
}
} // namespace

//==============================================================================
SimulatedUnit::SimulatedUnit (std::shared_ptr<ostravel::VirtualMidiBackend> b, const juce::String& name, bool plugNow)
    : backend (std::move (b)),
      portName (name),
      presets (SimFactory::makePresets()),
      controllerTable (SimFactory::makeControllerTable())
{
    // The live block starts as bytes 41 to 88 of preset 0.
    std::copy (presets[0].begin() + 41, presets[0].begin() + 89, current.begin());

    for (int i = 0; i < 8; ++i)
        irSlots[(size_t) i] = SimFactory::makeIrSlot (i);

    // The worker starts before the ports are published, so there is a thread to handle messages as
    // soon as the ports appear.
    worker = std::thread ([this] { run(); });

    if (plugNow)
        plug();
}

SimulatedUnit::~SimulatedUnit()
{
    // Unplugging first stops new messages from the host. stopping is set under queueLock so the
    // worker's wait sees it, and notify_all also wakes a delayed reply and waitUntilIdle.
    unplug();

    {
        const std::lock_guard<std::mutex> l (queueLock);
        stopping = true;
    }

    queueChanged.notify_all();
    worker.join();
}

//==============================================================================
void SimulatedUnit::plug()
{
    const std::lock_guard<std::mutex> l (portLock);

    // Port id 0 means unplugged, so a second plug leaves the published ports alone.
    if (inputPort != 0)
        return;

    // Both ports name this unit as their device, as a system names a USB device's.
    const auto device = "sim:" + juce::String::toHexString ((juce::pointer_sized_int) this);
    outputPort = backend->publishOutput (portName, this, device);
    inputPort = backend->publishInput (portName, device);
}

void SimulatedUnit::unplug()
{
    const std::lock_guard<std::mutex> l (portLock);

    if (inputPort == 0)
        return;

    // Zeroing the ids makes sendToEditor refuse, and makes reply drop answers to requests that
    // came through the old port.
    backend->withdraw (outputPort);
    backend->withdraw (inputPort);
    inputPort = outputPort = 0;
}

bool SimulatedUnit::isPlugged() const
{
    const std::lock_guard<std::mutex> l (portLock);
    return inputPort != 0;
}

int SimulatedUnit::getInputPortId() const
{
    const std::lock_guard<std::mutex> l (portLock);
    return inputPort;
}

int SimulatedUnit::getOutputPortId() const
{
    const std::lock_guard<std::mutex> l (portLock);
    return outputPort;
}

//==============================================================================
void SimulatedUnit::messageFromHost (int outputPortId, const juce::MidiMessage& message)
{
    // The sender holds its send lock here: only queue the copy.
    {
        const std::lock_guard<std::mutex> l (queueLock);

        // Once the destructor has set stopping, nothing more is queued.
        if (stopping)
            return;

        // Queued with the id of the port it came through; reply later compares that id with the
        // current one.
        queue.emplace_back (outputPortId, message);
    }

    queueChanged.notify_all();
}

void SimulatedUnit::run()
{
    for (;;)
    {
        juce::MidiMessage message;

        {
            std::unique_lock<std::mutex> l (queueLock);
            queueChanged.wait (l, [this] { return stopping || ! queue.empty(); });

            if (stopping)
                return;

            // Only this thread writes requestPort, and it is read by reply while handle runs here.
            requestPort = queue.front().first;
            message = std::move (queue.front().second);
            queue.pop_front();
            // busy covers the time between popping and finishing, so waitUntilIdle cannot report
            // idle while a popped message is still being handled.
            busy = true;
        }

        handle (message);

        {
            const std::lock_guard<std::mutex> l (queueLock);
            busy = false;
        }

        // Wakes waitUntilIdle once this message is done.
        queueChanged.notify_all();
    }
}

bool SimulatedUnit::waitUntilIdle (int timeoutMs) const
{
    const auto start = std::chrono::steady_clock::now();

    {
        std::unique_lock<std::mutex> l (queueLock);

        // Returns false when the queue has not drained within timeoutMs; otherwise the rest of the
        // time goes to the backend's delivery. With 500 ms given and 120 ms spent here, the
        // backend gets 380 ms.
        if (! queueChanged.wait_for (l, std::chrono::milliseconds (timeoutMs),
                                     [this] { return stopping || (queue.empty() && ! busy); }))
            return false;
    }

    const auto spent = (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    return backend->waitUntilDelivered (juce::jmax (0, timeoutMs - spent));
}

//==============================================================================
void SimulatedUnit::handle (const juce::MidiMessage& m)
{
    {
        const std::lock_guard<std::mutex> l (logLock);
        // Every message is logged and counted, even while silent; silent only skips acting on it.
        received.push_back (m);
        ++counts[keyOf (m)];

        if (silent)
            return;
    }

    const auto* d = m.getRawData();
    const int size = m.getRawDataSize();

    if (m.isSysEx())
    {
        handleSysEx (d, size);
    }
    else if (m.isProgramChange())
    {
        const std::lock_guard<std::mutex> l (stateLock);
        choosePreset (m.getProgramChangeNumber());
    }
    else if (m.isController())
    {
        // The channel is made zero-based so it can be compared with the controller table's channel
        // byte.
        handleControlChange (m.getChannel() - 1, m.getControllerNumber(), m.getControllerValue());
    }
}

void SimulatedUnit::handleSysEx (const juce::uint8* m, int size)
{
    // A message shorter than header, group, command and F7, with another header, or without F7 at
    // the end is ignored with no reply.
    if (size < 9 || std::memcmp (m, sysexHeader, sizeof (sysexHeader)) != 0 || m[size - 1] != 0xF7)
        return;

    if (m[6] == 0x00)
    {
        if (m[7] == 0x00 && size == 9)
        {
            std::unique_lock<std::mutex> l (stateLock);
            // Version query: the answer puts the firmware version in the command position of group
            // 0x10.
            auto r = message (0x10, firmwareVersion, {});
            l.unlock();
            reply (std::move (r));
        }

        return;
    }

    if (m[6] != 0x70)
        return;

    // Each command below is accepted only at its exact length. Any other length leaves r empty and
    // gets no reply.
    std::unique_lock<std::mutex> l (stateLock);
    std::vector<juce::uint8> r;

    switch (m[7])
    {
        case 0x00:
            if (size == 9)
            {
                r = message (0x70, 0x01, {});
                // The table goes after the group and command bytes, before F7.
                r.insert (r.begin() + 8, controllerTable.begin(), controllerTable.end());
            }
            break;

        case 0x02:
            if (size == 47)
            {
                // The 38 bytes between the command byte and F7 replace the table from its start.
                std::copy (m + 8, m + 46, controllerTable.begin());
                r = message (0x70, 0x02, {});
            }
            break;

        case 0x05:
            if (size == 14)
            {
                l.unlock();
                // handleStatus takes stateLock itself, so the lock is released first.
                handleStatus (m);
                return;
            }
            break;

        case 0x06:
            if (size == 10)
            {
                const auto& p = presets[(size_t) (m[8] & 0x7F)];
                // The stored dump is sent back exactly as stored, header and command byte
                // included.
                r.assign (p.begin(), p.end());
            }
            break;

        case 0x08:
            if (size == 90)
            {
                const int index = m[8] & 0x7F;
                auto& p = presets[(size_t) index];
                std::copy (m, m + 90, p.begin());
                // The stored copy gets command 0x07 and its own index, so a later read returns it
                // as a dump of this slot, whatever the write carried.
                p[7] = 0x07;
                p[8] = (juce::uint8) index;

                // A garbled write toggles the first name byte between 'X' and 'Y' (any other byte
                // becomes 'X'), yet it is acknowledged as usual.
                if (takeGarble())
                    p[9] = (juce::uint8) (p[9] == 'X' ? 'Y' : 'X');
                r = message (0x70, 0x08, { (juce::uint8) index, 0x00 });
            }
            break;

        case 0x20:
            if (size == 42)
            {
                const int index = m[8] & 0x7F;
                // Rename: the 32 name bytes replace bytes 9 to 40 of the stored dump.
                std::copy (m + 9, m + 41, presets[(size_t) index].begin() + 9);
                r = message (0x70, 0x20, { (juce::uint8) index, 0x00 });
            }
            break;

        case 0x26:
            if (size == 10)
            {
                const auto& p = presets[(size_t) currentPreset];
                r.assign (p.begin(), p.end());
                // The current preset as edited: the stored dump with command 0x27 and the live
                // block in bytes 41 to 88, unsaved changes included.
                r[7] = 0x27;
                std::copy (current.begin(), current.end(), r.begin() + 41);
            }
            break;

        case 0x0F:
            if (size == 18)
            {
                l.unlock();
                handleVolumes (m);
                return;
            }
            break;

        case 0x50:
        case 0x58:
            if (size == SimIrReceiver::messageSize)
            {
                l.unlock();
                handleIrUpload (m, size);
                return;
            }
            break;

        default:
            break;
    }

    l.unlock();

    if (! r.empty())
        reply (std::move (r));
}

void SimulatedUnit::handleStatus (const juce::uint8* m)
{
    std::unique_lock<std::mutex> l (stateLock);
    std::vector<juce::uint8> r;

    switch (m[8])
    {
        case 0x01:
            // Mode query: manual mode answers 0, 0; preset mode answers 1 and the current preset.
            r = statusMessage (0x01, manualMode ? 0x00 : 0x01, manualMode ? 0x00 : (juce::uint8) currentPreset);
            break;

        case 0x02:
            r = statusMessage (0x02, shortConnect, 0x00);
            break;

        // For subcommands 06 and 07, m[9] = 1 sets the value from m[10]; any other m[9] only reads
        // it. The reply echoes m[9] with the value.
        case 0x06:
            if (m[9] == 0x01)
                systemSettings = m[10];

            r = statusMessage (0x06, m[9], systemSettings);
            break;

        case 0x07:
            if (m[9] == 0x01)
                expressionPedal = m[10];

            r = statusMessage (0x07, m[9], expressionPedal);
            break;

        case 0x08:
        {
            const int index = m[10] & 0x7F;

            // Store: with m[9] = 1 the live block is saved into preset m[10]. The reply echoes the
            // index either way.
            if (m[9] == 0x01)
                std::copy (current.begin(), current.end(), presets[(size_t) index].begin() + 41);

            r = statusMessage (0x08, m[9], (juce::uint8) index);
            break;
        }

        default:
            // Unknown subcommands get no reply.
            break;
    }

    l.unlock();

    if (! r.empty())
        reply (std::move (r));
}

void SimulatedUnit::handleVolumes (const juce::uint8* m)
{
    std::vector<juce::uint8> r;

    {
        const std::lock_guard<std::mutex> l (stateLock);

        // With m[8] = 1 the eight volumes in m[9] to m[16] are set, each capped at 100, so 120 is
        // stored as 100. Any other m[8] only reads them.
        if (m[8] == 0x01)
            for (size_t i = 0; i < 8; ++i)
                irSlots[i].volume = (juce::uint8) juce::jmin (100, (int) m[9 + i]);

        r = message (0x70, 0x0F, { m[8] });

        // Each volume goes in before the final F7, giving 6 + 2 + 1 + 8 + 1 = 18 bytes, the same
        // length as the request.
        for (size_t i = 0; i < 8; ++i)
            r.insert (r.end() - 1, irSlots[i].volume);
    }

    reply (std::move (r));
}

void SimulatedUnit::handleIrUpload (const juce::uint8* m, int size)
{
    {
        const std::lock_guard<std::mutex> l (stateLock);
        SimIrReceiver::Record record;

        // The receiver decides from the whole sequence of messages. Only a finished upload changes
        // a slot, copying its name, samples and md5.
        switch (irReceiver.receive (m, size, record))
        {
            case SimIrReceiver::Outcome::stored:
            {
                auto& slot = irSlots[(size_t) record.slot];
                slot.name = record.name;
                slot.samples = record.samples;
                slot.md5 = record.md5;
                ++irStored;
                break;
            }

            case SimIrReceiver::Outcome::refused:
                ++irRefused;
                break;

            case SimIrReceiver::Outcome::inProgress:
            case SimIrReceiver::Outcome::repeated:
                break;
        }
    }

    // Every upload message is acknowledged, refused or not, by echoing bytes 7 to 10 with 0x66
    // added.
    reply (message (0x70, m[7], { m[8], m[9], m[10], 0x66 }));
}

void SimulatedUnit::handleControlChange (int channel, int controller, int value)
{
    const std::lock_guard<std::mutex> l (stateLock);
    // controllerTable[0] is the unit's channel, and 16 or above accepts controllers on any
    // channel. With 2, only messages on MIDI channel 3 are applied.
    const int unitChannel = controllerTable[0];

    if (unitChannel < 16 && channel != unitChannel)
        return;

    applyControl (controller, value);
}

void SimulatedUnit::applyControl (int controller, int value)
{
    value &= 0x7F;

    // The tempo arrives as a parameter number (98 = 6, 99 = 38) and its value (6, 38).
    switch (controller)
    {
        // Controllers 0 and 32 are ignored.
        case 0:
        case 32:
            return;

        case 98:
            nrpnLsb = value;
            return;

        // 6 and 38 count as tempo halves only while the selected parameter is 98 = 6, 99 = 38;
        // otherwise they are dropped. 6 holds the high seven bits until 38 completes the value.
        case 6:
        case 38:
            if (nrpnLsb == 6 && nrpnMsb == 38)
            {
                if (controller == 6)
                {
                    tempoHigh = value;
                }
                else
                {
                    const int t = tempoHigh * 128 + value;
                    // Maps 0..16383 onto 40..480 Bpm. High 64 and low 0 give t = 8192, and 8192 *
                    // 440 / 16383 rounds to 220, so 260 Bpm. That is stored as valid flag 1, 260
                    // >> 7 = 2 and 260 & 0x7F = 4.
                    const int bpm = 40 + (int) std::lround (t * 440.0 / 16383.0);
                    current[37] = 1;
                    current[38] = (juce::uint8) (bpm >> 7);
                    current[39] = (juce::uint8) (bpm & 0x7F);
                }
            }
            return;

        case 99:
            // Unlike 98, controller 99 also goes on to the table lookup below.
            nrpnMsb = value;
            break;

        default:
            break;
    }

    // The factory table gives each entry's control identity; the current table gives the
    // controller number that entry now answers to.
    static const auto controlIds = SimFactory::defaultControllerTable();

    // Index 0 is the channel and index 1 is skipped. The first entry holding this controller
    // number wins.
    for (size_t t = 2; t < controllerTable.size(); ++t)
    {
        if (controllerTable[t] != controller)
            continue;

        const int offset = blockOffsetOf (controlIds[t]);

        // Scaled bytes go back to 0..100: 64 gives 64 * 100 / 127 = 50.4, stored as 50.
        if (offset >= 0)
            current[(size_t) offset] = isScaled (offset) ? (juce::uint8) std::lround (value * 100.0 / 127.0)
                                                         : (juce::uint8) value;
        return;
    }
}

// Callers hold stateLock. Choosing a preset leaves manual mode and reloads the live block from the
// stored dump, which discards edits that were never stored.
void SimulatedUnit::choosePreset (int index)
{
    currentPreset = index & 0x7F;
    manualMode = false;
    const auto& p = presets[(size_t) currentPreset];
    std::copy (p.begin() + 41, p.begin() + 89, current.begin());
}

//==============================================================================
std::vector<juce::uint8> SimulatedUnit::message (juce::uint8 group, juce::uint8 command, std::initializer_list<juce::uint8> data)
{
    // Header, group, command, data and F7, in that order.
    std::vector<juce::uint8> m (std::begin (sysexHeader), std::end (sysexHeader));
    m.push_back (group);
    m.push_back (command);
    m.insert (m.end(), data.begin(), data.end());
    m.push_back (0xF7);
    return m;
}

std::vector<juce::uint8> SimulatedUnit::statusMessage (juce::uint8 sub, juce::uint8 a, juce::uint8 b) const
{
    // Always 14 bytes, the length handleSysEx accepts for a status request; a and b are cut to
    // seven bits.
    return message (0x70, 0x05, { sub, (juce::uint8) (a & 0x7F), (juce::uint8) (b & 0x7F), 0x00, 0x00 });
}

void SimulatedUnit::reply (std::vector<juce::uint8> bytes)
{
    int delay = 0;

    {
        const std::lock_guard<std::mutex> l (logLock);

        // Dropped replies are counted and use up the drop count before any delay.
        if (dropCount > 0)
        {
            --dropCount;
            ++repliesDropped;
            return;
        }

        delay = delayMs;
    }

    if (delay > 0)
    {
        std::unique_lock<std::mutex> l (queueLock);

        // The delay waits on the queue's condition, so the destructor's stopping cuts it short and
        // the reply is dropped.
        if (queueChanged.wait_for (l, std::chrono::milliseconds (delay), [this] { return stopping; }))
            return;
    }

    // A reply belongs to the cable its request came through: once that was pulled,
    // the editor on a new one never asked for it.
    if (requestPort != getOutputPortId())
        return;

    // Counted as sent only when the backend accepted it.
    if (sendToEditor (bytes))
    {
        const std::lock_guard<std::mutex> l (logLock);
        ++repliesSent;
    }
}

bool SimulatedUnit::sendToEditor (std::vector<juce::uint8> bytes)
{
    const int port = getInputPortId();

    // No input port means the unit is unplugged, so nothing is sent.
    if (port == 0)
        return false;

    // Stored state and echoed request bytes may carry a top bit the editor sent;
    // inside a SysEx message only 7-bit data can travel, as on the real unit's wire.
    if (bytes.size() >= 2 && bytes.front() == 0xF0 && bytes.back() == 0xF7)
        for (auto b = bytes.begin() + 1; b != bytes.end() - 1; ++b)
            *b &= 0x7F;

    return backend->sendToHost (port, juce::MidiMessage (bytes.data(), (int) bytes.size()));
}

//==============================================================================
void SimulatedUnit::selectPreset (int index)
{
    juce::uint8 status;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        choosePreset (index);
        // A program change on the unit's channel, or on channel 1 when the table accepts any
        // channel.
        status = (juce::uint8) (0xC0 | (controllerTable[0] < 16 ? controllerTable[0] : 0));
    }

    sendToEditor ({ status, (juce::uint8) (index & 0x7F) });
}

void SimulatedUnit::sendCurrentPresetDump()
{
    std::vector<juce::uint8> dump;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        const auto& p = presets[(size_t) currentPreset];
        dump.assign (p.begin(), p.end());
    }

    // Sent as stored, without the live edits that command 0x26 includes.
    sendToEditor (dump);
}

void SimulatedUnit::moveControl (int controller, int value)
{
    juce::uint8 status;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        // Applied as if it had been received, then echoed to the editor as a controller change.
        applyControl (controller & 0x7F, value);
        status = (juce::uint8) (0xB0 | (controllerTable[0] < 16 ? controllerTable[0] : 0));
    }

    sendToEditor ({ status, (juce::uint8) (controller & 0x7F), (juce::uint8) (value & 0x7F) });
}

void SimulatedUnit::enterManualMode()
{
    std::vector<juce::uint8> m;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        manualMode = true;
        // Only the mode flag changes; the live block and the current preset stay as they were.
        m = statusMessage (0x01, 0x00, 0x00);
    }

    sendToEditor (m);
}

void SimulatedUnit::enterPresetMode (int index)
{
    std::vector<juce::uint8> m;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        choosePreset (index);
        m = statusMessage (0x01, 0x01, (juce::uint8) currentPreset);
    }

    sendToEditor (m);
}

void SimulatedUnit::changeShortConnect (juce::uint8 state)
{
    std::vector<juce::uint8> m;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        shortConnect = (juce::uint8) (state & 0x7F);
        m = statusMessage (0x02, shortConnect, 0x00);
    }

    sendToEditor (m);
}

void SimulatedUnit::renamePreset (int index, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (index, (int) presets.size()))
        return;

    // The name block is 32 bytes of 7-bit text, padded with zeros.
    std::array<juce::uint8, 32> block {};
    auto text = name.toRawUTF8();

    // Each byte of the UTF-8 text is cut to seven bits, and at most 32 bytes are kept. Nothing is
    // sent to the editor.
    for (size_t i = 0; i < block.size() && text[i] != 0; ++i)
        block[i] = (juce::uint8) (text[i] & 0x7F);

    const std::lock_guard<std::mutex> l (stateLock);
    std::copy (block.begin(), block.end(), presets[(size_t) index].begin() + 9);
}

//==============================================================================
void SimulatedUnit::setSilent (bool shouldBeSilent)
{
    const std::lock_guard<std::mutex> l (logLock);
    silent = shouldBeSilent;
}

void SimulatedUnit::dropNextReplies (int count)
{
    const std::lock_guard<std::mutex> l (logLock);
    // Replaces any count still pending; a negative count becomes 0.
    dropCount = juce::jmax (0, count);
}

void SimulatedUnit::garbleNextPresetWrites (int count)
{
    const std::lock_guard<std::mutex> l (logLock);
    garbleCount = juce::jmax (0, count);
}

// Called from a preset write with stateLock held; each call that returns true uses up one garble.
bool SimulatedUnit::takeGarble()
{
    const std::lock_guard<std::mutex> l (logLock);

    if (garbleCount <= 0)
        return false;

    --garbleCount;
    return true;
}

void SimulatedUnit::setReplyDelay (int milliseconds)
{
    const std::lock_guard<std::mutex> l (logLock);
    delayMs = juce::jmax (0, milliseconds);
}

//==============================================================================
SimulatedUnit::PresetDump SimulatedUnit::getPreset (int index) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    // The index is cut to seven bits, as the unit's requests do.
    return presets[(size_t) (index & 0x7F)];
}

juce::String SimulatedUnit::getPresetName (int index) const
{
    const auto p = getPreset (index);
    const auto* name = reinterpret_cast<const char*> (p.data() + 9);
    // The name is bytes 9 to 40 of the dump, ending at the first zero.
    return juce::String::fromUTF8 (name, (int) strnlen (name, 32));
}

SimulatedUnit::ParameterBlock SimulatedUnit::getCurrentSettings() const
{
    return readState ([this] { return current; });
}

SimulatedUnit::ControllerTable SimulatedUnit::getControllerTable() const
{
    return readState ([this] { return controllerTable; });
}

juce::uint8 SimulatedUnit::getFirmwareVersion() const
{
    return readState ([this] { return firmwareVersion; });
}

bool SimulatedUnit::isManualMode() const
{
    return readState ([this] { return manualMode; });
}

int SimulatedUnit::getCurrentPreset() const
{
    return readState ([this] { return currentPreset; });
}

juce::uint8 SimulatedUnit::getShortConnect() const
{
    return readState ([this] { return shortConnect; });
}

juce::uint8 SimulatedUnit::getSystemSettings() const
{
    return readState ([this] { return systemSettings; });
}

juce::uint8 SimulatedUnit::getExpressionPedal() const
{
    return readState ([this] { return expressionPedal; });
}

SimIrSlot SimulatedUnit::getIrSlot (int slot) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    // The slot number is taken modulo 8.
    return irSlots[(size_t) (slot & 7)];
}

SimulatedUnit::Volumes SimulatedUnit::getIrVolumes() const
{
    const std::lock_guard<std::mutex> l (stateLock);
    Volumes v;

    for (size_t i = 0; i < 8; ++i)
        v[i] = irSlots[i].volume;

    return v;
}

int SimulatedUnit::getIrUploadsStored() const
{
    return readState ([this] { return irStored; });
}

int SimulatedUnit::getIrUploadsRefused() const
{
    return readState ([this] { return irRefused; });
}

juce::String SimulatedUnit::getLastIrRefusal() const
{
    return readState ([this] { return irReceiver.getLastRefusal(); });
}

std::vector<juce::MidiMessage> SimulatedUnit::getReceivedMessages() const
{
    const std::lock_guard<std::mutex> l (logLock);
    return received;
}

int SimulatedUnit::getSysExCount (int group, int command) const
{
    const std::lock_guard<std::mutex> l (logLock);
    // Keys match keyOf: group 0x70 with command 0x06 looks up 0x7006.
    const auto it = counts.find (group << 8 | command);
    return it != counts.end() ? it->second : 0;
}

int SimulatedUnit::getChannelMessageCount (int statusKind) const
{
    const std::lock_guard<std::mutex> l (logLock);
    // Counts every channel of one kind of message: 0xB3 and 0xB0 both count all controller
    // changes.
    const auto it = counts.find (0x10000 | (statusKind & 0xF0));
    return it != counts.end() ? it->second : 0;
}

int SimulatedUnit::getRepliesSent() const
{
    const std::lock_guard<std::mutex> l (logLock);
    return repliesSent;
}

int SimulatedUnit::getRepliesDropped() const
{
    const std::lock_guard<std::mutex> l (logLock);
    return repliesDropped;
}

void SimulatedUnit::clearLog()
{
    const std::lock_guard<std::mutex> l (logLock);
    received.clear();
    counts.clear();
    // IR upload counts and the unit's state are kept; only the message log and the reply counters
    // are reset.
    repliesSent = repliesDropped = 0;
}
