// Starts the real editor with --demo on a private virtual X server: both windows
// must come up side by side, the editor must find the simulated unit and start its
// handshake, standard output must carry nothing but the MIDI trace, and closing the
// editor must end the program cleanly with the simulated unit inside.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
pid_t spawn (const std::vector<std::string>& args, const std::string& extraEnv, const std::string& stdoutPath)
{
    std::vector<std::string> env;

    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back (*e);

    if (! extraEnv.empty())
        env.push_back (extraEnv);

    std::vector<char*> argv, envp;

    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));

    for (auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const int rc = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return rc == 0 ? pid : -1;
}

/** Waits for the process to end; returns its exit status, or -1 if it is still running. */
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20)
    {
        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        juce::Thread::sleep (20);
    }

    return -1;
}

/** The shown top-level window with this title that takes close requests, or 0. */
Window shownWindowNamed (Display* display, const std::string& name)
{
    Window found = 0, root, parent;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XTextProperty title {};

        if (XGetWMName (display, children[i], &title) == 0 || title.value == nullptr)
            continue;

        XWindowAttributes attributes {};
        Atom* protocols = nullptr;
        int numProtocols = 0;

        if (std::string (reinterpret_cast<const char*> (title.value), title.nitems) == name && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable && XGetWMProtocols (display, children[i], &protocols, &numProtocols) != 0)
        {
            XFree (protocols);

            if (numProtocols > 0)
                found = children[i];
        }

        XFree (title.value);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

Window waitForWindow (Display* display, const std::string& name)
{
    for (int i = 0; i < 500; ++i)
    {
        if (const auto w = shownWindowNamed (display, name))
            return w;

        juce::Thread::sleep (20);
    }

    return 0;
}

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

void requestClose (Display* display, Window window)
{
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &close);
    XFlush (display);
}

bool editorAlreadyRunning()
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto comm = entry.getFile().getChildFile ("comm");

        if (comm.existsAsFile() && comm.loadFileAsString().trim() == "Ostravel")
            return true;
    }

    return false;
}

class DemoModeApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (access ("/usr/bin/Xvfb", X_OK) != 0)
            GTEST_SKIP() << "Xvfb is not installed";

        // Only one editor may run on a machine; a copy already running would turn
        // ours into the refused second copy.
        if (editorAlreadyRunning())
            GTEST_SKIP() << "another Ostravel is running on this machine";

        displayName = ":" + std::to_string (600 + getpid() % 400);
        server = spawn ({ "/usr/bin/Xvfb", displayName, "-screen", "0", "1600x1000x24", "-nolisten", "tcp" }, {}, "/dev/null");
        ASSERT_GT (server, 0);

        for (int i = 0; i < 250 && display == nullptr; ++i)
        {
            juce::Thread::sleep (20);
            display = XOpenDisplay (displayName.c_str());
        }

        ASSERT_NE (display, nullptr) << "the virtual X server did not start";
    }

    void TearDown() override
    {
        if (editor > 0 && waitForExit (editor, 0) < 0)
        {
            kill (editor, SIGKILL);
            waitpid (editor, nullptr, 0);
        }

        if (display != nullptr)
            XCloseDisplay (display);

        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }

        trace.deleteFile();
    }

    std::string displayName;
    pid_t server = -1, editor = -1;
    Display* display = nullptr;
    juce::File trace = juce::File::createTempFile (".trace");
};
} // namespace

TEST_F (DemoModeApp, BothWindowsSideBySideHandshakeOnTheTraceAndACleanExit)
{
    editor = spawn ({ OSTRAVEL_APP_BINARY, "--demo" }, "DISPLAY=" + displayName, trace.getFullPathName().toStdString());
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
