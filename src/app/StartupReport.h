#pragma once

/**
    Start-up figures for the measuring script: with OSTRAVEL_STARTUP_REPORT set in the
    environment, the first frame the window paints prints its time since the process
    started and the peak resident memory so far to standard error (never standard
    output, which carries the MIDI trace); with the value "quit" the editor then quits.
*/
namespace StartupReport
{
void framePainted();

/** Milliseconds since this process started (10 ms resolution), or -1 when unknown. */
double millisecondsSinceProcessStart();

/** Peak resident set size of this process in kilobytes, or -1 when unknown. */
long peakResidentKilobytes();
} // namespace StartupReport
