// SIGTERM, SIGINT and SIGHUP end the game as the window's close does: the
// handler only notes the signal in a flag, and the frame loop, between two
// frames, sees it and goes the usual way out (the frame in hand finished,
// the preferences written, the photos being written finished, exit 0).
// A second signal of the same kind ends the process at once, as it would
// have without us, for a game that is stuck.
//
// Must never: do anything in the handler but set the flag.
#pragma once

namespace engine {

// Installs the handlers (once per process; the browser has no signals).
void installQuitSignals();
// The signal that asked the game to end, 0 while none has.
int quitSignal();
// "SIGTERM", for log lines.
const char* signalName(int signal);

}  // namespace engine
