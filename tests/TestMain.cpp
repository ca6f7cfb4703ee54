// Runs every test with a JUCE message manager on the main thread and with HOME and
// XDG_CONFIG_HOME (on Windows APPDATA) pointed at a private temporary folder, so no
// test can touch the user's real configuration.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "support/TestUtilities.h"
#include "transport/Transport.h"

#include <string>
#include <vector>

// Saves two different containers alternately, for ever: the crash-safety test
// kills this process at random moments and then reads what it left.
static int saveLoop (const char* path)
{
    std::vector<juce::uint8> small (1000, 0xaa), large (17556, 0x55);

    for (int i = 0;; ++i)
    {
        const auto& data = (i % 2 == 0) ? small : large;
        ostravel::ConfigLoader::saveConfigToFile ("Ostravel I.R. Data", data.data(), (int) data.size(), path);
    }
}

// Opens the controller-table editor in a real window, focuses one of its cells and
// closes the window the way `how` names (TableEditorFocusTest.cpp).
int closeTableEditorWithAFocusedCell (const std::string& how);

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--save-loop")
        return saveLoop (argv[2]);

#if ! JUCE_WINDOWS
    if (argc == 3 && std::string (argv[1]) == "--close-table-editor")
        return closeTableEditorWithAFocusedCell (argv[2]);
#endif

    const auto home = testutil::makePrivateFolder ("ostravel-test-home-");

    if (home == juce::File())
        return 2;

    testutil::setEnvironment ("HOME", home.getFullPathName());
    testutil::setEnvironment ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
    testutil::setEnvironment ("APPDATA", home.getChildFile ("AppData").getFullPathName());

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
