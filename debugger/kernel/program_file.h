// Program files: the one entry through which a file reaches the target and
// the tables. The kind is told by the first byte: text records (S-records,
// Intel hex), the toolchain's object and linked files, or a raw image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the last load read.
enum LoadFormatCode : uint8_t {
    LOAD_FORMAT_NONE = 0,
    LOAD_FORMAT_TEXT = 2,        // a text file that ended without its end record
    LOAD_FORMAT_OBJECT = '4',
    LOAD_FORMAT_RAW = 'A',
    LOAD_FORMAT_SRECORD = 'S',   // ended by an S-record end record
    LOAD_FORMAT_INTEL_HEX = ':', // ended by an Intel hex end record
};
uint8_t LoadFormat();
// The name last given to LoadProgramFile.
const std::string& ProgramFileName();
// No program loaded yet: the name and the format are forgotten.
void ForgetProgramFile();
// A relative file name joined to the directory of the program file, the
// last place a source file is looked for; empty for an absolute name or a
// program named without a directory (the current one, already searched).
std::string PathBesideProgram(std::string_view name);

// Empties the tables of the previous program, then loads the file. 1 when
// it was loaded; 0 when it was refused, could not be read, failed to reach
// the target or was cancelled (the reason was reported).
int LoadProgramFile(const std::string& fileName, bool symbolsOnly);

// The loaders by kind, over the file's bytes.
int LoadTextRecords(std::span<const uint8_t> bytes);
// Writes the bytes at the address in blocks of 32; the count written.
size_t LoadRawBinary(std::span<const uint8_t> bytes, uint32_t address, bool* failed = nullptr);
