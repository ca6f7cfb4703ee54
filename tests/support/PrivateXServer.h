#pragma once

// Support for tests that start the real editor on a virtual X server of their own,
// so that they neither need nor disturb the desktop of whoever runs them.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testutil
{

/** Starts a program with this process's environment plus `extraEnv`; its standard
    output goes to `stdoutPath` and its standard error is dropped. Returns -1 if it
    could not be started. */
inline pid_t spawnProcess (const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv = {},
                           const std::string& stdoutPath = "/dev/null")
{
    std::vector<std::string> env;

    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back (*e);

    env.insert (env.end(), extraEnv.begin(), extraEnv.end());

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
inline int waitForExit (pid_t pid, int timeoutMs)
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

/** Kills the child if it is still running. A child already reaped is left alone: its
    number may by now belong to somebody else's process. */
inline void killIfRunning (pid_t pid)
{
    if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

/** The top-level windows with this title that are shown on screen. */
inline std::vector<Window> windowsNamed (Display* display, const std::string& name)
{
    std::vector<Window> found;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        // The title is UTF-8 text, which XFetchName does not return.
        XTextProperty title {};

        if (XGetWMName (display, children[i], &title) != 0 && title.value != nullptr)
        {
            XWindowAttributes attributes {};

            if (std::string (reinterpret_cast<const char*> (title.value), title.nitems) == name && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found.push_back (children[i]);

            XFree (title.value);
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

/** Whether the window has told a window manager which requests it takes; a window
    does so only once its program is ready to answer a close request. */
inline bool takesCloseRequests (Display* display, Window window)
{
    Atom* protocols = nullptr;
    int numProtocols = 0;

    if (XGetWMProtocols (display, window, &protocols, &numProtocols) == 0)
        return false;

    XFree (protocols);
    return numProtocols > 0;
}

/** Waits up to ten seconds for a shown window with this title that takes close
    requests; returns 0 if none came. While starting up, a program may create and
    replace an unmapped window of the same name, so only shown windows count. */
inline Window waitForWindow (Display* display, const std::string& name)
{
    for (int i = 0; i < 500; ++i)
    {
        for (const auto window : windowsNamed (display, name))
            if (takesCloseRequests (display, window))
                return window;

        juce::Thread::sleep (20);
    }

    return 0;
}

/** Sends what a window manager sends when the user clicks the close button. */
inline void requestClose (Display* display, Window window)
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

inline bool editorAlreadyRunning()
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto comm = entry.getFile().getChildFile ("comm");

        if (comm.existsAsFile() && comm.loadFileAsString().trim() == "Ostravel")
            return true;
    }

    return false;
}

/** A fixture that starts a virtual X server of its own and connects to it. Programs
    started with startOnDisplay() show their windows there and are killed at the end
    if they are still running.

    A derived fixture that has its own SetUp() must call this one first and return
    if it skipped or failed. */
class PrivateXServerTest : public ::testing::Test
{
protected:
    /** Each fixture takes its display number from its own range, so that fixtures
        run side by side by ctest do not ask for the same display. */
    PrivateXServerTest (int firstDisplayNumber, int displayNumberCount)
        : displayName (":" + std::to_string (firstDisplayNumber + getpid() % displayNumberCount))
    {
    }

    void SetUp() override
    {
        if (access ("/usr/bin/Xvfb", X_OK) != 0)
            GTEST_SKIP() << "Xvfb is not installed";

        // The editor allows one copy per machine, so the tests that start it take turns
        // (ctest runs tests side by side); the lock goes with the process if it dies.
        lockFd = open ("/tmp/ostravel-editor-tests.lock", O_RDWR | O_CREAT, 0666);
        ASSERT_GE (lockFd, 0);
        ASSERT_EQ (flock (lockFd, LOCK_EX), 0);

        // Only one editor may run on a machine; a copy already running would turn
        // ours into the refused second copy.
        if (editorAlreadyRunning())
            GTEST_SKIP() << "another Ostravel is running on this machine";

        server = spawnProcess ({ "/usr/bin/Xvfb", displayName, "-screen", "0", "1600x1000x24", "-nolisten", "tcp" });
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
        // Programs first: they must not outlive the server they draw on.
        for (auto pid : programs)
            killIfRunning (pid);

        if (display != nullptr)
            XCloseDisplay (display);

        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }

        if (lockFd >= 0)
            close (lockFd); // releases the turn
    }

    /** Starts a program on this display; returns -1 if it could not be started. */
    pid_t startOnDisplay (const std::vector<std::string>& args, const std::string& stdoutPath = "/dev/null")
    {
        const auto pid = spawnProcess (args, { "DISPLAY=" + displayName }, stdoutPath);
        programs.push_back (pid);
        return pid;
    }

    const std::string displayName;
    pid_t server = -1;
    Display* display = nullptr;
    int lockFd = -1;

private:
    std::vector<pid_t> programs;
};

} // namespace testutil
