#include "platform/interrupt.h"

#include <csignal>

void install_interrupt_handler(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler ? handler : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
