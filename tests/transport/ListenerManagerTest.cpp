// The transport's and the notification centre's list of listeners: who is called, in
// which order, when listeners come and go while the list is being called.
#include "transport/Transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace
{
// A listener is just a name to log and an optional action run when it is called, which lets a case
// change the list in the middle of a pass.
struct Listener
{
    std::string name;
    std::function<void()> onCall = {};
};

using List = ostravel::ListenerManager<Listener>;

// Runs one pass over the list, logging each name and running its action, and returns the logged
// names joined into one string such as abcd.
std::string calledNames (const List& list, std::vector<std::string>& log)
{
    log.clear();
    list.call ([&log] (Listener& l) {
        log.push_back (l.name);
        if (l.onCall)
            l.onCall();
    });

    std::string out;
    for (auto& n : log)
        out += n;
    return out;
}
} // namespace

TEST (ListenerManager, ListenersThatComeAndGoDuringACallNeverMakeItSkipOthers)
{
    struct Case
    {
        const char* what;
        std::function<void (List&, Listener&, Listener&, Listener&, Listener&)> arrange; // a, b, c, d
        const char* expected;
    };

    // Each case sets actions on a, b, c and d before one pass. Removing a listener already called
    // skips no one, removing one not yet called drops it, and an entry added mid-pass is still
    // reached.
    const Case cases[] = {
        { "nothing changes", [] (List&, Listener&, Listener&, Listener&, Listener&) {}, "abcd" },
        { "b removes itself (a dialog that closes on the event)",
          [] (List& list, Listener&, Listener& b, Listener&, Listener&) { b.onCall = [&list, &b] { list.removeAll (&b); }; }, "abcd" },
        { "a removes itself and b",
          [] (List& list, Listener& a, Listener& b, Listener&, Listener&) { a.onCall = [&list, &a, &b] { list.removeAll (&a); list.removeAll (&b); }; }, "acd" },
        { "c removes a, already called", [] (List& list, Listener& a, Listener&, Listener& c, Listener&) { c.onCall = [&list, &a] { list.removeAll (&a); }; }, "abcd" },
        { "b removes d, not yet called", [] (List& list, Listener&, Listener& b, Listener&, Listener& d) { b.onCall = [&list, &d] { list.removeAll (&d); }; }, "abc" },
        { "b adds a second a: reached in the same pass",
          [] (List& list, Listener& a, Listener& b, Listener&, Listener&) {
              // A lambda's call operator is const, so the once flag lives behind a shared_ptr that
              // the copied std::function can still change; only the first call adds a.
              b.onCall = [&list, &a, once = std::make_shared<bool> (true)] {
                  if (std::exchange (*once, false))
                      list.add (&a);
              }; },
          "abcda" },
        { "c clears the list", [] (List& list, Listener&, Listener&, Listener& c, Listener&) { c.onCall = [&list] { list.clear(); }; }, "abc" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Fresh listeners and a fresh list for every case, so one case's actions cannot reach the
        // next.
        Listener a { "a" }, b { "b" }, cl { "c" }, d { "d" };
        List list;

        for (auto* l : { &a, &b, &cl, &d })
            list.add (l);

        c.arrange (list, a, b, cl, d);
        std::vector<std::string> log;
        EXPECT_EQ (calledNames (list, log), c.expected);
    }
}

TEST (ListenerManager, DuplicatesAreCalledPerEntryAndRemovedTogether)
{
    Listener a { "a" }, b { "b" };
    List list;
    list.add (&a);
    list.add (&b);
    // Two entries for a: each is called, giving aba, and one removeAll drops both of them.
    list.add (&a);

    std::vector<std::string> log;
    EXPECT_EQ (calledNames (list, log), "aba");
    list.removeAll (&a);
    EXPECT_EQ (calledNames (list, log), "b");
    EXPECT_EQ (list.size(), 1);
    EXPECT_EQ (list.get (0), &b);
    // An index past the end gives nullptr rather than failing.
    EXPECT_EQ (list.get (5), nullptr);
}

TEST (ListenerManager, APassInsideAPassKeepsBothWhole)
{
    // A listener's reaction calls the list again (a notification posted from a
    // handler), and in that inner pass a listener leaves: the outer pass goes on with
    // the listeners still there, skipping none.
    Listener a { "a" }, b { "b" }, c { "c" };
    List list;
    std::vector<std::string> log;

    for (auto* l : { &a, &b, &c })
        list.add (l);

    b.onCall = [&list, &b] { list.removeAll (&b); };
    bool inner = false;
    // The inner flag lets only the first call to a start an inner pass; a's own call inside that
    // pass returns at once instead of nesting again.
    a.onCall = [&] {
        if (std::exchange (inner, true))
            return;

        list.call ([&log] (Listener& l) {
            log.push_back (l.name);
            if (l.onCall)
                l.onCall();
        });
    };

    log.clear();
    list.call ([&log] (Listener& l) {
        log.push_back (l.name);
        if (l.onCall)
            l.onCall();
    });

    std::string order;
    for (auto& n : log)
        order += n;

    // In the inner pass a returns, b removes itself and c runs; the outer pass then passes over
    // the removed b and reaches c, giving aabcc.
    EXPECT_EQ (order, "aabcc") << "outer a, inner a b c, outer c";
}
