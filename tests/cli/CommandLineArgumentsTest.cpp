// How the program's arguments are read: one action per run, its file after it or
// after '=', the file name as the system's bytes, and anything else refused with the
// reason rather than ignored.
#include "cli/CommandLineTool.h"

#include <gtest/gtest.h>

namespace
{
using Action = CommandLineRequest::Action;

// Puts each argument in brackets followed by a space, so a trace shows empty arguments and edges
// of spaces; {"--backup", ""} becomes "[--backup] [] ".
std::string joined (const std::vector<std::string>& args)
{
    std::string text;

    for (auto& a : args)
        text += "[" + a + "] ";

    return text;
}
} // namespace

// Each row gives the arguments and the action, demo flag and file name expected from them. Demo
// may come before or after the action. Only the first '=' splits an option from its value, so
// "--restore=a=b.kivpreset" keeps "a=b.kivpreset" whole. A value after '=' may begin with '-'.
// Spaces, quotes and '~' pass through untouched. For actions taking several values, fileName is
// the first of them.
TEST (CommandLineArguments, WhatIsAcceptedAndWhatItAsksFor)
{
    // Rows are built with aggregate initialisation, so the order of these fields is the order of
    // each row's columns.
    const struct
    {
        std::vector<std::string> args;
        Action action;
        bool demo;
        std::string fileName;
    } cases[] = {
        { {}, Action::window, false, "" },
        { { "--demo" }, Action::window, true, "" },
        { { "--help" }, Action::help, false, "" },
        { { "-h", "--demo" }, Action::help, true, "" },
        { { "--list", "--demo" }, Action::list, true, "" },
        { { "--backup", "unit.kivpreset" }, Action::backup, false, "unit.kivpreset" },
        { { "--backup=unit.kivpreset" }, Action::backup, false, "unit.kivpreset" },
        { { "--demo", "--restore=a=b.kivpreset" }, Action::restore, true, "a=b.kivpreset" },
        { { "--restore=-x.kivpreset" }, Action::restore, false, "-x.kivpreset" },
        { { "--restore", "/tmp/caf\xc3\xa9 M\xc3\xbcller.kivpreset", "--demo" }, Action::restore, true, "/tmp/caf\xc3\xa9 M\xc3\xbcller.kivpreset" },
        { { "--backup", " spaced \"quoted\" ~name " }, Action::backup, false, " spaced \"quoted\" ~name " },
        { { "--library-import", "a", "b/c", "d.kivpreset" }, Action::libraryImport, false, "a" },
        { { "--library-search=blues drive" }, Action::librarySearch, false, "blues drive" },
        { { "--library-export", "blues", "out" }, Action::libraryExport, false, "blues" },
        { { "--backup-unit", "u.kivunit", "--demo" }, Action::backupUnit, true, "u.kivunit" },
        { { "--restore-unit=u.kivunit" }, Action::restoreUnit, false, "u.kivunit" },
        { { "--restore-unit", "u.kivunit", "--only", "presets,irs" }, Action::restoreUnit, false, "u.kivunit" },
        { { "--only=table", "--restore-unit", "u.kivunit" }, Action::restoreUnit, false, "u.kivunit" },
    };

    for (auto& c : cases)
    {
        // Labels any failure below with the bracketed arguments of the case that produced it.
        SCOPED_TRACE (joined (c.args));
        const auto r = parseCommandLine (c.args);
        // On a mismatch the parser's problem text is printed, which says why it refused or what it
        // read instead.
        EXPECT_EQ (r.action, c.action) << r.problem;
        EXPECT_EQ (r.demo, c.demo);
        EXPECT_EQ (r.fileName, c.fileName);
    }

    // --only is kept apart from fileName, as the one unsplit string it was given, and is accepted
    // in either position relative to --restore-unit.
    EXPECT_EQ (parseCommandLine ({ "--restore-unit", "u.kivunit", "--only", "presets,irs" }).only, "presets,irs");

    // Everything an action was given, in order.
    EXPECT_EQ (parseCommandLine ({ "--library-import", "a", "b/c", "d.kivpreset" }).values, (std::vector<std::string> { "a", "b/c", "d.kivpreset" }));
    // With '=', the first value is everything after it, spaces included, and later arguments
    // follow as further values.
    EXPECT_EQ (parseCommandLine ({ "--library-export=x y", "z" }).values, (std::vector<std::string> { "x y", "z" }));
}

// Each row gives the arguments and the start of the reason; only a prefix is compared, so the
// parser may add more after it. A separate argument starting with '-' is taken as an option, not a
// value, so "--restore -x.kivpreset" lacks a file name while "--restore=-x.kivpreset" is accepted.
// An empty argument is refused both as a value and as a stray. Newlines and bytes that are not
// UTF-8 appear escaped inside the quotes, so the reason stays one line.
TEST (CommandLineArguments, AnythingElseIsRefusedWithTheReason)
{
    const struct
    {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        { { "--backup", "x", "--restore", "y" }, "one action at a time, not both --backup and --restore" },
        { { "--list", "--restore", "F" }, "one action at a time, not both --list and --restore" },
        { { "--help", "--list" }, "one action at a time, not both --help and --list" },
        { { "--lsit" }, "unknown option \"--lsit\"" },
        { { "--demo", "-x" }, "unknown option \"-x\"" },
        { { "--list", "stray" }, "unexpected argument \"stray\"" },
        { { "--demo", "stray" }, "unexpected argument \"stray\"" },
        { { "--backup", "x", "y" }, "unexpected argument \"y\"" },
        { { "" }, "unexpected argument \"\"" },
        { { "--backup" }, "--backup needs a file name (see --help)" },
        { { "--restore", "--demo" }, "--restore needs a file name (see --help)" },
        { { "--restore", "-x.kivpreset" }, "--restore needs a file name (see --help)" },
        { { "--restore", "" }, "--restore needs a file name (see --help)" },
        { { "--backup=" }, "--backup needs a file name (see --help)" },
        { { "--list=x" }, "--list takes no value" },
        { { "--demo=1", "--list" }, "--demo takes no value" },
        { { "--bogus\nOstravel: wrote" }, "unknown option \"--bogus\\nOstravel: wrote\"" },
        // Not UTF-8: Latin-1 (E9 is an e with an acute), a '/' in two bytes, a cut sequence.
        { { "--restore", "caf\xe9.kivpreset" }, "the file name \"caf\\xe9.kivpreset\" is not valid UTF-8" },
        { { "--backup=\xc0\xaf/etc" }, "the file name \"\\xc0\\xaf/etc\" is not valid UTF-8" },
        { { "--backup", "x\xe2\x82" }, "the file name \"x\\xe2\\x82\" is not valid UTF-8" },
        { { "--library-import" }, "--library-import needs a file or folder (see --help)" },
        { { "--library-import", "a", "", "b" }, "--library-import needs a file or folder (see --help)" },
        { { "--library-search" }, "--library-search needs the text to search for (see --help)" },
        { { "--library-search", "a", "b" }, "unexpected argument \"b\"" },
        { { "--library-export", "blues" }, "--library-export needs the text to search for and a folder (see --help)" },
        { { "--library-export", "a", "b", "c" }, "unexpected argument \"c\"" },
        { { "--library-search", "x", "--list" }, "one action at a time, not both --library-search and --list" },
        { { "--restore-unit", "u.kivunit", "--only" }, "--only needs a list of parts: presets,irs,settings,table" },
        { { "--restore-unit", "u.kivunit", "--only", "presets,cabs" }, "--only needs a list of parts: \"cabs\" is not a part" },
        { { "--restore-unit", "u.kivunit", "--only=irs", "--only=table" }, "--only is given twice" },
        { { "--backup-unit", "u.kivunit", "--only", "irs" }, "--only goes with --restore-unit" },
        { { "--restore", "u.kivpreset", "--only", "irs" }, "--only goes with --restore-unit" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.says);
        const auto r = parseCommandLine (c.args);
        // Every refusal also leaves fileName empty, so nothing can act on a name taken from
        // arguments that were refused.
        EXPECT_EQ (r.action, Action::refused);
        EXPECT_TRUE (r.problem.startsWith (c.says)) << r.problem;
        EXPECT_TRUE (r.fileName.empty());
    }
}
