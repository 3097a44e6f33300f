/*
 * Turns variable and type records into C-like text, converts values for casts and sizeof, and
 * prints source lines, with their machine code if asked. A type is a basic type plus derivation
 * levels, and each pointer or array level has a word in the descriptor; declarator reads these
 * words in step with the levels, and add_pointer_levels keeps them in step when a cast adds some.
 * PrintSourceRange first settles a file name and line limits, then uses OwnLines and node_holding
 * to match lines to the debug nodes whose code follows them. Nothing is kept here between calls.
 */
#include "debugger/kernel/descriptions.h"

#include <cmath>
#include <optional>
#include <set>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/listing.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/value_block.h"
#include "debugger/target/calling_convention.h"

namespace {

// Nested structures expanded by DescribeTypeFully at most this deep.
constexpr int MAX_EXPANSION_DEPTH = 8;

// An unknown code gives an empty string, so the descriptions can join the result without a test.
std::string type_name(uint8_t code)
{
    const BasicTypeRow* row = FindBasicType(code);
    return row != nullptr ? row->name : "";
}

std::string class_word(uint8_t code)
{
    const char* word = StorageClassWord(code);
    return word != nullptr ? word : "";
}

// The name with the level texts around it, outermost level first.
std::string declarator(const VariableRecord& v, const std::string& name)
{
    std::string text = name;
    // Pointer and array levels each use up one descriptor word, starting at this index; function
    // levels use none. Advancing the index for the wrong kind of level would shift every later
    // array size and qualifier.
    size_t word = LevelWordIndex(v.type);
    for (int i = 0; i < MAX_DERIVATION_LEVELS; ++i) {
        uint32_t level = DerivationLevel(v.type, i);
        if (level == LEVEL_NONE)
            break;
        // A descriptor with too few words reads as 0 here instead of past its end.
        uint32_t w = word < v.descriptor.words.size() ? v.descriptor.words[word] : 0;
        if (level == LEVEL_POINTER) {
            text = PointerQualifier(w) + text;
            ++word;
        } else if (level == LEVEL_ARRAY) {
            text += "[" + std::string(FormatDecimal(static_cast<int32_t>(w))) + "]";
            ++word;
        } else {
            // Wrapping what has been built so far keeps it together as the thing called: a name f
            // with one function level becomes "(f)()". An array level of 3 on a name a gives
            // "a[3]", and a pointer level after it puts its qualifier in front of that.
            text = "(" + text + ")()";
        }
    }
    return text;
}

std::string tag_of(const VariableRecord& v)
{
    return IsTaggedType(BasicTypeOf(v.type)) && v.descriptor.tag != nullptr ? v.descriptor.tag->tag : std::string();
}

// Builds the text from the inside out, the declarator first, then the tag, then the class and type
// words in front. The name is left out: for a member the recursive call's caller appends it, and
// for the outermost variable nobody here does.
std::string describe_fully(const VariableRecord& v, int indent, int depth)
{
    std::string text = " " + declarator(v, "");
    const std::string tag = tag_of(v);
    if (!tag.empty())
        text = tag + text;
    text = class_word(v.storageClass) + type_name(BasicTypeOf(v.type)) + " " + text;
    const uint8_t code = BasicTypeOf(v.type);
    StructTypeRecord* s = v.descriptor.tag;
    // Any derivation counts, not just a pointer, so arrays of structures and functions returning
    // them stay unexpanded as well. A structure holding a pointer to its own type therefore does
    // not recurse.
    const bool through_pointer = CountTypeDerivations(v.type) > 0;
    if ((code == TYPE_STRUCT || code == TYPE_UNION) && s != nullptr && s->memberCount != 0 && !through_pointer &&
        depth < MAX_EXPANSION_DEPTH) {
        text += "{";
        // The column at which further members line up. The text length already includes the brace:
        // at indent 0 a text of 10 characters gives 15 + 10 = 25, and a nested structure with 12
        // characters then gets 25 + 6 + 12 = 43.
        const int n = (indent != 0 ? indent + 6 : 15) + static_cast<int>(text.size());
        const std::string blanks(static_cast<size_t>(n), ' ');
        // Both bounds are needed, since memberCount and the members actually held are separate
        // numbers. The first member stays on the line of the brace, the others start new lines.
        for (uint32_t i = 0; i < s->memberCount && i < s->members.size(); ++i) {
            const VariableRecord& m = s->members[i];
            text += (i == 0 ? "" : "\n" + blanks) + describe_fully(m, n, depth + 1) + m.name + ";";
        }
        text += "\n" + blanks + "}";
    }
    return text;
}

}  // namespace

std::string SpecialRegisterName(uint32_t value) { return value == 1 ? "timing register $time" : "????? "; }

std::string DescribeVariable(const VariableRecord& v)
{
    if (v.storageClass == SC_PROCREG)
        return "machine register " + v.name;
    if (v.storageClass == SC_KIVREG)
        return SpecialRegisterName(v.value);
    // A variable without a tag gets two spaces in a row here, because both separators are written
    // regardless; DescribeVariableBrief leaves the second one out.
    return class_word(v.storageClass) + type_name(BasicTypeOf(v.type)) + " " + tag_of(v) + " " + declarator(v, v.name);
}

std::string DescribeVariableBrief(const VariableRecord& v)
{
    if (v.storageClass == SC_PROCREG)
        return "machine register " + v.name;
    if (v.storageClass == SC_KIVREG)
        return SpecialRegisterName(v.value);
    std::string name = v.name;
    // The whole type is compared, so only a bit field without derivation levels gets the suffix.
    // The number is the low byte of the first descriptor word: 0x0503 adds ":3", and no words add
    // ":0".
    if (v.type == TYPE_CHAR_BITFIELD || v.type == TYPE_SHORT_BITFIELD || v.type == TYPE_BITFIELD ||
        v.type == TYPE_LONG_BITFIELD)
        name += ":" + std::string(FormatDecimal(v.descriptor.words.empty() ? 0 : v.descriptor.words[0] & 0xFF));
    std::string tag = tag_of(v);
    return (v.storageClass == SC_FIXEXT ? std::string() : class_word(v.storageClass)) + type_name(BasicTypeOf(v.type)) +
           " " + (tag.empty() ? "" : tag + " ") + declarator(v, name);
}

std::string DescribeTypeFully(const VariableRecord& variable, int indent) { return describe_fully(variable, indent, 0); }

// Looks only at the basic type; the caller has to deal with derivation levels itself. A result of
// 0 makes ApplyCastType refuse the cast.
uint32_t TypedefCastFlags(uint8_t basicType)
{
    switch (basicType) {
    case TYPE_SCHAR: return CAST_CHAR | CAST_SIGNED;
    case TYPE_CHAR:
    case TYPE_UCHAR: return CAST_CHAR;
    case TYPE_SHORT: return CAST_SHORT;
    case TYPE_USHORT: return CAST_SHORT | CAST_UNSIGNED;
    case TYPE_INT: return CAST_INT;
    case TYPE_UINT: return CAST_INT | CAST_UNSIGNED;
    case TYPE_LONG: return CAST_LONG;
    case TYPE_ULONG: return CAST_LONG | CAST_UNSIGNED;
    case TYPE_FLOAT: return CAST_FLOAT;
    case TYPE_DOUBLE: return CAST_DOUBLE;
    case TYPE_STRUCT: return CAST_STRUCT;
    case TYPE_UNION: return CAST_UNION;
    case TYPE_ENUM: return CAST_ENUM;
    case TYPE_VOID: return CAST_VOID;
    default: return 0;
    }
}

namespace {

constexpr uint32_t TAGGED = CAST_STRUCT | CAST_UNION | CAST_ENUM;

void add_pointer_levels(ValueBlock& value, int levels)
{
    for (int i = 0; i < levels; ++i) {
        // When the last level slot is taken the type is full, and the remaining pointer levels are
        // dropped without notice.
        if (DerivationLevel(value.type, MAX_DERIVATION_LEVELS - 1) != LEVEL_NONE)
            break;
        // The index is taken before the type changes, and the new zero word goes in front of the
        // existing level words. Without it declarator would read an array's size as the new
        // pointer's word. The clamp allows for a descriptor that holds fewer words than the index.
        size_t at = LevelWordIndex(value.type);
        value.type = AddDerivationLevel(value.type, LEVEL_POINTER);
        auto& words = value.descriptor.words;
        words.insert(words.begin() + static_cast<long>(std::min(at, words.size())), 0u);
    }
}

int32_t integer_of(const ValueBlock& v) { return v.integerValue(); }

}  // namespace

// Returns false for a cast it does not support, and each such return comes before the first write,
// so the value is then unchanged. Casts to an enumeration are done first, casts to tagged types
// take over the entry's type and descriptor, and the others build a new type from the flags. On
// success the storage class is cleared.
bool ApplyCastType(uint32_t flags, ValueBlock& value, const VariableRecord* typeEntry, int pointerLevels)
{
    // A value cast to an enumeration (its tag or a typedef of it) takes
    // the enumeration's type, converted to the width of its integer type.
    if (typeEntry != nullptr && pointerLevels == 0 && (flags == CAST_ENUM || flags == CAST_TYPEDEF) &&
        typeEntry->type >= TYPE_ENUM && typeEntry->type <= TYPE_LONG_ENUM) {
        // The number is read while the old type is still in place. Cast to a char enumeration, 300
        // becomes 300 - 256 = 44; to one of the default width, 40000 becomes 40000 - 65536 =
        // -25536.
        const int32_t n = integer_of(value);
        switch (typeEntry->type) {
        case TYPE_CHAR_ENUM: value.value.integer = static_cast<int8_t>(n); break;
        case TYPE_LONG_ENUM: value.value.integer = n; break;
        default: value.value.integer = static_cast<int16_t>(n); break;
        }
        value.type = typeEntry->type;
        value.descriptor = typeEntry->descriptor;
        value.pointerInfo = typeEntry->pointerInfo;
        value.storageClass = 0;
        return true;
    }
    // A structure or union cannot be the result of a cast, only a pointer to one. An enumeration
    // gets this far without pointer levels only when no entry of an enumeration type came with it.
    if ((flags & TAGGED) != 0 && pointerLevels == 0)
        return false;
    if (flags == CAST_TYPEDEF) {
        if (typeEntry == nullptr)
            return false;
        const uint32_t t = typeEntry->type;
        if ((t == TYPE_STRUCT || t == TYPE_UNION || t == TYPE_ENUM) && pointerLevels == 0)
            return false;
        if (DerivationLevel(t, 0) == LEVEL_ARRAY && pointerLevels == 0)
            return false;
        // From here on a typedef is handled as if its basic type had been written in the cast.
        flags = TypedefCastFlags(BasicTypeOf(t));
        if (flags == 0)
            return false;
        // An untagged type is rebuilt below from its basic type, so the typedef's own levels must
        // be added to those of the cast: one star on a typedef of a char pointer makes 1 + 1 = 2.
        // A tagged type copies the entry's type with its levels included, and counting them here
        // would add them twice.
        if ((flags & TAGGED) == 0)
            pointerLevels += CountTypeDerivations(t);
    }
    if ((flags & TAGGED) != 0) {
        // The tagged branch changes only the type and leaves the number as it is, so a floating
        // value, whose number is not in the integer slot, is refused.
        if (typeEntry == nullptr || value.type == TYPE_FLOAT || value.type == TYPE_DOUBLE)
            return false;
        value.type = typeEntry->type;
        value.descriptor = typeEntry->descriptor;
        value.pointerInfo = typeEntry->pointerInfo;
        add_pointer_levels(value, pointerLevels);
        value.storageClass = 0;
        return true;
    }
    // The first matching flag decides, from char down to double, which is what remains when no
    // other flag is set.
    uint32_t type;
    const bool is_unsigned = (flags & CAST_UNSIGNED) != 0;
    if ((flags & CAST_CHAR) != 0)
        type = (flags & CAST_SIGNED) != 0     ? TYPE_SCHAR
               : is_unsigned                  ? TYPE_UCHAR
               : Tables().plainCharUnsigned ? TYPE_UCHAR
                                              : TYPE_SCHAR;  // plain char as the program was compiled
    else if ((flags & CAST_SHORT) != 0)
        type = is_unsigned ? TYPE_USHORT : TYPE_SHORT;
    else if ((flags & CAST_INT) != 0)
        type = is_unsigned ? TYPE_UINT : TYPE_INT;
    else if ((flags & CAST_LONG) != 0)
        type = is_unsigned ? TYPE_ULONG : TYPE_LONG;
    else if ((flags & CAST_VOID) != 0)
        type = TYPE_VOID;
    else
        type = (flags & CAST_FLOAT) != 0 ? TYPE_FLOAT : TYPE_DOUBLE;
    if (pointerLevels == 0) {
        // A pointer converts as the program converts it: from the number
        // it holds (a far one's page and offset, a global one's global
        // address or offset), not from the address the debugger names its
        // object by.
        if (DerivationLevel(value.type, 0) == LEVEL_POINTER)
            value.value.integer =
                static_cast<int32_t>(PointerOfAddress(static_cast<uint32_t>(value.value.integer), value.levelWord()));
        // Recorded before the switch writes to the value. The old type also has to stay in place
        // until the switch is done, as the conversions read it.
        const bool was_floating = value.floating();
        switch (type) {
        case TYPE_SCHAR: value.value.integer = static_cast<int8_t>(integer_of(value)); break;
        case TYPE_UCHAR: value.value.integer = static_cast<uint8_t>(integer_of(value)); break;
        case TYPE_SHORT: value.value.integer = static_cast<int16_t>(integer_of(value)); break;
        case TYPE_USHORT: value.value.integer = static_cast<uint16_t>(integer_of(value)); break;
        // An int of the program has 16 bits: 70000 becomes 70000 - 65536 = 4464, and -1 cast to
        // unsigned int becomes 65535.
        case TYPE_INT: value.value.integer = static_cast<int16_t>(integer_of(value)); break;
        case TYPE_UINT: value.value.integer = static_cast<uint16_t>(integer_of(value)); break;
        case TYPE_ULONG:
        case TYPE_LONG: value.value.integer = value.integerValueFor(type); break;
        case TYPE_FLOAT:
        case TYPE_DOUBLE: {
            double d = was_floating ? value.value.real : IntegerSlotAsDouble(value.type, value.value.integer);
            // Going through float drops the digits a float cannot hold, so 16777217 becomes
            // 16777216, though the slot itself is a double.
            value.value.real = type == TYPE_FLOAT ? static_cast<double>(static_cast<float>(d)) : d;
            break;
        }
        default: value.value.integer = integer_of(value); break;
        }
    } else if (value.floating()) {
        // A pointer is held in the integer slot, so a floating value must be moved there first; an
        // integer keeps its number.
        value.value.integer = integer_of(value);
    }
    value.type = type;
    // The old descriptor belongs to the old type. It is emptied before the pointer levels are
    // added, so that only their words are in it.
    value.descriptor = TypeDescriptor{};
    value.pointerInfo = 0;
    add_pointer_levels(value, pointerLevels);
    value.storageClass = 0;
    return true;
}

// Replaces the operand with a plain int holding the size. The address and symbol name are cleared
// too, so nothing of the operand is left in the result. A pointer counts 2 bytes whatever it
// points to, and a tag or typedef without an entry gives 0.
void SetSizeofResult(ValueBlock& value, const VariableRecord* typeEntry, uint32_t flags, bool isPointer)
{
    uint32_t size;
    if (isPointer) {
        size = 2;
    } else if ((flags & (TAGGED | CAST_TYPEDEF)) == 0) {
        uint32_t type = (flags & CAST_CHAR) != 0    ? TYPE_CHAR
                        : (flags & CAST_SHORT) != 0 ? TYPE_SHORT
                        : (flags & CAST_INT) != 0   ? TYPE_INT
                        : (flags & CAST_LONG) != 0  ? TYPE_LONG
                        : (flags & CAST_FLOAT) != 0 ? TYPE_FLOAT
                                                    : TYPE_DOUBLE;
        size = GetTypeSize(type, TypeDescriptor{});
    } else {
        size = typeEntry != nullptr ? GetTypeSize(*typeEntry) : 0;
    }
    value.value = ValueSlot{};
    value.value.integer = static_cast<int32_t>(size);
    value.type = TYPE_INT;
    value.address = 0;
    value.descriptor = TypeDescriptor{};
    value.pointerInfo = 0;
    value.storageClass = 0;
    value.symbolName.clear();
}

void PrintFunctionLines()
{
    FunctionFrame* frame = SelectedFrame(0);
    if (frame == nullptr || frame->function == nullptr)
        return;
    const FunctionRecord& f = *frame->function;
    const std::string file = f.file != nullptr ? f.file->name : std::string();
    const uint32_t last = frame->lastLine != 0 ? frame->lastLine : frame->line;
    for (uint32_t line = frame->line; line <= last; ++line) {
        if (!f.name.empty() && f.name[0] == '.')
            PrintText({"| ", file, ":", FormatDecimal(static_cast<int32_t>(line)), "|"});
        else
            PrintText({"| ", f.name, "():", FormatDecimal(static_cast<int32_t>(line)), "|"});
        // A line that cannot be read still gets its label, followed by empty text.
        std::optional<std::string> text = ReadSourceLine(&file, line);
        PrintText({text.value_or(""), "\n"});
        // Without this, a last line of UINT32_MAX would let the counter wrap to 0 and the loop
        // would not end.
        if (line == UINT32_MAX)
            break;
    }
}

namespace {

// Where the code of a line node ends: at the next node that begins a line,
// a function or a function's end. The nodes between (an entry, a quit, a
// call's return point) mark places inside the line's code. Without one,
// the next node of any kind; null at the end of the list.
const DebugNode* source_range_code_end(const DebugNode* n)
{
    for (const DebugNode* m = n->next; m != nullptr; m = m->next)
        if (m->kind == DK_LINE || m->kind == DK_START || m->kind == DK_ENDFN)
            return m;
    return n->next;
}

// The lines a line node's own text takes, from its line: up to the line
// before its end line (or its line alone when they are one), and not into a
// statement nested in it. A record spans its statement to the last token,
// so a loop's increment, a switch or an if with a block holds the lines of
// their body, whose statements have nodes of their own: their code is
// listed under their lines, not under every line of the body.
class OwnLines {
public:
    // Collects the lines once, so that last needs only a set lookup. The file name must be spelled
    // as in the nodes, since it is compared as text.
    explicit OwnLines(const std::string& file)
    {
        for (const DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
            if ((n->kind == DK_LINE || n->kind == DK_START || n->kind == DK_ENDFN) && n->text == file)
                starts_.insert(n->line);
    }
    uint32_t last(const DebugNode& n) const
    {
        uint32_t e = n.endLine > n.line ? n.endLine - 1u : n.line;
        const auto inner = starts_.upper_bound(n.line);
        if (inner != starts_.end() && *inner <= e)
            e = *inner - 1u;
        return e;
    }
    bool holds(const DebugNode& n, uint32_t line) const { return n.line <= line && line <= last(n); }

private:
    std::set<uint32_t> starts_;
};

// From `from`, the first line, start or end-of-function node of the file
// whose own lines hold the line.
DebugNode* node_holding(DebugNode* from, const std::string& file, uint32_t line, const OwnLines& own)
{
    for (DebugNode* n = FindLineNode(from, file, line, 0, false); n != nullptr;
         n = FindLineNode(n->next, file, line, 0, false))
        if (own.holds(*n, line))
            return n;
    return nullptr;
}

}  // namespace

void PrintSourceRange(const LocationSpec& location, bool withCode)
{
    // A last line of 0 means no upper limit; the listing then runs until a line cannot be read.
    // This remains so for a whole file that has no record.
    uint32_t first = 1, last = 0;
    if (location.line != 0) {
        first = location.line;
        last = location.endLine != 0 && location.endLine >= location.line ? location.endLine : location.line;
    }
    std::string file;
    auto limit = [&](uint32_t low, uint32_t high) {
        if (first < low || first > high)
            first = low;
        if (last < low || last > high)
            last = high;
    };
    if (location.fileName) {
        file = *location.fileName;
        if (SourceFileRecord* f = FindSourceFile(file)) {
            limit(f->firstLine, f->lastLine);
            file = f->name;  // the name it was compiled under
        }
    } else if (location.functionName) {
        FunctionRecord* f = FindFunctionByName(*location.functionName, nullptr);
        if (f == nullptr) {
            PrintError({*location.functionName, "(): ", GetMessageText(76), "\n"});
            return;
        }
        limit(f->firstLine, f->lastLine);
        file = f->file != nullptr ? f->file->name : std::string();
    } else {
        FunctionFrame* frame = SelectedFrame(0);
        // A line without a file or function refers to the file of the selected frame, so it needs
        // both a line and a frame with a known file.
        if (location.line == 0 || frame == nullptr || frame->function == nullptr || frame->function->file == nullptr) {
            PrintError({GetMessageText(32), "\n"});
            return;
        }
        file = frame->function->file->name;
    }
    auto print_line = [&](uint32_t b) {
        std::optional<std::string> text = ReadSourceLine(&file, b);
        if (!text)
            return false;
        PrintText({FormatDecimal(static_cast<int32_t>(b)), "  ", *text, "\n"});
        return true;
    };
    // Built only now because the file name may have been replaced above by the one the nodes
    // carry.
    const OwnLines own(file);
    for (uint32_t b = first; last == 0 || b <= last; ++b) {
        if (!print_line(b))
            break;
        if (!withCode)
            continue;
        DebugNode* n = node_holding(nullptr, file, b, own);
        if (n == nullptr)
            continue;
        // The node may begin before b when the range starts in the middle of a statement.
        const uint32_t d = n->line;
        uint32_t e = own.last(*n);
        DebugNode* walk = n;
        bool ended = false;
        // Several nodes can follow one another on the same line. The last of them decides how far
        // the source text runs, and entry and quit nodes in between are passed over.
        while (walk != nullptr && (walk->kind == DK_ENTRY || walk->kind == DK_QUIT || walk->line == d)) {
            if (walk->kind != DK_ENTRY && walk->kind != DK_QUIT)
                e = own.last(*walk);
            walk = walk->next;
        }
        if (walk == nullptr)
            ended = true;
        // A statement that runs on past the range is listed up to its end.
        if (last != 0 && e > last)
            e = last;
        for (uint32_t s = std::max(d, b) + 1; s <= e && !ended; ++s)
            if (!print_line(s))
                break;
        const DebugNode* end = source_range_code_end(n);
        if (end == nullptr)
            break;
        ListInstructionRange(n->address, end->address);
        bool stop = false;
        // The same line can have code in other places, such as a loop's increment; each further
        // piece is listed after an empty line.
        for (DebugNode* m = node_holding(n->next, file, b, own); m != nullptr;
             m = node_holding(m->next, file, b, own)) {
            end = source_range_code_end(m);
            if (end == nullptr) {
                // The break leaves only the inner loop, so the flag carries the end of the listing
                // outwards.
                stop = true;
                break;
            }
            PrintText({"\n"});
            ListInstructionRange(m->address, end->address);
        }
        if (stop || ended)
            break;
        // The lines up to e are already printed; the loop's own increment then moves to the one
        // after them.
        if (e > b)
            b = e;
    }
    // The listing loop is left by break and not by return, so this closing call is made however it
    // ended.
    ReadSourceLine(nullptr, 0);
}
