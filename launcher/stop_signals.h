// Ctrl+C, SIGTERM and SIGHUP: the first ends the show in order (a capture is finished), a
// second Ctrl+C ends the launcher at once.
#pragma once

namespace launcher {

// Installs the handlers for the signals that were not ignored at start. Blocking calls of the
// launcher return early with EINTR when one comes.
void InstallStopSignals();

// The signal that asked the show to stop, or 0.
int StopSignal();

}  // namespace launcher
