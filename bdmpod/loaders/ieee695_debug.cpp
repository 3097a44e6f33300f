// The debug part (types, modules with their functions and variables, line
// numbers) and the external part (global symbols) of an IEEE-695 module.
#include <array>
#include <vector>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/ieee695_reader.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders::ieee695 {

namespace {

// Levels run from 1 to 256, with 0 for outside any block, so the arrays have 257 places. Both
// walks test the limit before they count up, which keeps 256 the highest index used.
constexpr uint16_t kMaxLevels = 256;

// One walk serves all blocks of a debug section. module_walk resets level and open_scope, and
// line_walk resets line_level; the per-level arrays are written when a level is entered, before
// they are read.
struct DebugWalk {
    uint16_t level = 0;
    // Start address of the innermost open block, 0 at module level; new symbols get it as their
    // scope start.
    int32_t open_scope = 0;
    std::array<int32_t, kMaxLevels + 1> block_start{};
    // Per level, the symbols whose scope ends with that level's block.
    std::array<std::vector<DebugSymbol*>, kMaxLevels + 1> scope_list;
    uint16_t frame_size = 0;
    uint16_t line_level = 0;
    int32_t current_file = 0;
    std::array<int32_t, kMaxLevels + 1> file_of_level{};
};

bool fail(uint8_t code) { return Fail(code); }

// The frame item a function or stack variable carries: the stack size.
std::unique_ptr<ExtraInfoItem> frame_item(uint16_t frame_size)
{
    auto item = std::make_unique<ExtraInfoItem>();
    item->kind = 1;
    // Low byte first: 0x0124 becomes 24 01.
    item->bytes = {static_cast<uint8_t>(frame_size & 0xFF), static_cast<uint8_t>(frame_size >> 8)};
    return item;
}

// The symbol of the last NN name, ATN attribute and type and SymbolValue.
bool put_symbol(DebugWalk& w)
{
    // The return value is true even on failure, which is reported through reader.last_result. The
    // scope end is stored as -1 until the enclosing block's end record supplies it; at level 0 it
    // stays -1.
    uint16_t attribute = reader.atn_attribute;
    bool stored = PutDebugSymbol(static_cast<uint8_t>(attribute), 1, reader.atn_type, nullptr, w.open_scope, -1,
                                 reader.symbol_value, {}, reader.last_name,
                                 attribute == 1 ? frame_item(w.frame_size) : nullptr);
    if (!stored) {
        reader.last_result = false;
        return true;
    }
    DebugSymbol* symbol = GetLastSymbol();
    // Attributes 3 to 8 and 19 are also entered by address; 1, 2 and 10, for instance, are not.
    if (((attribute >= 3 && attribute <= 8) || attribute == 19) && !PutDebugAddress(reader.symbol_value, symbol))
        reader.last_result = false;
    // The list holds pointers to stored symbols, which must stay valid until the block ends and
    // their scope_end is written.
    if (w.level != 0)
        w.scope_list[w.level].push_back(symbol);
    return true;
}

bool is_miscellaneous(uint16_t attribute) { return attribute >= 62 && attribute <= 64; }

void attribute_step(DebugWalk& w)
{
    // An attribute record is tried first. Inside a block, attributes 1, 2 and 10 carry their value
    // themselves and are stored at once; others, such as 3, wait for an assignment record, whose
    // value is combined with the attribute and type still in the reader. At module level the
    // assignment may be taken in the same step.
    bool atn = GetAtn(true);
    if (atn && w.level != 0) {
        switch (reader.atn_attribute) {
        case 1:
        case 2:
        case 10:
            reader.symbol_value = reader.atn_values[0];
            put_symbol(w);
            break;
        // With index 0 the value is an offset that moves the last symbol's scope start: 0x1000
        // with 0x20 becomes 0x1020. The unsigned sum avoids signed overflow. Another index stores
        // a symbol.
        case 9:
            if (reader.atn_index == 0) {
                if (DebugSymbol* last = GetLastSymbol())
                    last->scope_start = static_cast<int32_t>(static_cast<uint32_t>(last->scope_start) +
                                                             static_cast<uint32_t>(reader.atn_values[0]));
            } else {
                put_symbol(w);
            }
            break;
        case 62:
        case 63:
        case 64:
            reader.last_result = SkipMiscellaneous(reader.misc_count);
            break;
        default:
            break;
        }
        return;
    }
    // Only an attribute record read now counts: one left from an earlier
    // record would skip nothing here again and again.
    if (atn && is_miscellaneous(reader.atn_attribute)) {
        reader.last_result = SkipMiscellaneous(reader.misc_count);
    } else if (reader.current == 0xE2) {
        reader.last_result = GetAsn(true);
        if (reader.last_result)
            put_symbol(w);
    }
}

// A function or nested block inside a module. False ends the section.
bool block_step(DebugWalk& w)
{
    // After the block's header come frame size, type and address, in that order; each needs a
    // ReadOn to reach the next, and further numbers are skipped.
    if (!GetBb() || !GetHexNumber())
        return fail(kBadDebugBlock);
    w.frame_size = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (!GetHexNumber())
        return fail(kBadDebugBlock);
    reader.atn_type = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (!GetHexNumber())
        return fail(kBadDebugBlock);
    reader.symbol_value = reader.last_number;
    ReadOn();
    SkipNumbers();
    if (w.level >= kMaxLevels)
        return fail(kNoRoomForDebug);
    ++w.level;
    w.block_start[w.level] = reader.symbol_value;
    w.scope_list[w.level].clear();
    reader.last_result = true;
    DebugSymbol* symbol = nullptr;
    if (PutDebugSymbol(static_cast<uint8_t>(reader.block_type), 1, reader.atn_type, nullptr, w.open_scope, -1,
                       reader.symbol_value, {}, reader.block_name, frame_item(w.frame_size)))
        symbol = GetLastSymbol();
    if (symbol == nullptr || !PutDebugAddress(reader.symbol_value, symbol))
        reader.last_result = false;
    // A nested block's symbol ends with its parent, so it joins the parent's list. At level 1
    // there is no parent block and the scope end stays -1.
    if (w.level >= 2 && symbol != nullptr)
        w.scope_list[w.level - 1].push_back(symbol);
    w.open_scope = reader.symbol_value;
    if (!reader.last_result)
        return fail(kBadDebugBlock);
    return true;
}

// Reads records until an end record at level 0, which it leaves current for the caller to step
// past. Steps report through last_result; one that doesn't set it relies on its still being true,
// as a false one ends the walk.
bool module_walk(DebugWalk& w)
{
    w.level = 0;
    w.open_scope = 0;
    for (;;) {
        // A module cut short by the end of the file is no module.
        if (reader.read_count == 0)
            return fail(kBadDebugBlock);
        switch (reader.current) {
        case 0xF0:
            reader.last_result = GetNn();
            break;
        case 0xF1:
        case 0xE2:
            attribute_step(w);
            // Leaves at once so that the general failure below doesn't replace this error.
            if (GetLoadError() == kNoRoomForDebug)
                return false;
            break;
        case 0xF8:
            if (!block_step(w))
                return false;
            break;
        case 0xF9:
            if (w.level == 0)
                return true;
            GetBe();
            // The number is the block's end address, written to the symbols waiting at this level.
            // When an inner block begun at 0x1040 inside one at 0x1000 ends, open_scope goes back
            // to 0x1000; when the outer one ends it becomes 0.
            reader.last_result = GetHexNumber();
            ReadOn();
            if (reader.last_result) {
                for (DebugSymbol* s : w.scope_list[w.level])
                    s->scope_end = reader.last_number;
                w.scope_list[w.level].clear();
                --w.level;
                w.open_scope = w.level != 0 ? w.block_start[w.level] : 0;
            }
            break;
        default:
            reader.last_result = false;
            break;
        }
        if (!reader.last_result)
            return fail(kBadDebugBlock);
    }
}

bool line_walk(DebugWalk& w)
{
    w.line_level = 0;
    // The caller has already read the outer block's header, so a begin byte replaces the current
    // one to run the same case; at line_level 0 that case puts the real byte back instead of
    // calling GetBb.
    uint8_t kept = reader.current;
    reader.current = 0xF8;
    bool first = true;
    for (;;) {
        if (!first && reader.read_count == 0)
            return fail(kBadDebugBlock);
        first = false;
        switch (reader.current) {
        case 0xF8:
            if (w.line_level == 0)
                reader.current = kept;
            else
                reader.last_result = GetBb();
            SkipNumbers();
            if (w.line_level >= kMaxLevels)
                return fail(kNoRoomForDebug);
            ++w.line_level;
            if (!PutDebugFile(reader.block_name))
                return fail(kNoRoomForDebug);
            w.current_file = w.file_of_level[w.line_level] = GetSourceFileCount();
            break;
        case 0xF0:
            reader.last_result = GetNn();
            break;
        case 0xF1:
            reader.last_result = GetAtn(true);
            if (reader.last_result && is_miscellaneous(reader.atn_attribute))
                reader.last_result = SkipMiscellaneous(reader.misc_count);
            break;
        case 0xE2:
            // The attribute left in the reader must be 7, with at least two values; symbol_value
            // gives the address and the first value the line.
            reader.last_result = GetAsn(true) && reader.atn_value_count >= 2 && reader.atn_attribute == 7;
            if (!PutDebugLine(static_cast<uint32_t>(reader.symbol_value), w.current_file, reader.atn_values[0]))
                reader.last_result = false;
            break;
        case 0xF9:
            reader.last_result = GetBe();
            --w.line_level;
            // The outer block's end record has been consumed by GetBe, so the caller, unlike after
            // module_walk, doesn't read on.
            if (w.line_level == 0)
                return true;
            w.current_file = w.file_of_level[w.line_level];
            break;
        default:
            reader.last_result = false;
            break;
        }
        if (!reader.last_result)
            return fail(kBadDebugBlock);
    }
}

}  // namespace

namespace {

// Reads blocks one after another from wvar[4]. A byte that begins no block, or the end of the
// file, ends the section with true; false means no open file or a failed block.
bool read_debug_section()
{
    SetLoadError(0);
    if (!reader.file_open) {
        TraceLine("Error - IEEE695 File is not open");
        return false;
    }
    reader.last_result = true;
    // Adds up the block lengths to tell where the next block should begin: from 0x200, a block of
    // 0x80 gives 0x280. A mismatch is only traced, but the skip of block type 10 seeks by it.
    int64_t block_end = reader.wvar[4];
    if (TraceEnabled())
        TraceLine("Seeking to IEEE WVAR[4] Section - File byte location $" +
                  TraceHex32(static_cast<uint32_t>(reader.wvar[4])));
    SeekTo(reader.wvar[4]);
    ReadOn();
    auto walk = std::make_unique<DebugWalk>();
    for (;;) {
        if (TraceEnabled() && reader.read_count != 0 && reader.file.Position() - 1 != block_end)
            TraceLine("Warning. Current File position is $" +
                      TraceHex32(static_cast<uint32_t>(reader.file.Position() - 1)) + " and should be $" +
                      TraceHex32(static_cast<uint32_t>(block_end)));
        if (reader.read_count == 0 || !GetBb()) {
            TraceLine("Character is not BeginBlock. End of debug Section.");
            return true;
        }
        if (TraceEnabled())
            TraceLine("Block type $" + TraceHex32(static_cast<uint32_t>(reader.block_type)) + " found. (Length = $" +
                      TraceHex32(static_cast<uint32_t>(reader.block_length)) + ").");
        block_end += reader.block_length;
        switch (reader.block_type) {
        case 1:
        case 2:
            while (reader.current != 0xF9) {
                if (!GetNn() || !GetTy())
                    return fail(kBadDebugBlock);
                if (!PutDebugType(reader.last_name, reader.ty_index, reader.ty_code,
                                  std::span<const uint8_t>(reader.type_bytes.data(), reader.type_byte_count)))
                    return fail(kNoRoomForDebug);
            }
            ReadOn();
            break;
        case 3:
            if (!module_walk(*walk))
                return false;
            ReadOn();
            break;
        case 5:
            if (!line_walk(*walk))
                return false;
            break;
        case 10:
            // With a length the block is passed over by seeking. Without one, begin and end bytes
            // are counted, from 1 for the header already read; the ReadOn after each count also
            // moves past the last end byte, and a failed read stops the loop.
            if (reader.block_length != 0) {
                if (TraceEnabled())
                    TraceLine("Skipping Assembly Module. Seeking to byte $" +
                              TraceHex32(static_cast<uint32_t>(block_end)));
                SeekTo(block_end);
                ReadOn();
            } else {
                int nesting = 1;
                do {
                    if (reader.current == 0xF8)
                        ++nesting;
                    else if (reader.current == 0xF9)
                        --nesting;
                    if (!ReadOn())
                        break;
                } while (nesting != 0);
            }
            break;
        default:
            return fail(kBadDebugBlock);
        }
    }
}

bool read_externals_section()
{
    // A symbol takes two records beyond its name, one for the attribute and type and one for the
    // value. pending marks that the first has been seen; the second stores the symbol under the
    // last name read. The end of the file counts as a normal end.
    if (!reader.file_open) {
        TraceLine("Error - IEEE695 File is not open");
        return false;
    }
    bool go = true;
    bool pending = false;
    if (TraceEnabled())
        TraceLine("Seeking to IEEE WVAR[3] Section - File byte location $" +
                  TraceHex32(static_cast<uint32_t>(reader.wvar[3])));
    SeekTo(reader.wvar[3]);
    ReadOn();
    while (go) {
        if (reader.read_count == 0)
            return true;
        bool paired_record = false;
        bool pair = false;
        switch (reader.current) {
        case 0xE8:
            GetNi();
            // Drops a half-read pair, so one external's value isn't joined to another's attribute.
            pending = false;
            break;
        case 0xF0:
            GetNn();
            break;
        case 0xF1:
            paired_record = true;
            // The lead byte is passed first because the next one selects the form: 0xC9 for I,
            // 0xCE for N, 0xD8 for X. That is why the readers get false here where the module
            // walk, still on the lead byte, passes true.
            ReadOn();
            if (reader.current == 0xC9) {
                GetAti(false);
                pair = true;
            } else if (reader.current == 0xCE) {
                GetAtn(false);
                if (is_miscellaneous(reader.atn_attribute) && !SkipMiscellaneous(reader.misc_count))
                    go = false;
            } else if (reader.current == 0xD8) {
                TraceLine("Warning - ASX Ignored.");
                ReadOn();
                SkipNumbers();
            } else {
                TraceLine("Error - AT type is not I.");
                go = false;
            }
            break;
        case 0xE2:
            paired_record = true;
            ReadOn();
            if (reader.current == 0xC9) {
                GetAsi();
                pair = true;
            } else if (reader.current == 0xCE) {
                GetAsn(false);
            } else {
                if (TraceEnabled())
                    TraceLine("Error - AS Type was not I it was $" + TraceHex8(reader.current));
                go = false;
            }
            break;
        case 0xE9:
            TraceLine("Warning - NX Not Supported.");
            ReadOn();
            if (!GetHexNumber()) {
                TraceLine("Error - While reading NX index value.");
                return false;
            }
            ReadOn();
            if (!GetStr()) {
                TraceLine("Error - While reading NX String Name.");
                return false;
            }
            ReadOn();
            break;
        case 0xF4:
            TraceLine("Warning - WX Values Ignored.");
            ReadOn();
            SkipNumbers();
            break;
        default: {
            // The part is taken to end where another begins, so an unknown byte at a position held
            // in wvar is a normal stop. The position is one past current, hence the 1.
            int64_t at = reader.file.Position() - 1;
            for (int32_t part : reader.wvar)
                if (at == part)
                    go = false;
            if (go) {
                if (TraceEnabled())
                    TraceLine("Error - Unknown Character Detected($" + TraceHex8(reader.current) + ").");
                PrintMessageLine("External Section Error - Unknown Character Detected($" + ByteToHex(reader.current) +
                                 ").");
                return false;
            }
            break;
        }
        }
        if (paired_record && go) {
            if (pending) {
                pending = false;
                // Stored with scope 0 to -1, as for symbols at module level. Only attributes 8 and
                // 19 get an address entry, and only once the symbol itself is stored.
                if (PutDebugSymbol(static_cast<uint8_t>(reader.ati_attribute), 1, reader.ati_type, nullptr, 0, -1,
                                   reader.symbol_value, {}, reader.last_name, nullptr) &&
                    (reader.ati_attribute == 8 || reader.ati_attribute == 19))
                    PutDebugAddress(reader.symbol_value, GetLastSymbol());
                TraceLine("Done reading ATI/ASI value in Externals Section.");
            } else if (pair) {
                pending = true;
            }
        }
    }
    return true;
}

}  // namespace

bool ReadDebugSection()
{
    TraceEnter("Function DEBUG_READ_DEBUG_SECTION ...");
    // The work sits in a separate function so that the trace block is closed whichever way it
    // returns.
    bool read = read_debug_section();
    TraceLeave();
    return read;
}

bool ReadExternalsSection()
{
    TraceEnter("Beginning to read externals section...");
    bool read = read_externals_section();
    TraceLeave();
    return read;
}

}  // namespace bdmpod::loaders::ieee695
