// The one check the console programs' named files go through: what a run
// reads is a regular file, told by its kind before it is opened (no device,
// FIFO, directory or socket, which would be read without end or waited on for
// ever), and nothing a run writes lands on a file it reads or on another file
// it writes.
//
// Two names are the same file when, once symbolic links are followed, they
// are the same device and inode (a hard link, a link, "./m.c" and "m.c"); a
// name that does not exist yet is compared by where it would be created (its
// directory with links resolved, and its last part). A device written twice
// (/dev/null) is no clash.
//
// A run notes its inputs and outputs, asks find_file_clash() before it opens
// anything for writing, and checks each input it comes to later (an included
// file, an object a link file names) with check_late_input() before reading
// it. A clash is refused with a message that names both files; the input is
// never touched.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// What keeps `path` from being read as an input: "" for a regular file, or a
// name that does not exist (the open says so), else its kind: "a directory",
// "a device", "a FIFO", "a socket".
std::string input_kind_refusal(const std::string& path);

// The message for an input refused as `kind`: "<path> is <kind>, not a file to read".
std::string not_a_file_text(const std::string& path, std::string_view kind);

// Opens `path` for reading in binary. What input_kind_refusal() refuses is not
// opened: nullptr, with `refused` set to its kind (a FIFO too, whether a
// program writes into it or not). Otherwise nullptr with errno when it cannot
// be opened, `refused` empty. With `text`, a UTF-8 byte order mark at the
// start is stepped over.
std::FILE* open_input_file(const std::string& path, std::string& refused, bool text = false);
// The same as a descriptor (-1 when not opened).
int open_input_descriptor(const std::string& path, std::string& refused, bool text = false);

// Files of the run. `role` names the file in messages: "source", "object",
// "link file", "output file", "map file", "error file" ...
void note_input_file(const std::string& path, std::string_view role);
void note_output_file(const std::string& path, std::string_view role);

// The standard output, as an output of the run when it is a regular file
// ("standard output would overwrite source m.c" when it was sent to the
// source, as with `>> m.c`, which the run would read back without end).
void note_standard_output();
// The same for the standard error output, for a run whose messages go there
// and that would read them back (the parser takes "#error" lines it wrote
// for directives that give more).
void note_standard_error();

// The first output noted that is an input or an earlier output:
// "<role> <output> would overwrite <role> <other>", or "".
std::string find_file_clash();

// An input the run comes to after it began writing: "" when it is none of the
// outputs (it is noted as an input then), else the message as above. An
// output already open on that file is stopped (divert_output_file()) before a
// message is written, so it stays as it was: an error file's messages go to
// the standard error output, and a listing's temporary never replaces it.
std::string check_late_input(const std::string& path, std::string_view role);

// Forgets the noted files (the start of the next operand or run).
void forget_run_files();

// True when the names `a` and `b` lead to the same file, as the clash check
// compares them (a device is no file of its own).
bool same_file_names(const std::string& a, const std::string& b);
