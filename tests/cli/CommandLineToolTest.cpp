// The command line against the simulated unit: a backup and a restore round trip
// byte for byte, and every way it can fail gives its exit status and one-line reason
// without reporting as done anything the unit did not confirm.
#include "backup/UnitFileBuilder.h"
#include "cli/CommandLineTool.h"
#include "ir/IRData.h"
#include "presets/PresetBackups.h"
#include "presets/PresetFileBuilder.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
using namespace presetfiles;

// Each test gets a shared virtual MIDI backend, a simulated unit on it and a tool whose progress
// lines collect into `progress`. The constructor also keeps a copy of the unit's 128 presets as
// they stood at the start.
class CommandLineToolTest : public ::testing::Test
{
protected:
    CommandLineToolTest()
    {
        // The port layer is pointed at the same virtual backend the unit is built on before either
        // object exists, so the tool's ports reach this unit.
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        tool = std::make_unique<CommandLineTool> ([this] (const juce::String& line) { progress.add (line); });

        // The snapshot is taken before any test changes the unit. Later checks compare against it,
        // both in the backup file and on the unit after a restore.
        for (int i = 0; i < 128; ++i)
            factory.push_back (unit->getPreset (i));
    }

    // Teardown runs in reverse order of construction: tool, then unit, then the port layer's
    // backend.
    ~CommandLineToolTest() override
    {
        tool.reset();
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
    }

    // Needs at least 128 entries in `presets`. Each dump is compared from byte 8 to its end, so
    // the first 8 bytes of every dump are ignored. One mismatching preset is enough to return
    // false.
    bool unitHolds (const std::vector<SimulatedUnit::PresetDump>& presets) const
    {
        for (int i = 0; i < 128; ++i)
            if (! std::equal (presets[(size_t) i].begin() + 8, presets[(size_t) i].end(), unit->getPreset (i).begin() + 8))
                return false;
        return true;
    }

    /** Calls `action` on the message thread once `condition` holds, while the tool runs. */
    void when (std::function<bool()> condition, std::function<void()> action)
    {
        // Assigning a new watcher destroys the previous one and stops its timer, so at most one
        // condition is watched at a time.
        watcher = std::make_unique<Watcher> (std::move (condition), std::move (action));
    }

    // Polls `condition` every 2 ms on a juce Timer. Timers fire on the message thread, so the
    // action only runs while something pumps the message loop, as the tool does while it waits on
    // the unit.
    struct Watcher : juce::Timer
    {
        Watcher (std::function<bool()> c, std::function<void()> a) : condition (std::move (c)),
                                                                     action (std::move (a)) { startTimer (2); }
        void timerCallback() override
        {
            if (condition())
            {
                // The timer stops before `action` runs, so the action happens at most once even if
                // the condition keeps holding.
                stopTimer();
                action();
            }
        }
        std::function<bool()> condition;
        std::function<void()> action;
    };

    TempFolder tmp;
    // Shared with every SimulatedUnit the tests create and with the port layer, so units replaced
    // mid-test stay on the same virtual cable.
    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<CommandLineTool> tool;
    std::unique_ptr<Watcher> watcher;
    juce::StringArray progress;
    std::vector<SimulatedUnit::PresetDump> factory;
};
} // namespace

TEST_F (CommandLineToolTest, BackupAndRestoreRoundTripByteForByte)
{
    const auto saved = tmp.folder.getChildFile ("unit.kivpreset");
    const auto r = tool->backup (saved);
    ASSERT_EQ (r.exitCode, CommandLineTool::done) << r.message;
    EXPECT_TRUE (r.message.contains (saved.getFullPathName()));
    EXPECT_TRUE (progress.contains ("Reading presets 128 / 128"));

    // Decoded here, byte by byte: a whole set with every dump as the unit holds it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    // Fixed size: a 32-byte container header plus a 23176-byte payload. Any byte too many or too
    // few fails here, before the offsets below are trusted.
    ASSERT_EQ (bytes.getSize(), 32u + 23176u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // Bytes 8 to 27 of the header hold the 20-character identifying text.
    EXPECT_EQ (std::string (b + 8, b + 28), "Ostravel Preset Data");

    for (int i = 0; i < 128; ++i)
    {
        // One slot number per preset, starting 8 bytes into the payload: byte 40 + i holds i.
        EXPECT_EQ (b[40 + i], i);
        // Dumps start 136 bytes into the payload and are 90 bytes each. For example, preset 2
        // starts at 32 + 136 + 180 = 348. Unlike unitHolds, the whole dump is compared, including
        // its first 8 bytes.
        EXPECT_TRUE (std::equal (factory[(size_t) i].begin(), factory[(size_t) i].end(), b + 32 + 136 + 90 * i)) << i;
    }

    // Something else goes onto the unit, then the file brings everything back.
    const auto other = writeBytes (tmp.folder, "other.kivpreset", container (wholeSetPayload ({ 0, 50, 127 })));
    // Restoring a set that holds presets 0, 50 and 127 changes the unit, so the restore that
    // follows has something to undo.
    ASSERT_EQ (tool->restore (other, tmp.folder.getChildFile ("Backups")).exitCode, CommandLineTool::done);
    EXPECT_EQ (unit->getPresetName (50), "Set 50");

    const auto back = tool->restore (saved, tmp.folder.getChildFile ("Backups"));
    ASSERT_EQ (back.exitCode, CommandLineTool::done) << back.message;
    // The success message opens with the number of presets written and read back.
    EXPECT_TRUE (back.message.startsWith ("wrote and verified 128 presets")) << back.message;
    EXPECT_TRUE (unitHolds (factory));

    // Each restore saved the unit's presets first.
    EXPECT_EQ (PresetBackups::list (tmp.folder.getChildFile ("Backups")).size(), 2);
}

// A listing is one firmware line followed by one line per preset, each labelled by bank and
// letter.
TEST_F (CommandLineToolTest, ListPrintsTheFirmwareAndEveryPreset)
{
    juce::StringArray out;
    const auto r = tool->list ([&out] (const juce::String& line) { out.add (line); });

    ASSERT_EQ (r.exitCode, CommandLineTool::done) << r.message;
    // 129 lines: one for the firmware plus 128 presets.
    ASSERT_EQ (out.size(), 129);
    EXPECT_EQ (out[0], "Firmware version " + juce::String (unit->getFirmwareVersion()));
    EXPECT_EQ (out[1], "01 A. " + unit->getPresetName (0));
    // Four presets per bank. Preset 127 is bank 127 / 4 + 1 = 32, letter 127 % 4 = 3, which is D.
    EXPECT_EQ (out[128], "32 D. " + unit->getPresetName (127));
}

TEST_F (CommandLineToolTest, EachFailureHasItsExitStatusAndNothingFalseIsReported)
{
    const auto backups = tmp.folder.getChildFile ("Backups");
    // An eight-preset set (presets 3 to 10) that the restore cases write to the unit.
    const auto set = writeBytes (tmp.folder, "set.kivpreset", container (wholeSetPayload ({ 3, 4, 5, 6, 7, 8, 9, 10 })));

    // `arrange` runs after the fresh unit and tool exist and before `run`. The result must carry
    // `exitCode`, and its message must contain `says`.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::function<CommandLineTool::Result()> run;
        int exitCode;
        const char* says;
    };

    // The garbled case expects "01 D." because the first preset in the set is 3: bank 3 / 4 + 1 =
    // 1, letter 3 % 4 = 3, which is D.
    const Case cases[] = {
        { "no unit", [this] { unit->unplug(); }, [&] { return tool->backup (tmp.folder.getChildFile ("x.kivpreset")); },
          CommandLineTool::noUnit, "no unit named \"Ostravel\" appeared within" },
        { "a silent unit", [this] { unit->setSilent (true); }, [&] { return tool->list ([] (const juce::String&) {}); },
          CommandLineTool::unitNotAnswering, "the unit stopped answering while its presets were read (0 / 128)" },
        { "a backup file that cannot be written", [] {}, [&] { return tool->backup (writeBytes (tmp.folder, "plain", { 0 }).getChildFile ("x.kivpreset")); },
          CommandLineTool::fileNotWritten, "could not write" },
        { "a refused file", [] {}, [&] { return tool->restore (writeBytes (tmp.folder, "bad.kivpreset", container (wholeSetPayload ({}))), backups); },
          CommandLineTool::fileRefused, "refused" },
        { "a unit that garbles a write", [this] { unit->garbleNextPresetWrites (1); }, [&] { return tool->restore (set, backups); },
          CommandLineTool::notVerified, "1 of 8 presets came back different: 01 D." },
        { "a unit that stops answering midway", [this] {
              // Slowing each reply to 5 ms leaves the watcher time to act while the restore is
              // still writing.
              unit->setReplyDelay (5);
              // Once the unit has counted three messages under 0x70, 0x08, it falls silent. The
              // restore is then part way through, and the failure reported must say so.
              when ([this] { return unit->getSysExCount (0x70, 0x08) >= 3; }, [this] { unit->setSilent (true); }); },
          [&] { return tool->restore (set, backups); }, CommandLineTool::unitNotAnswering, "the unit stopped answering: " },
        { "a unit unplugged midway", [this] {
              unit->setReplyDelay (5);
              when ([this] { return unit->getSysExCount (0x70, 0x08) >= 3; }, [this] { unit->unplug(); }); },
          [&] { return tool->restore (set, backups); }, CommandLineTool::unitNotAnswering, "the unit was disconnected: " },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A fresh unit and tool for each case.
        tool.reset();
        unit = std::make_unique<SimulatedUnit> (backend);
        tool = std::make_unique<CommandLineTool> ([this] (const juce::String& line) { progress.add (line); });
        // Only the no-unit case gets a short connect wait, so it fails quickly. The others get
        // 5000 ms, so slowed replies cannot be mistaken for a missing unit.
        tool->connectTimeoutMs = c.exitCode == CommandLineTool::noUnit ? 300 : 5000;
        // Bounds how long a silent unit holds up each case.
        tool->silenceTimeoutMs = 600;
        c.arrange();

        const auto r = c.run();
        // Dropped right after the run so a pending timer cannot act on the next case's unit.
        watcher.reset();

        EXPECT_EQ (r.exitCode, c.exitCode) << r.message;
        EXPECT_TRUE (r.message.contains (c.says)) << r.message;
        EXPECT_FALSE (r.message.containsChar ('\n')) << "one line";

        if (c.exitCode == CommandLineTool::fileRefused)
        {
            // A refused file is rejected before any message goes to the unit.
            EXPECT_TRUE (unit->getReceivedMessages().empty()) << "a refused file never touches the unit";
        }
    }
}

// Each name must come back quoted on one line. Valid UTF-8 passes through as is. Control bytes,
// lone C1 code points and malformed UTF-8 (Latin-1, overlong, surrogate, cut short) appear as
// backslash escapes. Backslashes are doubled except on Windows, where they are path separators.
TEST (CommandLineTool, QuotedNameKeepsAnyNameOnOneLineAndReadable)
{
    const struct
    {
        std::string name, shown;
    } cases[] = {
        { "/tmp/unit.kivpreset", R"("/tmp/unit.kivpreset")" },
        { "caf\xc3\xa9 M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x8e\xb8", "\"caf\xc3\xa9 M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x8e\xb8\"" },
        { "x\nOstravel: wrote and verified", R"("x\nOstravel: wrote and verified")" },
        { "tab\there\rcr", R"("tab\there\rcr")" },
        { "say \"hi\" back\\slash", testutil::onWindows ? R"("say \"hi\" back\slash")" : R"("say \"hi\" back\\slash")" },
        { "C:\\Users\\me\\new.kivpreset", testutil::onWindows ? R"("C:\Users\me\new.kivpreset")" : R"("C:\\Users\\me\\new.kivpreset")" },
        { "\x1b[2Jesc \x7f del", R"("\x1b[2Jesc \x7f del")" },
        { "c1 \xc2\x9b", R"("c1 \xc2\x9b")" },             // U+009B, a terminal's CSI
        { "caf\xe9.kivpreset", R"("caf\xe9.kivpreset")" }, // Latin-1, not UTF-8
        { "overlong \xc0\xaf", R"("overlong \xc0\xaf")" }, // '/' in two bytes
        { "surrogate \xed\xa0\x80", R"("surrogate \xed\xa0\x80")" },
        { "cut \xe2\x82", R"("cut \xe2\x82")" },
        { "", R"("")" },
    };

    // Examples: a tab becomes \t, ESC becomes \x1b, and the Latin-1 byte in "caf\xe9" stays
    // visible as \xe9 instead of producing an invalid character.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (quotedName (c.name).toStdString(), c.shown);
    }
}

// File names here carry a newline, a tab, a carriage return and an escape sequence. Every message
// and progress line must show them escaped.
TEST_F (CommandLineToolTest, EveryMessageThatNamesAFileQuotesIt)
{
    if (testutil::onWindows)
        GTEST_SKIP() << "Windows' file names cannot hold line breaks, tabs or escapes";

    const auto nl = tmp.folder.getChildFile ("line\nbreak");
    ASSERT_TRUE (nl.createDirectory());
    const auto set = writeBytes (nl, "set.kivpreset", container (wholeSetPayload ({ 3, 4 })));
    const auto bad = writeBytes (nl, "bad\x1b[31m.kivpreset", container (wholeSetPayload ({})));
    // A plain file sits where the backups folder would go, so the backup taken before a restore
    // cannot be written.
    const auto backupsInTheWay = writeBytes (nl, "Backups", { 0 });
    // Opening quote and folder as the messages show it, with the newline escaped as \n. Each case
    // appends the rest of its path and, where the path ends there, the closing quote.
    const juce::String shownFolder = "\"" + tmp.folder.getFullPathName() + "/line\\nbreak/";

    struct Case
    {
        const char* what;
        std::function<CommandLineTool::Result()> run;
        int exitCode;
        juce::String says;
    };

    // These cases run one after another on the same unit and tool, without the resets used in the
    // failure test.
    const Case cases[] = {
        { "a backup", [&] { return tool->backup (nl.getChildFile ("saved\t.kivpreset")); },
          CommandLineTool::done, "saved the unit's 128 presets to " + shownFolder + "saved\\t.kivpreset\"" },
        { "a backup that cannot be written", [&] { return tool->backup (writeBytes (nl, "plain\r", { 0 }).getChildFile ("x.kivpreset")); },
          CommandLineTool::fileNotWritten, "could not write " + shownFolder + "plain\\r/x.kivpreset\"" },
        { "a refused file", [&] { return tool->restore (bad, tmp.folder.getChildFile ("Backups")); },
          CommandLineTool::fileRefused, "refused " + shownFolder + "bad\\x1b[31m.kivpreset\": " },
        { "a restore", [&] { return tool->restore (set, nl.getChildFile ("Kept")); },
          CommandLineTool::done, "; the unit's earlier presets, read from it just before writing, are in " + shownFolder + "Kept/" },
        { "a backup before the restore that cannot be written", [&] { return tool->restore (set, backupsInTheWay); },
          CommandLineTool::fileNotWritten, "the unit's presets could not be backed up first to " + shownFolder + "Backups/" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const auto r = c.run();
        EXPECT_EQ (r.exitCode, c.exitCode) << r.message;
        EXPECT_TRUE (r.message.contains (c.says)) << r.message;
        // Neither a raw line break nor a raw escape character may reach the terminal.
        EXPECT_FALSE (r.message.containsAnyOf ("\n\r\t\x1b")) << r.message;
    }

    for (auto& line : progress)
        EXPECT_FALSE (line.containsAnyOf ("\n\r\t\x1b")) << line;

    // A successful restore also announces through progress where the unit's earlier presets were
    // kept.
    EXPECT_TRUE (progress.joinIntoString ("|").contains ("The unit's presets were saved first to " + shownFolder + "Kept/")) << progress.joinIntoString ("|");
}

//==============================================================================
TEST_F (CommandLineToolTest, AWholeUnitBackupRestoredInPartsOrWholeBringsTheUnitBack)
{
    // The global IR list is filled only when empty, so every test that needs the built-in IRs can
    // call this.
    if (irList.builtInIRs.empty())
        irList.initAllDefaultIR();

    const auto saved = tmp.folder.getChildFile ("unit.kivunit");
    const auto backups = tmp.folder.getChildFile ("Backups");
    const auto r = tool->backupUnit (saved);
    ASSERT_EQ (r.exitCode, CommandLineTool::done) << r.message;
    EXPECT_TRUE (r.message.contains (saved.getFullPathName())) << r.message;

    const auto read = UnitFile::read (saved);
    ASSERT_TRUE (read.ok()) << read.problem;
    const auto systemBefore = unit->getSystemSettings();
    EXPECT_EQ (read.contents.systemSettings, systemBefore);

    // The player renames a preset on the unit; a file with other settings goes back
    // with only its settings: the renamed preset stays.
    unit->renamePreset (5, "Changed");
    auto other = read.contents;
    // Flipping the lowest bit guarantees the file's settings differ from the unit's.
    other.systemSettings = (juce::uint8) (systemBefore ^ 0x01);
    const auto otherFile = tmp.folder.getChildFile ("other.kivunit");
    ASSERT_TRUE (UnitFile::write (otherFile, other));

    // Only the third of the four flags is set. The test expects this to restore the settings
    // alone, leaving preset 5's new name in place.
    const auto some = tool->restoreUnit (otherFile, { false, false, true, false }, backups);
    ASSERT_EQ (some.exitCode, CommandLineTool::done) << some.message;
    EXPECT_TRUE (some.message.startsWith ("restored settings and checked each on the unit")) << some.message;
    EXPECT_EQ (unit->getSystemSettings(), other.systemSettings);
    EXPECT_EQ (unit->getPresetName (5), "Changed");

    // The whole file brings back everything.
    const auto all = tool->restoreUnit (saved, {}, backups);
    ASSERT_EQ (all.exitCode, CommandLineTool::done) << all.message;
    // Only preset 5 differs from the file after the rename, so one preset is written and the other
    // 127 are left as they are.
    EXPECT_TRUE (all.message.contains ("1 presets written, 127 already there")) << all.message;
    EXPECT_TRUE (unitHolds (factory));
    EXPECT_EQ (unit->getSystemSettings(), systemBefore);

    // Each restore kept the unit as it was first.
    EXPECT_EQ (PresetBackups::list (backups, PresetBackups::unitSeries).size(), 2);
}

TEST_F (CommandLineToolTest, DamagedOrHostileWholeUnitFilesAreRefusedAndTheUnitIsNotTouched)
{
    using namespace unitfiles;
    const auto good = UnitFile::makePayload (wholeUnit());
    // Offset of the section tagged "SETS" in a valid whole-unit payload. The damaged copies below
    // are made relative to it.
    const auto at = offsetOf (good, "SETS");

    auto truncated = good;
    truncated.resize (good.size() - 100);
    auto flipped = good;
    // Changes the first byte after the section header, leaving the lengths intact, so only the
    // checksum can catch it.
    flipped[at + UnitFile::sectionHeaderSize] ^= 0x01;
    auto hugeLength = good;
    // Bytes 4 to 7 of the section become FF FF FF 7F, a length far past the file's end. The test
    // expects this to be reported as truncated rather than read.
    hugeLength[at + 4] = hugeLength[at + 5] = hugeLength[at + 6] = 0xff;
    hugeLength[at + 7] = 0x7f;
    auto newer = good;
    // The first payload byte is raised to 2, which the test expects to be refused as a newer
    // version.
    newer[0] = 2;

    const struct
    {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        { "truncated.kivunit", unitfiles::container (truncated), "truncated" },
        { "checksum.kivunit", unitfiles::container (flipped), "checksum" },
        { "length.kivunit", unitfiles::container (hugeLength), "truncated" },
        { "newer.kivunit", unitfiles::container (newer), "newer version" },
        { "bundle.kivunit", unitfiles::container (UnitFile::makePayload (bundle ({ { 3, 1 } }, { 1 }))), "preset bundle" },
        { "preset.kivunit", presetfiles::container (presetfiles::wholeSetPayload ({ 1 })), "refused" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = presetfiles::writeBytes (tmp.folder, c.name, c.bytes);
        const auto r = tool->restoreUnit (file, {}, tmp.folder.getChildFile ("Backups"));
        EXPECT_EQ (r.exitCode, CommandLineTool::fileRefused) << r.message;
        EXPECT_TRUE (r.message.contains (c.says)) << r.message;
        // Every refusal happens before the unit is contacted.
        EXPECT_TRUE (unit->getReceivedMessages().empty());
        // No backup is taken either: the backups folder is never created for a refused file.
        EXPECT_FALSE (tmp.folder.getChildFile ("Backups").exists());
    }
}
