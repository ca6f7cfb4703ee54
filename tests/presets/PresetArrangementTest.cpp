// A new order of the unit's presets: moves shift the presets between along, swaps
// exchange two, and only the places whose contents change are written.
#include "presets/PresetArrangement.h"
#include "presets/PresetFileBuilder.h"

#include <gtest/gtest.h>

namespace
{
// Returns, for each of the first `count` places, the place whose preset it now holds.
std::vector<int> firstSources (const PresetArrangement& a, int count)
{
    std::vector<int> s;
    for (int i = 0; i < count; ++i)
        s.push_back (a.sourceOf (i));
    return s;
}

// A full unit of 128 dumps, each with its own index and the name nameOf gives it. Everything else
// comes from dumpBytes, so presets with one name differ only in their index byte.
PresetArrangement::Dumps unitOfNames (std::function<std::string (int)> nameOf)
{
    PresetArrangement::Dumps unit {};
    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        const auto bytes = presetfiles::dumpBytes (i, nameOf (i).c_str());
        std::copy (bytes.begin(), bytes.end(), unit[(size_t) i].begin());
    }
    return unit;
}
} // namespace

TEST (PresetArrangement, MovesShiftThePresetsBetweenAndSwapsExchangeTwo)
{
    PresetArrangement a;
    EXPECT_FALSE (a.isRearranged());

    struct Step
    {
        enum { move, swap } what;
        int from, to;
        std::vector<int> sources; // of places 0-6 afterwards
    };
    // The steps build on each other. Moving 1 to 4 shifts 2, 3 and 4 down one place. Moving 3 to 3
    // changes nothing, and moving 0 to 128 is past the last place and is ignored.
    const Step steps[] = {
        { Step::move, 1, 4, { 0, 2, 3, 4, 1, 5, 6 } },
        { Step::move, 4, 1, { 0, 1, 2, 3, 4, 5, 6 } },
        { Step::move, 5, 0, { 5, 0, 1, 2, 3, 4, 6 } },
        { Step::swap, 0, 6, { 6, 0, 1, 2, 3, 4, 5 } },
        { Step::move, 3, 3, { 6, 0, 1, 2, 3, 4, 5 } },
        { Step::move, 0, 128, { 6, 0, 1, 2, 3, 4, 5 } },
    };

    for (const auto& s : steps)
    {
        if (s.what == Step::move)
            a.move (s.from, s.to);
        else
            a.swap (s.from, s.to);

        EXPECT_EQ (firstSources (a, 7), s.sources) << s.from << " -> " << s.to;
    }

    EXPECT_TRUE (a.isRearranged());
    a.reset();
    EXPECT_FALSE (a.isRearranged());
    EXPECT_EQ (firstSources (a, 3), (std::vector<int> { 0, 1, 2 }));
}

TEST (PresetArrangement, OnlyPlacesWhoseContentsChangeAreWrittenEachWithItsOwnIndex)
{
    // Places 10 and 11 hold the same preset; the rest are all different.
    const auto unit = unitOfNames ([] (int i) { return i == 11 ? std::string ("Twin") : i == 10 ? std::string ("Twin") : "P" + std::to_string (i); });

    PresetArrangement a;
    a.swap (10, 11);
    // Swapping them changes no place's contents, since a place's own index is written into it
    // anyway.
    EXPECT_TRUE (a.writes (unit).empty()) << "two equal presets swapped change nothing";

    // Moving 20 to 23 puts 21, 22 and 23 in places 20 to 22 and 20 in place 23, so four places
    // change. The swap made before still writes nothing.
    a.move (20, 23);
    const auto writes = a.writes (unit);
    ASSERT_EQ (writes.size(), 4u);

    for (size_t i = 0; i < writes.size(); ++i)
    {
        const int place = 20 + (int) i;
        const int from = place == 23 ? 20 : place + 1;
        EXPECT_EQ (writes[i].index, place);
        // Each write carries its new place in its index byte. Everything from nameOffset onward is
        // the moved preset's.
        EXPECT_EQ (writes[i].dump[PresetData::indexOffset], place);
        EXPECT_TRUE (std::equal (writes[i].dump.begin() + PresetData::nameOffset, writes[i].dump.end(), unit[(size_t) from].begin() + PresetData::nameOffset));
    }
}
