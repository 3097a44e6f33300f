// Default memory spaces of declarations: the code, data and const tables,
// the -m option and the body of "#pragma space".
#include "tools/parser/space_defaults.h"

#include <memory>

#include "tools/parser/scanner.h"
#include "tools/parser/symbols.h"

SpaceDefaults code_space_defaults;
SpaceDefaults data_space_defaults;
// While this points at the code or data table, a later change of that table changes the const
// defaults as well.
SpaceDefaults* const_space_defaults = &code_space_defaults;

namespace {

std::unique_ptr<SpaceDefaults> own_const_defaults;

int default_index(unsigned storage) {
    switch (storage) {
    case STORAGE_PARAM:
    case STORAGE_REGISTER_PARAM:
    case STORAGE_AUTO:
    case STORAGE_REGISTER:
        return 2;
    case STORAGE_POINTER_TARGET:
        return 3;
    case STORAGE_STATIC:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

void apply_default_space(uint16_t& space, unsigned storage, unsigned kind) {
    const SpaceDefaults* table;
    if (kind == TK_FUNCTION)
        table = &code_space_defaults;
    else if ((space & SPACE_CONST) && storage != STORAGE_AUTO && storage != STORAGE_PARAM)
        table = const_space_defaults;
    else
        table = &data_space_defaults;
    uint16_t entry = table->words[default_index(storage)];
    // The size bits and the remaining space bits are filled separately, so a declaration that
    // gives one part keeps it and still receives the default of the other.
    if ((space & SPACE_SIZE) == 0) space |= entry & SPACE_SIZE;
    if ((space & 0x04FF) == 0) space |= entry & 0xCFFF;
}

// For 0x0201 each code word becomes 0x0100 and each data word 0x0200. A zero byte leaves its table
// as it was.
void apply_model_option(long m) {
    if (m & 0xFF)
        for (uint16_t& w : code_space_defaults.words) w = uint16_t((m & 0xFF) << 8);
    if (m & 0xFF00)
        for (uint16_t& w : data_space_defaults.words) w = uint16_t(m & 0xFF00);
}

void parse_pragma_space() {
    int index = -1;  // no class
    const Token& t = next_token();
    switch (t.code) {
    case T_EXTERN: index = 0; break;
    case T_STATIC: index = 1; break;
    case T_AUTO: index = 2; break;
    case T_STAR: index = 3; break;
    case T_CONST: index = 4; break;
    default: unget_token(); break;
    }
    bool data = true, code = true;
    const Token& b = next_token();
    if (b.code == T_LBRACKET) {
        code = false;
        expect_token(T_RBRACKET);
    } else if (b.code == T_LPAREN) {
        data = false;
        expect_token(T_RPAREN);
    } else {
        unget_token();
    }
    uint16_t word = 0;
    while (true) {
        const Token& m = next_token();
        if (m.code == T_AT) {
            parse_space_modifier(word);
        } else if (m.code == T_VOLATILE) {
            word |= SPACE_VOLATILE;
        } else {
            unget_token();
            break;
        }
    }
    auto store = [&](SpaceDefaults& table) {
        // Without a class the word goes into all four entries.
        if (index < 0)
            for (uint16_t& w : table.words) w = word;
        else
            table.words[index] = word;
    };
    // For const without brackets or parentheses, a separate table is filled with the word, which
    // leaves the code and data defaults alone. Otherwise const objects just follow the chosen
    // table, so "const []" selects the data table, and the word is not stored.
    if (index == 4) {
        if (data && code) {
            if (!own_const_defaults) own_const_defaults = std::make_unique<SpaceDefaults>();
            const_space_defaults = own_const_defaults.get();
            for (uint16_t& w : own_const_defaults->words) w = word;
        } else {
            const_space_defaults = code ? &code_space_defaults : &data_space_defaults;
        }
        return;
    }
    if (data) store(data_space_defaults);
    if (code) store(code_space_defaults);
}

void reset_space_defaults() {
    code_space_defaults = SpaceDefaults{};
    data_space_defaults = SpaceDefaults{};
    own_const_defaults.reset();
    // The const pointer may have pointed at the table just freed, so it must go back to the code
    // table.
    const_space_defaults = &code_space_defaults;
}
