// Running vam12 on small sources in a scratch directory.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/asm/object_format.h"

struct AsmResult {
    int status = -1;
    std::string out;   // standard output
    std::string err;   // standard error output
    std::string dir;   // the scratch directory (the run's working directory)
    std::shared_ptr<void> cleanup;  // removes the directory with the last copy

    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    // The object `name`, read back through the object reader (test fails when unreadable).
    ObjectFile object(const std::string& name = "t.o") const;
};

using SourceFiles = std::vector<std::pair<std::string, std::string>>;

// Writes `files` into a fresh directory and runs vam12 there with `args`
// (shell words). The date of ".info." is fixed for the run.
// `env` adds VAR=value words to the program's environment.
AsmResult run_vam12(const SourceFiles& files, const std::string& args, const std::string& env = "");
// One source "t.s" assembled with `options` before its name.
AsmResult assemble(const std::string& source, const std::string& options = "");

// Data of the first section named `name`; empty when absent.
std::vector<uint8_t> section_bytes(const ObjectFile& file, const std::string& name);
const ObjectSection* section_named(const ObjectFile& file, const std::string& name);
const SymbolRecord* symbol_named(const ObjectFile& file, const std::string& name);
// Runs vinsp on a file of the run and returns its standard output.
std::string inspect(const AsmResult& run, const std::string& name);
// Bytes written as hex pairs, e.g. "86 05".
std::vector<uint8_t> hex(const std::string& text);

constexpr const char* kFixedDate = "12 Dec 2026 08:30";
