// One change made to many of the unit's presets: a parameter set, a block pasted;
// each chosen preset shows what would become of it, only those that change are
// written, and the unit then holds exactly that.
#include "ui/compare/BulkChangeComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <cstddef>

// Each helper is checked on a whole dump, byte by byte, so a change that spills into a
// neighbouring byte, a reserved byte or the name fails at that offset.
TEST (BulkChange, AParameterOrABlockChangesOnlyItsOwnBytes)
{
    const auto& parameters = PresetCompare::parameters();
    // The parameter is looked up by the block and name strings the panels use, and the test stops
    // if no parameter has them.
    const auto level = std::find_if (parameters.begin(), parameters.end(), [] (const auto& p) { return juce::String (p.block) == "Delay" && juce::String (p.name) == "Level"; });
    ASSERT_NE (level, parameters.end());

    // Each byte of the two dumps differs, because i and 3i+1 are equal mod 128 only when 2i+1 is,
    // and 2i+1 is odd; byte 5, for example, is 5 in `dump` and 16 in `source`, so any byte copied
    // from `source` shows.
    PresetFile::Dump dump {}, source {};
    for (size_t i = 0; i < dump.size(); ++i)
    {
        dump[i] = (juce::uint8) (i & 0x7f);
        source[i] = (juce::uint8) ((i * 3 + 1) & 0x7f);
    }

    // `withParameter` returns a new dump, so `dump` stays the reference: only the byte at
    // blockOffset plus the delay level's field offset may read 60.
    const auto set = BulkChange::withParameter (dump, *level, 60);
    for (size_t i = 0; i < dump.size(); ++i)
        EXPECT_EQ (set[i], i == (size_t) (PresetData::blockOffset + offsetof (SDevCtrl, delayLevel)) ? 60 : dump[i]) << i;

    // The reverb's switch, type, decay and level; nothing else, reserved bytes and name least of all.
    const auto pasted = BulkChange::withBlock (dump, "Reverb", source);
    // These offsets are relative to the parameter block, and the loop below compares them with i -
    // blockOffset.
    const std::vector<size_t> reverb { offsetof (SDevCtrl, reverbEnable), offsetof (SDevCtrl, reverbMode), offsetof (SDevCtrl, reverbDecay),
                                       offsetof (SDevCtrl, reverbLevel) };
    for (size_t i = 0; i < dump.size(); ++i)
    {
        // The i >= blockOffset test comes first, so the size_t subtraction never runs for bytes
        // before the block, where it would wrap to a huge value.
        const bool inBlock = i >= (size_t) PresetData::blockOffset && std::find (reverb.begin(), reverb.end(), i - PresetData::blockOffset) != reverb.end();
        EXPECT_EQ (pasted[i], inBlock ? source[i] : dump[i]) << i;
    }

    // The choices a switch or a type offers, by the names the panels use.
    const auto type = std::find_if (parameters.begin(), parameters.end(), [] (const auto& p) { return juce::String (p.block) == "Delay" && juce::String (p.name) == "Type"; });
    // `choicesOf` gives (name, byte) pairs in byte order; the delay type has three, and byte 1 is
    // shown as "Tape Echo".
    const auto choices = BulkChange::choicesOf (*type);
    ASSERT_EQ (choices.size(), 3u);
    EXPECT_EQ (choices[1].first, "Tape Echo");
    EXPECT_EQ (choices[1].second, 1);
    EXPECT_TRUE (BulkChange::choicesOf (*level).empty()) << "a level is set by number";
    // 140, more than any percent, comes back as the byte 100.
    EXPECT_EQ (BulkChange::byteOfNumber (*level, 140.0), 100);
}

namespace
{
// Each test gets a fresh rig connected to the simulated unit, with a copy of every preset as the
// unit held it before any change.
struct BulkChangeEditorTest : ::testing::Test
{
    BulkChangeEditorTest()
    {
        // The result is kept, not asserted, so that each test checks it first and stops there if
        // the connection failed.
        connected = rig.connect();
        for (int i = 0; i < PresetData::numPresets; ++i)
            before[(size_t) i] = rig.unit->getPreset (i);
    }

    // This returns null when no dialog opened or the open one has another title, so a test fails
    // on ASSERT_NE and never uses the wrong window.
    BulkChangeComponent* open()
    {
        rig.panel->openBulkChangeWindow();
        auto* dialog = dialogs.openDialog();
        return dialog != nullptr && dialog->options.title == "Change many presets" ? dynamic_cast<BulkChangeComponent*> (dialog->content.get()) : nullptr;
    }

    bool applied (BulkChangeComponent& change)
    {
        change.apply();
        // This waits until the preset sync is no longer busy and the unit is idle, for up to 30 s;
        // false means it timed out, and the counts and presets read after it would not be final.
        return testutil::pumpUntil ([this] { return ! rig.panel->presetSync->isBusy() && rig.unit->waitUntilIdle (0); }, 30000);
    }

    // The tests take the change in this count as the number of presets written to the unit.
    int writes() const { return rig.unit->getSysExCount (0x70, 0x08); }

    ScriptedDialogHost dialogs;
    testutil::PanelRig rig;
    bool connected = false;
    std::array<SimulatedUnit::PresetDump, PresetData::numPresets> before {};
};
} // namespace

TEST_F (BulkChangeEditorTest, FortyPresetsGetOneLevelAndOnlyThoseThatDifferAreWritten)
{
    ASSERT_TRUE (connected);
    auto* change = open();
    ASSERT_NE (change, nullptr);

    // This is the delay level's offset within the whole preset dump, as stored in `before`.
    const auto offset = PresetData::blockOffset + (int) offsetof (SDevCtrl, delayLevel);
    change->setParameter ("Delay", "Level", 60);
    for (int place = 0; place < 40; ++place)
        change->choose (place, true);

    // Only presets whose level is not already 60 should change; if 3 of the 40 held 60 already, 37
    // are expected.
    int differing = 0;
    for (int place = 0; place < 40; ++place)
        differing += before[(size_t) place][(size_t) offset] != 60 ? 1 : 0;

    // Without at least one preset that differs, the count checks below would prove nothing.
    ASSERT_GT (differing, 0);
    EXPECT_EQ ((int) change->changes().size(), differing);
    EXPECT_TRUE (change->status.getText().startsWith (juce::String (differing) + " presets change of 40 chosen")) << change->status.getText();

    const int writesBefore = writes();
    ASSERT_TRUE (applied (*change));
    EXPECT_EQ (writes() - writesBefore, differing) << "a preset that already had the value is not written";

    // Every place is checked, so presets 40 and above must be exactly as they were, and the chosen
    // ones may differ in the level byte alone; bytes before nameOffset are not compared.
    for (int place = 0; place < PresetData::numPresets; ++place)
    {
        auto expected = before[(size_t) place];
        if (place < 40)
            expected[(size_t) offset] = 60;

        const auto now = rig.unit->getPreset (place);
        EXPECT_TRUE (std::equal (now.begin() + PresetData::nameOffset, now.end(), expected.begin() + PresetData::nameOffset)) << place;
    }
}

TEST_F (BulkChangeEditorTest, ABlockPastedFromOnePresetIntoOthers)
{
    ASSERT_TRUE (connected);
    auto* change = open();
    ASSERT_NE (change, nullptr);

    // Preset 3's reverb block is what gets pasted into each chosen preset.
    change->setBlockSource ("Reverb", 3);
    change->choose (10, true);
    change->choose (11, true);
    change->choose (3, true); // the source itself changes nothing
    ASSERT_TRUE (applied (*change));

    // Only the four reverb fields of 10 and 11 take preset 3's values; every other compared byte
    // stays as it was.
    for (int place : { 10, 11 })
    {
        auto expected = before[(size_t) place];
        for (auto field : { offsetof (SDevCtrl, reverbEnable), offsetof (SDevCtrl, reverbMode), offsetof (SDevCtrl, reverbDecay), offsetof (SDevCtrl, reverbLevel) })
            expected[(size_t) PresetData::blockOffset + field] = before[3][(size_t) PresetData::blockOffset + field];

        const auto now = rig.unit->getPreset (place);
        EXPECT_TRUE (std::equal (now.begin() + PresetData::nameOffset, now.end(), expected.begin() + PresetData::nameOffset)) << place;
    }

    // The source was chosen as well, and it must come out unchanged.
    const auto three = rig.unit->getPreset (3);
    EXPECT_TRUE (std::equal (three.begin() + PresetData::nameOffset, three.end(), before[3].begin() + PresetData::nameOffset));
}

TEST_F (BulkChangeEditorTest, PresetsChosenInTheLibraryAreChosenWhereverTheUnitHoldsThem)
{
    ASSERT_TRUE (connected);
    // Presets 4 and 70 are handed in as the library would give them, with the index byte zeroed,
    // so the window cannot find them by index.
    std::vector<PresetFile::Dump> chosen;
    for (int place : { 4, 70 })
    {
        PresetFile::Dump d {};
        std::copy (before[(size_t) place].begin(), before[(size_t) place].end(), d.begin());
        d[PresetData::indexOffset] = 0; // as the library gives it
        chosen.push_back (d);
    }

    rig.panel->openBulkChangeWindow (chosen);
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* change = dynamic_cast<BulkChangeComponent*> (dialog->content.get());
    ASSERT_NE (change, nullptr);

    // A place is chosen exactly when its bytes from nameOffset on match preset 4 or 70, so copies
    // of those presets held at other places are chosen too.
    for (int place = 0; place < PresetData::numPresets; ++place)
    {
        const bool same = std::equal (before[(size_t) place].begin() + PresetData::nameOffset, before[(size_t) place].end(),
                                      before[4].begin() + PresetData::nameOffset)
                          || std::equal (before[(size_t) place].begin() + PresetData::nameOffset, before[(size_t) place].end(),
                                         before[70].begin() + PresetData::nameOffset);
        EXPECT_EQ (change->isChosen (place), same) << place;
    }
}
