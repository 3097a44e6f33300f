#include "platform/interrupt.h"

#include <csignal>

#include "platform/output_file.h"

namespace {

void (*volatile program_handler)(int) = nullptr;
bool (*volatile stop_request)() = nullptr;

void on_signal(int signal) {
    if (signal == SIGINT && stop_request && stop_request())
        return;
    discard_outputs_in_signal();
    if (program_handler) {
        program_handler(signal);
        return;
    }
    // No handler of the program's: end by the signal itself.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(signal, &sa, nullptr);
    raise(signal);
}

void install(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);  // the terminal went away
}

}  // namespace

void install_interrupt_handler(void (*handler)(int)) {
    program_handler = handler;
    install(handler ? on_signal : SIG_DFL);
}

void install_interrupt_cleanup() {
    program_handler = nullptr;
    install(on_signal);
}

void install_interrupt_stop(bool (*stop)()) {
    stop_request = stop;
    // Without a handler of the program's, the interrupt that is no stop
    // ends the program as it would have, after the cleanup.
    if (stop && !program_handler)
        install(on_signal);
}
