// Reading inputs: relocatable objects and libraries, assigning every section
// to its output segment, entering symbols and keeping debug and call records.
#include <cstdio>

#include "platform/file_check.h"
#include "tools/asm/object_reader.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/common/strutil.h"
#include "tools/link/model.h"

std::string search_library_path(const std::string& name, bool& found);

namespace {

// The command-file word of the input being read: its messages carry its line.
const LinkWord* input_word = nullptr;

void input_error(const std::string& text) { link_message(input_word, text); }

// The pool owns the input; the plain pointers kept in L.inputs, members and the saved list rely on
// it staying there.
LinkInput* new_input() {
    L.input_pool.push_back(std::make_unique<LinkInput>());
    return L.input_pool.back().get();
}

// The input of the first walk at the same place in reading order, or none.
LinkInput* take_saved(const std::string& name) {
    if (!L.second_walk) return nullptr;
    if (L.saved_cursor >= L.saved_inputs.size()) return nullptr;
    // The cursor moves on even when the name differs, so one mismatch does not shift the pairing
    // of the inputs after it.
    LinkInput* s = L.saved_inputs[L.saved_cursor++];
    return s->name == name ? s : nullptr;
}

// Records the reading order on the first walk only. Each input must pass through take_saved and
// note_read exactly once, or the second walk pairs the wrong inputs.
void note_read(LinkInput* in) {
    if (!L.second_walk) L.saved_inputs.push_back(in);
}

// Alignment an empty segment takes from the standard sequence of data segments.
void default_alignment(OutputSegment* seg) {
    OutputSegment* first = seg;
    int guard = 0;
    while (first->pred && guard++ < 100000) first = first->pred;
    // A chain whose first segment already has its address keeps its alignment unset here.
    if (!(first->flags & kSegToPlace)) return;
    static const char* const kOrder[] = {".bsct", ".ubsct", ".data", ".bss"};
    int at = -1;
    for (int i = 0; i < 4; ++i) {
        OutputSegment* last = nullptr;
        for (auto& s : L.segments)
            if (s->name == kOrder[i]) last = s.get();
        // Finds which standard name the chain starts with, comparing against the last segment of
        // that name, since continuations share a name.
        if (last == first) at = i;
    }
    if (at < 0) return;
    // Walks back to the nearest earlier name that already has a place and copies its alignment.
    // For a chain starting at .bss, with .data still to place and .ubsct fixed, the value comes
    // from .ubsct.
    for (int i = at - 1; i >= 0; --i) {
        OutputSegment* last = nullptr;
        for (auto& s : L.segments)
            if (s->name == kOrder[i]) last = s.get();
        if (last && !(last->flags & kSegToPlace)) {
            seg->align = last->align;
            return;
        }
    }
}

// Closes a full segment and adds another of the same name one window further on: physical 0x10000
// with a window of 0x4000 continues at 0x14000, while the logical address stays the same. The
// caller must go on with the returned segment.
OutputSegment* make_continuation(OutputSegment* seg) {
    seg->flags |= kSegClosed;
    auto c = std::make_unique<OutputSegment>();
    c->name = seg->name;
    c->number = ++L.segment_counter;
    c->attributes = seg->attributes;
    c->phys = seg->phys == kUnset ? kUnset : seg->phys + seg->window;
    c->log = seg->log;
    // What the first window used up is taken off the limit, never going below zero.
    c->max = seg->max == kUnset ? kUnset : std::max<Addr>(0, seg->max - seg->window);
    c->window = seg->window;
    c->nname = seg->nname;
    c->page = seg->page;
    c->align = seg->align;
    c->fill = seg->fill;
    c->shift = seg->shift;
    c->space = seg->space;
    c->cspace = seg->cspace;
    c->next_window = seg->next_window;
    // Copied before the old segment loses kSegExpandable below, so the continuation inherits the
    // right to expand, along with the old successor link.
    c->flags = seg->flags & ~uint32_t(kSegClosed | kSegToPlace);
    seg->next_window = c.get();
    seg->flags &= ~uint32_t(kSegExpandable);
    // A filled segment now stops at its own window, as the remaining room belongs to the
    // continuation.
    if (seg->fill && seg->max != kUnset && seg->max != 0) seg->max = seg->window;
    L.segments.push_back(std::move(c));
    return L.segments.back().get();
}

// Moves on to a successor that is already linked; the caller must have checked that next_window is
// not null.
OutputSegment* open_next(OutputSegment* seg) {
    seg->flags |= kSegClosed;
    OutputSegment* n = seg->next_window;
    n->flags &= ~uint32_t(kSegClosed);
    return n;
}

// Sections are placed first because symbols and debug records are then shifted by the segment and
// offset each section received. Most errors only clear the result and reading goes on, so that one
// run reports several; a section number out of range stops it at once.
bool read_object_module(LinkInput* in, LinkInput* saved) {
    const ObjectFile& obj = *in->object;
    bool ok = true;
    if (!L.have_processor) {
        L.have_processor = true;
        L.processor = obj.processor_number;
        L.proc_type = obj.processor_type;
        // A shift that is already set is left alone; only zero is replaced by the processor's
        // default.
        if (L.bank_shift == 0) {
            int p = L.processor, t = L.proc_type;
            if (p == 6 && t >= 2 && t <= 5) L.bank_shift = 16;
            else if (p == 9 && t == 1) L.bank_shift = 16;
            else if (p == 1 && (t == 5 || t == 7 || t == 8) && !L.no_banking) L.bank_shift = 14;
            else if (p == 1 && (t == 6 || t == 11 || t == 12)) L.bank_shift = 16;
        }
    } else if (obj.processor_number != L.processor) {
        input_error("bad processor type");
        ok = false;
    } else if (L.processor == 1) {
        // Modules for processor 1 may differ in type, and the link moves to the newer module's
        // type only in the listed cases: after type 8, a module of type 12 makes the whole link
        // type 12.
        int t = obj.processor_type, c = L.proc_type;
        if (t == 7 && (c == 5 || c == 8)) L.proc_type = 7;
        else if (t == 12 && c == 8) L.proc_type = 12;
        else if (t == 9 && c == 1) L.proc_type = 9;
    }

    if (saved) {
        in->sections = saved->sections;  // keeps the reached marks of the first walk
    } else {
        in->sections.resize(obj.sections.size());
        for (size_t i = 0; i < obj.sections.size(); ++i) {
            const ObjectSection& os = obj.sections[i];
            InputSection& s = in->sections[i];
            s.attributes = os.attributes;
            s.name = os.name;
            // Points into the parsed object, so it stays valid only as long as in->object, or the
            // saved input's, keeps that object alive.
            s.src = &os;
            s.data_size = os.size();
            s.phys = os.physical_address;
            s.log = os.logical_address;
        }
    }
    // Sections copied from the first walk still name that walk's input as owner, so the owner is
    // set again in both cases.
    for (InputSection& s : in->sections) s.owner = in;
    L.total_sections += long(in->sections.size());
    in->symidx.clear();

    int p = L.processor, t = L.proc_type;
    for (InputSection& s : in->sections) {
        std::string_view segname = group_for_section(s.name);
        OutputSegment* seg = find_or_create_segment(segname);
        // Alignment is settled before the first content arrives, since the padding below depends
        // on it.
        if (seg->size == 0 && seg->align == kUnset) default_alignment(seg);
        bool dbg = is_debug_or_info(s.name);
        if (dbg && p == 1 && (t == 7 || t == 8)) seg->flags |= kSegPhysReloc;
        if (L.second_walk && saved) {
            // On the second walk a section never marked as reached is emptied and takes no room.
            // Debug and info sections are kept whatever their marks.
            if (!(s.state & kSecReached) && !dbg) {
                s.state = (s.state & ~uint8_t(kSecPending)) | kSecRemoved;
                s.data_size = 0;
                s.flow_dropped = true;
            }
        } else if (seg->flags & kSegRoot) {
            // Sections of a root segment are where the reachability search starts. The test on
            // both marks keeps one from being counted twice in L.pending.
            if (!(s.state & (kSecPending | kSecReached))) {
                s.state |= kSecPending;
                ++L.pending;
            }
        }
        Addr size = s.data_size;
        Addr padded = size;
        // The alignment is a mask, one less than the boundary: with 3, a size of 5 is padded to 8.
        // Bit segments are left unpadded, except on processor 12.
        if ((!seg->is_bit() || p == 12) && seg->align > 0) padded = (size + seg->align) & ~seg->align;
        // A section is not split across windows; when it does not fit in the rest of one, it goes
        // whole into another. A new continuation is made if there is no successor to use or the
        // room beyond this window can still hold the section; otherwise the linked successor is
        // opened.
        if (seg->window != kUnset && seg->size + padded > seg->window) {
            if (!(seg->flags & kSegExpandable) || !seg->next_window ||
                (seg->max != kUnset && seg->max - seg->window >= padded)) {
                seg = make_continuation(seg);
            } else {
                if (seg->fill && seg->max != kUnset && seg->max != 0) seg->max = seg->window;
                seg = open_next(seg);
            }
        }
        int guard = 0;
        // Passes over successors whose limit is too small for the section; the counter ends the
        // loop if the links form a circle.
        while ((seg->flags & kSegExpandable) && seg->next_window && seg->max != kUnset &&
               seg->max < seg->size + padded && guard++ < 100000)
            seg = open_next(seg);
        // Moving on cannot help a section that exceeds a whole window, so this is reported, yet
        // the section is still entered so that its symbols have a segment.
        if (seg->window != kUnset && seg->window < padded)
            input_error("section " + seg->name + " larger than bank size"), ok = false;
        // An absolute section fixes the address of a segment still to be placed. The segment then
        // takes on the attribute below with its first content, which is what makes a second
        // absolute section a conflict.
        if (s.attributes & kAttrAbs) {
            if (seg->attributes & kAttrAbs) {
                input_error("allocation conflict for absolute section " + seg->name);
                ok = false;
            } else if (seg->flags & kSegToPlace) {
                seg->phys = s.phys;
                seg->log = s.log;
                seg->flags &= ~uint32_t(kSegToPlace);
            }
        }
        s.seg = seg;
        // Taken before the size grows, so it is the section's own start. Processor 12 counts in
        // words here: a segment size of 0x20 gives offset 0x10.
        s.offset = (p == 12 && !dbg && !seg->is_bit()) ? seg->size / 2 : seg->size;
        seg->size += padded;
        // Attributes are gathered up to and including the first section with a size; later
        // sections no longer change them.
        if (!(seg->flags & kSegHasContent)) {
            seg->attributes |= s.attributes;
            if (padded > 0) seg->flags |= kSegHasContent;
        }
    }

    // Symbols.
    for (const SymbolRecord& r : obj.symbols) {
        InputSection* sec = nullptr;
        if (r.section) {
            // Section numbers count from 1 and zero means none, so a number equal to the section
            // count is still valid.
            if (r.section > in->sections.size()) {
                input_error(in->name + ": bad file format");
                return false;
            }
            sec = &in->sections[r.section - 1];
        }
        bool sec_removed = sec && sec->removed();
        if (r.flags & kSymPublic) {
            LinkSymbol* sym = find_or_create_symbol(r.name);
            // Null results are entered too, which keeps the n-th entry matched to the n-th public
            // symbol of the object.
            in->symidx.push_back(sym);
            if (!sym) continue;
            if (!(r.flags & kSymDefined)) {
                sym->flags |= r.flags & kSymZpage;
                // A reference from a removed section does not count as a use of the symbol.
                if (!sec_removed) add_user(sym, in->name);
                sym->flags |= r.flags & ~kSymDefined;
                continue;
            }
            // An equal absolute value is accepted as the same definition, a weak newcomer is
            // ignored, and a strong one replaces a weak one. Any other repeat is an error and the
            // first definition stays.
            if (sym->defined()) {
                bool abs_same = !sec && !sym->seg && sym->value == Addr(r.value) && !(sym->lflags & kLinkAlias);
                if (abs_same) continue;
                if (r.weak) continue;
                if (sym->lflags & kLinkWeak) {
                    sym->lflags &= uint8_t(~(kLinkWeak | kLinkPrivate));
                    // The old definition's flags go entirely, so nothing of the weak one mixes
                    // with the new flags merged below.
                    sym->flags = 0;
                } else {
                    input_error(in->name + ": symbol " + sym->name + " multiply defined (" +
                                              sym->module + ")");
                    ok = false;
                    continue;
                }
            }
            sym->module = in->name;
            sym->section = sec;
            if (L.private_mode) sym->lflags |= kLinkPrivate;
            if (r.weak) sym->lflags |= kLinkWeak;
            sym->group = uint8_t(L.new_group);
            sym->flags |= r.flags;
            if (sec) {
                sec->seg->flags |= kSegReferenced;
                sym->seg = uint8_t(sec->seg->number);
                // A bit symbol in a byte segment has its value in bits, so the offset is scaled:
                // bit 3 of a section at offset 16 becomes 8*16+3 = 131.
                sym->value = Addr(r.value) + ((r.flags & kSymBit) && !sec->seg->is_bit() ? 8 * sec->offset
                                                                                          : sec->offset);
            } else {
                sym->seg = 0;
                sym->value = r.value;
            }
        } else {
            if (sec_removed) continue;
            // Locals are made without a lookup by name, so equal names in different modules do not
            // clash.
            auto* loc = new LinkSymbol;
            loc->name = r.name;
            loc->flags = r.flags;
            loc->seg = sec ? uint8_t(sec->seg->number) : 0;
            loc->value = Addr(r.value) + (sec ? sec->offset : 0);
            loc->section = sec;
            in->locals.push_back(loc);
        }
    }

    // Debug and call records.
    for (const DebugRecord& d : obj.debug_records) {
        InputSection* sec = (d.section && d.section <= in->sections.size()) ? &in->sections[d.section - 1]
                                                                              : nullptr;
        if (sec && sec->removed()) {
            // A call record of a removed section can name a symbol ending in .L or $L that would
            // otherwise stay undefined. The name follows the last separator, so "1,_f$L" gives
            // "_f$L", which is defined here as absolute zero.
            if (d.kind == 0 && !d.text.empty() && std::isdigit(static_cast<unsigned char>(d.text[0]))) {
                size_t cut = d.text.find_last_of(",;:");
                std::string name = cut == std::string::npos ? d.text : d.text.substr(cut + 1);
                if (name.size() > 2 && (name.ends_with(".L") || name.ends_with("$L"))) {
                    LinkSymbol* s = find_or_create_symbol(name);
                    if (s && !s->defined()) {
                        s->flags |= kSymDefined | kSymAbsolute;
                        s->value = 0;
                        s->seg = 0;
                        s->section = sec;
                        s->module = in->name;
                    }
                }
            }
            continue;
        }
        // A record of kind 0 with a single character of text is not kept.
        if (d.kind == 0 && d.text.size() == 1) continue;
        KeptDebug k;
        k.kind = d.kind;
        k.text = d.text;
        k.input = in->name;
        if (!sec) {
            k.seg = 0;
            k.value = d.address;
        } else {
            k.seg = uint8_t(sec->seg->number);
            k.value = Addr(d.address) + sec->offset;
        }
        (d.kind == 0 ? L.calls : L.debug).push_back(std::move(k));
    }
    return ok;
}

bool load_member(LinkInput* lib, size_t index, const std::string& libname, int line) {
    const LibraryModule& m = lib->library->modules[index];
    LinkInput* in = new_input();
    in->kind = 0xCC;
    in->name = "(" + libname + ")" + m.name;
    in->line = line;
    in->file = lib->file;
    // Points at one module's object but shares ownership of the whole library, so the library
    // stays alive while any loaded member does.
    in->object = std::shared_ptr<const ObjectFile>(lib->library, &m.object);
    lib->members.push_back(in);
    LinkInput* saved = take_saved(in->name);
    note_read(in);
    if (L.verbose) write_stderr(visible_text("- " + in->name + "\n"));
    return read_object_module(in, saved);
}

// Loads each module at most once, when a directory symbol is found wanted and still undefined,
// unless the library asks to be loaded whole.
bool read_library(LinkInput* lib, const std::string& libname, int line) {
    const LibraryFile& l = *lib->library;
    bool ok = true;
    lib->load_all = l.load_all != 0;
    if (l.load_all) {
        // The load stands before "&& ok" so that the remaining modules are still read after a
        // failure.
        for (size_t i = 0; i < l.modules.size(); ++i) ok = load_member(lib, i, libname, line) && ok;
        return ok;
    }
    std::vector<bool> retired(l.directory.size(), false);
    // After each load the scan starts again from the top, because the new module may need a symbol
    // listed earlier. It ends because every load retires at least one entry.
    bool again = true;
    while (again) {
        again = false;
        for (size_t i = 0; i < l.directory.size(); ++i) {
            if (retired[i]) continue;
            ++search_mode;
            LinkSymbol* s = find_or_create_symbol(l.directory[i].symbol);
            --search_mode;
            // Nothing wants this name yet; the entry is not retired, as a module loaded later may
            // ask for it.
            if (!s) continue;
            if (s->defined()) {
                retired[i] = true;
                continue;
            }
            size_t module = l.directory[i].module;
            // All entries of the module are retired before it is loaded, so another of its symbols
            // cannot load it again.
            for (size_t j = 0; j < l.directory.size(); ++j)
                if (l.directory[j].module == module) retired[j] = true;
            if (module < l.modules.size()) ok = load_member(lib, module, libname, line) && ok;
            again = true;
            break;
        }
    }
    return ok;
}

}  // namespace

bool read_input_file(const LinkWord& word) {
    // Set before any reading, so that messages from the nested module and library readers carry
    // this word's line.
    input_word = &word;
    if (L.verbose) write_stderr(visible_text("- " + word.text + "\n"));
    bool found = false;
    std::string path = search_library_path(word.text, found);
    std::vector<uint8_t> bytes;
    std::string kind;
    if (!found) {
        kind = input_kind_refusal(host_path(word.text));
        link_message(&word, kind.empty() ? "can't open file " + word.text : not_a_file_text(word.text, kind));
        return false;
    }
    // Nothing the link writes is read: that file would not stay as it is.
    if (std::string clash = check_late_input(host_path(path), "input file"); !clash.empty()) {
        link_message(&word, clash);
        return false;
    }
    if (!read_file_bytes(path, bytes, &kind)) {
        link_message(&word, kind.empty() ? "can't open file " + word.text : not_a_file_text(word.text, kind));
        return false;
    }
    // The input is entered before its content is checked, so even an empty or malformed file keeps
    // its place in the reading order.
    LinkInput* in = new_input();
    in->name = path;
    in->file = path;
    in->line = word.line;
    L.inputs.push_back(in);
    LinkInput* saved = take_saved(in->name);
    note_read(in);
    if (bytes.empty()) {
        link_message(&word, in->name + ": bad file format");
        return false;
    }
    uint8_t magic = bytes[0];
    if (magic == kObjectMagic) {
        in->kind = 0xCC;
        // Section records taken over from the first walk point into the object parsed then, so
        // that object is shared rather than parsed again.
        if (saved && saved->object) {
            in->object = saved->object;
        } else {
            auto obj = std::make_shared<ObjectFile>();
            ObjectReadResult r = read_object_file(bytes, *obj);
            // A truncated file ends the whole link, while any other format fault is reported and
            // only this input fails.
            if (r.status == ObjectReadStatus::short_file)
                abort_link(in->name + ": read error (" + std::to_string(r.wanted) + ")");
            if (!r) {
                link_message(&word, in->name + ": bad file format");
                return false;
            }
            in->object = obj;
        }
        return read_object_module(in, saved);
    }
    if (magic == kLibraryMagic) {
        in->kind = 0xCE;
        // Members compare by library and module name, so the second walk can pair them with their
        // saved inputs while sharing the library already parsed.
        if (saved && saved->library) {
            in->library = saved->library;
        } else {
            auto lib = std::make_shared<LibraryFile>();
            ObjectReadResult r = read_library_file(bytes, *lib);
            if (r.status == ObjectReadStatus::short_file)
                abort_link(in->name + ": read error (" + std::to_string(r.wanted) + ")");
            if (!r) {
                link_message(&word, in->name + ": bad file format");
                return false;
            }
            in->library = lib;
        }
        return read_library(in, in->name, word.line);
    }
    if (magic == kLinkedMagic) {
        link_message(&word, in->name + ": file already linked");
        return false;
    }
    link_message(&word, in->name + ": bad file format");
    return false;
}
