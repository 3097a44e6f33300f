// Output files of the console programs, written so that nothing is lost
// silently and nothing is touched that the program was not asked to write.
//
// A name that is a regular file, or that does not exist yet, is written to a
// new temporary file ("vt" and six characters) in the same directory, which
// replaces the named file only when every byte was written and the file closed;
// until then the named file keeps what it held. Anything else - a device, a
// pipe, a terminal, and whatever a symbolic link points to - is opened and
// written in place, and is never replaced or removed. When the directory
// cannot take a temporary file but the named regular file can be written, that
// file is written in place and removed again when the output is discarded.
//
// A file that is read while it is being written (an error file) is opened in
// place: it is never replaced, and removed only on request when it is regular.
// A regular file written in place is emptied when the first byte is written
// to it (or when it is closed unwritten), not when it is opened.
//
// Every output still open when the program ends through exit() is discarded;
// an interrupt handler calls discard_outputs_in_signal().
//
// A standard descriptor (0, 1 or 2) that is closed when a program linked with
// this file starts is held by /dev/null opened for reading before main() runs
// (see hold_closed_standard_descriptors()).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// Opens the output `path` (taken as given) for writing; `in_place` for a file
// read while it is written. Returns nullptr (errno set) when it cannot be created.
std::FILE* create_output_file(const std::string& path, bool in_place = false);

// Flushes and closes `file` and, for a temporary, puts it in place of the named
// file. False when any write, the close or the replacement failed, or the
// output was diverted; the named file then keeps what it held before (or,
// written in place, what was written).
// `file` is null afterwards.
bool commit_output_file(std::FILE*& file);

// Closes `file` and drops what was written to it. With `remove_named`, a regular
// file of the output's name that existed before is removed too (an error file
// that received no message); devices, pipes and links are never removed.
// `file` is null afterwards; a null `file` does nothing.
void discard_output_file(std::FILE*& file, bool remove_named = false);

// Removes a regular file named `path` (an earlier run's output); anything else
// is left alone. False when a regular file was there and could not be removed.
bool remove_regular_file(const std::string& path);

// Writes `bytes` as the whole output `path`. False when it could not be created
// or written; the named file then keeps what it held. `created`, when given,
// tells the two apart: true once the output was opened, so a failure with it
// set is a write that failed (a full disk), not a file that could not be made.
bool write_output_bytes(const std::string& path, std::span<const uint8_t> bytes, bool* created = nullptr);
// The same, held back: the bytes are written and flushed, and the open file
// is returned for commit_output_file() once the run's other outputs are
// whole, or for discard_output_file(). nullptr when it could not be created
// or written (nothing is left then).
std::FILE* write_output_bytes_held(const std::string& path, std::span<const uint8_t> bytes,
                                   bool* created = nullptr);

// Stops the open output that is the file `device`/`inode` (a file of the
// run's found to be one it reads): written in place, an error file's text
// goes to the standard error output from then on and anything else is
// dropped, and the file is neither emptied nor removed; written through a
// temporary, the temporary never replaces it. Its commit_output_file() then
// fails. False when no open output is that file.
bool divert_output_file(uint64_t device, uint64_t inode);
// True when `file` was stopped so.
bool output_file_diverted(std::FILE* file);

// Safe in a signal handler: removes the temporary file of every output that is
// still open, and every regular file that is being written in place.
void discard_outputs_in_signal();

// Flushes the standard output; false when anything written to it was lost.
bool flush_standard_output();

// Holds each of the descriptors 0, 1 and 2 that is closed with /dev/null,
// opened for reading. A program started with its standard output or error
// output closed (`>&-`, `2>&-`) would otherwise give that number to the next
// file it opens, and its messages or listings would land in an output file
// (warnings at the head of an intermediate file, the unused symbols after a
// linked file, with status 0). A write to the held descriptor still fails, as
// on the closed one, so lost output is still told. Runs before main() in
// every program that writes output files; calling it again does nothing.
void hold_closed_standard_descriptors();
