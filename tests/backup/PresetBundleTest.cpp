// Where a bundle's impulse responses land on a unit whose slots hold others: a
// response the unit has already costs no upload, a free slot is taken before one
// that presets use, a user's own response is the last to be replaced, and two
// different responses never meet in one slot.
#include "backup/PresetBundle.h"
#include "backup/UnitFileBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
using namespace unitfiles;

/** Seeds of records: user and carried responses use small seeds; the built-in of
    slot s is builtInSeed + s, so a carried response can equal a built-in. */
constexpr int builtInSeed = 100;

struct Library
{
    explicit Library (const std::map<int, int>& userSeeds)
    {
        for (int s = 0; s < irSlotCount; ++s)
        {
            auto r = std::make_unique<IRRecord> (irRecord (builtInSeed + s));
            r->isBuiltIn = 1;
            list.builtInIRs.push_back (std::move (r));
        }

        for (auto [slot, seed] : userSeeds)
            list.setUserIR (slot, std::make_unique<IRRecord> (irRecord (seed)));
    }

    IR_DataList list;
};

/** One preset on the unit for each slot in `used`. */
std::vector<PresetFile::Dump> unitUsing (const std::vector<int>& used)
{
    std::vector<PresetFile::Dump> dumps;

    for (size_t i = 0; i < used.size(); ++i)
        dumps.push_back (presetDump ((int) i, used[i]));

    return dumps;
}

const std::vector<int> allSlots { 0, 1, 2, 3, 4, 5, 6, 7 };

UnitFile::Contents carrying (const std::map<int, int>& seeds)
{
    UnitFile::Contents c;
    c.kind = UnitFile::Kind::bundle;

    for (auto [slot, seed] : seeds)
    {
        c.presets.push_back ({ 10 + slot, presetDump (10 + slot, slot) });
        c.irs[slot] = irRecord (seed);
    }

    return c;
}
} // namespace

TEST (PresetBundle, ProposedSlotsPreferWhatTheUnitHoldsThenFreeSlotsThenSlotsWithoutAUserResponse)
{
    struct Case
    {
        const char* what;
        std::vector<int> usedByUnit;         // cabinet slots the unit's presets use
        std::map<int, int> userSeeds;        // slot -> seed of the user response there
        std::map<int, int> carriedSeeds;     // bundle slot -> seed of the response it carries
        std::map<int, std::pair<int, bool>> expected; // bundle slot -> target, upload
    };

    const Case cases[] = {
        { "held as a user response in another slot", allSlots, { { 5, 7 } }, { { 2, 7 } }, { { 2, { 5, false } } } },
        { "held as the built-in of another slot", allSlots, {}, { { 1, builtInSeed + 6 } }, { { 1, { 6, false } } } },
        { "held in its own slot", allSlots, { { 3, 9 } }, { { 3, 9 } }, { { 3, { 3, false } } } },
        { "a free slot before the slot the bundle names", { 0, 1, 2, 3, 5 }, { { 4, 8 } }, { { 0, 11 } }, { { 0, { 6, true } } } },
        { "a user response makes a slot no one uses not free", { 0, 1, 2 }, { { 3, 8 }, { 4, 9 } }, { { 7, 11 } }, { { 7, { 5, true } } } },
        { "no free slot: the first without a user response", allSlots, { { 0, 8 }, { 1, 9 }, { 2, 10 } }, { { 6, 11 } }, { { 6, { 3, true } } } },
        { "every slot holds a user response: the slot the bundle names", allSlots,
          { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 8 } }, { { 5, 11 } }, { { 5, { 5, true } } } },
        { "two responses, one free slot: the other takes a slot without a user response", { 0, 1, 2, 3, 4, 5, 6 }, { { 0, 8 } },
          { { 0, 11 }, { 3, 12 } }, { { 0, { 7, true } }, { 3, { 1, true } } } },
        { "the named slot holds another carried response: the first slot not taken", allSlots,
          { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 8 } }, { { 3, 11 }, { 4, 4 } },
          { { 4, { 3, false } }, { 3, { 0, true } } } },
        { "eight new responses go to eight slots", allSlots, {},
          { { 0, 11 }, { 1, 12 }, { 2, 13 }, { 3, 14 }, { 4, 15 }, { 5, 16 }, { 6, 17 }, { 7, 18 } },
          { { 0, { 0, true } }, { 1, { 1, true } }, { 2, { 2, true } }, { 3, { 3, true } }, { 4, { 4, true } }, { 5, { 5, true } }, { 6, { 6, true } }, { 7, { 7, true } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Library library (c.userSeeds);
        const auto bundle = carrying (c.carriedSeeds);
        const auto choices = PresetBundle::proposeSlots (bundle, library.list, unitUsing (c.usedByUnit));

        ASSERT_EQ (choices.size(), c.expected.size());
        std::set<int> targets;

        for (const auto& [slot, want] : c.expected)
        {
            const auto got = choices.find (slot);
            ASSERT_NE (got, choices.end()) << "bundle slot " << slot;
            EXPECT_EQ (got->second.target, want.first) << "bundle slot " << slot;
            EXPECT_EQ (got->second.upload, want.second) << "bundle slot " << slot;
            targets.insert (got->second.target);
        }

        EXPECT_EQ (targets.size(), choices.size()) << "two different responses share a slot";
    }
}

TEST (PresetBundle, TheSameResponseCarriedTwiceSharesTheSlotThatHoldsIt)
{
    const Library library (std::map<int, int> { { 6, 9 } });
    const auto choices = PresetBundle::proposeSlots (carrying ({ { 0, 9 }, { 2, 9 } }), library.list, unitUsing (allSlots));

    ASSERT_EQ (choices.size(), 2u);
    EXPECT_EQ (choices.at (0).target, 6);
    EXPECT_EQ (choices.at (2).target, 6);
    EXPECT_FALSE (choices.at (0).upload);
    EXPECT_FALSE (choices.at (2).upload);
}

TEST (PresetBundle, PresetsFollowTheirResponseAndKeepSlotsTheBundleCarriesNothingFor)
{
    const std::vector<PresetFile::Preset> presets { { 0, presetDump (0, 1) }, { 1, presetDump (1, 4) }, { 2, presetDump (2, 1) }, { 3, presetDump (3, 6) } };
    const std::map<int, PresetBundle::SlotChoice> choices { { 1, { 5, true } }, { 4, { 1, false } } };

    const auto moved = PresetBundle::withSlots (presets, choices);

    ASSERT_EQ (moved.size(), presets.size());
    const int expected[] = { 5, 1, 5, 6 };

    for (size_t i = 0; i < moved.size(); ++i)
    {
        EXPECT_EQ (UnitFile::cabinetSlotOf (moved[i].dump), expected[i]) << "preset " << i;
        EXPECT_EQ (moved[i].index, presets[i].index);

        // Nothing but the cabinet changes.
        auto back = moved[i].dump;
        back[(size_t) UnitFile::cabinetOffset] = presets[i].dump[(size_t) UnitFile::cabinetOffset];
        EXPECT_EQ (back, presets[i].dump) << "preset " << i;
    }
}
