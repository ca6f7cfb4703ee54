// Benchmarks run with a JUCE message manager, like the editor itself. The transport
// writes every message it sends to standard output, so the results go to standard
// error and standard output is silenced while the benchmarks run.
//
// --make-library=FILE makes the 100 000-preset library of the library benchmarks at
// FILE and ends (bench/measure-desktop.sh starts the editor with it).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LibraryGenerator.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::String makeLibrary = "--make-library=";
    if (argc == 2 && juce::String (argv[1]).startsWith (makeLibrary))
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]).substring (makeLibrary.length())));

        if (file.exists() || ! benchlib::makeLibrary (file, 100000))
        {
            std::cerr << "Could not make a library at " << file.getFullPathName() << " (it must not exist yet)\n";
            return 1;
        }

        return 0;
    }
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    std::fflush (stdout);
    const int devNull = ::open ("/dev/null", O_WRONLY);

    if (devNull >= 0)
    {
        ::dup2 (devNull, STDOUT_FILENO);
        ::close (devNull);
    }

    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream (&std::cerr);
    reporter.SetErrorStream (&std::cerr);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
