/*
 * Takes an object or linked file held in memory, writes its section bytes to the target and fills
 * the debugger's tables of sections, symbols and modules. LoadObjectFile runs the steps in a fixed
 * order: parse, sections, run-time addresses, size symbols, modules and symbols, debug records.
 * The later steps use the physical address gathered for each section by the earlier ones. The
 * parsed file stays in open_object, so its .debug bytes can still be fetched afterwards.
 * ResetLoadTables clears what an earlier load left; LoadObjectFile does not call it.
 */
#include "debugger/kernel/object_loader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "debugger/kernel/debug_records.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "tools/asm/object_reader.h"

namespace {

// Owns the bytes that debugSection() spans point into. It stays set after a failed load too, until
// it is closed or the next load replaces it.
std::unique_ptr<LoadedObjectFile> open_object;

constexpr uint32_t LARGE_SECTION = 2048;
constexpr uint32_t LARGE_CHUNK = 512;

// One initialisation record: a section's run-time address.
struct InitRecord {
    // Counted from 0, one less than the segment number in the file, so it matches
    // LoadedSection::index.
    size_t index;
    uint32_t physical;
};

void object_read_error(const std::string& what)
{
    PrintError({GetMessageText(8), " ", what, "\n"});
}

bool in_page_window(uint32_t address) { return address >= 0x8000 && address <= 0xBFFF; }

// Whether the C parser's lines of an information section ("vpm12 V...:"
// and its options, one line per compiled file) all have options that
// pass the test; a program without such a line passes none.
template <typename Test>
bool all_parser_lines(std::span<const uint8_t> info, Test test)
{
    // The section is a run of NUL-terminated strings; the last one may also end with the section.
    bool any = false, all = true;
    size_t at = 0;
    while (at < info.size()) {
        size_t end = at;
        while (end < info.size() && info[end] != 0)
            ++end;
        const std::string line(info.begin() + static_cast<std::ptrdiff_t>(at), info.begin() + static_cast<std::ptrdiff_t>(end));
        if (line.rfind("vpm12 ", 0) == 0) {
            any = true;
            // The options start at the colon; a line without one yields a single blank. The blank
            // added at the end lets the last option match too: "vpm12 V: -f -u" becomes ": -f -u
            // ", in which " -u " is found.
            const std::string options = line.substr(std::min(line.find(':'), line.size())) + " ";
            all = all && test(options);
        }
        at = end + 1;
    }
    return any && all;
}

// Plain char is unsigned (-u); without such a line it is signed.
bool plain_char_unsigned(std::span<const uint8_t> info)
{
    return all_parser_lines(info, [](const std::string& options) { return options.find(" -u ") != std::string::npos; });
}

// A float argument is pushed as a double (neither single precision floats,
// -f, nor arguments passed as declared, -nw).
bool float_arguments_widened(std::span<const uint8_t> info)
{
    return all_parser_lines(info, [](const std::string& options) {
        return options.find(" -f ") == std::string::npos && options.find(" -nw ") == std::string::npos;
    });
}

// The sums and first addresses of the sections with a meaning of their own.
struct SectionSums {
    // Set by the first section of the name only, while size adds up all of them.
    std::optional<uint32_t> address;
    uint32_t size = 0;
};

}  // namespace

std::span<const uint8_t> LoadedObjectFile::debugSection() const
{
    // The offset is tested before the subtraction, which could otherwise wrap. A section that does
    // not fit in the file gives an empty span, which LoadObjectFile recognises by its size.
    if (debugSectionOffset == 0 || debugSectionOffset > bytes.size() ||
        bytes.size() - debugSectionOffset < debugSectionSize)
        return {};
    return std::span<const uint8_t>(bytes).subspan(debugSectionOffset, debugSectionSize);
}

const LoadedObjectFile* OpenObjectFile() { return open_object.get(); }
void CloseObjectFile() { open_object.reset(); }

uint32_t GetObjectLong(const uint8_t* b)
{
    // Each byte is widened before its shift, as a first byte of 0x80 or more would not fit a
    // signed int after a shift by 24.
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

uint16_t GetObjectWord(const uint8_t* b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }

// The result carries the page in bits 16-23 and a window address below. Physical 0x1C000 with
// logical 0x8000 has page 0x070000 and gives 0x078000. With logical 0x1234, outside the window,
// the offset is moved into it: 0x079234. Equal addresses outside the window are returned
// unchanged.
uint32_t SectionTargetAddress(uint32_t physical, uint32_t logical)
{
    // An HCS12X program's paged RAM and EEPROM load at their global
    // addresses, through their windows (not as flash pages).
    if (Tables().globalAddresses && physical != logical && !in_page_window(logical)) {
        for (const GlobalArea& area : GlobalAreas())
            if (physical >= area.first && physical < area.end)
                return ProgramGlobalAddress(physical);
    }
    uint32_t page = PageOfPhysical(physical);
    if (in_page_window(logical))
        return page | logical;
    if (physical != logical)
        return page | (0x8000 + (logical & 0x3FFF));
    return physical;
}

uint32_t LoadChunkSize(uint32_t size)
{
    // Small sections go in about eight steps, rounded up to an even size: 2048 bytes give 256, 24
    // bytes give 3 and so 4. Below 8 bytes the section is one chunk; 2049 bytes already use the
    // fixed 512.
    if (size > LARGE_SECTION)
        return LARGE_CHUNK;
    uint32_t eighth = size / 8;
    if (eighth == 0)
        return size;
    return (eighth + 1) & ~1u;
}

int LoadSectionContents(std::span<const uint8_t> data, uint32_t address)
{
    Target().SetLoadWriteFlag();
    uint32_t chunk = LoadChunkSize(static_cast<uint32_t>(data.size()));
    for (size_t done = 0; done < data.size();) {
        // Tested before each chunk, so a cancelled load stops between two writes; what was written
        // before stays in the target.
        if (LoadAbortRequested())
            return 0;
        size_t n = std::min<size_t>(chunk, data.size() - done);
        Frame().ShowLoadProgressStep(static_cast<uint32_t>(n));
        const std::span<const uint8_t> piece = data.subspan(done, n);
        if (!(IsGlobalAddress(address) ? WriteGlobalLoadMemory(piece, address) : Target().WriteLoadMemory(piece, address))) {
            // Only a failed write is noted, not a cancelled load: the load command ends a running
            // command file's session on this mark.
            NoteLoadWriteFailed();
            return 0;
        }
        Frame().AdvanceLoadProgress(static_cast<uint32_t>(n));
        address += static_cast<uint32_t>(n);
        done += n;
    }
    return 1;
}

void ResetLoadTables()
{
    DebugTables& t = Tables();
    t.fileNodes = t.startNodes = 0;
    t.stringRecordsPresent = false;
    t.globalAddresses = false;
    t.programCoreNamed = false;
    t.plainCharUnsigned = false;
    t.floatArgumentsWidened = false;
    t.globalDataPage = -1;
    ResetDebuggerSymbols();
    NameOrderedSymbols() = nullptr;
    FreeLoadTables();
    // The debug lists go with the records that point into them.
    FreeSymbolTables(true);
    // Spans obtained from debugSection() are invalid from here on.
    CloseObjectFile();
}

int LoadObjectFile(std::vector<uint8_t> bytes, bool symbolsOnly)
{
    open_object = std::make_unique<LoadedObjectFile>();
    LoadedObjectFile& object = *open_object;
    object.bytes = std::move(bytes);
    ObjectReadResult read = read_object_file(object.bytes, object.model);
    if (!read) {
        object_read_error(read.detail);
        return 0;
    }
    const ObjectFile& model = object.model;
    // An HCS12X program names its data by global addresses from its
    // sections on.
    Tables().globalAddresses = model.header.processor_type == kTypeHCS12X;
    // Files for other processors leave programCoreNamed as it was and tell the target nothing.
    if (model.header.processor_type == kTypeHCS12X || model.header.processor_type == kTypeHC12) {
        Tables().programCoreNamed = true;
        Target().NoteProgramCore(model.header.processor_type == kTypeHCS12X);
    }

    // The nameless first module record of a linked file carries the
    // run-time addresses of the initialised sections.
    std::vector<InitRecord> init_records;
    bool init_present = false;
    if (model.is_linked() && !model.modules.empty() && model.modules[0].name.empty()) {
        init_present = true;
        for (const ModuleSectionRecord& r : model.modules[0].sections) {
            // Segments count from 1, so 0 names no section and could not be turned into an index.
            if (r.segment == 0) {
                object_read_error(".init marker symbol");
                return 0;
            }
            init_records.push_back({static_cast<size_t>(r.segment - 1), r.physical_address});
        }
    }

    const size_t count = model.sections.size();
    // Indexed from 0 by section. It starts with the load addresses, gets the run-time addresses of
    // initialised sections below, and then supplies the pages of symbols and the addresses for the
    // debug records.
    std::vector<uint32_t> section_physical(count);
    DebugTables& tables = Tables();
    tables.sectionNames.assign(count, std::string());
    tables.sectionMarkers.assign(count, nullptr);
    SectionSums text, zpage, data, bss;
    int result = 1;

    for (size_t i = 0; i < count && result == 1; ++i) {
        const ObjectSection& section = model.sections[i];
        const SectionEntry& e = section.entry;
        uint32_t physical = e.physical_address;
        uint32_t logical = e.logical_address;
        // Without run-time records a marked section counts as staying where it is loaded, so its
        // physical address alone decides where the bytes go.
        if (!init_present && (e.name_length & kSectionInitMark) != 0)
            logical = physical;
        uint32_t size = e.data_size;
        const std::string& name = section.name;
        if (!is_debug_or_info_section(name) && size != 0) {
            LoadedSection* s = NewLoadedSection();
            s->index = static_cast<uint8_t>(i);
            s->attributes = e.attributes;
            s->name = name;
            s->physical = physical;
            s->logical = logical;
            s->fileOffset = e.data_offset;
            s->size = size;
            // The last byte, inclusive; size is not 0 here, so it never lies below the first.
            s->lastPhysical = physical + size - 1;
            LoadedSection** at = &tables.sections;
            // Keeps the list ascending by physical address; "<=" puts a section behind those
            // already there with the same address, in file order.
            while (*at != nullptr && (*at)->physical <= physical)
                at = &(*at)->next;
            s->next = *at;
            *at = s;
        }
        tables.sectionNames[i] = name;
        SectionSums* sums = name == ".text" ? &text : name == ".bsct" ? &zpage : name == ".data" ? &data
                          : name == ".bss"  ? &bss : nullptr;
        if (name == kDebugSectionName)
            object.debugSectionSize = size;
        if (sums != nullptr) {
            // The first section of a name defines its symbol; further ones only add to the size.
            // Section .bsct appears under the symbol .zpage.
            if (!sums->address) {
                sums->address = physical;
                DefineSymbol(sums == &text ? ".text" : sums == &zpage ? ".zpage" : sums == &data ? ".data" : ".bss",
                             physical);
            }
            sums->size += size;
        }
        section_physical[i] = physical;

        // Offset 0 means no bytes in the file: the section is in the tables by now, but there is
        // nothing to write.
        if (e.data_offset == 0)
            continue;
        if (name == kDebugSectionName) {
            object.debugSectionOffset = e.data_offset;
            continue;
        }
        if (name == kInfoSectionName) {
            // If the section does not fit in the file, both flags keep their earlier values and
            // the load goes on.
            if (e.data_offset <= object.bytes.size() && object.bytes.size() - e.data_offset >= size) {
                const std::span<const uint8_t> info = std::span<const uint8_t>(object.bytes).subspan(e.data_offset, size);
                tables.plainCharUnsigned = plain_char_unsigned(info);
                tables.floatArgumentsWidened = float_arguments_widened(info);
            }
            continue;
        }
        // A symbols-only load has filled the section tables by this point and skips just the
        // writing.
        if (size == 0 || symbolsOnly)
            continue;
        if (e.data_offset > object.bytes.size() || object.bytes.size() - e.data_offset < size) {
            object_read_error("section " + name);
            return 0;
        }
        Frame().SetSegmentProgress(name, physical, size);
        std::span<const uint8_t> contents = std::span<const uint8_t>(object.bytes).subspan(e.data_offset, size);
        if (!LoadSectionContents(contents, SectionTargetAddress(physical, logical))) {
            // A cancelled load ends without this message.
            if (!LoadAbortRequested())
                PrintError({"Error loading segment: ", name, "\n"});
            result = 0;
            break;
        }
        Frame().ClearSegmentProgress();
    }
    if (result == 0)
        return 0;
    // Also catches a .debug section that has a size but no file offset, since its span is empty.
    if (object.debugSection().size() != object.debugSectionSize) {
        object_read_error("section .debug");
        return 0;
    }

    // Done only after the writing, because the bytes go to the load address while symbols and
    // debug records need the run-time one. A section of 0x20 bytes running at 0x1000 then covers
    // 0x1000 to 0x101F.
    for (const InitRecord& r : init_records) {
        if (r.index >= count) {
            object_read_error(".init marker symbol");
            return 0;
        }
        for (LoadedSection* s = tables.sections; s != nullptr; s = s->next)
            if (s->index == r.index) {
                s->physical = r.physical;
                s->lastPhysical = r.physical + s->size - 1;
            }
        section_physical[r.index] = r.physical;
    }

    // Defined even when there is no .text (as 0); the other sizes only when their section exists.
    DefineSymbol(".tsize", text.size);
    if (data.address)
        DefineSymbol(".dsize", data.size);
    if (bss.address)
        DefineSymbol(".bsize", bss.size);
    bool quiet = Frame().settings.quiet;
    if (!quiet) {
        PrintFormattedDirect("    T: 0x%hl (%l)", {text.address.value_or(0), text.size});
        PrintFormattedDirect("  D: 0x%hl (%l)", {data.address.value_or(0), data.size});
    }
    if (zpage.address) {
        DefineSymbol(".zsize", zpage.size);
        if (!quiet)
            PrintFormattedDirect("  Z: 0x%hl (%l)", {*zpage.address, zpage.size});
    }
    if (!quiet)
        PrintText({"\n"});

    // The symbol table: module records of a linked file, then the symbols.
    Frame().CursorWait();
    ModuleEntry*& modules = tables.modules;
    modules = nullptr;
    size_t records = model.modules.size() + model.symbols.size();
    if (records != 0) {
        Frame().ClearSegmentProgress();
        // The total is the symbol table's size in bytes, so each record below advances by its head
        // and name, plus one byte for a weak symbol.
        Frame().SetSegmentProgress("STANDARD SYMBOLS", 0, model.header.symbol_size);
    }
    for (const ModuleRecord& m : model.modules) {
        if (LoadAbortRequested())
            break;
        Frame().AdvanceLoadProgress(static_cast<uint32_t>(kSymbolHeadSize + m.name.size()));
        // The nameless record held the run-time addresses and is no module.
        if (m.name.empty())
            continue;
        ModuleEntry* entry = NewModuleEntry();
        entry->sectionRecordsOffset = m.offset;
        entry->sectionCount = static_cast<uint8_t>(m.sections.size());
        entry->path = m.name;
        // Each module goes to the front, so the list runs in reverse file order.
        entry->next = modules;
        modules = entry;
    }
    for (const SymbolRecord& s : model.symbols) {
        if (LoadAbortRequested())
            break;
        Frame().AdvanceLoadProgress(static_cast<uint32_t>(kSymbolHeadSize + s.name.size() + (s.weak ? 1 : 0)));
        if (s.flags == 0)
            continue;  // a module record out of place: no offsets to trust
        uint32_t value = s.value;
        // A window address says nothing of its page, so the page of the symbol's section is added:
        // 0x9000 in a section at physical 0x1C000 becomes 0x079000. Section 0 means none, and the
        // value stays as it is.
        if (in_page_window(value) && s.section != 0)
            value |= PageOfPhysical(section_physical[s.section - 1]);
        DebuggerSymbol* symbol = DefineSymbol(s.name, value);
        symbol->symbolFlags = s.flags;
        symbol->section = s.section;
        symbol->kind = (s.flags & SF_DEFINED) != 0 ? SYMBOL_KIND_DEFINED : 0;
    }
    Frame().ClearSegmentProgress();
    Frame().LeftStatus("Ordering Symbols");
    // The count includes the section and size symbols defined above.
    Frame().SetSegmentProgress("ORDERING SYMBOLS", 0, static_cast<uint32_t>(DebuggerSymbolCount()));
    OrderSymbols([] { Frame().AdvanceLoadProgress(1); });
    Frame().ClearSegmentProgress();
    Frame().CursorStd();
    Frame().LeftStatus("");
    // A cancel in the loops above only left them early; here it ends the load before the debug
    // records are read.
    if (LoadAbortRequested())
        return 0;

    // A failure here makes the result 0 although the section bytes are already in the target.
    if (!ReadDebugRecords(model.debug_records, section_physical))
        result = 0;
    Target().BeginObjectLoad();
    return LoadAbortRequested() ? 0 : result;
}
