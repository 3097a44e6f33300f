// A small stand-in for the assembler used by the encoder tests: numbers,
// symbols and labels, one relocatable (or abs) section, collected bytes and
// relocation entries, and a pass loop that runs until no label moves.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/asm/encoder.h"

struct TestSymbol {
    EncValue value;
    bool defined = false;
};

struct TestRelocation {
    int kind;
    int subcode;
    size_t offset;    // byte offset in the section where it applies
    bool has_value;
    int32_t value;
    uint8_t flags;
};

// Bytes as the tests compare them: "A6 01", upper-case pairs separated by
// one blank.
std::string hex(const std::vector<uint8_t>& bytes);

class TestHost : public EncoderHost {
public:
    // Variant 0..3 and direct-page model as the -n name gives them.
    explicit TestHost(std::string_view processor_name = "");

    // Defines an absolute symbol (value, class 0), a direct-page one (class 2),
    // or an external (undefined) one; `xref_bits` marks xref.5 / xref.9.
    void define(const std::string& name, int32_t value);
    void define_direct_page(const std::string& name, int32_t value);
    void declare_external(const std::string& name, uint8_t xref_bits = 0);

    // Assembles the lines ("label: op operands", "op operands") through as many
    // passes as labels need (at most 30). Returns the error of each line of
    // the last pass (empty when none).
    std::vector<std::string> assemble(const std::vector<std::string>& lines);
    // One line on its own; returns its error text (empty when none).
    std::string assemble_one(const std::string& line);

    std::vector<uint8_t> bytes;                       // bytes of the last pass
    std::vector<std::vector<uint8_t>> line_bytes;     // bytes of each line
    std::vector<TestRelocation> relocations;
    bool optimise = true;      // false acts as -b
    bool abs_section = false;  // the section has the abs attribute
    int32_t origin = 0;
    int passes_run = 0;
    bool deferred_branch_error = false;

    // EncoderHost
    bool evaluate(std::string_view text, EncValue& out, size_t& consumed) override;
    int32_t location() override { return origin + static_cast<int32_t>(counter_); }
    int current_section() override { return 1; }
    bool section_is_abs() override { return abs_section; }
    int pass() override { return pass_; }
    void emit_byte(uint8_t byte) override;
    void emit_short_value(const EncValue& value, bool one_byte) override;
    void emit_relocation(int kind, int subcode, const EncValue* value) override;
    bool optimising() override { return optimise; }
    void request_another_pass() override { another_ = true; }
    bool another_pass_requested() override { return another_; }
    void set_deferred_branch_error() override { deferred_branch_error = true; }
    void error(std::string_view message) override;

private:
    void run_line(const std::string& line);
    bool parse_primary(std::string_view text, size_t& pos, EncValue& out);

    std::map<std::string, TestSymbol> symbols_;
    int variant_ = 0;
    bool movable_ = false;
    int pass_ = 0;
    bool another_ = false;
    size_t counter_ = 0;
    std::string line_error_;
};
