#include "quit_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace engine {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void noteQuitSignal(int signal) { caught = signal; }

}  // namespace

void installQuitSignals() {
#ifndef __EMSCRIPTEN__
    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the next one is the default again, so a stuck game can
    // still be stopped the usual way.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
#endif
}

int quitSignal() { return caught; }

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace engine
