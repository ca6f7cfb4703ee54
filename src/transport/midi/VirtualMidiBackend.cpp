/*
 * An in-process backend whose ports are published and withdrawn by code that plays a device.
 * Outputs forward host messages to that port's Device. Messages given to sendToHost for an input
 * are queued and delivered to its callback on the input's own thread. Each port is a shared
 * PortState, held both by the backend's list and by every Input or Output opened on it. A
 * withdrawn port therefore vanishes from listings, while its open objects keep a record that no
 * longer reaches the device. A pending counter, shared by all inputs, counts messages queued but
 * not yet delivered, and waitUntilDelivered polls it.
 */
#include "VirtualMidiBackend.h"

#include <deque>

namespace ostravel
{
using namespace juce;

struct VirtualMidiBackend::PortState
{
    int id = 0;
    String name;
    String deviceKey;
    bool isInput = false;
    std::atomic<bool> published { true };
    CriticalSection deviceLock; // held while the device is called, and while it is let go
    Device* device = nullptr;

    CriticalSection lock;  // guards `open` and the counters below
    Input* open = nullptr; // the started editor-side input on this port, if any
    int openOutputs = 0;
    int chunkSize = 0;
};

//==============================================================================
// One open input: its own thread hands queued messages to the callback in order.
class VirtualMidiBackend::Input : public MidiPortInput,
                                  private Thread
{
public:
    Input (std::shared_ptr<PortState> s, MidiInputCallback* cb, std::shared_ptr<std::atomic<int>> pendingCount)
        : Thread ("Virtual MIDI input " + s->name),
          state (std::move (s)),
          callback (cb),
          pending (std::move (pendingCount))
    {
    }

    // First detach and drop the queue, then ask the thread to exit and wake its wait so it notices
    // at once, then allow up to 10 s for it to end.
    ~Input() override
    {
        stop();
        signalThreadShouldExit();
        queued.signal();
        stopThread (10000);
    }

    // The thread is started once. Registering as the port's open input replaces any earlier one,
    // so sendToHost reaches only the input started last.
    void start() override
    {
        if (! isThreadRunning())
            startThread();

        const ScopedLock sl (state->lock);
        state->open = this;
    }

    // Stops deliveries without waiting for the thread: a delivery in progress may
    // be blocked on a lock that the caller holds.
    void stop() override
    {
        {
            const ScopedLock sl (state->lock);

            if (state->open == this)
                state->open = nullptr;
        }

        // The count is lowered by the dropped items, so the shared total still counts only
        // messages that are queued or being delivered.
        const ScopedLock sl (queueLock);
        *pending -= (int) queue.size();
        queue.clear();
    }

    String getName() const override { return state->name; }

    void push (const MidiMessage& m, int chunkSize)
    {
        {
            const ScopedLock sl (queueLock);
            // The chunk size is taken when the message is pushed, so a later
            // setPartialSysexChunkSize does not change messages already queued.
            queue.push_back ({ m, chunkSize });
            ++*pending;
        }

        queued.signal();
    }

private:
    struct Item
    {
        MidiMessage message;
        int chunkSize;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            Item item;

            {
                const ScopedLock sl (queueLock);

                if (! queue.empty())
                {
                    item = std::move (queue.front());
                    queue.pop_front();
                }
                else
                {
                    // -1 marks "nothing taken", because a queued item's chunk size is never
                    // negative (the setter clamps it to 0 or more).
                    item.chunkSize = -1;
                }
            }

            if (item.chunkSize < 0)
            {
                // The 50 ms limit lets the loop see an exit request even without a signal.
                queued.wait (50);
                continue;
            }

            deliver (item);
            // The count drops only after the callback returns, so a delivery still running keeps
            // waitUntilDelivered waiting.
            --*pending;
        }
    }

    void deliver (const Item& item)
    {
        const auto& m = item.message;

        if (m.isSysEx() && item.chunkSize > 0)
        {
            auto* data = m.getRawData();
            // For example, size 10 with chunk 4 reports partial chunks at offsets 0 and 4 (8 is
            // not below 10 - 4). The last 2 bytes arrive only with the complete message, which
            // follows.
            const int size = m.getRawDataSize();

            // The chunks that precede the complete message, as a real driver reports
            // a long SysEx still arriving.
            for (int offset = 0; offset < size - item.chunkSize; offset += item.chunkSize)
                callback->handlePartialSysexMessage (nullptr, data + offset, item.chunkSize, m.getTimeStamp());
        }

        callback->handleIncomingMidiMessage (nullptr, m);
    }

    std::shared_ptr<PortState> state;
    MidiInputCallback* callback;
    std::shared_ptr<std::atomic<int>> pending; // the backend's count, shared by its inputs
    CriticalSection queueLock;
    std::deque<Item> queue;
    WaitableEvent queued;
};

//==============================================================================
class VirtualMidiBackend::Output : public MidiPortOutput
{
public:
    explicit Output (std::shared_ptr<PortState> s) : state (std::move (s))
    {
        // The count stays positive while any Output on this port exists, which is what
        // isOutputOpen reports.
        const ScopedLock sl (state->lock);
        ++state->openOutputs;
    }

    ~Output() override
    {
        const ScopedLock sl (state->lock);
        --state->openOutputs;
    }

    // Called under the port's lock, so a device that withdraws its port (and may then
    // be destroyed) is never called after withdraw() returned.
    void sendMessageNow (const MidiMessage& message) override
    {
        const ScopedLock sl (state->deviceLock);

        if (state->device != nullptr)
            state->device->messageFromHost (state->id, message);
    }

    String getName() const override { return state->name; }

private:
    std::shared_ptr<PortState> state;
};

//==============================================================================
VirtualMidiBackend::VirtualMidiBackend() = default;
VirtualMidiBackend::~VirtualMidiBackend() = default;

int VirtualMidiBackend::publishInput (const String& name, const String& deviceKey)
{
    auto port = std::make_shared<PortState>();
    port->name = name;
    port->deviceKey = deviceKey;
    port->isInput = true;

    const ScopedLock sl (lock);
    // Ids come from nextId under the backend lock and are never reused within one backend.
    // Appending keeps listing order equal to publishing order.
    port->id = nextId++;
    ports.push_back (port);
    return port->id;
}

int VirtualMidiBackend::publishOutput (const String& name, Device* device, const String& deviceKey)
{
    auto port = std::make_shared<PortState>();
    port->name = name;
    port->deviceKey = deviceKey;
    port->isInput = false;
    // Only output ports carry a device. An input port's device stays null.
    port->device = device;

    const ScopedLock sl (lock);
    port->id = nextId++;
    ports.push_back (port);
    return port->id;
}

void VirtualMidiBackend::withdraw (int portId)
{
    std::shared_ptr<PortState> port;

    {
        const ScopedLock sl (lock);

        for (auto it = ports.begin(); it != ports.end(); ++it)
        {
            if ((*it)->id == portId)
            {
                port = *it;
                ports.erase (it);
                break;
            }
        }
    }

    if (port != nullptr)
    {
        // Taking deviceLock waits for any sendMessageNow already inside the device before the
        // pointer is cleared.
        port->published = false;
        const ScopedLock sl (port->deviceLock);
        port->device = nullptr;
    }
}

bool VirtualMidiBackend::isPublished (int portId) const
{
    return find (portId) != nullptr;
}

std::shared_ptr<VirtualMidiBackend::PortState> VirtualMidiBackend::find (int portId) const
{
    const ScopedLock sl (lock);

    for (auto& p : ports)
        if (p->id == portId)
            return p;

    return nullptr;
}

std::vector<std::shared_ptr<VirtualMidiBackend::PortState>> VirtualMidiBackend::published (bool input) const
{
    std::vector<std::shared_ptr<PortState>> result;
    const ScopedLock sl (lock);

    for (auto& p : ports)
        if (p->isInput == input)
            result.push_back (p);

    return result;
}

bool VirtualMidiBackend::sendToHost (int inputPortId, const MidiMessage& message)
{
    auto port = find (inputPortId);

    // The message is refused, not queued, when the id is unknown, names an output, or no input has
    // been started on it.
    if (port == nullptr || ! port->isInput)
        return false;

    const ScopedLock sl (port->lock);

    if (port->open == nullptr)
        return false;

    // The push happens under the port lock, which stop also takes before it clears its queue. A
    // message pushed just before stop is therefore dropped by stop rather than delivered after it.
    port->open->push (message, port->chunkSize);
    return true;
}

void VirtualMidiBackend::setPartialSysexChunkSize (int inputPortId, int bytes)
{
    if (auto port = find (inputPortId))
    {
        const ScopedLock sl (port->lock);
        // A negative size is clamped to 0, which means the complete message arrives with no
        // partial chunks.
        port->chunkSize = jmax (0, bytes);
    }
}

bool VirtualMidiBackend::isInputOpen (int inputPortId) const
{
    if (auto port = find (inputPortId))
    {
        const ScopedLock sl (port->lock);
        return port->open != nullptr;
    }

    return false;
}

bool VirtualMidiBackend::isOutputOpen (int outputPortId) const
{
    if (auto port = find (outputPortId))
    {
        const ScopedLock sl (port->lock);
        return port->openOutputs > 0;
    }

    return false;
}

int VirtualMidiBackend::getNumPendingDeliveries() const
{
    return pending->load();
}

bool VirtualMidiBackend::waitUntilDelivered (int timeoutMs) const
{
    const auto end = Time::getMillisecondCounter() + (uint32) timeoutMs;

    // The count is polled every millisecond. The result is true once it reaches zero and false
    // when the timeout passes first.
    while (getNumPendingDeliveries() > 0)
    {
        if (Time::getMillisecondCounter() >= end)
            return false;

        Thread::sleep (1);
    }

    return true;
}

StringArray VirtualMidiBackend::getInputNames()
{
    StringArray names;

    for (auto& p : published (true))
        names.add (p->name);

    return names;
}

StringArray VirtualMidiBackend::getOutputNames()
{
    StringArray names;

    for (auto& p : published (false))
        names.add (p->name);

    return names;
}

std::vector<MidiPortBackend::Port> VirtualMidiBackend::getInputPorts()
{
    std::vector<Port> result;

    for (auto& p : published (true))
        result.push_back ({ p->name, p->deviceKey });

    return result;
}

std::vector<MidiPortBackend::Port> VirtualMidiBackend::getOutputPorts()
{
    std::vector<Port> result;

    for (auto& p : published (false))
        result.push_back ({ p->name, p->deviceKey });

    return result;
}

std::unique_ptr<MidiPortInput> VirtualMidiBackend::openInput (int index, MidiInputCallback* callback)
{
    const auto list = published (true);

    // A null callback is refused, because Input calls it without checking.
    if (callback == nullptr || ! isPositiveAndBelow (index, (int) list.size()))
        return nullptr;

    // The new input queues nothing and delivers nothing until start() registers it on the port.
    return std::make_unique<Input> (list[(size_t) index], callback, pending);
}

std::unique_ptr<MidiPortOutput> VirtualMidiBackend::openOutput (int index)
{
    const auto list = published (false);

    if (! isPositiveAndBelow (index, (int) list.size()))
        return nullptr;

    return std::make_unique<Output> (list[(size_t) index]);
}

} // namespace ostravel
