// Starts the real editor with --demo on a private virtual X server: both windows
// must come up side by side, the editor must find the simulated unit and start its
// handshake, standard output must carry nothing but the MIDI trace, and closing the
// editor must end the program cleanly with the simulated unit inside.
#include "support/PrivateXServer.h"

using namespace testutil;

namespace
{
struct Box
{
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    std::string text() const { return std::to_string (width) + "x" + std::to_string (height) + " at " + std::to_string (x) + "," + std::to_string (y); }
};

Box boundsOf (Display* display, Window window)
{
    XWindowAttributes a {};
    XGetWindowAttributes (display, window, &a);
    Box box { 0, 0, a.width, a.height };
    Window child;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &box.x, &box.y, &child);
    return box;
}

class DemoModeApp : public PrivateXServerTest
{
protected:
    DemoModeApp() : PrivateXServerTest (600, 400) {}

    void TearDown() override
    {
        PrivateXServerTest::TearDown();
        trace.deleteFile();
    }

    pid_t editor = -1;
    juce::File trace = juce::File::createTempFile (".trace");
};
} // namespace

TEST_F (DemoModeApp, BothWindowsSideBySideHandshakeOnTheTraceAndACleanExit)
{
    editor = startOnDisplay ({ OSTRAVEL_APP_BINARY, "--demo" }, trace.getFullPathName().toStdString());
    ASSERT_GT (editor, 0);

    const auto mainWindow = waitForWindow (display, "Ostravel");
    ASSERT_NE (mainWindow, 0u) << "no window titled Ostravel appeared";
    const auto demoWindow = waitForWindow (display, "Demo unit");
    ASSERT_NE (demoWindow, 0u) << "no window titled Demo unit appeared";

    // The screen is wide enough for both: the unit stands to the right of the editor.
    const auto main = boundsOf (display, mainWindow), demo = boundsOf (display, demoWindow);
    EXPECT_EQ (main.width * 680, main.height * 1140) << main.text();
    EXPECT_GE (demo.x, main.right()) << main.text() << " / " << demo.text();
    EXPECT_EQ (demo.y, main.y);
    EXPECT_LE (demo.right(), 1600);

    // The editor finds the simulated unit on its port list and starts the handshake
    // with the controller table request, as it does with a real unit.
    auto traceLines = [this] { return juce::StringArray::fromLines (trace.loadFileAsString()); };
    const juce::String firstRequest ("f0 00 11 22 20 00 70 00 f7");
    bool handshakeStarted = false;

    for (int i = 0; i < 500 && ! handshakeStarted; ++i)
    {
        for (const auto& line : traceLines())
            handshakeStarted = handshakeStarted || line.trim() == firstRequest;

        if (! handshakeStarted)
            juce::Thread::sleep (20);
    }

    EXPECT_TRUE (handshakeStarted) << "the trace never showed " << firstRequest;

    // Closing the unit's window leaves the editor running; closing the editor ends both.
    requestClose (display, demoWindow);
    EXPECT_LT (waitForExit (editor, 500), 0) << "closing the Demo unit window ended the editor";
    requestClose (display, mainWindow);
    EXPECT_EQ (waitForExit (editor, 15000), 0);

    // Standard output is the transport's trace and nothing else: lines of hexadecimal
    // bytes (a message of 16 bytes ends with an empty line).
    for (const auto& line : traceLines())
    {
        const auto bytes = juce::StringArray::fromTokens (line, " ", "");
        bool isTrace = true;

        for (const auto& b : bytes)
            if (b.isNotEmpty())
                isTrace = isTrace && b.length() == 2 && b.containsOnly ("0123456789abcdef");

        EXPECT_TRUE (isTrace) << "not a trace line on standard output: " << line;
    }
}
