// Stopping the show from outside: the first signal is noted and acted on by the show's loops.
#include "launcher/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "host/recorder.h"

namespace launcher {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
    // A second Ctrl+C (or any second signal) ends at once; the parts die with the launcher. A
    // recording still open is left as it is, and said so.
    if (stopSignal != 0) {
        if (const char* note = host::CutRecordingNote()) {
            const int saved = errno;
            [[maybe_unused]] ssize_t n = write(STDERR_FILENO, note, std::strlen(note));
            errno = saved;
        }
        _exit(128 + signal);
    }
    stopSignal = signal;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits return so that the loops see the signal
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the launcher starts (nohup, a background job) stays ignored, so
        // that a recording under nohup outlives the hang-up it was started to outlive.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return stopSignal;
}

}  // namespace launcher
