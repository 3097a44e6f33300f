// The parser's symbols: the symbol record, its flags and storage codes, the
// scope lists with their stop pointers, the free list, the label counter and
// the space-modifier names behind "@".
#pragma once

#include <cstdint>
#include <vector>

#include "tools/parser/scanner.h"
#include "tools/parser/types.h"

struct ExprNode;
struct StatementNode;
struct InitializerEntry;

enum SymbolFlag : uint32_t {
    SYM_TAG_OPEN = 0x1,
    SYM_USED = 0x2,
    SYM_DECLARED = 0x4,
    SYM_LAST_ENUM = 0x8,
    SYM_FIRST_ARG = 0x8,
    SYM_EMITTED = 0x20,
    SYM_HIDDEN = 0x40,
    SYM_WIDEN_ARG = 0x80,
    SYM_CALLED = 0x100,
    SYM_REFERENCED = 0x200,
    SYM_UNTRACKED = 0x400,
    SYM_FILE_LEVEL = 0x800,
    SYM_ASSIGNED = 0x4000,
    SYM_EVEN_ALIGN = 0x8000,
    SYM_INLINE_ACTIVE = 0x10000,
    SYM_LAID_OUT = 0x40000,
    SYM_UNROLL_CONSTANT = 0x80000,
    SYM_OVERLAID = 0x100000,
    SYM_LOCAL_ALIAS = 0x200000,
    SYM_SHARED_STORAGE = 0x400000,
};

// Storage codes: keyword token codes where a keyword exists, else the
// parser's own values.
enum StorageCode : uint8_t {
    STORAGE_NONE = 0,          // file-level definition, tag, label, modifier name
    STORAGE_ALIAS = 5,         // object at the address given after "@"
    STORAGE_PARAM = 25,
    STORAGE_SHARED = 26,       // local sharing another local's storage (`shared_with`)
    STORAGE_REGISTER_PARAM = 28,
    STORAGE_INLINE = 93,       // only while specifiers are read
    STORAGE_AUTO = 128,
    STORAGE_CASE = 130,        // case list entry of a switch
    STORAGE_ENUM_CONST = 132,
    STORAGE_DEFAULT = 134,     // default entry of a switch
    STORAGE_EXTERN = 139,
    STORAGE_REGISTER = 146,
    STORAGE_STATIC = 151,
    STORAGE_MEMBER = 152,
    STORAGE_TYPEDEF = 154,
};

// One identifier, tag, member, enumeration constant, parameter, local,
// temporary, goto label, attribute name or space-modifier name. The same
// record also collects one declaration while it is read.
struct SymbolNode {
    SymbolNode* next = nullptr;       // link in the list that holds it
    SymbolNode* file_link = nullptr;  // debug description list; itself when the declaration failed
    ExprNode* const_value = nullptr;  // const object: its copied constant value; inline parameter: the argument
    InitializerEntry* const_entries = nullptr;  // const aggregate: its initialiser entries
    TypeNode* type = nullptr;         // enumeration constant: the enumeration's integer type
    SymbolNode* enum_next = nullptr;  // enumeration constant: the next constant of its enumeration
    StatementNode* statement = nullptr;  // goto label: the labelled statement
    ExprNode* alias_address = nullptr;   // alias of another symbol: the copied address expression
    SymbolNode* shared_with = nullptr;   // storage 26: the local whose storage it shares
    const InternedName* name = nullptr;  // null for anonymous records
    int32_t value = 0;  // enum constant value; member offset; parameter offset; alias address;
                        // statics: label number in the low 16 bits
    int32_t decl_stamp = 0, set_stamp = 0, prev_set_stamp = 0, use_stamp = 0;
    int32_t def_line = 0;
    int32_t line = 0;
    int16_t column = 0;
    uint32_t flags = 0;
    uint32_t flow_bit = 0;
    int16_t debug_id = 0;
    int16_t debug_type_label = 0;
    uint16_t space = 0;
    uint16_t use_count = 0;
    uint8_t storage = 0;
    uint8_t file_level_list = 0;  // set while in the indexed file-level part of a list (symbols.cpp)
};

// The length-counted name text ("" for anonymous records).
inline std::string_view symbol_name(const SymbolNode* s) {
    return s && s->name ? std::string_view(s->name->text) : std::string_view();
}

// ---- Scope lists (newest first) ----
struct SymbolScopes {
    SymbolNode* identifiers = nullptr;  // file level at the bottom, then the current function
    SymbolNode* identifier_stop = nullptr;  // head when the current block began
    SymbolNode* tags = nullptr;
    SymbolNode* tag_stop = nullptr;
    SymbolNode* proto_identifiers = nullptr;
    SymbolNode* proto_tags = nullptr;
    int proto_depth = 0;                 // nesting of parameter lists being read
    SymbolNode* labels = nullptr;        // goto labels of the current function
    SymbolNode* expanded_labels = nullptr;
    SymbolNode* attributes = nullptr;    // #pragma attribute names
    SymbolNode* space_modifiers = nullptr;
};
extern SymbolScopes scopes;

// Walks from `first` up to (not including) `stop`; passes over hidden records.
SymbolNode* find_symbol(const InternedName* name, SymbolNode* first, SymbolNode* stop);
// Installs a new record at the head of `list`.
SymbolNode* install_symbol(SymbolNode*& list, const InternedName* name, unsigned storage,
                           TypeNode* type);
// Puts the chain from `first` up to `stop` on the free list; returns stop.
SymbolNode* release_symbols(SymbolNode* first, SymbolNode* stop);
// To be called when records of the file-level identifier list change their
// order (the lookup index of that list is rebuilt).
void note_symbol_order_changed();

// Odd label numbers from 3; "file too large for label information" past 16 bits.
uint32_t new_label_number();

// Installs tiny, near, far, nostack, inline and packed (packed heads the list).
void install_space_modifiers();
// Reads the token after "@" and adds its bits to `space`.
void parse_space_modifier(uint16_t& space);

// Resets scopes, free list, label counter and modifiers (program start and tests).
void reset_symbols();

// A pool of nodes handed out again after a release; pinned nodes stay valid.
// Node types must be default-constructible; a reused node is reset to {}.
template <typename Node>
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() { clear(); }

    Node* allocate(bool permanent = false) {
        if (permanent) {
            kept_.push_back(new Node{});
            return kept_.back();
        }
        if (cursor_ < chain_.size()) {
            Node* node = chain_[cursor_++];
            *node = Node{};
            return node;
        }
        chain_.push_back(new Node{});
        cursor_ = chain_.size();
        return chain_.back();
    }
    // Every node may be handed out again.
    void release() { cursor_ = 0; }
    // The nodes handed out since the last release leave the pool for good.
    void pin() {
        kept_.insert(kept_.end(), chain_.begin(), chain_.begin() + long(cursor_));
        chain_.erase(chain_.begin(), chain_.begin() + long(cursor_));
        cursor_ = 0;
    }
    // Reuse position (saved and restored around a scratch parse).
    size_t cursor() const { return cursor_; }
    void set_cursor(size_t c) { cursor_ = c <= chain_.size() ? c : chain_.size(); }
    void clear() {
        for (Node* n : chain_) delete n;
        for (Node* n : kept_) delete n;
        chain_.clear();
        kept_.clear();
        cursor_ = 0;
    }

private:
    std::vector<Node*> chain_;  // [0, cursor_) handed out since the last release
    std::vector<Node*> kept_;   // pinned and permanent nodes
    size_t cursor_ = 0;
};
