/*
 * Works out which registers an instruction touches by matching its operand text against a fixed
 * table of register names. analyse_operands starts from the mnemonic's own read and write sets,
 * adds what the operand tokens name, and lowers register names in the caller's string as it goes.
 * Rows marked kRegList are gathered apart, since there the position of a name decides whether it
 * is read or written.
 */
#include "tools/optim/operands.h"

#include <cctype>

#include "tools/optim/asmline.h"

namespace {

// Row order matters to register_name, which returns the first match: kCCR gives "c", and kDPage
// gives "DPAGE" although RPAGE shares that mask.
const RegisterName kRegisterNames[] = {
    {"a", kA},        {"A", kA},        {"b", kB},        {"B", kB},
    {"c", kCCR},      {"C", kCCR},      {"d", kD},        {"D", kD},
    {"x", kX},        {"X", kX},        {"y", kY},        {"Y", kY},
    {"s", kSP},       {"S", kSP},       {"p", kPC},       {"P", kPC},
    {"sp", kSP},      {"SP", kSP},      {"pc", kPC},      {"PC", kPC},
    {"pcr", kPC},     {"PCR", kPC},     {"ccr", kCCR},    {"CCR", kCCR},
    {"ccrw", kCCR},   {"CCRW", kCCR},   {"DPAGE", kDPage}, {"RPAGE", kDPage},
    {"EPAGE", kEPage}, {"PPAGE", kPPage}, {"GPAGE", kGPage},
};
static_assert(std::size(kRegisterNames) == kRegisterNameCount);

bool starts_comment(std::string_view s, size_t i) {
    return i < s.size() && (s[i] == ';' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/'));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::span<const RegisterName> register_name_table() { return kRegisterNames; }

const char* register_name(uint32_t mask) {
    for (const auto& r : kRegisterNames)
        if (r.mask == mask) return r.name;
    return nullptr;
}

OperandUse analyse_operands(std::string& text, const MnemonicInfo& info) {
    OperandUse use;
    use.reads = info.reads & ~kRegList;
    use.writes = info.writes & ~kRegList;
    const bool register_list = info.reads & kRegList;
    int register_count = 1;
    uint32_t list_reads = 0, list_writes = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && is_blank(text[i])) ++i;
        if (i >= n || starts_comment(text, i)) break;
        char c = text[i];
        // An immediate is skipped up to its comma, so a symbol in it is not taken for a register.
        if (c == '#') {
            while (i < n && text[i] != ',' && !starts_comment(text, i)) ++i;
            continue;
        }
        if (c == ',' || c == '[' || c == ']') {
            ++i;
            continue;
        }
        bool stepped = false;
        if (c == '+' || c == '-') {
            stepped = true;
            ++i;
        }
        size_t start = i;
        while (i < n && text[i] != ',' && text[i] != ']' && !is_blank(text[i]) && !starts_comment(text, i))
            ++i;
        size_t end = i;
        // In "1,x+" the sign is cut off so that "x" matches, and stepped makes X written as well
        // as read.
        if (end > start && (text[end - 1] == '+' || text[end - 1] == '-')) {
            stepped = true;
            --end;
        }
        std::string_view token(text.data() + start, end - start);
        for (const auto& row : kRegisterNames) {
            if (token != row.name) continue;
            uint32_t m = row.mask;
            if (register_list) {
                // Odd names are sources, even ones destinations: "tfr d,y" reads D and writes Y.
                if (register_count % 2) list_reads |= m; else list_writes |= m;
                ++register_count;
            } else if (m & kPages) {
                size_t j = i;
                while (j < n && is_blank(text[j])) ++j;
                bool more = j < n && !starts_comment(text, j);
                // A load reads the page register, and a memory write reads it when more operand
                // text follows, as in "PPAGE,1,x"; otherwise it is the destination.
                if ((use.writes & kLoad) || ((use.writes & kMem) && more)) use.reads |= m;
                else use.writes |= m;
            } else {
                use.reads |= m;
                if (stepped) use.writes |= m;
            }
            // Lowering keeps the length, so the scan positions stay valid. Page names are left
            // alone because the table holds them in upper case only.
            if (!(m & kPages))
                for (size_t k = start; k < end; ++k)
                    text[k] = char(std::tolower(static_cast<unsigned char>(text[k])));
            break;
        }
    }
    use.stop = i;
    if (register_list) {
        if ((info.writes & ~0u) == (kPC | kBranch | kRegList)) {
            list_writes |= list_reads;  // dbeq, dbne, ibeq, ibne count their register
        } else if (info.name[0] == 'e') {
            uint32_t both = list_reads | list_writes;  // exg
            list_reads = list_writes = both;
        }
        use.reads |= list_reads;
        use.writes |= list_writes;
    }
    return use;
}
