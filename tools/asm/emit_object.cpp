// The object of one source: used sections with their data and flows, the
// symbol records in list order, and the debug records.
#include "tools/asm/emit_object.h"

#include <cstdio>
#include <set>
#include <utility>

#include "tools/asm/assembler.h"
#include "tools/asm/debug_records.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/encoder_host.h"
#include "tools/asm/object_writer.h"
#include "tools/asm/relocation_flow.h"
#include "tools/asm/sections.h"
#include "tools/asm/symbols.h"
#include "tools/common/cmdfile.h"
#include "platform/output_file.h"

namespace {

bool local_record_wanted(const AsmSymbol* s) {
    if (!s->defined() || s->relocation_index != 0) return false;
    if (s->state & (kStateLiteral | kStateLocal | kStateDebugSection | kStateReserved | kStateAlias))
        return false;
    if (s->state & kStateAskedFor) return false;
    return true;
}

SymbolRecord make_record(const AsmSymbol* s, bool keep_public) {
    SymbolRecord r;
    bool external = !s->defined();
    r.value = external ? 0 : uint32_t(s->value);
    r.flags = s->flags;
    if (!keep_public) r.flags &= uint8_t(~kSymPublic);
    r.section = external || (s->flags & kSymAbsolute) ? 0 : uint8_t(s->section);
    r.weak = (s->state & kStateWeak) != 0;
    r.name = s->name;
    return r;
}

// Where a label stands: a place other code jumps to.
std::set<std::pair<int, uint32_t>> label_places() {
    std::set<std::pair<int, uint32_t>> places;
    for (const AsmSymbol* s = first_symbol(); s; s = s->link)
        if (s->defined() && !(s->flags & kSymAbsolute) && s->section != 0 &&
            !(s->state & (kStateCommandLine | kStateSet | kStateReserved | kStateAlias | kStateDebugSection |
                          kStateBit | kStateLiteral)))
            places.insert({s->section, uint32_t(s->value)});
    return places;
}

// A start record that names its function ("file~name:lines"); an assembly
// source's start has none ("file~:lines").
bool names_function(const AsmDebugRecord& r) {
    const size_t tilde = r.text.find('~');
    return r.kind == 32 && tilde != std::string::npos && tilde + 1 < r.text.size() && r.text[tilde + 1] != ':';
}

// A line record followed, at the same address of the same section, by
// another one: its statement made no code there (an empty statement, a
// break, continue or goto whose branch was folded into a test or dropped,
// an assignment the optimiser moved or removed), and the address belongs to
// the later statement, whose code follows. A debugger keeps the first line
// record of an address in a C function, so the later line found "no code at
// that location". In an assembly source's function the debugger keeps every
// line of an address, and only a place where a label stands (other paths
// join there) gives the address to the later line.
bool line_without_code(const std::vector<AsmDebugRecord>& records, size_t i,
                       const std::set<std::pair<int, uint32_t>>& labels, bool in_c_function) {
    const AsmDebugRecord& r = records[i];
    if (r.kind != 8 || (!in_c_function && !labels.count({r.section, r.address}))) return false;
    for (size_t j = i + 1; j < records.size(); ++j) {
        const AsmDebugRecord& next = records[j];
        if (next.section != r.section) continue;
        if (next.address != r.address) return false;
        if (next.kind == 8) return true;
    }
    return false;
}

}  // namespace

bool build_object_model(ObjectFile& file, std::string& error) {
    file = ObjectFile{};
    file.processor_type = uint8_t(encoder_processor_type());
    std::vector<AsmSection*> used;
    for (AsmSection* s : all_sections())
        if (s->used()) used.push_back(s);
    for (const AsmSymbol* s = first_symbol(); s; s = s->link)
        if (s->relocation_index != 0) file.symbols.push_back(make_record(s, true));
    if (asm_options.keep_locals)
        for (const AsmSymbol* s = first_symbol(); s; s = s->link)
            if (local_record_wanted(s)) file.symbols.push_back(make_record(s, false));
    uint32_t max_index = uint32_t(used.size() + file.symbols.size());
    for (AsmSection* s : used) {
        ObjectSection out;
        out.attributes = s->attributes;
        out.name = s->name;
        out.physical_address = s->origin;
        out.logical_address = s->origin;
        if (s->attributes & kSecBss) {
            out.reserved_size = s->location;
        } else {
            out.data = s->data.bytes();
            FlowLimits limits{uint32_t(out.data.size()), max_index};
            std::vector<uint8_t> flow = s->flow.bytes();
            if (!decode_relocation_flow(flow, limits, out.flow, error)) {
                error = "section " + s->name + ": " + error;
                return false;
            }
        }
        file.sections.push_back(std::move(out));
    }
    const auto& records = debug_records();
    const std::set<std::pair<int, uint32_t>> labels = label_places();
    bool in_c_function = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const AsmDebugRecord& r = records[i];
        if (r.kind == 32) in_c_function = names_function(r);
        if (r.kind == 32 && i + 1 < records.size() && records[i + 1].kind == 16 &&
            records[i + 1].address == r.address && records[i + 1].section == r.section) {
            ++i;
            continue;
        }
        if (line_without_code(records, i, labels, in_c_function)) continue;
        DebugRecord d;
        d.address = r.address;
        d.kind = r.kind;
        d.section = uint8_t(r.section);
        d.text = r.text.substr(0, 255);
        file.debug_records.push_back(std::move(d));
    }
    return true;
}

namespace {

// The object written and not yet in place, and its name.
std::FILE* written_object = nullptr;
std::string written_object_name;

}  // namespace

bool write_object_file(const std::string& path) {
    discard_output_file(written_object);
    ObjectFile file;
    std::string error;
    std::vector<uint8_t> bytes;
    bool created = false;
    if (build_object_model(file, error) && write_object_bytes(file, bytes, error))
        written_object = write_output_bytes_held(native_path(path), bytes, &created);
    if (!written_object) {
        // A file that was made but could not take the bytes (a full disk) is
        // a failed write, as for the listing.
        report_command_line_error(path, format_message(created ? "can't write %s" : "can't create %s", path));
        return false;
    }
    written_object_name = path;
    return true;
}

bool finish_object_file(bool keep) {
    if (!written_object) return true;
    if (!keep) {
        discard_output_file(written_object);
        return true;
    }
    if (!commit_output_file(written_object)) {
        report_command_line_error(written_object_name, format_message("can't write %s", written_object_name));
        return false;
    }
    return true;
}
