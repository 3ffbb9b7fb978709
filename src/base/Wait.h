#pragma once

// The program's one general waiting routine. With processEvents the window keeps running (timers
// and clicks are handled inside the wait, so callers guard against re-entry); without, the thread
// sleeps. Neither form spins.
void WaitMs(int milliseconds, bool processEvents);

// One turn of an event-processing wait: run pending events, then sleep about a millisecond.
void ProcessEventsBriefly();
