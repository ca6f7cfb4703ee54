// Preset bundles through the main panel against the simulated unit: the export of a
// selection with the impulse responses its cabinets use, and the import that sends
// those responses to slots of the unit (or finds them there already) before the
// presets, set to use them, are written. Bundles that cannot be used reach nothing.
#include "backup/PresetBundle.h"
#include "backup/UnitFile.h"
#include "backup/UnitFileBuilder.h"
#include "ir/IRListFile.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/backup/BundleImportComponent.h"
#include "ui/ir/IR_EditorComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/presets/ExportPresetListComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using namespace unitfiles;
using presetfiles::TempFolder;

class BundleTest : public ::testing::Test
{
protected:
    // Each test starts with no user responses in the shared library, with backups aimed inside the
    // temporary folder, and with a connected rig and an idle unit whose log is cleared, so the
    // counts each test checks start from zero.
    void SetUp() override
    {
        forgetUserResponses();
        rig->panel->backupFolder = tmp.folder.getChildFile ("Backups");
        ASSERT_TRUE (rig->connect());
        ASSERT_TRUE (unit->waitUntilIdle (2000));
        unit->clearLog();
    }

    void TearDown() override
    {
        // Drops the panel and unit, then clears whatever the test changed in the library.
        rig.reset();
        forgetUserResponses();
    }

    /** The library is the program's own, shared by every test in the process. */
    static void forgetUserResponses()
    {
        // Removes the user response of every slot, then exports the emptied list so the saved list
        // matches.
        for (int s = 0; s < irSlotCount; ++s)
            irList.removeUserIR (s);

        exportIRList (irList, {});
    }

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000) { return testutil::pumpUntil (done, timeoutMs); }

    // The sync counts as ended once a progress window has been shown and the preset sync, the
    // process dialog, the MIDI queue and the unit are all idle; the wait lasts up to 30 seconds.
    bool syncEnded()
    {
        return pumpUntil ([this] { return ! dialogs.progressWindows.empty() && ! panel->presetSync->isBusy() && panel->processDialog == nullptr
                                          && panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); },
                          30000);
    }

    template <typename Content>
    Content* openDialogOf()
    {
        // Waits up to five seconds for an open dialog whose content is of the asked type; returns
        // null on timeout, which callers assert against.
        if (! pumpUntil ([this] { return dialogs.openDialog() != nullptr && dynamic_cast<Content*> (dialogs.openDialog()->content.get()) != nullptr; }, 5000))
            return nullptr;

        return dynamic_cast<Content*> (dialogs.openDialog()->content.get());
    }

    void importFile (const juce::File& f)
    {
        // Queues the answer the scripted host gives to the next file request, then presses the
        // import button that makes that request.
        dialogs.fileAnswers.push_back (f);
        panel->presetImportButton.triggerClick();
    }

    juce::File writeBundle (const char* name, const UnitFile::Contents& contents)
    {
        const auto f = tmp.folder.getChildFile (name);
        EXPECT_TRUE (UnitFile::write (f, contents));
        return f;
    }

    /** Makes `record` the user response of `slot`, in the editor and on the unit. */
    void holdOnUnit (int slot, const IRRecord& record)
    {
        // Uploads already stored are counted first, so the wait below knows when exactly one more
        // has arrived.
        const int stored = unit->getIrUploadsStored();
        auto copy = std::make_unique<IRRecord> (record);
        // Marked as not built in, so the library holds it as the user's own.
        copy->isBuiltIn = 0;
        irList.setUserIR (slot, std::move (copy));
        exportIRList (irList, {});
        // Sends the slot's response the way the response editor does, then waits until it is
        // stored and the queue and unit have settled.
        panel->transmission.chooseIR (&IR_EditorComponent::afterIRDataComing, irList.getUserIR (slot), slot);
        ASSERT_TRUE (pumpUntil ([&] { return unit->getIrUploadsStored() == stored + 1 && panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }));
        ASSERT_TRUE (sameSamples (unit->getIrSlot (slot), record));
    }

    /** Chooses `place` in the chooser on screen and confirms the replacement. */
    void confirmPlace (int place)
    {
        auto* chooser = openDialogOf<PresetPlaceChooser>();
        ASSERT_NE (chooser, nullptr);
        chooser->choosePlace (place);
        // The first press takes the place and the second confirms the replacement of what is
        // there.
        chooser->pressAction();
        chooser->pressAction();
    }

    /** The unit holds `dump` at `place`, its index byte aside. */
    ::testing::AssertionResult unitHolds (int place, PresetFile::Dump dump) const
    {
        // The dump is a copy, so it can be overwritten here. Its index byte is set to the place,
        // and the comparison starts at that byte, so bytes before it are ignored and the held
        // index must equal the place.
        dump[(size_t) PresetData::indexOffset] = (juce::uint8) place;
        const auto held = unit->getPreset (place);

        if (std::equal (held.begin() + PresetData::indexOffset, held.end(), dump.begin() + PresetData::indexOffset))
            return ::testing::AssertionSuccess();

        // The failure names the cabinet byte the unit holds, to show which preset is there.
        return ::testing::AssertionFailure() << "place " << place << " holds another preset (cabinet "
                                             << (int) held[(size_t) UnitFile::cabinetOffset] << ")";
    }

    static bool sameSamples (const SimIrSlot& held, const IRRecord& record)
    {
        // Compares the record's whole sample array byte by byte with the slot's samples.
        return std::memcmp (held.samples.data(), record.samples, sizeof (record.samples)) == 0;
    }

    // Sums the unit's counts for the two message kinds that carry responses.
    int irMessagesReceived() const { return unit->getSysExCount (0x70, 0x50) + unit->getSysExCount (0x70, 0x58); }
    int writesReceived() const { return unit->getSysExCount (0x70, 0x08); }
    // Empty when no message has been shown.
    juce::String lastMessage() const { return dialogs.messages.empty() ? juce::String() : dialogs.messages.back().text; }

    TempFolder tmp;
    ScriptedDialogHost dialogs;
    // unit and panel refer into the rig, so they are valid only until TearDown resets it.
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
};
} // namespace

//==============================================================================
TEST_F (BundleTest, ExportWithResponsesWritesOneBundleOfTheSelectionAndTheResponsesItsCabinetsUse)
{
    // The unit's presets use cabinet (place % 8); slot 5 holds the user's own response.
    auto own = std::make_unique<IRRecord> (irRecord (40));
    // Slot 5 becomes a user response, so the export must carry the library's effective record
    // there rather than a built-in one.
    own->isBuiltIn = 0;
    irList.setUserIR (5, std::move (own));

    panel->presetExportButton.triggerClick();
    auto* exporter = openDialogOf<ExportPresetListComponent>();
    ASSERT_NE (exporter, nullptr);
    EXPECT_FALSE (exporter->withResponsesToggle.getToggleState()) << "a plain export unless asked";

    // Places 2, 13 and 21 use cabinets 2, 5 and 5 (place % 8), so two responses are expected.
    for (int place : { 2, 13, 21 })
        exporter->buttons[place]->triggerClick();

    exporter->withResponsesToggle.triggerClick();
    // Waits for the clicks to take effect: three presets selected and the toggle on.
    ASSERT_TRUE (pumpUntil ([&] { return exporter->getNumSelected() == 3 && exporter->withResponsesToggle.getToggleState(); }));

    // A file that cannot be written is named with the reason, and the dialog stays.
    const auto blocker = presetfiles::writeBytes (tmp.folder, "plain file", { 0 });
    // A path below a plain file cannot be created, which makes this first export fail.
    dialogs.fileAnswers.push_back (blocker.getChildFile ("mine"));
    exporter->exportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! dialogs.messages.empty(); }));
    EXPECT_TRUE (lastMessage().contains ("mine.kivbundle\" could not be written.\n")) << lastMessage();
    // Some text must follow the fixed part of the message: the reason itself.
    EXPECT_GT (lastMessage().fromFirstOccurrenceOf ("written.\n", false, false).length(), 0) << "the reason is missing";
    ASSERT_NE (dialogs.openDialog(), nullptr);

    // A name without the extension gets it.
    dialogs.fileAnswers.push_back (tmp.folder.getChildFile ("mine"));
    exporter->exportButton.triggerClick();
    // The dialog closes once the export succeeds.
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() == nullptr; }));

    const auto& request = dialogs.fileRequests.back();
    EXPECT_TRUE (request.forSaving);
    EXPECT_FALSE (request.folder);
    EXPECT_EQ (request.title, "Export the Preset data.");
    EXPECT_EQ (request.pattern, "*.kivbundle");

    const auto file = tmp.folder.getChildFile ("mine.kivbundle");
    EXPECT_EQ (lastMessage(), "Exported 3 presets with 2 impulse responses to " + file.getFullPathName());
    // Exactly two files: the blocker and the bundle.
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "one bundle beside the blocker, nothing else";

    const auto read = UnitFile::read (file);
    ASSERT_TRUE (read.ok()) << read.problem;
    EXPECT_TRUE (read.notes.isEmpty());
    EXPECT_EQ (read.contents.kind, UnitFile::Kind::bundle);
    // The bundle records the unit's firmware version.
    EXPECT_EQ (read.contents.firmwareVersion, (int) unit->getFirmwareVersion());

    ASSERT_EQ (read.contents.presets.size(), 3u);
    const int places[] = { 2, 13, 21 };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (read.contents.presets[i].index, places[i]);
        // Each carried preset, in selection order, equals the panel's copy of that place.
        EXPECT_EQ (read.contents.presets[i].dump, PresetFile::copyDump (panel->transmission, places[i])) << "place " << places[i];
    }

    // Places 13 and 21 share cabinet 5: two responses, each as the library holds it.
    ASSERT_EQ (read.contents.irs.size(), 2u);

    for (int slot : { 2, 5 })
    {
        const auto carried = read.contents.irs.find (slot);
        ASSERT_NE (carried, read.contents.irs.end()) << "slot " << slot;
        // Compares the whole record with the library's effective one, so slot 5 must carry the
        // user's own record.
        EXPECT_EQ (0, std::memcmp (&carried->second, irList.getEffectiveIR (slot), sizeof (IRRecord))) << "slot " << slot;
    }

    EXPECT_EQ (writesReceived(), 0) << "exporting sends nothing";
    EXPECT_EQ (irMessagesReceived(), 0) << "exporting sends nothing";
}

TEST_F (BundleTest, AResponseTheUnitLacksGoesToTheChosenSlotAndThePresetsUseItThere)
{
    // Two presets on cabinets 1 and 4, with responses the unit has never had. The
    // extension in capitals is still a bundle's.
    const auto bundle = unitfiles::bundle ({ { 40, 1 }, { 41, 4 } }, { 1, 4 });
    // The extension in capitals still leads to the bundle import.
    const auto file = writeBundle ("Pair.KIVBUNDLE", bundle);
    // Slot 0's samples are kept, to check afterwards that a slot nobody chose is untouched.
    const auto slot0Before = unit->getIrSlot (0);

    importFile (file);
    auto* slots = openDialogOf<BundleImportComponent>();
    ASSERT_NE (slots, nullptr);
    EXPECT_EQ (dialogs.fileRequests.back().pattern, "*.kivpreset;*.kivbundle");
    EXPECT_EQ (dialogs.openDialog()->options.title, "Import bundle");

    // A row per response, each on the slot proposed for it.
    ASSERT_EQ (slots->rows.size(), 2u);
    EXPECT_EQ (slots->rows[0]->name.getText(), "Shown 21");
    EXPECT_EQ (slots->rows[1]->name.getText(), "Shown 24");
    std::vector<PresetFile::Dump> unitPresets;
    for (int i = 0; i < PresetData::numPresets; ++i)
        unitPresets.push_back (PresetFile::copyDump (panel->transmission, i));
    // The rows' first choices must match what proposeSlots gives for the same bundle, library and
    // unit presets; combo ids are the slot plus 1.
    const auto proposed = PresetBundle::proposeSlots (bundle, irList, unitPresets);
    EXPECT_EQ (slots->rows[0]->slots.getSelectedId(), proposed.at (1).target + 1);
    EXPECT_EQ (slots->rows[1]->slots.getSelectedId(), proposed.at (4).target + 1);
    ASSERT_EQ (slots->rows[0]->slots.getNumItems(), irSlotCount);
    // Item 6 is slot 6, shown as Cabinet 7 with the library's trimmed name.
    EXPECT_EQ (slots->rows[0]->slots.getItemText (6), "Cabinet 7: " + irFieldText (irList.getEffectiveIR (6)->displayName).trim());

    // Both on one slot: no further until they are apart.
    slots->rows[0]->slots.setSelectedId (7, juce::sendNotificationSync);
    // Both rows on id 7 (slot 6) disable Next, and the conflict text names both responses and the
    // slot.
    slots->rows[1]->slots.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_FALSE (slots->nextButton.isEnabled());
    EXPECT_TRUE (slots->conflict.getText().contains ("Shown 21")) << slots->conflict.getText();
    EXPECT_TRUE (slots->conflict.getText().contains ("Shown 24")) << slots->conflict.getText();
    EXPECT_TRUE (slots->conflict.getText().contains ("Cabinet 7")) << slots->conflict.getText();

    // Moving the second row to id 4 (slot 3) clears the conflict.
    slots->rows[1]->slots.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (slots->nextButton.isEnabled());
    EXPECT_TRUE (slots->conflict.getText().isEmpty());
    EXPECT_EQ (writesReceived() + irMessagesReceived(), 0) << "nothing is sent before the places are confirmed";

    slots->nextButton.triggerClick();
    auto* chooser = openDialogOf<PresetPlaceChooser>();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->heading.getText(), juce::String::fromUTF8 ("Import 2 presets from \xe2\x80\x9cPair.KIVBUNDLE\xe2\x80\x9d into\xe2\x80\xa6"));
    // The chooser starts at the first preset's own place, 40.
    EXPECT_EQ (chooser->getChosenPlace(), 40) << "the presets' own places to begin with";

    // Choosing place 90 puts the two presets at 90 and 91.
    confirmPlace (90);
    ASSERT_TRUE (syncEnded());
    EXPECT_EQ (lastMessage(), "Finished!");

    // The responses are on the unit, in the chosen slots and nowhere else.
    EXPECT_EQ (unit->getIrUploadsStored(), 2);
    EXPECT_EQ (unit->getIrUploadsRefused(), 0) << unit->getLastIrRefusal();
    // Cabinet 1's response went to slot 6 and cabinet 4's to slot 3, each the chosen id minus one.
    EXPECT_TRUE (sameSamples (unit->getIrSlot (6), bundle.irs.at (1)));
    EXPECT_TRUE (sameSamples (unit->getIrSlot (3), bundle.irs.at (4)));
    EXPECT_EQ (unit->getIrSlot (0).samples, slot0Before.samples);

    // The presets are at the chosen places, pointing at those slots.
    EXPECT_TRUE (unitHolds (90, UnitFile::withCabinetSlot (bundle.presets[0].dump, 6)));
    EXPECT_TRUE (unitHolds (91, UnitFile::withCabinetSlot (bundle.presets[1].dump, 3)));
    EXPECT_EQ (writesReceived(), 2);

    // Every response reached the unit before the first preset that uses it.
    const auto received = unit->getReceivedMessages();
    // Scans the received log for the last response message and the first 90-byte preset write.
    // Both stay -1 when none is seen, so a missing write fails the check below.
    int lastIr = -1, firstWrite = -1;
    for (int i = 0; i < (int) received.size(); ++i)
    {
        const auto raw = testutil::rawBytes (received[(size_t) i]);
        if (raw.size() > 7 && raw[0] == 0xf0 && (raw[7] == 0x50 || raw[7] == 0x58))
            lastIr = i;
        if (raw.size() == 90 && raw[7] == 0x08 && firstWrite < 0)
            firstWrite = i;
    }
    EXPECT_LT (lastIr, firstWrite);

    // The editor's library knows them as the user's own, and so does its saved list.
    IR_DataList saved;
    // Reads the saved list back to check it as well.
    ASSERT_TRUE (importIRList (saved, {}));

    for (auto [slot, target] : { std::pair { 1, 6 }, std::pair { 4, 3 } })
    {
        for (const auto* library : { &irList, &saved })
        {
            const auto* user = library->getUserIR (target);
            ASSERT_NE (user, nullptr) << "slot " << target;
            EXPECT_EQ (user->isBuiltIn, 0);
            EXPECT_TRUE (PresetBundle::sameSamples (*user, bundle.irs.at (slot)));
            EXPECT_EQ (irFieldText (user->displayName), irFieldText (bundle.irs.at (slot).displayName));
        }
    }

    // Slot 0 was not chosen, so it gets no user response.
    EXPECT_EQ (irList.getUserIR (0), nullptr);
}

TEST_F (BundleTest, AResponseTheUnitHoldsIsNotSentAgainAndThePresetUsesItsSlot)
{
    const auto response = irRecord (33);
    // Puts the response in slot 5 on both sides first, then clears the log so only the import's
    // messages are counted.
    holdOnUnit (5, response);
    const int uploads = unit->getIrUploadsStored();
    unit->clearLog();

    // The bundle has it for cabinet 2; the unit holds it in 5.
    auto bundle = unitfiles::bundle ({ { 7, 2 } }, {});
    bundle.irs[2] = response;
    importFile (writeBundle ("held.kivbundle", bundle));

    auto* slots = openDialogOf<BundleImportComponent>();
    ASSERT_NE (slots, nullptr);
    ASSERT_EQ (slots->rows.size(), 1u);
    // Id 6 is slot 5, proposed because the unit already holds those samples there.
    EXPECT_EQ (slots->rows[0]->slots.getSelectedId(), 6);
    EXPECT_TRUE (slots->rows[0]->slots.getItemText (5).endsWith ("(holds it already)")) << slots->rows[0]->slots.getItemText (5);
    EXPECT_FALSE (slots->rows[0]->slots.getItemText (2).endsWith ("(holds it already)")) << slots->rows[0]->slots.getItemText (2);
    // The choice for cabinet 2 needs no upload.
    EXPECT_FALSE (slots->getChoices().at (2).upload);
    slots->nextButton.triggerClick();

    auto* chooser = openDialogOf<PresetPlaceChooser>();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->heading.getText(), juce::String::fromUTF8 ("Import \xe2\x80\x9cSound 7\xe2\x80\x9d into\xe2\x80\xa6"));
    EXPECT_EQ (chooser->getChosenPlace(), 7);

    confirmPlace (7);
    ASSERT_TRUE (syncEnded());
    EXPECT_EQ (lastMessage(), "Finished!");

    // No upload and no response message, yet the preset is written pointing at slot 5.
    EXPECT_EQ (unit->getIrUploadsStored(), uploads);
    EXPECT_EQ (irMessagesReceived(), 0);
    EXPECT_TRUE (unitHolds (7, UnitFile::withCabinetSlot (bundle.presets[0].dump, 5)));
    EXPECT_EQ (irList.getUserIR (2), nullptr) << "the bundle's own slot is left alone";
}

TEST_F (BundleTest, ABundleWithoutResponsesGoesStraightToItsPlacesAndSaysWhatWasPassedOver)
{
    // A section a later version may add: passed over, and said so.
    auto sections = sectionsOf (UnitFile::makePayload (unitfiles::bundle ({ { 12, 3 } }, {})));
    sections.push_back ({ "XTRA", Bytes (10, 1) });
    const auto file = presetfiles::writeBytes (tmp.folder, "later.kivbundle", container (join (sections, 1, 2)));

    importFile (file);
    // With no responses the slot dialog is skipped and the place chooser opens directly.
    auto* chooser = openDialogOf<PresetPlaceChooser>();
    ASSERT_NE (chooser, nullptr);
    // Exactly one message, and it names the unknown section.
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_TRUE (lastMessage().contains ("XTRA")) << lastMessage();
    EXPECT_EQ (chooser->getChosenPlace(), 12);

    confirmPlace (12);
    ASSERT_TRUE (syncEnded());
    EXPECT_EQ (lastMessage(), "Finished!");
    EXPECT_TRUE (unitHolds (12, presetDump (12, 3)));
    EXPECT_EQ (irMessagesReceived(), 0);
}

TEST_F (BundleTest, BundlesThatCannotBeUsedAreRefusedWithAMessageAndReachNothing)
{
    const auto good = UnitFile::makePayload (unitfiles::bundle ({ { 3, 1 } }, { 1 }));

    auto flipped = good;
    // Flips one bit inside the IMPR section so that its checksum fails.
    flipped[offsetOf (good, "IMPR") + 12 + 200] ^= 0x01; // fails its checksum

    // Drops the last 100 bytes so the payload is cut short.
    const Bytes cut (good.begin(), good.end() - 100);

    struct Case
    {
        const char* what;
        Bytes bytes;
        juce::String says; // part of the reason
    };

    const Case cases[] = {
        { "damaged response", container (flipped), "checksum" },
        { "cut short", container (cut), "truncated" },
        { "a whole unit", container (UnitFile::makePayload (wholeUnit())),
          juce::String::fromUTF8 ("\xe2\x80\x9cWhole unit\xe2\x80\x9d \xe2\x86\x92 \xe2\x80\x9cRestore the whole unit\xe2\x80\xa6\xe2\x80\x9d") },
        { "a preset file named as a bundle", presetfiles::container (presetfiles::singlePayload (presetfiles::dumpBytes (1, "x"))), "not a backup" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each refused file must add exactly one message to those already shown.
        const auto messagesBefore = dialogs.messages.size();
        importFile (presetfiles::writeBytes (tmp.folder, "bad.kivbundle", c.bytes));
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.messages.size() > messagesBefore; }, 5000));

        EXPECT_EQ (dialogs.messages.size(), messagesBefore + 1);
        EXPECT_EQ (dialogs.messages.back().title, "Import the Preset data.");
        EXPECT_TRUE (lastMessage().startsWith ("\"bad.kivbundle\" was not imported.\n")) << lastMessage();
        EXPECT_TRUE (lastMessage().contains (c.says)) << lastMessage();
        // No dialog is left open after a refusal.
        EXPECT_EQ (dialogs.openDialog(), nullptr);
    }

    // Keeps pumping a little longer, so anything sent late would still be counted.
    testutil::pumpFor (100);
    EXPECT_EQ (writesReceived(), 0);
    EXPECT_EQ (irMessagesReceived(), 0);
    EXPECT_TRUE (dialogs.progressWindows.empty());
    // The backup folder was never created, so no backup was started.
    EXPECT_FALSE (panel->backupFolder.exists()) << "nothing to back up for a refused file";

    for (int s = 0; s < irSlotCount; ++s)
        EXPECT_EQ (irList.getUserIR (s), nullptr);
}
