// Two sounds side by side: each parameter in the panels' units, the differences
// between two presets and between the current sound and its stored preset; the
// compare window's "differences only" and taking values into the current sound; the
// header's mark while the sound differs from its stored preset.
#include "presets/PresetFileBuilder.h"
#include "ui/compare/CompareComponent.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
using namespace presetfiles;

// `dumpWith` takes a builder dump and sets each given byte at its offset within the parameter
// block; {delayLevel, 50}, for example, writes 50 to d[blockOffset + offsetof(SDevCtrl,
// delayLevel)].
PresetFile::Dump dumpWith (std::initializer_list<std::pair<size_t, juce::uint8>> bytes, const char* name = "Test")
{
    const auto raw = dumpBytes (0, name);
    PresetFile::Dump d {};
    std::copy (raw.begin(), raw.end(), d.begin());
    d[60] = 0; // the builder marks its dumps here
    for (const auto& [offset, value] : bytes)
        d[PresetData::blockOffset + offset] = value;
    return d;
}

// An unknown name records a non-fatal failure and returns a static empty parameter, so the case
// goes on and fails on its value rather than stopping the whole table.
const PresetCompare::Parameter& parameterNamed (const char* block, const char* name)
{
    for (const auto& p : PresetCompare::parameters())
        if (juce::String (p.block) == block && juce::String (p.name) == name)
            return p;

    static PresetCompare::Parameter none {};
    ADD_FAILURE() << block << " " << name;
    return none;
}

// Null when the rows hold no such parameter; callers assert on it before reading the row.
const PresetCompare::Row* rowOf (const std::vector<PresetCompare::Row>& rows, const char* block, const char* name)
{
    for (const auto& r : rows)
        if (juce::String (r.parameter->block) == block && juce::String (r.parameter->name) == name)
            return &r;
    return nullptr;
}
} // namespace

TEST (PresetCompare, EachParameterReadsAsThePanelsShowIt)
{
    struct Case
    {
        const char* block;
        const char* name;
        std::initializer_list<std::pair<size_t, juce::uint8>> bytes;
        const char* shown;
    };
    // One byte value per case, read back as the panel shows it: a type with no known name reads
    // "Type 9", and a tempo not marked valid reads "- - Bpm" whatever bpmLow holds.
    const Case cases[] = {
        { "Delay", "On", { { offsetof (SDevCtrl, delayEnable), 1 } }, "On" },
        { "Delay", "On", { { offsetof (SDevCtrl, delayEnable), 0 } }, "Off" },
        { "Delay", "Level", { { offsetof (SDevCtrl, delayLevel), 50 } }, "50%" },
        { "Delay", "Type", { { offsetof (SDevCtrl, delayMode), 1 } }, "Tape Echo" },
        { "Delay", "Type", { { offsetof (SDevCtrl, delayMode), 9 } }, "Type 9" },
        { "Reverb", "Type", { { offsetof (SDevCtrl, reverbMode), 3 } }, "Shimmer" },
        { "Chorus", "Type", { { offsetof (SDevCtrl, chorusMode), 0 } }, "Analog chorus" },
        { "Modulation", "Type", { { offsetof (SDevCtrl, modMode), 2 } }, "Uni-Vibe" },
        { "Chain", "Delay and reverb", { { offsetof (SDevCtrl, reverbRouting), 0 } }, "Side by side" },
        { "Chain", "Overdrive and distortion", { { offsetof (SDevCtrl, routing), 2 } }, "Order 2" },
        { "Boost", "Level", { { offsetof (SDevCtrl, boostLevel), 50 } }, "3.0dB" },
        { "Cabinet", "Impulse response", { { offsetof (SDevCtrl, cabMode), 2 } }, "Slot 3" },
        { "Tempo", "Tempo", { { offsetof (SDevCtrl, bpmValid), 1 }, { offsetof (SDevCtrl, bpmHigh), 0 }, { offsetof (SDevCtrl, bpmLow), 120 } }, "120 Bpm" },
        { "Tempo", "Tempo", { { offsetof (SDevCtrl, bpmValid), 0 }, { offsetof (SDevCtrl, bpmLow), 120 } }, "- - Bpm" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.block) + " " + c.name + " " + c.shown);
        // The side's title plays no part in the value text.
        const auto side = PresetCompare::sideOfDump (dumpWith (c.bytes), "x");
        EXPECT_EQ (PresetCompare::valueText (parameterNamed (c.block, c.name), side), c.shown);
    }
}

TEST (PresetCompare, TwoPresetsDifferWhereTheirBytesDoAndNowhereElse)
{
    // The two dumps differ in the delay level (40 against 41), in b's reserved20 byte and in the
    // name; the drive is 10 in both.
    const auto a = PresetCompare::sideOfDump (dumpWith ({ { offsetof (SDevCtrl, delayLevel), 40 }, { offsetof (SDevCtrl, odDrive), 10 } }, "A"), "A");
    const auto b = PresetCompare::sideOfDump (dumpWith ({ { offsetof (SDevCtrl, delayLevel), 41 }, { offsetof (SDevCtrl, odDrive), 10 },
                                                         { offsetof (SDevCtrl, reserved20), 99 } }, "B"), "B");

    const auto rows = PresetCompare::compare (a, b);
    // `compare` gives one row for every parameter, whether it differs or not.
    EXPECT_EQ (rows.size(), PresetCompare::parameters().size());

    juce::StringArray differing;
    for (const auto& r : rows)
        if (r.differs)
            differing.add (juce::String (r.parameter->block) + " " + r.parameter->name + ": " + r.left + " / " + r.right);

    // Only the delay level counts as a difference, although the reserved byte and the name differ
    // too.
    EXPECT_EQ (differing, juce::StringArray { "Delay Level: 40% / 41%" }) << "reserved bytes and names are not parameters";
    EXPECT_TRUE (PresetCompare::anyDifference (a, b));
    EXPECT_FALSE (PresetCompare::anyDifference (a, a));
}

TEST (PresetCompare, TheCurrentSoundDiffersOnlyWhereItsControlsMovedAway)
{
    const auto dump = dumpWith ({ { offsetof (SDevCtrl, delayEnable), 1 }, { offsetof (SDevCtrl, delayLevel), 99 },
                                  { offsetof (SDevCtrl, boostLevel), 50 } });
    const auto stored = PresetCompare::sideOfDump (dump, "01 A. Test");

    DynamicMidiCC table;
    // The live table is filled from the stored block, so the current sound starts exactly as its
    // preset set it.
    applyParameterBlock (stored.block, table);
    auto current = stored;
    current.title = "Current sound";
    current.live = &table;

    EXPECT_FALSE (PresetCompare::anyDifference (stored, current)) << "the table as the preset set it";
    EXPECT_EQ (PresetCompare::valueText (parameterNamed ("Delay", "Level"), current), "99%") << "125 in the table is the 99 % the knob set";

    // The footswitch sends 127 for on: still on, as stored.
    table.findEntryOfControl (EffectBlocks::Control::delayEnable)->value = 127;
    EXPECT_FALSE (PresetCompare::anyDifference (stored, current));

    // The delay level is moved to 60 % on the table, the only control changed after the
    // footswitch.
    table.findEntryOfControl (EffectBlocks::Control::delayLevel)->value = scalePercentToMidi (60);
    const auto rows = PresetCompare::compare (stored, current);
    const auto* level = rowOf (rows, "Delay", "Level");
    ASSERT_NE (level, nullptr);
    EXPECT_TRUE (level->differs);
    EXPECT_EQ (level->left, "99%");
    EXPECT_EQ (level->right, "60%");
    // Exactly one row differs, so the footswitch's 127 is still read as on.
    EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const auto& r) { return r.differs; }), 1);

    // A value no percent gives (a knob on the unit): the nearest percent, and a difference.
    EXPECT_EQ (PresetCompare::percentOfTable (scalePercentToMidi (37)), 37);
    EXPECT_EQ (PresetCompare::percentOfTable (127), 100);
}

TEST (CompareWindow, DifferencesOnlyAndTakingAValueOrABlockIntoTheCurrentSound)
{
    const auto left = PresetCompare::sideOfDump (dumpWith ({ { offsetof (SDevCtrl, delayLevel), 40 }, { offsetof (SDevCtrl, delayTime), 70 },
                                                             { offsetof (SDevCtrl, odDrive), 10 } }), "Stored");
    auto rightDump = dumpWith ({ { offsetof (SDevCtrl, delayLevel), 45 }, { offsetof (SDevCtrl, odDrive), 30 } });
    const auto right = PresetCompare::sideOfDump (rightDump, "Other");

    std::vector<std::vector<juce::String>> taken;
    // The callback records the parameters of each take, one list per take, so the test can check
    // what was taken and in what order.
    CompareComponent window (left, right, [&] (const std::vector<const PresetCompare::Parameter*>& parameters) {
        std::vector<juce::String> names;
        for (const auto* p : parameters)
            names.push_back (juce::String (p->block) + " " + p->name);
        taken.push_back (names);
    });

    // Three parameters differ: the delay level (40 against 45), the delay time (70 against the
    // builder's own value) and the drive (10 against 30).
    EXPECT_EQ (window.getDifferenceCount(), 3);
    EXPECT_EQ (window.getRows().size(), PresetCompare::parameters().size());
    EXPECT_EQ (window.summary.getText(), "3 parameters differ");

    // With the box ticked, the rows shrink to the three that differ.
    window.differencesOnly.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (window.getRows().size(), 3u);
    EXPECT_TRUE (std::all_of (window.getRows().begin(), window.getRows().end(), [] (const auto& r) { return r.differs; }));

    // The delay's level alone, then the whole overdrive.
    int levelRow = -1, driveRow = -1;
    // The rows are found by block and name, so the test does not depend on the order in which the
    // window lists them.
    for (int i = 0; i < (int) window.getRows().size(); ++i)
    {
        const auto name = juce::String (window.getRows()[(size_t) i].parameter->block) + " " + window.getRows()[(size_t) i].parameter->name;
        levelRow = name == "Delay Level" ? i : levelRow;
        driveRow = name == "Overdrive Drive" ? i : driveRow;
    }
    ASSERT_GE (levelRow, 0);
    ASSERT_GE (driveRow, 0);

    EXPECT_FALSE (window.takeValueButton.isEnabled()) << "nothing chosen yet";
    window.table.selectRow (levelRow);
    window.takeSelectedValue();
    window.table.selectRow (driveRow);
    // Taking a block takes every parameter of the selected row's block, here all four of the
    // overdrive.
    window.takeSelectedBlock();

    ASSERT_EQ (taken.size(), 2u);
    EXPECT_EQ (taken[0], std::vector<juce::String> { "Delay Level" });
    EXPECT_EQ (taken[1], (std::vector<juce::String> { "Overdrive On", "Overdrive Drive", "Overdrive Tone", "Overdrive Level" }));

    // Without a current sound on the right, nothing can be taken.
    CompareComponent readOnly (left, right);
    EXPECT_FALSE (readOnly.takeValueButton.isVisible());
}

TEST (EditorCompare, AKnobMovedOnTheUnitMarksTheSoundAndTakingTheStoredValueBackClearsIt)
{
    ScriptedDialogHost dialogs;
    testutil::PanelRig rig;
    ASSERT_TRUE (rig.connect());
    auto& panel = *rig.panel;
    // A shown preset name means the editor has read the unit's current sound, so the comparison
    // below starts from it.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel.presetNameLabel.getText().isNotEmpty(); }, 5000));
    EXPECT_FALSE (panel.modifiedButton.isVisible());

    const auto storedBlock = rig.unit->getCurrentSettings();
    const int stored = storedBlock[offsetof (SDevCtrl, delayLevel)];
    // The moved level is kept far from the stored one: a stored 70 % moves to 10 %, a stored 30 %
    // to 90 %, in each case scaled to the table's 0 to 127.
    const int moved = scalePercentToMidi ((juce::uint8) (stored > 50 ? 10 : 90));
    // On the number the unit's table gives the control (not always its factory one).
    rig.unit->moveControl (panel.getTable().findEntryOfControl (EffectBlocks::Control::delayLevel)->controller, moved);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel.modifiedButton.isVisible(); }, 5000)) << "the header shows the sound differs";

    // Command-D opens the compare window on the current sound against its stored preset.
    ASSERT_TRUE (panel.handleShortcut (juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 0)));
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->options.title, "Compare");
    auto* window = dynamic_cast<CompareComponent*> (dialog->content.get());
    ASSERT_NE (window, nullptr);
    // Only the moved knob differs from the stored preset.
    EXPECT_EQ (window->getDifferenceCount(), 1);

    window->differencesOnly.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (window->getRows().size(), 1u);
    EXPECT_EQ (juce::String (window->getRows()[0].parameter->name), "Level");
    window->table.selectRow (0);
    window->takeSelectedValue();

    // Sent to the unit as the knob sends it; the mark goes.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return ! panel.modifiedButton.isVisible(); }, 5000));
    // The stored percent goes to the unit as the table value a knob would send, and the unit keeps
    // that value times 100/127, rounded, which may be a percent off the stored one.
    const auto expected = (juce::uint8) std::lround (scalePercentToMidi ((juce::uint8) stored) * 100.0 / 127.0);
    EXPECT_TRUE (testutil::pumpUntil ([&] { return rig.unit->getCurrentSettings()[offsetof (SDevCtrl, delayLevel)] == expected; }, 5000))
        << "the unit has " << (int) rig.unit->getCurrentSettings()[offsetof (SDevCtrl, delayLevel)];
    // After the take, the window reads the sound again and finds nothing that differs.
    EXPECT_EQ (window->getDifferenceCount(), 0);

    // One undo step brings the moved value back.
    panel.getUndoManager().undo();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel.modifiedButton.isVisible(); }, 5000));
    // The undo puts the moved table value back, and the header marks the sound again.
    EXPECT_EQ (EffectBlocks::valueOf (panel.getTable(), EffectBlocks::Control::delayLevel), moved);
}
