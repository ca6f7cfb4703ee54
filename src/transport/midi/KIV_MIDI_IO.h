#pragma once

#include "MidiPortLayer.h"
#include "../utilities/ListenerManager.h"

#include <functional>

// What a reply tells the code that queued its request. The transport only carries the
// request's callback; the reply checks, which know the unit's answers, make the reply
// and call it.
struct DeviceReply;

namespace ostravel
{
using namespace juce;

/**
    The program's single MIDI transport: finds the unit's ports by name, opens and
    closes them as it comes and goes, sends queued messages one request at a time
    (repeating a request every second until its reply arrives) and hands incoming
    messages that no request claims to its listeners.

    Lock order is always incomingLock before sendLock. Reply checks and completion
    callbacks run on the MIDI input thread with both held: code there must never
    wait for the message thread (no MessageManagerLock), or a knob turn that queues
    a control change deadlocks both threads. Hand such work over with
    MessageManager::callAsync instead.
*/
class KIV_MIDI_IO : public AsyncUpdater,
                    public MidiInputCallback,
                    public Timer
{
public:
    struct SendData;

    using Check = std::function<int (const MidiMessage& incoming, const SendData* request)>;
    using Callback = std::function<void (const ::DeviceReply& reply)>;
    using PlainCheck = int (*) (const MidiMessage&, const SendData*);

    /** One queued outgoing message. */
    struct SendData
    {
        MidiMessage message;
        PlainCheck plainCheck = nullptr;
        pointer_sized_int plainFlag = 0;
        Check check;
        Callback callback;
        std::function<void (const SendData*)> beforeSend;
        uint32 waitMs = 1000;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void handleIncomingMidiMessage (MidiInput* source, const MidiMessage& message) { ignoreUnused (source, message); }
        virtual void handlePartialSysexMessage (MidiInput* source, const uint8* data, int numBytes, double timestamp) { ignoreUnused (source, data, numBytes, timestamp); }
        virtual void deviceConnectChange (bool connected, bool isInput, String name) { ignoreUnused (connected, isInput, name); }
        virtual void cancelAllOutputMessages() {}
    };

    /**
        Told of every message that passes the transport, for a traffic monitor: each
        message sent (from the queue and by sendMessageNow, just before it goes on the
        wire), each message received (before any reply check or listener sees it) and
        each queued request that has waited unansweredAfterMs for its reply (once per
        request, when it is repeated).

        Called on the send thread, the MIDI input thread or whichever thread calls
        sendMessageNow, often with transport locks held: copy the bytes and return.
        Never format, wait for another thread or call back into the transport there.
    */
    class Monitor
    {
    public:
        enum class Event
        {
            sent,
            received,
            unanswered
        };

        virtual ~Monitor() = default;

        /** `timeMs` is Time::getMillisecondCounterHiRes() when it happened. */
        virtual void midiTraffic (Event event, const uint8* data, int size, double timeMs) = 0;

        /** The transport is being destroyed and will not call this monitor again. */
        virtual void transportClosing() {}
    };

    /** How long a request may wait for its reply before a monitor hears of it. */
    static constexpr double unansweredAfterMs = 3000.0;

    struct MidiDeviceInfo
    {
        StringArray deviceNames;
        int index = -1;
        String name;
        bool isOpen = false;

        /** The device the open port belongs to, as the port layer tells it (empty when
            it cannot): two units of one name are told apart by it. */
        String device;
    };

    struct AutoConnectInfo
    {
        Listener* listener = nullptr;
        StringArray inputNames;
        StringArray outputNames;
    };

    class SendThread : public Thread
    {
    public:
        explicit SendThread (KIV_MIDI_IO& owner);
        void run() override;

        /** Ends the current wait early; any thread may call it. */
        void wake() { wakeEvent.signal(); }

    private:
        KIV_MIDI_IO& io;

        // Reset right before each transmission, so only a signal that comes after
        // it (a reply, a removal) can cut the wait for that transmission short.
        WaitableEvent wakeEvent;
    };

    KIV_MIDI_IO();
    ~KIV_MIDI_IO() override;

    // Ports and connection -------------------------------------------------------------
    void setMidiInput (int index, Listener* listener);
    void setMidiOutput (int index);

    /** One scan of one direction. A closed direction opens the port that
        UnitPortMatch picks for each registered name, on the device of the other
        direction's open port if it has one. */
    void checkDeviceIfChanged (bool isInput);

    /** One scan of both directions, output first, as the timer runs it every 1.1 s. */
    void scanPorts();
    void sendDeviceChangeEvent (bool connected, bool isInput);

    bool isInputOpen() const;
    bool isOutputOpen() const;
    MidiDeviceInfo getInputInfo() const;
    MidiDeviceInfo getOutputInfo() const;

    /** Registers a port name for automatic connection in both directions, with the
        listener that the automatically opened input is bound to. */
    void addAutoConnectName (const String& name, Listener* listener);

    // Outgoing queue --------------------------------------------------------------------
    void addOutputMessageFromData (const void* data, int size, const Check& check, const Callback& callback, bool wake);
    void addControllerEvent (int controller, int value, int channel, bool wake);
    void addOutputMessage (SendData* record, bool wake);
    void removeFirstMsgInList();
    void removeAllMsgInList();

    /** Writes straight to the output port, bypassing the queue (program changes,
        tempo). Traced like every other sent message. Returns false when no output is open. */
    bool sendMessageNow (const MidiMessage& message);

    int getNumQueuedMessages() const;

    /** The queue as it stands at one moment: how many requests wait, the first of them,
        and whether that one waits for a reply. Any thread. */
    struct QueueHead
    {
        int queued = 0;
        MidiMessage message;
        bool waitsForReply = false;
    };

    QueueHead getQueueHead() const;

    /** How often the send thread has woken up so far (it sleeps while nothing is due). */
    uint64 getSendThreadTurns() const noexcept { return sendThreadTurns.load(); }

    // Listeners -------------------------------------------------------------------------
    void addListener (Listener* listener);

    /** Tells every listener that the queued requests were abandoned (a sync that the
        user cancelled); the transport never raises this by itself. */
    void callCancelOnListeners();
    int getNumListeners() const { return listeners.size(); }

    // Traffic monitor -------------------------------------------------------------------
    /** Installs `newMonitor` in place of any other (null: none). Once this returns, the
        previous monitor is not being called and never will be again, so it may be
        deleted. While no monitor is installed, passing traffic costs one atomic load. */
    void setMonitor (Monitor* newMonitor);

    /** Removes `monitorToRemove` if it is the one installed, as setMonitor (nullptr) would. */
    void removeMonitor (Monitor* monitorToRemove);

    bool hasMonitor() const noexcept { return monitor.load() != nullptr; }

    // Framework callbacks ---------------------------------------------------------------
    void handleAsyncUpdate() override;
    void handleIncomingMidiMessage (MidiInput* source, const MidiMessage& message) override;
    void handlePartialSysexMessage (MidiInput* source, const uint8* data, int numBytes, double timestamp) override;
    void timerCallback() override;

    /** The text written to standard output for every sent message: "%02x " per byte,
        a line break after every 16th byte and one after the last. */
    static String formatTrace (const uint8* data, int size);

    /** True on a thread that currently holds incomingLock or sendLock. */
    static bool isHoldingTransportLock();

    MidiDeviceInfo inputInfo;
    MidiDeviceInfo outputInfo;
    ListenerManager<Listener> listeners;
    OwnedArray<SendData> sendList;
    AutoConnectInfo autoConnectInfo;
    CriticalSection incomingLock;
    CriticalSection sendLock;

private:
    friend class SendThread;

    void offerToListeners (MidiInput* source, const MidiMessage& message);
    void trace (const MidiMessage& message);

    // Both only when a monitor may be installed: the callers test `monitor` first.
    void tellMonitor (Monitor::Event event, const MidiMessage& message, double timeMs);
    void watchForSilence (const SendData& head, double timeMs); // caller holds sendLock
    void retireInput();
    void releaseRetiredInputs();

    std::unique_ptr<SendThread> sendThread;
    std::unique_ptr<MidiPortOutput> midiOutput;
    std::unique_ptr<MidiPortInput> midiInput;
    std::shared_ptr<MidiPortBackend> backend;

    std::atomic<uint64> sendThreadTurns { 0 };

    // Read without a lock on every message; called only under monitorLock, which
    // setMonitor takes too, so a monitor that was removed is never in a call.
    std::atomic<Monitor*> monitor { nullptr };
    CriticalSection monitorLock;

    // The request at the head when it was first sent while a monitor looked on; the
    // removal count tells a new head apart from an old one at the same address.
    struct WatchedRequest
    {
        const SendData* record = nullptr;
        uint64 removalsThen = 0;
        double firstSentMs = 0.0;
        bool reported = false;
    } watched;

    // Readable from any thread that queues a message.
    std::atomic<bool> inputOpen { false }, outputOpen { false };

    // Ticks since the last scan; a member rather than a function-local static so
    // that every transport scans 1.1 s after its own creation.
    int scanDevDelay = 0;

    // Counts removals from sendList, so reply matching can tell whether a
    // completion callback already replaced the head it was checking.
    uint64 removals = 0;

    // Inputs closed while incomingLock was held, stopped once it is released.
    CriticalSection retiredLock;
    std::vector<std::unique_ptr<MidiPortInput>> retiredInputs;

    JUCE_DECLARE_NON_COPYABLE (KIV_MIDI_IO)
};

/** Owner of the process-wide transport. */
struct KIV_MIDI_IO_Manager
{
    static KIV_MIDI_IO* sharedMidiIO;

    /** The shared transport, created on first use. Message thread only. */
    static KIV_MIDI_IO* getOrCreate();
    static void deleteShared();
};

} // namespace ostravel
