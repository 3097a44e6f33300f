// The console interrupt (Ctrl-C) hook.
#pragma once

// Installs `handler` for SIGINT (and SIGTERM). The handler runs in signal context:
// it may only remove files and call _exit. Passing nullptr restores the default.
void install_interrupt_handler(void (*handler)(int));
