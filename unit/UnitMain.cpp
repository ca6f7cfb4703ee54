// ostravel-unit: the simulated floor unit on a raw MIDI device of the system, for
// example the device side of a USB MIDI gadget. The editor on the USB host then finds
// it as it would a real unit. The player's actions and the faults come from standard
// input, one command a line (see usage below); answers to queries go to standard
// output, one line each, and what the link does to standard error.
#include <protocol/PresetData.h>
#include <sim/RawMidiLink.h>

#include <cstdio>
#include <cstdlib>

#include <csignal>
#include <iostream>
#include <string>

namespace
{
// The same text goes to standard output for --help and to standard error after an argument error.
const char* const usage =
    "usage: ostravel-unit --rawmidi DEVICE [--name PORTNAME]\n"
    "\n"
    "Runs the simulated Ostravel unit on raw MIDI device DEVICE (an ALSA name such as\n"
    "hw:1,0 or hw:CARD=Gadget,DEV=0), answering every request as in the editor's demo\n"
    "mode. The device may come and go; the unit waits for it.\n"
    "\n"
    "Commands on standard input:\n"
    "  next | prev | preset N       step to the next, previous or preset N (0-127),\n"
    "                               sending the program change\n"
    "  dump                         send the current preset's dump\n"
    "  cc CONTROLLER VALUE          move a control, sending the control change\n"
    "  manual | presetmode N        switch mode, sending the status message\n"
    "  chain split | chain join     split or join the signal chain\n"
    "  rename N NAME                rename stored preset N on the unit (sends nothing)\n"
    "  silent on | silent off       stop or resume answering requests\n"
    "  drop N | delay MS | garble N lose the next N replies; answer MS late;\n"
    "                               store the next N preset writes wrongly\n"
    "  state | names | name N | counts   print the unit's state\n"
    "  quit\n";

// Read and written by the signal handler, the command thread and main's wait loop; being atomic
// lets each see the others' writes.
std::atomic<bool> quitRequested { false };

// Only sets the flag; main's loop notices it within 50 ms.
void onSignal (int) { quitRequested = true; }

// Formats one line as "name N: NAME"; both the names and name commands print through it.
juce::String presetLine (const SimulatedUnit& unit, int index)
{
    return "name " + juce::String (index) + ": " + unit.getPresetName (index);
}

/** Carries out one command; returns false for one it does not know. */
bool perform (SimulatedUnit& unit, const RawMidiLink& link, const juce::String& line)
{
    // Splits on spaces and tabs; removing empty strings leaves only the words.
    auto words = juce::StringArray::fromTokens (line, " \t", "");
    words.removeEmptyStrings();

    if (words.isEmpty())
        return true;

    // chain split sets bit 0x02 of the short-connect value and join clears it, keeping the other
    // bits; state reads the same bit. rename takes the rest of the line after the number, trimmed,
    // so a name may contain spaces.
    const auto command = words[0];
    // words[1] is an empty string when the line has one word, giving n = 0; the commands that need
    // an argument check words.size first.
    const auto n = words[1].getIntValue();
    const auto count = PresetData::numPresets;
    // std::endl flushes each answer, so a reader on the pipe sees it at once.
    auto say = [] (const juce::String& text) { std::cout << text << std::endl; };

    // Adding count before the second modulo keeps the index non-negative: from 0, prev gives (−1 %
    // count + count) % count = count − 1, and from count − 1, next gives 0. Preset numbers and
    // controller values are clamped into range, while drop, delay and garble turn negatives into
    // 0.
    if (command == "next" || command == "prev")
        unit.selectPreset (((unit.getCurrentPreset() + (command == "next" ? 1 : -1)) % count + count) % count);
    else if (command == "preset" && words.size() == 2)
        unit.selectPreset (juce::jlimit (0, count - 1, n));
    else if (command == "dump")
        unit.sendCurrentPresetDump();
    else if (command == "cc" && words.size() == 3)
        unit.moveControl (juce::jlimit (0, 127, n), juce::jlimit (0, 127, words[2].getIntValue()));
    else if (command == "manual")
        unit.enterManualMode();
    else if (command == "presetmode" && words.size() == 2)
        unit.enterPresetMode (juce::jlimit (0, count - 1, n));
    else if (command == "chain" && (words[1] == "split" || words[1] == "join"))
        unit.changeShortConnect ((juce::uint8) (words[1] == "split" ? (unit.getShortConnect() | 0x02) : (unit.getShortConnect() & ~0x02)));
    else if (command == "rename" && words.size() >= 3)
        unit.renamePreset (juce::jlimit (0, count - 1, n), line.fromFirstOccurrenceOf (words[1], false, false).trim());
    else if (command == "silent" && (words[1] == "on" || words[1] == "off"))
        unit.setSilent (words[1] == "on");
    else if (command == "drop" && words.size() == 2)
        unit.dropNextReplies (juce::jmax (0, n));
    else if (command == "delay" && words.size() == 2)
        unit.setReplyDelay (juce::jmax (0, n));
    else if (command == "garble" && words.size() == 2)
        unit.garbleNextPresetWrites (juce::jmax (0, n));
    else if (command == "state")
        say ("state: preset " + juce::String (unit.getCurrentPreset()) + (unit.isManualMode() ? " manual" : " preset-mode")
             + " chain " + ((unit.getShortConnect() & 0x02) != 0 ? "split" : "joined")
             + " device " + (link.isDeviceOpen() ? "open" : "closed"));
    else if (command == "names")
        for (int i = 0; i < count; ++i)
            say (presetLine (unit, i));
    else if (command == "name" && words.size() == 2)
        say (presetLine (unit, juce::jlimit (0, count - 1, n)));
    else if (command == "counts")
        say ("counts: table-read " + juce::String (unit.getSysExCount (0x70, 0x00))
             + " read-preset " + juce::String (unit.getSysExCount (0x70, 0x06))
             + " write-preset " + juce::String (unit.getSysExCount (0x70, 0x08))
             + " program-change " + juce::String (unit.getChannelMessageCount (0xC0))
             + " control-change " + juce::String (unit.getChannelMessageCount (0xB0))
             + " ir-stored " + juce::String (unit.getIrUploadsStored())
             + " replies " + juce::String (unit.getRepliesSent())
             + " bytes-in " + juce::String (link.getBytesRead())
             + " bytes-out " + juce::String (link.getBytesWritten()));
    else if (command == "quit")
        quitRequested = true;
    else
        return false;

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::String device, portName = "Ostravel";

    // A flag given without its value falls through to the unknown-argument branch and ends the
    // program.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--rawmidi" && i + 1 < argc)
            device = argv[++i];
        else if (arg == "--name" && i + 1 < argc)
            portName = argv[++i];
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        else
        {
            std::cerr << "ostravel-unit: unknown argument " << arg << "\n" << usage;
            return 1;
        }
    }

    if (device.isEmpty())
    {
        std::cerr << "ostravel-unit: --rawmidi DEVICE is needed\n" << usage;
        return 1;
    }

    if (! RawMidiLink::isSupported())
    {
        std::cerr << "ostravel-unit: raw MIDI devices are only supported on Linux\n";
        return 1;
    }

    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);

    auto backend = std::make_shared<ostravel::VirtualMidiBackend>();
    SimulatedUnit unit (backend, portName);
    // The link's messages go to standard error with the program's prefix, one flushed line each.
    // The unit and the link share the one backend.
    RawMidiLink link (backend, unit, device, [] (const juce::String& text) {
        std::cerr << "ostravel-unit: " << text << std::endl;
    });

    // Standard input is read on its own thread, so a signal ends the program even
    // while nobody types; at its end the unit keeps running until told to quit.
    std::thread commands ([&] {
        std::string line;

        while (! quitRequested && std::getline (std::cin, line))
            if (! perform (unit, link, juce::String (line).trim()))
                std::cerr << "ostravel-unit: unknown command: " << line << std::endl;
    });
    // Detached, so main never waits on it; std::getline may block forever on idle input.
    commands.detach();

    // Polling every 50 ms is how a signal or the quit command gets noticed.
    while (! quitRequested)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // The command thread may still be inside the unit: leave without tearing it down.
    std::fflush (stdout);
    // std::_Exit runs no destructors or atexit handlers and need not flush C streams, hence the
    // explicit flush just before it.
    std::_Exit (0);
}
