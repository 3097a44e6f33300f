// Runs vbind on objects and libraries made by the test builders in a
// scratch directory, and reads back its outputs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/asm/object_format.h"

// The whole contents of a file ("" when it cannot be read).
std::string slurp(const std::string& path);
// Whether `text` contains `part`.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct LinkRun {
    int status = -1;
    std::string messages;  // standard error output
    std::string out;       // standard output
    std::string map;       // the map file, when one was written
    bool have_output = false;
    ObjectFile linked;     // the linked file, when one was written

    // The section of the linked file with that name (the first), or null.
    const ObjectSection* section(std::string_view name, int nth = 0) const;
    // The value of a public symbol of the linked file, or -1.
    long symbol(std::string_view name) const;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void object(const std::string& name, std::string_view description);
    void library(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
                 bool load_all = false);
    void text(const std::string& name, const std::string& contents);
    // Writes "link.lkf" and runs vbind -o out.h12 -m out.map [options] link.lkf [operands].
    LinkRun link(const std::string& commands, const std::vector<std::string>& options = {},
                 const std::vector<std::string>& operands = {}, bool with_map = true);
    // Runs vbind with exactly these arguments in the scratch directory.
    LinkRun run(const std::vector<std::string>& args);

    std::string dir_;
};
