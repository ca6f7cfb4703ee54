// Starts the real editor on a private virtual X server, as a user would start it,
// and checks its window, its single-instance rule and a clean exit on close.
#include "support/PrivateXServer.h"

using namespace testutil;

namespace
{

class AppWindow : public PrivateXServerTest
{
protected:
    AppWindow() : PrivateXServerTest (90, 500) {}

    pid_t startEditor() { return startOnDisplay ({ OSTRAVEL_APP_BINARY }); }
};

} // namespace

TEST_F (AppWindow, OneWindowAtTheDesignSizeNoSecondCopyAndOrderlyExits)
{
    const auto editor = startEditor();
    ASSERT_GT (editor, 0);

    const auto window = waitForWindow (display, "Ostravel");
    ASSERT_NE (window, 0u) << "no window titled Ostravel appeared";

    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (display, window, &attributes), 0);
    EXPECT_EQ (attributes.width * 680, attributes.height * 1140) << attributes.width << "x" << attributes.height;

    const auto second = startEditor();
    ASSERT_GT (second, 0);
    EXPECT_GE (waitForExit (second, 15000), 0) << "a second copy stayed running";
    EXPECT_EQ (windowsNamed (display, "Ostravel").size(), 1u);

    requestClose (display, window);
    EXPECT_EQ (waitForExit (editor, 15000), 0);

    // A termination request (log-out, a service manager) also ends in an orderly quit.
    const auto again = startEditor();
    ASSERT_NE (waitForWindow (display, "Ostravel"), 0u);
    kill (again, SIGTERM);
    EXPECT_EQ (waitForExit (again, 15000), 0);
}
