// The console interrupt (Ctrl-C) hook.
#pragma once

// Installs `handler` for SIGINT (and SIGTERM and SIGHUP). Before the handler runs, every
// output file still open is discarded (output_file.h). The handler runs in
// signal context: it may only remove files, end child processes and call _exit.
// Passing nullptr restores the default.
void install_interrupt_handler(void (*handler)(int));

// For a program that has no handler of its own: an interrupt discards the open
// output files and then ends the program by the signal as it would have.
void install_interrupt_cleanup();

// For a console program that runs something the user may stop: while `stop`
// returns true, Ctrl-C (SIGINT) is taken as a request to stop what runs
// (`stop` records it, in signal context: it may only set atomic flags), and
// nothing else happens. When it returns false, or for SIGTERM or SIGHUP, the
// interrupt is handled as the calls above arranged (by default the outputs
// are discarded and the program ends by the signal). nullptr removes it.
void install_interrupt_stop(bool (*stop)());
