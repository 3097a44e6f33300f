// The assembler's symbol table: one list in hash-run order, which fixes the
// order of symbol records and relocation indices in the object file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// SymbolFlag bits (object file).
enum : uint8_t {
    kSymDefined = 0x01,
    kSymReferenced = 0x02,
    kSymPublic = 0x04,
    kSymZpage = 0x08,
    kSymAbsolute = 0x10,
    kSymBit = 0x20,
    kSymLong = 0x40,
    kSymCode = 0x80,
};

// SymbolState bits.
enum : uint16_t {
    kStateCommandLine = 0x0001,
    kStateSet = 0x0002,
    kStateReserved = 0x0004,
    kStateAskedFor = 0x0008,
    kStateAlias = 0x0010,
    kStateRunEnd = 0x0020,
    kStateDebugSection = 0x0040,
    kStateLocal = 0x0080,
    kStateBit = 0x0100,
    kStateLiteral = 0x0200,
    kStateWeak = 0x0400,
    kStateXref5 = 0x4000,
    kStateXref9 = 0x8000,
};

// What few symbols have: the text of a literal, the lines of a cross reference.
struct AsmSymbolExtra {
    std::string literal;
    std::vector<long> references;
};

struct AsmSymbol {
    // What a look-up and a read of the value touch come first, together.
    std::string name;
    AsmSymbol* link = nullptr;     // next symbol of the list
    int32_t value = 0;
    int section = 0;
    uint16_t state = 0;
    uint8_t flags = 0;
    // Sizing ahead of the passes (sizing_forecast.h): a label of a section of
    // the source, read while not yet defined in the first pass, and its place
    // in the forecast's record (-1 none).
    bool position = false;
    bool read_undefined = false;
    int32_t forecast_slot = -1;
    uint32_t relocation_index = 0;
    long scope = 0;                // scope of a numbered local label
    AsmSymbol* alias = nullptr;    // target of an alias equate
    uint32_t size = 0;             // bytes defined right after it as a label
    long global_line = 0;          // global line of the definition
    long definition_line = 0;      // line in its file; -1 once reported as multiply defined
    long first_reference_line = 0;
    const std::string* file = nullptr;  // file of the first reference or the definition (shared_file_name)
    std::unique_ptr<AsmSymbolExtra> extra;  // made when first needed

    bool defined() const { return flags & kSymDefined; }
    // Text of a literal.
    const std::string& literal() const { return extra ? extra->literal : no_extra().literal; }
    // Global lines that refer to it (cross reference).
    const std::vector<long>& references() const { return extra ? extra->references : no_extra().references; }
    AsmSymbolExtra& more() {
        if (!extra) extra = std::make_unique<AsmSymbolExtra>();
        return *extra;
    }

private:
    static const AsmSymbolExtra& no_extra() {
        static const AsmSymbolExtra none;
        return none;
    }
};

// The one lasting copy of a file name that symbols point to; null for an
// empty name.
const std::string* shared_file_name(const std::string& name);

// Hash of a name: h = h * 8 + character (signed), 8 bits.
unsigned symbol_hash(std::string_view name);

// The symbol of that name (in the current scope for a numbered local label), created when absent.
AsmSymbol* find_symbol(std::string_view name);
// The symbol of that name, or null (no creation).
AsmSymbol* lookup_symbol(std::string_view name);
// The first symbol of the list.
AsmSymbol* first_symbol();
// True for digits followed by "$".
bool is_local_label_name(std::string_view name);

// Local-label scope, renewed at each pass.
void reset_local_scope();
void open_local_scope();
long current_local_scope();

// Records the file and line of a first reference or definition when none is known yet.
void note_first_reference(AsmSymbol* s);
// Marks a reference from the current line (cross reference and first reference).
void mark_referenced(AsmSymbol* s);

// Section numbering and relocation indices, run after the first pass; reports
// undefined symbols. Returns the number of errors found.
long finalize_object_numbering();
// Empties the table, keeping command-line symbols and reserved names.
void reset_symbols();
// Removes every symbol (end of run, tests).
void clear_all_symbols();
// Number of public symbols with an index (after numbering).
uint32_t public_symbol_count();
