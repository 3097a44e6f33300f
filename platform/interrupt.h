// The console interrupt (Ctrl-C) hook.
#pragma once

// Installs `handler` for SIGINT (and SIGTERM). Before the handler runs, every
// output file still open is discarded (output_file.h). The handler runs in
// signal context: it may only remove files, end child processes and call _exit.
// Passing nullptr restores the default.
void install_interrupt_handler(void (*handler)(int));

// For a program that has no handler of its own: an interrupt discards the open
// output files and then ends the program by the signal as it would have.
void install_interrupt_cleanup();
