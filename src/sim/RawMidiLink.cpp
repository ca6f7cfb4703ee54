/*
 * Bridges a raw ALSA MIDI device and a SimulatedUnit's ports on a virtual backend. The constructor
 * opens the unit's ports and starts a reader thread. That thread opens the device once it appears,
 * reads its bytes, reassembles them into messages through MidiByteStream and sends each one to the
 * unit. What the unit sends arrives on the backend's callback and is written to the device under
 * deviceLock, so a write never overlaps the reader closing the handles. On other platforms the
 * device side does nothing.
 */
#include "RawMidiLink.h"

#if JUCE_LINUX
 #include <alsa/asoundlib.h>
 #include <poll.h>
#endif

#include <chrono>

namespace
{
// Gives the position of the port with exactly this name, or -1 when there is none.
int indexOfPort (const std::vector<ostravel::MidiPortBackend::Port>& ports, const juce::String& name)
{
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].name == name)
            return (int) i;

    return -1;
}
} // namespace

RawMidiLink::RawMidiLink (std::shared_ptr<ostravel::VirtualMidiBackend> b, SimulatedUnit& unit,
                          const juce::String& device, Log logTo)
    : backend (std::move (b)),
      deviceName (device),
      log (std::move (logTo))
{
    // The unit's own ports on its private backend; this link is the only host on them.
    const auto name = unit.getPortName();
    // The unit's output on the backend takes what goes to the unit; its input delivers the unit's
    // messages to handleIncomingMidiMessage on this object.
    toUnit = backend->openOutput (indexOfPort (backend->getOutputPorts(), name));
    fromUnit = backend->openInput (indexOfPort (backend->getInputPorts(), name), this);

    if (fromUnit != nullptr)
        fromUnit->start();

    // Started last, once both ports are in place, because the reader sends to toUnit.
    reader = std::thread ([this] { run(); });
}

RawMidiLink::~RawMidiLink()
{
    stopping = true;
    // The reader is joined before anything is torn down, since it uses the device handles and
    // toUnit. The input is stopped and released before the device closes, so no more unit messages
    // reach writeToDevice.
    reader.join();

    if (fromUnit != nullptr)
        fromUnit->stop();

    fromUnit.reset();
    closeDevice();
}

void RawMidiLink::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    writeToDevice (message.getRawData(), (size_t) message.getRawDataSize());
}

#if JUCE_LINUX

bool RawMidiLink::isSupported() { return true; }

bool RawMidiLink::openDevice()
{
    snd_rawmidi_t* in = nullptr;
    snd_rawmidi_t* out = nullptr;

    // Opened non-blocking, so a read with nothing waiting returns -EAGAIN and the reader keeps
    // checking stopping.
    if (snd_rawmidi_open (&in, &out, deviceName.toRawUTF8(), SND_RAWMIDI_NONBLOCK) < 0)
        return false;

    // A message half read from the device before it went away is dropped instead of being
    // completed with the new device's bytes.
    stream.reset();

    const std::lock_guard<std::mutex> l (deviceLock);
    input = in;
    output = out;
    deviceOpen = true;
    return true;
}

void RawMidiLink::closeDevice()
{
    const std::lock_guard<std::mutex> l (deviceLock);

    if (input != nullptr)
        snd_rawmidi_close (static_cast<snd_rawmidi_t*> (input));

    if (output != nullptr)
        snd_rawmidi_close (static_cast<snd_rawmidi_t*> (output));

    input = output = nullptr;
    deviceOpen = false;
}

void RawMidiLink::writeToDevice (const juce::uint8* data, size_t size)
{
    // A host that does not read leaves the device's buffer full: the message is then
    // lost after a while, as on a cable nobody listens to, instead of stalling the unit.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    const std::lock_guard<std::mutex> l (deviceLock);
    auto* out = static_cast<snd_rawmidi_t*> (output);

    // Partial writes move forward through the message. -EAGAIN is retried every millisecond until
    // the deadline; any other error abandons the rest. The lock is held the whole time, so a close
    // from the reader waits for the write to end.
    while (out != nullptr && size > 0)
    {
        const auto written = snd_rawmidi_write (out, data, size);

        if (written > 0)
        {
            data += written;
            size -= (size_t) written;
            bytesWritten += (juce::uint64) written;
            continue;
        }

        if (written != -EAGAIN || std::chrono::steady_clock::now() > giveUpAt)
            return;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void RawMidiLink::run()
{
    bool toldWaiting = false;

    while (! stopping)
    {
        // While the device is absent it is retried every 100 ms, and "waiting" is logged once per
        // absence, not on every attempt.
        if (! deviceOpen)
        {
            if (! openDevice())
            {
                if (! toldWaiting)
                    log ("waiting for " + deviceName);

                toldWaiting = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                continue;
            }

            toldWaiting = false;
            log ("connected to " + deviceName);
        }

        auto* in = static_cast<snd_rawmidi_t*> (input);
        pollfd fds[4];
        // Waits at most 100 ms on the device's descriptors, so stopping is seen within about that
        // time. Without descriptors it sleeps 1 ms and reads anyway, which the non-blocking read
        // allows.
        const auto count = snd_rawmidi_poll_descriptors (in, fds, 4);

        if (count <= 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        else if (poll (fds, (nfds_t) count, 100) <= 0)
            continue;

        juce::uint8 buffer[512];
        // Reads up to 512 bytes at a time; MidiByteStream joins messages that span several reads.
        const auto got = snd_rawmidi_read (in, buffer, sizeof (buffer));

        if (got > 0)
        {
            bytesRead += (juce::uint64) got;
            stream.feed (buffer, (size_t) got, [this] (const juce::MidiMessage& m) {
                if (toUnit != nullptr)
                    toUnit->sendMessageNow (m);
            });
        }
        else if (got < 0 && got != -EAGAIN)
        {
            // The device went away (the gadget was unbound): wait for it to come back.
            closeDevice();
            log (deviceName + " is gone (" + juce::String (snd_strerror ((int) got)) + ")");
        }
    }
}

#else

bool RawMidiLink::isSupported() { return false; }
bool RawMidiLink::openDevice() { return false; }
void RawMidiLink::closeDevice() {}
void RawMidiLink::writeToDevice (const juce::uint8*, size_t) {}

void RawMidiLink::run()
{
    // Logs once and returns, which ends the reader thread; no device is ever opened.
    log ("raw MIDI devices are only supported on Linux");
}

#endif
