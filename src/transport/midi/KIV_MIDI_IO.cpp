/*
 * Runs one MIDI input and one MIDI output for the program. A send thread takes requests from a
 * queue one at a time. Replies coming in on the input either settle the request at the head of the
 * queue or go on to the listeners. Each request is a SendData record owned by sendList. A record
 * that waits for a reply stays at the head and is sent again after its waitMs; a record that waits
 * for nothing is removed as soon as it is written. handleIncomingMidiMessage runs the head's check
 * under incomingLock and then sendLock, and the check's result decides what happens to the queue.
 * A 100 ms timer rescans the ports and reports each connect or disconnect.
 */
#include "KIV_MIDI_IO.h"

#include "../notifications/KivMessageManager.h"
#include "UnitPortMatch.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ostravel
{
using namespace juce;

namespace
{
    // How deep the current thread is inside each transport lock. Used to keep port
    // shutdown (which may wait for a port's thread) out of incomingLock, and to let
    // code assert that it never waits for the message thread under a transport lock.
    thread_local int incomingDepth = 0;
    // Each counter belongs to its own thread, so a depth above zero means that this thread holds
    // the lock, never that some other thread does.
    thread_local int sendDepth = 0;

    struct IncomingScope
    {
        // sl is built before the body runs and destroyed after it, so incomingDepth only counts
        // while the lock is really held.
        explicit IncomingScope (CriticalSection& cs) : sl (cs) { ++incomingDepth; }
        ~IncomingScope() { --incomingDepth; }
        const ScopedLock sl;
    };

    struct SendScope
    {
        explicit SendScope (CriticalSection& cs) : sl (cs) { ++sendDepth; }
        ~SendScope() { --sendDepth; }
        const ScopedLock sl;
    };

    // The names keep the ports' order, so names[i] and ports[i] describe the same port and an
    // index means the same port in both.
    StringArray namesOf (const std::vector<MidiPortBackend::Port>& ports)
    {
        StringArray names;

        for (auto& p : ports)
            names.add (p.name);

        return names;
    }

    std::string traceText (const uint8* data, int size)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        // Three characters per byte, one newline per 16 bytes, and a final newline. For 16 bytes
        // that is 48 + 1 + 1 = 50 characters.
        text.reserve ((size_t) jmax (0, size) * 3 + (size_t) jmax (0, size) / 16 + 1);

        for (int i = 0; i < size; ++i)
        {
            // Each byte becomes two lowercase hex digits and a space. For example, f0 7e f7 gives
            // "f0 7e f7 " followed by the closing newline.
            text += digits[data[i] >> 4];
            text += digits[data[i] & 0x0f];
            text += ' ';

            if ((i + 1) % 16 == 0)
                text += '\n';
        }

        text += '\n';
        return text;
    }

    // A function-local static is built on first use, so every trace written from any thread goes
    // through this one lock and lines do not interleave on stdout.
    CriticalSection& traceLock()
    {
        static CriticalSection lock;
        return lock;
    }
} // namespace

//==============================================================================
KIV_MIDI_IO* KIV_MIDI_IO_Manager::sharedMidiIO = nullptr;

// Creates the shared instance on the first call. After deleteShared() the pointer is null again,
// so the next call builds a fresh instance.
KIV_MIDI_IO* KIV_MIDI_IO_Manager::getOrCreate()
{
    if (sharedMidiIO == nullptr)
        sharedMidiIO = new KIV_MIDI_IO();

    return sharedMidiIO;
}

void KIV_MIDI_IO_Manager::deleteShared()
{
    delete sharedMidiIO;
    sharedMidiIO = nullptr;
}

//==============================================================================
KIV_MIDI_IO::SendThread::SendThread (KIV_MIDI_IO& owner)
    : Thread ("SendThread"),
      io (owner)
{
}

// Each turn sends the head of the queue at most once and then sleeps. A head that is still queued
// when the wait ends is sent again on the next turn.
void KIV_MIDI_IO::SendThread::run()
{
    while (! threadShouldExit())
    {
        ++io.sendThreadTurns;

        // With nothing to send the thread sleeps until a request is queued (adding to
        // an empty queue wakes it); an idle editor then costs no CPU here.
        int waitMs = -1;

        {
            const SendScope sl (io.sendLock);

            // While no output is open, a waiting queue is polled every 100 ms instead of being
            // dropped.
            if (io.midiOutput == nullptr && ! io.sendList.isEmpty())
                waitMs = 100;

            if (io.midiOutput != nullptr && ! io.sendList.isEmpty())
            {
                auto* head = io.sendList.getFirst();

                // beforeSend may rewrite the record before each transmission, including a repeat
                // of the same record.
                if (head->beforeSend)
                    head->beforeSend (head);

                // The event is cleared before the message leaves. A wake() caused by the reply, or
                // by removing the head, then lands after this point and is not lost, so the
                // following wait returns at once.
                wakeEvent.reset();

                // Told before the message leaves, so that its reply can never be
                // listed ahead of it.
                if (io.monitor.load (std::memory_order_relaxed) != nullptr)
                {
                    const auto now = Time::getMillisecondCounterHiRes();
                    io.watchForSilence (*head, now);
                    io.tellMonitor (Monitor::Event::sent, head->message, now);
                }

                io.midiOutput->sendMessageNow (head->message);
                io.trace (head->message);

                // Fire-and-forget messages leave as soon as they are on the wire; the
                // removal signals this thread, so the next one goes out at once.
                if (! head->check && head->plainCheck == nullptr && head->plainFlag == 0)
                    io.removeFirstMsgInList();

                // For a head that waits for a reply, waitMs is how long until it is sent again:
                // 1000 ms for system exclusive data and 20 ms for a control change. jmax turns a
                // zero into 1 ms, because -1 would mean waiting forever.
                if (io.midiOutput != nullptr && ! io.sendList.isEmpty())
                    waitMs = (int) jmax<uint32> (1, io.sendList.getFirst()->waitMs);
            }
        }

        wakeEvent.wait (waitMs);
    }
}

//==============================================================================
KIV_MIDI_IO::KIV_MIDI_IO()
    : backend (MidiPortLayer::getBackend())
{
    // The send thread starts with an empty queue, so it sleeps until the first request arrives.
    sendThread = std::make_unique<SendThread> (*this);
    sendThread->startThread();
    startTimer (100);
}

// Teardown runs in this order: the monitor is detached first so it gets no traffic after
// transportClosing(), then the listeners, the timer and the send thread are stopped, and only then
// are the ports closed.
KIV_MIDI_IO::~KIV_MIDI_IO()
{
    {
        const ScopedLock ml (monitorLock);

        if (auto* leaving = monitor.exchange (nullptr))
            leaving->transportClosing();
    }

    listeners.clear();
    stopTimer();

    {
        const SendScope sl (sendLock);

        if (midiOutput != nullptr)
            midiOutput->clearAllPendingMessages();
    }

    // stopThread waits up to 500 ms. wake() is needed first, because a thread waiting on an empty
    // queue would otherwise sleep through the exit request.
    sendThread->signalThreadShouldExit();
    sendThread->wake();
    sendThread->stopThread (500);

    std::unique_ptr<MidiPortInput> input;

    {
        const IncomingScope il (incomingLock);
        input = std::move (midiInput);
        inputOpen = false;
    }

    // The port is stopped outside incomingLock, because stopping may wait for a delivery thread
    // that is itself waiting for that lock.
    if (input != nullptr)
        input->stop();

    input.reset();
    releaseRetiredInputs();

    {
        const SendScope sl (sendLock);
        midiOutput.reset();
        outputOpen = false;
    }

    sendThread.reset();

    const SendScope sl (sendLock);
    sendList.clear();
}

//==============================================================================
bool KIV_MIDI_IO::isHoldingTransportLock()
{
    // This reports only locks taken through IncomingScope or SendScope; plain ScopedLocks on the
    // same sections are not counted.
    return incomingDepth > 0 || sendDepth > 0;
}

bool KIV_MIDI_IO::isInputOpen() const { return inputOpen.load(); }
bool KIV_MIDI_IO::isOutputOpen() const { return outputOpen.load(); }

KIV_MIDI_IO::MidiDeviceInfo KIV_MIDI_IO::getInputInfo() const
{
    const ScopedLock sl (incomingLock);
    return inputInfo;
}

// outputInfo is written under incomingLock in setMidiOutput, so it is read under that lock here,
// not under sendLock.
KIV_MIDI_IO::MidiDeviceInfo KIV_MIDI_IO::getOutputInfo() const
{
    const ScopedLock sl (incomingLock);
    return outputInfo;
}

// The same name is wanted on both the input and the output side. A later call replaces the
// listener for every name already added.
void KIV_MIDI_IO::addAutoConnectName (const String& name, Listener* listener)
{
    if (name.isEmpty())
        return;

    autoConnectInfo.inputNames.add (name);
    autoConnectInfo.outputNames.add (name);
    autoConnectInfo.listener = listener;
}

// The caller must hold incomingLock. When it does, the actual stop is left to handleAsyncUpdate or
// to the caller's own releaseRetiredInputs once it is out of the lock.
void KIV_MIDI_IO::retireInput()
{
    if (midiInput == nullptr)
        return;

    // Stopping a port may wait for its delivery thread, which may itself be waiting
    // for incomingLock: never stop one while this thread holds that lock.
    const ScopedLock sl (retiredLock);
    retiredInputs.push_back (std::move (midiInput));

    if (incomingDepth > 0)
        triggerAsyncUpdate();
}

void KIV_MIDI_IO::releaseRetiredInputs()
{
    jassert (incomingDepth == 0);

    std::vector<std::unique_ptr<MidiPortInput>> retired;

    {
        const ScopedLock sl (retiredLock);
        // Swapping under retiredLock lets the ports be stopped without that lock held, while other
        // threads keep retiring ports.
        retired.swap (retiredInputs);
    }

    for (auto& input : retired)
        input->stop();

    retired.clear();
}

void KIV_MIDI_IO::handleAsyncUpdate()
{
    // An async update may be delivered while the message thread is inside incomingLock. In that
    // case the ports stay retired until a later release.
    if (incomingDepth == 0)
        releaseRetiredInputs();
}

// Any index that is out of range, names an empty port, or fails to open closes the input. For
// example, -1 always closes it.
void KIV_MIDI_IO::setMidiInput (int index, Listener* listener)
{
    const auto ports = backend->getInputPorts();
    const auto names = namesOf (ports);
    std::unique_ptr<MidiPortInput> opened;

    // The port is opened before taking incomingLock, so a slow open never blocks incoming
    // delivery.
    if (isPositiveAndBelow (index, names.size()) && names[index].isNotEmpty())
        opened = backend->openInput (index, this);

    {
        const IncomingScope il (incomingLock);

        if (opened != nullptr)
        {
            // Removing the listener before adding it keeps it registered only once when the same
            // listener reopens a port.
            if (listener != nullptr)
                listeners.removeAll (listener);

            // The new port is started before the old one is retired, so moving between ports
            // leaves no moment without an input object.
            opened->start();
            retireInput();
            midiInput = std::move (opened);

            if (listener != nullptr)
                listeners.add (listener);

            inputInfo = { names, index, names[index], true, ports[(size_t) index].device };
            inputOpen = true;
        }
        else
        {
            inputInfo = {};
            inputOpen = false;
            retireInput();
        }
    }

    // Called from checkDeviceIfChanged, this runs with incomingLock already held, so the retired
    // ports wait for the later release there.
    if (incomingDepth == 0)
        releaseRetiredInputs();
}

void KIV_MIDI_IO::setMidiOutput (int index)
{
    const auto ports = backend->getOutputPorts();
    const auto names = namesOf (ports);
    std::unique_ptr<MidiPortOutput> opened;

    if (isPositiveAndBelow (index, names.size()) && names[index].isNotEmpty())
        opened = backend->openOutput (index);

    // previous is declared before the lock scope, so the old port is destroyed only after both
    // sendLock and incomingLock have been released.
    std::unique_ptr<MidiPortOutput> previous;

    {
        // Swapping under sendLock means the send thread sees either the old port or the new one,
        // never a half-replaced state.
        const SendScope sl (sendLock);
        previous = std::move (midiOutput);
        midiOutput = std::move (opened);
        outputOpen = midiOutput != nullptr;
    }

    const IncomingScope il (incomingLock);

    if (outputOpen)
        outputInfo = { names, index, names[index], true, ports[(size_t) index].device };
    else
        outputInfo = {};
}

void KIV_MIDI_IO::checkDeviceIfChanged (bool isInput)
{
    // Port lists are fetched outside the locks, since asking the backend may be slow.
    const auto ports = isInput ? backend->getInputPorts() : backend->getOutputPorts();
    const auto names = namesOf (ports);

    {
        const IncomingScope il (incomingLock);
        auto& info = isInput ? inputInfo : outputInfo;

        // A change of ports is recognised by their number alone.
        if (names.size() == info.deviceNames.size())
            return;
    }

    // The comparison lock is released before this point, so the open state and info are read again
    // through their own getters.
    const auto wasOpen = isInput ? isInputOpen() : isOutputOpen();
    const auto openInfo = isInput ? getInputInfo() : getOutputInfo();

    if (wasOpen)
    {
        // Two units may list ports of one name: the port is still there only if its
        // device is.
        const auto stillListed = std::any_of (ports.begin(), ports.end(), [&] (const MidiPortBackend::Port& p) {
            return p.name == openInfo.name && p.device == openInfo.device;
        });

        if (! stillListed)
        {
            if (isInput)
            {
                // The lock is held again here. setMidiInput then sees a depth above zero and only
                // retires the old port; releaseRetiredInputs at the end of this method stops it.
                const IncomingScope il (incomingLock);
                setMidiInput (-1, autoConnectInfo.listener);
                sendDeviceChangeEvent (false, true);
            }
            else
            {
                setMidiOutput (-1);
                // With the output gone, queued requests could never be answered, so they are
                // dropped.
                removeAllMsgInList();
                sendDeviceChangeEvent (false, false);
            }
        }
    }
    else if (! isInput || (! autoConnectInfo.inputNames.isEmpty() && autoConnectInfo.listener != nullptr))
    {
        const auto otherPorts = isInput ? backend->getOutputPorts() : backend->getInputPorts();
        const auto otherInfo = isInput ? getOutputInfo() : getInputInfo();
        // The device of the already open opposite port is passed on, so that UnitPortMatch can
        // prefer a port on the same unit.
        const auto pairedDevice = otherInfo.isOpen ? otherInfo.device : String();

        for (auto& wanted : isInput ? autoConnectInfo.inputNames : autoConnectInfo.outputNames)
        {
            const auto i = UnitPortMatch::choose (wanted, ports, otherPorts, pairedDevice);

            if (i < 0)
                continue;

            if (isInput)
            {
                const IncomingScope il (incomingLock);
                setMidiInput (i, autoConnectInfo.listener);
                sendDeviceChangeEvent (true, true);
            }
            else
            {
                setMidiOutput (i);
                sendDeviceChangeEvent (true, false);
            }
        }
    }

    {
        const IncomingScope il (incomingLock);
        (isInput ? inputInfo : outputInfo).deviceNames = names;
    }

    releaseRetiredInputs();
}

void KIV_MIDI_IO::sendDeviceChangeEvent (bool connected, bool isInput)
{
    const IncomingScope il (incomingLock);
    // The names are copied under the lock, so the listener calls iterate a list that cannot change
    // under them.
    const auto registered = isInput ? autoConnectInfo.inputNames : autoConnectInfo.outputNames;

    // Each listener hears once per registered name, not once per event.
    listeners.call ([&] (Listener& l) {
        for (auto& name : registered)
            l.deviceConnectChange (connected, isInput, name);
    });

    KivMessageManager::postNotification (KivNotification::MidiDeviceChange { connected, isInput });
}

void KIV_MIDI_IO::timerCallback()
{
    // When the count reaches 10 it restarts from zero and ports are scanned. With the 100 ms timer
    // that is one scan every eleven callbacks, about 1.1 s apart.
    if (scanDevDelay++ >= 10)
    {
        scanDevDelay = 0;
        scanPorts();
    }
}

void KIV_MIDI_IO::scanPorts()
{
    // Output first: when the unit arrives, the input event is the one that completes the pair.
    checkDeviceIfChanged (false);
    checkDeviceIfChanged (true);
}

//==============================================================================
void KIV_MIDI_IO::addOutputMessageFromData (const void* data, int size, const Check& check, const Callback& callback, bool wake)
{
    if (data == nullptr || size <= 0)
        return;

    auto* bytes = static_cast<const uint8*> (data);
    auto record = std::make_unique<SendData>();

    // Data already framed as system exclusive is sent as it is. Otherwise it is wrapped: 7e 01
    // becomes f0 7e 01 f7, which is size + 2 = 4 bytes.
    if (bytes[0] == 0xf0 && bytes[size - 1] == 0xf7)
    {
        record->message = MidiMessage (bytes, size, 0.0);
    }
    else
    {
        HeapBlock<uint8> framed ((size_t) size + 2);
        framed[0] = 0xf0;
        memcpy (framed + 1, bytes, (size_t) size);
        framed[size + 1] = 0xf7;
        record->message = MidiMessage (framed.get(), size + 2, 0.0);
    }

    record->check = check;
    record->callback = callback;
    record->waitMs = 1000;
    addOutputMessage (record.release(), wake);
}

void KIV_MIDI_IO::addControllerEvent (int controller, int value, int channel, bool wake)
{
    // The status byte is fixed at 0xb0, a control change on the first channel. The channel and
    // wake arguments do not change the record.
    ignoreUnused (channel, wake);

    auto record = std::make_unique<SendData>();
    const uint8 bytes[3] = { 0xb0, (uint8) (controller & 0x7f), (uint8) (value & 0x7f) };
    record->message = MidiMessage (bytes, 3, 0.0);
    record->waitMs = 20;
    // With no check and no flag, the record waits for nothing. The send thread removes it as soon
    // as it is written.
    addOutputMessage (record.release(), false);
}

void KIV_MIDI_IO::addOutputMessage (SendData* record, bool wake)
{
    // Ownership is taken at once, so a record refused because a port is closed is deleted rather
    // than queued.
    std::unique_ptr<SendData> owned (record);

    if (owned == nullptr || ! isInputOpen() || ! isOutputOpen())
        return;

    const SendScope sl (sendLock);
    const bool wasEmpty = sendList.isEmpty();
    sendList.add (owned.release());

    // The send thread sleeps while the queue is empty, so the first request must
    // wake it whatever its flag says; behind a waiting head it waits its turn.
    if (wasEmpty && sendThread != nullptr)
        sendThread->wake();
    else
        ignoreUnused (wake);
}

void KIV_MIDI_IO::removeFirstMsgInList()
{
    const SendScope sl (sendLock);

    if (! sendList.isEmpty())
    {
        // removals counts every removal. This lets a record be told apart from a later record that
        // happens to reuse the same address.
        sendList.remove (0);
        ++removals;
    }

    // Waking lets the send thread move on to the next record instead of sitting out the rest of
    // the old record's waitMs.
    if (sendThread != nullptr)
        sendThread->wake();
}

void KIV_MIDI_IO::removeAllMsgInList()
{
    const SendScope sl (sendLock);

    for (int i = sendList.size(); --i >= 0;)
        sendList.remove (i);

    // The count goes up even when the queue was already empty. Any check that is running then
    // treats its head as changed.
    ++removals;
}

void KIV_MIDI_IO::callCancelOnListeners()
{
    listeners.call ([] (Listener& l) { l.cancelAllOutputMessages(); });
}

KIV_MIDI_IO::QueueHead KIV_MIDI_IO::getQueueHead() const
{
    const ScopedLock sl (sendLock);
    QueueHead head;
    head.queued = sendList.size();

    if (const auto* first = sendList.getFirst())
    {
        head.message = first->message;
        // Only a check or a plainCheck counts as waiting here; a record with just plainFlag set is
        // reported as not waiting.
        head.waitsForReply = first->check != nullptr || first->plainCheck != nullptr;
    }

    return head;
}

int KIV_MIDI_IO::getNumQueuedMessages() const
{
    const ScopedLock sl (sendLock);
    return sendList.size();
}

// Bypasses the queue. sendLock keeps it from landing in the middle of the send thread's own
// transmission.
bool KIV_MIDI_IO::sendMessageNow (const MidiMessage& message)
{
    const SendScope sl (sendLock);

    if (midiOutput == nullptr)
        return false;

    if (monitor.load (std::memory_order_relaxed) != nullptr)
        tellMonitor (Monitor::Event::sent, message, Time::getMillisecondCounterHiRes());

    midiOutput->sendMessageNow (message);
    trace (message);
    return true;
}

String KIV_MIDI_IO::formatTrace (const uint8* data, int size)
{
    const auto text = traceText (data, size);
    return String (text.data(), text.size());
}

void KIV_MIDI_IO::trace (const MidiMessage& message)
{
    // Runs on the send thread for every message, between a request and its reply:
    // plain characters, no string objects.
    const auto text = traceText (message.getRawData(), message.getRawDataSize());
    const ScopedLock sl (traceLock());
    std::fwrite (text.data(), 1, text.size(), stdout);
    std::fflush (stdout);
}

//==============================================================================
void KIV_MIDI_IO::setMonitor (Monitor* newMonitor)
{
    // Lock order as on the send thread: sendLock, then monitorLock.
    const SendScope sl (sendLock);
    const ScopedLock ml (monitorLock);
    monitor = newMonitor;
    watched = {};
}

void KIV_MIDI_IO::removeMonitor (Monitor* monitorToRemove)
{
    const SendScope sl (sendLock);
    const ScopedLock ml (monitorLock);

    // Only the monitor currently attached can detach itself, so a stale pointer never clears a
    // newer one.
    if (monitorToRemove != nullptr && monitor.load() == monitorToRemove)
    {
        monitor = nullptr;
        watched = {};
    }
}

void KIV_MIDI_IO::tellMonitor (Monitor::Event event, const MidiMessage& message, double timeMs)
{
    const ScopedLock ml (monitorLock);

    if (auto* current = monitor.load())
        current->midiTraffic (event, message.getRawData(), message.getRawDataSize(), timeMs);
}

void KIV_MIDI_IO::watchForSilence (const SendData& head, double timeMs)
{
    // Records that wait for nothing are never repeated, so there is nothing to watch for them.
    if (! head.check && head.plainCheck == nullptr && head.plainFlag == 0)
        return;

    // A different head, or any removal since the last send, means this is a first transmission:
    // the watch starts again from now.
    if (watched.record != &head || watched.removalsThen != removals)
    {
        watched = { &head, removals, timeMs, false };
        return;
    }

    // Repeated: the first transmission is still unanswered.
    if (! watched.reported && timeMs - watched.firstSentMs >= unansweredAfterMs)
    {
        watched.reported = true;
        tellMonitor (Monitor::Event::unanswered, head.message, timeMs);
    }
}

//==============================================================================
void KIV_MIDI_IO::addListener (Listener* listener)
{
    listeners.add (listener);
}

void KIV_MIDI_IO::offerToListeners (MidiInput* source, const MidiMessage& message)
{
    listeners.call ([&] (Listener& l) { l.handleIncomingMidiMessage (source, message); });
}

void KIV_MIDI_IO::handleIncomingMidiMessage (MidiInput* source, const MidiMessage& message)
{
    // The monitor is told before any transport lock is taken, so a received message is logged even
    // while the send thread holds sendLock.
    if (monitor.load (std::memory_order_relaxed) != nullptr)
        tellMonitor (Monitor::Event::received, message, Time::getMillisecondCounterHiRes());

    // Locks are taken in the order incomingLock, then sendLock. The queue head cannot move while
    // its check runs.
    const IncomingScope il (incomingLock);
    const SendScope sl (sendLock);

    // With nothing waiting for a reply, every incoming message belongs to the listeners.
    if (sendList.isEmpty())
    {
        offerToListeners (source, message);
        return;
    }

    auto* head = sendList.getFirst();

    if (! head->check && head->plainCheck == nullptr)
    {
        // A record that waits for any message at all is answered by this one.
        if (head->plainFlag != 0)
        {
            removeFirstMsgInList();
            return;
        }

        // Otherwise the head is a control change not yet on the wire: it awaits
        // nothing, so the message belongs to the listeners and the control change
        // stays queued for the send thread.
        offerToListeners (source, message);
        return;
    }

    // The check runs from a copy: its completion callback may empty the queue, and
    // with it the record that owns the original.
    const auto removalsBefore = removals;
    int result;

    if (head->check)
    {
        const auto check = head->check;
        result = check (message, head);
    }
    else
    {
        result = head->plainCheck (message, head);
    }

    // If the callback already changed the head, the result no longer refers to it.
    const bool headUnchanged = removals == removalsBefore && ! sendList.isEmpty() && sendList.getFirst() == head;

    // The check's result works as follows. -1 means the message is not for this record, so it is
    // passed on. 0 means the record is finished. 1 keeps the record and sends it again at once. 2
    // drops the whole queue. Any other value leaves everything as it is.
    switch (result)
    {
        case -1:
            offerToListeners (source, message);
            break;

        case 0:
            // The head is removed only if the callback has not already removed it or any other
            // record.
            if (headUnchanged)
                removeFirstMsgInList();
            break;

        case 1:
            // Waking ends the thread's wait, so the head, still first, goes out again straight
            // away, after beforeSend.
            if (sendThread != nullptr)
                sendThread->wake();
            break;

        case 2:
            removeAllMsgInList();
            break;

        default:
            break;
    }
}

// Pieces of system exclusive data go only to the listeners. They are never checked against the
// queue head.
void KIV_MIDI_IO::handlePartialSysexMessage (MidiInput* source, const uint8* data, int numBytes, double timestamp)
{
    const IncomingScope il (incomingLock);
    listeners.call ([&] (Listener& l) { l.handlePartialSysexMessage (source, data, numBytes, timestamp); });
}

} // namespace ostravel
