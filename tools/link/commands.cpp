// The link command file: input words, "@n"/"@*" operands and the
// +seg +new +pri +pub +def +dep +grp +spc +inc directives.
#include <algorithm>
#include <cstdio>
#include <deque>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_check.h"
#include "tools/common/cmdfile.h"
#include "tools/common/options.h"
#include "tools/link/model.h"

namespace {

struct SectionGroup {
    std::string name;
};
struct GroupMember {
    std::string name;
    SectionGroup* group;
};

// A deque keeps its elements in place as it grows, which the pointers in groups and members rely
// on. A vector of groups would move them.
std::deque<SectionGroup> group_pool;
std::vector<SectionGroup*> groups;    // newest first
std::vector<GroupMember> members;     // newest first

// A stop ends the enclosing walks of including files too. Milder failures clear walk_ok and let
// the walk go on, so that one run can report several errors.
enum class Walk { go_on, stop };

// Files of the active +inc directives: a file that includes itself, directly or
// through others, would never end.
std::vector<std::string> include_stack;
// +inc files opened in this walk: files that include each other more than
// once would be walked without end.
size_t include_opens = 0;
// The stack begins with the command file itself and the test is "greater than", so 256 nested +inc
// files are let through and the next one is refused.
constexpr size_t kMaxIncludeDepth = 256;
// Counts attempts over the whole walk, including those that then fail to read.
constexpr size_t kMaxIncludeOpens = 4096;

bool walk_ok = true;

// Option variables of one +seg directive.
std::optional<std::string> o_a, o_b, o_cs, o_e, o_m, o_n, o_o, o_p, o_q, o_r, o_s, o_w;
// Options without text, or with a number or a single letter. Like the strings above they live at
// file scope because kSegmentOptions holds their addresses, so parse_seg has to clear them before
// each parse.
long o_ck, o_c, o_ds, o_f, o_i, o_k, o_pr, o_v, o_x;

const OptionEntry kSegmentOptions[] = {
    {"a*   after a segment", &o_a},
    {"b*   physical address", &o_b},
    {"ck   compute checksum", &o_ck},
    {"cs*  count space", &o_cs},
    {"c    no code output", &o_c},
    {"ds#  address shift", &o_ds},
    {"e*   end phys address", &o_e},
    {"f#   fill value", &o_f},
    {"i?   initialize option", &o_i},
    {"k    root section", &o_k},
    {"m*   maximum size", &o_m},
    {"n*   segment name", &o_n},
    {"o*   logical address", &o_o},
    {"pr   phys reloc", &o_pr},
    {"p*   page value", &o_p},
    {"q*   init segment", &o_q},
    {"r*   address alignment", &o_r},
    {"s*   space name", &o_s},
    {"v    no verification", &o_v},
    {"w*   window size", &o_w},
    {"x    expandable", &o_x},
};

// Reports at the given word and makes the walk fail in the end, without stopping it.
void error(const LinkWord& word, std::string_view text) {
    link_message(&word, text);
    walk_ok = false;
}

bool is_name_start(char c) { return !std::isdigit(static_cast<unsigned char>(c)); }

}  // namespace

std::span<const OptionEntry> segment_option_table() { return kSegmentOptions; }

// Gives the group a section was put in by +grp, or the section's own name when it is in none. In
// the second case the result views the caller's string and lives no longer than that.
std::string_view group_for_section(std::string_view section_name) {
    for (const GroupMember& m : members)
        if (m.name == section_name) return m.group->name;
    return section_name;
}

// Value of a +seg address argument: a sum of numbers, bit addresses and symbols.
Addr parse_seg_argument(const LinkWord& word, const std::string& text, std::string_view option) {
    // Worked through for "100:3+5": the number 100 with bit 3 gives 100 * 8 + 3 = 803, and the
    // second term makes it 808. Parsing ends at the first thing that fits no term, and the sum so
    // far is still returned after the message.
    Addr total = 0;
    size_t i = 0;
    int sign = 1;
    bool first = true;
    while (i < text.size()) {
        if (!first) {
            // The first term is read without a sign; each later one must be introduced by plus or
            // minus.
            if (text[i] != '+' && text[i] != '-') break;
            sign = text[i] == '-' ? -1 : 1;
            ++i;
        }
        first = false;
        // A sign with nothing behind it: stepping back leaves it unread, so "5+" is reported as a
        // bad expression (+).
        if (i >= text.size()) {
            --i;
            break;
        }
        Addr term = 0;
        if (!is_name_start(text[i])) {
            long n = 0;
            size_t used = scan_number(std::string_view(text).substr(i), &n, 1);
            if (used == 0) break;
            i += used;
            term = n;
            if (i + 1 < text.size() && text[i] == ':' && text[i + 1] >= '0' && text[i + 1] <= '7') {
                term = term * 8 + (text[i + 1] - '0');
                i += 2;
            }
        } else {
            // A name runs up to the next sign or colon, so it cannot contain these characters.
            size_t end = text.find_first_of("+-:", i);
            if (end == std::string::npos) end = text.size();
            std::string name = text.substr(i, end - i);
            i = end;
            // Looking a name up may create it, so a mistyped name leaves an undefined symbol
            // behind. An alias is followed one step.
            LinkSymbol* s = find_or_create_symbol(name);
            if (s && (s->lflags & kLinkAlias) && s->alias) s = s->alias;
            int digit = -1;
            if (i + 1 < text.size() && text[i] == ':' && text[i + 1] >= '0' && text[i + 1] <= '7') {
                digit = text[i + 1] - '0';
                i += 2;
            }
            // An undefined symbol counts as 0 in the sum. A relocatable one is reported as well,
            // but its value is still used.
            if (!s || !s->defined()) {
                link_message(&word, "undefined symbol " + name + " in argument " + text);
            } else {
                if (s->seg)
                    link_message(&word, "relocatable symbol " + name + " in argument " + text);
                term = s->value;
                if (digit >= 0) {
                    // The value of a bit symbol already counts bits, so it must not be multiplied
                    // by 8 again.
                    if (s->flags & kSymBit)
                        link_message(&word, "symbol " + name + " already in bit section in argument " + text);
                    else
                        term = term * 8 + digit;
                }
            }
        }
        total += sign * term;
    }
    if (i < text.size())
        link_message(&word, "bad expression (" + text.substr(i) + ") in " + std::string(option) + " argument");
    return total;
}

namespace {

// Handles "+seg name options..."; `at` indexes the segment name; returns the
// index of the first word after the options.
size_t parse_seg(const std::vector<LinkWord>& words, size_t at) {
    const LinkWord& nameword = words[at];
    // The variables outlive the directive; without this a -b of one segment would still apply to
    // the next.
    for (std::optional<std::string>* o : {&o_a, &o_b, &o_cs, &o_e, &o_m, &o_n, &o_o, &o_p, &o_q, &o_r, &o_s, &o_w})
        o->reset();
    o_ck = o_c = o_ds = o_f = o_i = o_k = o_pr = o_v = o_x = 0;
    bool f_given = false;
    // The options are the words from the name on that begin with "-", each
    // with the word after it (the value of an option given as "-b 0x1000");
    // the parse never reads past them, so the rest of the link file is not
    // copied for every segment.
    std::vector<std::string> args{nameword.text};
    auto option_like = [&](size_t k) { return !words[k].text.empty() && words[k].text[0] == '-'; };
    for (size_t i = at + 1; i < words.size(); ++i) {
        // A word without "-" is taken just when the word before it looks like an option. In "name
        // -b 0x1000 start.o" the words up to 0x1000 are taken, and start.o ends the list. The test
        // on at + 1 keeps a segment name that begins with "-" from counting as an option.
        if (!option_like(i) && !(i > at + 1 && option_like(i - 1))) break;
        args.push_back(words[i].text);
    }
    size_t before = args.size();
    // -f with 0 must be told from no -f: a sentinel outside the 16-bit range.
    o_f = -1;
    std::string failure;
    if (!parse_option_words(args, "", nullptr, kSegmentOptions, failure))
        error(words[std::min(words.size() - 1, at + (before - args.size()) - 1)], failure);
    // The parser removes the words it used from args, so the shrinkage tells how far to advance. A
    // value candidate it did not use stays in the walk and is read as an ordinary word.
    size_t consumed = before - args.size();
    f_given = o_f != -1;
    size_t next = at + consumed;
    if (consumed == 0) next = at + 1;

    const std::string& name = nameword.text;
    OutputSegment* s = find_or_create_segment(name);
    OutputSegment* old = nullptr;
    // A segment already in use is not configured again. It is closed first, so that the second
    // lookup can give another segment of the same name, and is kept in old as the default
    // predecessor.
    if ((s->flags & (kSegHasContent | kSegReferenced | kSegExpandable)) || s->nname) {
        s->flags |= kSegClosed;
        old = s;
        s = find_or_create_segment(name);
    } else {
        // Just the two initialisation flags survive; the remaining flags come from the options
        // below.
        s->flags = (s->flags & (kSegInitialised | kSegInitCandidate)) | kSegToPlace;
        s->pred = nullptr;
    }
    // A missing option gives kUnset and not 0, so that 0 stays usable as an address.
    auto arg = [&](const std::optional<std::string>& v, const char* opt) -> Addr {
        return v ? parse_seg_argument(nameword, *v, opt) : kUnset;
    };
    Addr b = arg(o_b, "-b"), e = arg(o_e, "-e"), m = arg(o_m, "-m"), o = arg(o_o, "-o");
    Addr p = arg(o_p, "-p"), r = arg(o_r, "-r"), w = arg(o_w, "-w");
    bool x_ok = o_x != 0;
    // An explicit -o of 0 is accepted together with -a; other logical addresses are not.
    if (o_a && (o_b || o_e || (o_o && o != 0))) error(nameword, "-a not allowed with -b, -e or -o");
    if (o_c && o_ck) error(nameword, "-c not allowed with -ck");
    if (o_a && o_n && *o_a == *o_n) error(nameword, "-a and -n are identical");
    if (o_e && o_b) error(nameword, "-b and -e are exclusive");
    if (o_x && !o_m) {
        error(nameword, "-x needs -m");
        x_ok = false;
    }
    if (o_x && (o_a || o_e)) {
        error(nameword, "-x not allowed with -a or -e");
        x_ok = false;
    }
    if (o_e) s->flags |= kSegByEnd;
    if (x_ok) s->flags |= kSegExpandable;
    if (o_c) s->flags |= kSegNoOutput;
    if (o_v) s->flags |= kSegNoVerify;
    if (o_ck) s->flags |= kSegChecksummed;
    if (o_k) s->flags |= kSegRoot;
    if (o_pr) s->flags |= kSegPhysReloc;
    if (o_i) {
        switch (char(o_i)) {
        case 't': s->flags |= 0x4008; break;
        case 'd': s->flags |= kSegInitialised; break;
        case 'c': s->flags |= kSegInitialised | kSegInitMask5; break;
        case 'b': s->flags &= ~uint32_t(kSegInitialised); break;
        case 's': s->flags |= kSegSharedStd; break;
        case 'k': s->flags |= kSegChecksum; break;
        case 'z': s->flags |= kSegSharedZp; break;
        default: error(nameword, "invalid -i option");
        }
    }
    // Has to follow the -i switch, so that -c wins over -id and -ic.
    if (s->flags & kSegNoOutput) s->flags &= ~uint32_t(kSegInitialised);
    // With -e this holds the end address, not the start; kSegByEnd tells the two apart.
    s->phys = o_e ? e : b;
    s->log = o;
    s->page = p;
    // Kept as a mask of low bits: -r 4 gives (1 << 4) - 1 = 15, an alignment to 16. The low five
    // bits of the argument are used.
    s->align = o_r ? Addr((uint64_t(1) << (uint64_t(r) & 31)) - 1) : kUnset;
    s->max = m;
    s->window = w;
    s->nname = o_n;
    s->shift = uint16_t(std::clamp(o_ds, 0L, 31L));
    s->space = o_s ? intern_space(*o_s) : nullptr;
    s->cspace = o_cs ? intern_space(*o_cs) : nullptr;
    // Fill encoding: no -f gives 0, an explicit 0 gives 0xFFFF, and two equal bytes shrink to one,
    // so 0x4E4E is kept as 0x4E. Since 0xFFFF itself shrinks to 0xFF, the value 0xFFFF can mean
    // nothing but the explicit 0.
    if (!f_given) s->fill = 0;
    else if (o_f == 0) s->fill = 0xFFFF;
    else if ((o_f & 0xFF) == ((o_f >> 8) & 0xFF)) s->fill = uint16_t(o_f & 0xFF);
    else s->fill = uint16_t(o_f & 0xFFFF);
    // A given address fixes the segment and takes it out of placement. With just one of the
    // physical and logical addresses given, the other takes the same value; -o beside -a leaves
    // the segment to be placed.
    if (o_b || o_e) {
        s->flags &= ~uint32_t(kSegToPlace);
        if (!o_o) s->log = s->phys;
    } else if (o_o && !o_a) {
        s->flags &= ~uint32_t(kSegToPlace);
        s->phys = s->log;
    }
    if (s->flags & kSegToPlace) {
        if (o_a && *o_a != s->name) {
            OutputSegment* pred = find_named_segment(*o_a);
            if (!pred) {
                error(nameword, "named segment " + *o_a + " not defined");
            } else {
                s->pred = pred;
                // The mark makes a later +seg of the predecessor's name open a new segment instead
                // of changing this one.
                pred->flags |= kSegReferenced;
                if (s->align == kUnset) s->align = pred->align;
            }
        } else if (!o_a && old) {
            // Without -a, a repeated segment name continues behind the earlier segment of that
            // name.
            s->pred = old;
        }
    }
    if (o_q) {
        OutputSegment* img = find_named_segment(*o_q);
        if (!img) {
            error(nameword, "named segment " + *o_q + " not defined");
        } else {
            s->image = img;
            // The bytes are carried by the image segment, so this one gives no output itself.
            s->flags |= kSegNoOutput;
            img->flags |= kSegHoldsImage | kSegReferenced;
        }
    }
    if (old && (old->flags & kSegExpandable)) {
        OutputSegment* last = old;
        int guard = 0;
        while (last->next_window && guard++ < 100000) last = last->next_window;
        if (last->flags & kSegExpandable) {
            last->next_window = s;
            old->flags &= ~uint32_t(kSegClosed);
            s->flags |= kSegClosed;
        }
    }
    return next;
}

bool parse_spc(const LinkWord& word) {
    const std::string& t = word.text;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        link_message(&word, "missing '=' in +spc " + t);
        return false;
    }
    std::string segname = t.substr(0, eq);
    std::string rest = t.substr(eq + 1);
    Addr count = 0;
    if (!rest.empty() && rest[0] == '@') {
        std::string other = rest.substr(1);
        while (!other.empty() && (other.back() == ' ' || other.back() == '\t')) other.pop_back();
        if (other.empty()) {
            link_message(&word, "missing section name in +spc " + t);
            return false;
        }
        // Takes the size the other section has at this point of the walk, so the position of +spc
        // among the inputs matters. Naming an unknown section creates it.
        count = find_or_create_segment(other)->size;
    } else {
        long n = 0;
        // The number must begin with a digit and fill the rest of the word, so "10x" is refused.
        if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0])) ||
            scan_number(rest, &n, 1) != rest.size()) {
            link_message(&word, "bad number in +spc " + t);
            return false;
        }
        count = n;
    }
    OutputSegment* seg = find_or_create_segment(segname);
    seg->size += count;
    seg->flags |= kSegReferenced;
    // The reserved space is recorded as an input of kind 'S', which keeps its place in the order
    // of the real inputs.
    L.input_pool.push_back(std::make_unique<LinkInput>());
    LinkInput* in = L.input_pool.back().get();
    in->kind = 'S';
    in->spc_seg = seg;
    in->spc_count = count;
    in->line = word.line;
    L.inputs.push_back(in);
    // The first walk saves the record; the second steps over the saved one instead, so that the
    // cursor stays in line with the inputs.
    if (!L.second_walk) L.saved_inputs.push_back(in);
    else ++L.saved_cursor;
    return true;
}

SectionGroup* group_named(std::string_view name) {
    for (SectionGroup* g : groups)
        if (g->name == name) return g;
    return nullptr;
}

// Handles "+grp name=a,+b,-c", which adds a and b and removes c. A bad item makes the result
// false, but the items after it are still handled and earlier changes stay.
bool parse_grp(const LinkWord& word) {
    const std::string& t = word.text;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        link_message(&word, "missing '=' in +grp " + t);
        return false;
    }
    std::string gname = t.substr(0, std::min<size_t>(eq, 255));
    // Groups do not nest: neither may a group take the name of a member, nor, as checked below, a
    // member that of a group.
    for (const GroupMember& m : members)
        if (m.name == gname) {
            link_message(&word, "group section " + gname + " already member");
            return false;
        }
    SectionGroup* g = group_named(gname);
    if (!g) {
        g = &group_pool.emplace_back(SectionGroup{gname});
        groups.insert(groups.begin(), g);
    }
    bool ok = true;
    size_t i = eq + 1;
    while (i <= t.size()) {
        size_t end = t.find(',', i);
        if (end == std::string::npos) end = t.size();
        std::string item = t.substr(i, end - i);
        i = end + 1;
        bool remove = false;
        if (!item.empty() && (item[0] == '-' || item[0] == '+')) {
            remove = item[0] == '-';
            item.erase(0, 1);
        }
        // An empty item ends the list, so in "g=a,,b" the b is not reached. A word ending in a
        // comma or in '=' ends here as well.
        if (item.empty()) break;
        if (group_named(item)) {
            link_message(&word, "group member " + item + " is a group");
            ok = false;
            continue;
        }
        auto found = std::find_if(members.begin(), members.end(),
                                  [&](const GroupMember& m) { return m.name == item; });
        if (!remove) {
            // A section belongs to at most one group. Adding it again to the same group changes
            // nothing and is no error.
            if (found == members.end()) members.insert(members.begin(), GroupMember{item, g});
            else if (found->group != g) {
                link_message(&word, "group member " + item + " in conflict");
                ok = false;
            }
        } else {
            if (found == members.end() || found->group != g) {
                link_message(&word, "group member " + item + " not found");
                ok = false;
            } else {
                members.erase(found);
            }
        }
    }
    return ok;
}

std::string join_dir(const std::string& dir, const std::string& name) {
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) return dir + name;
    return dir + "/" + name;
}

// A name that can be opened for reading (what is no file is refused by its reader).
bool readable(const std::string& path) {
    // Directories are ruled out by stat, since a readable directory passes the access test as
    // well.
    struct stat st;
    return ::stat(host_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
           ::access(host_path(path).c_str(), R_OK) == 0;
}

}  // namespace

// Path of an input or an included file: as given, else in the library directories.
std::string search_library_path(const std::string& name, bool& found) {
    found = true;
    if (readable(name)) return name;
    // A name that begins with a slash is not tried in the library directories.
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
        found = false;
        return name;
    }
    // The directories are tried in list order and the first match wins.
    for (const std::string& dir : L.lib_dirs) {
        std::string p = join_dir(dir, name);
        if (readable(p)) return p;
    }
    found = false;
    return name;
}

// The pool is kept, so names handed out by group_for_section stay valid after the reset.
void reset_groups() {
    groups.clear();
    members.clear();
    include_stack.clear();
}

namespace {

Walk walk_words(const std::vector<LinkWord>& words);

bool needs_argument(const std::vector<LinkWord>& words, size_t i, const char* directive) {
    if (i + 1 < words.size()) return true;
    link_message(&words[i], std::string("incomplete +") + directive + " directive");
    walk_ok = false;
    return false;
}

Walk walk_words(const std::vector<LinkWord>& words) {
    size_t i = 0;
    while (i < words.size()) {
        const LinkWord& w = words[i];
        const std::string& t = w.text;
        // Operands take the line and file of the "@*" word, so that messages point at the link
        // file.
        if (t == "@*") {
            for (const std::string& op : L.operands) {
                LinkWord in{op, w.line, w.file};
                if (!read_input_file(in)) walk_ok = false;
            }
            ++i;
            continue;
        }
        // Operands are numbered from 1. A number too large for long is clamped by strtol and then
        // fails the size test.
        if (t.size() > 1 && t[0] == '@') {
            long n = 0;
            bool digits = std::all_of(t.begin() + 1, t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            if (digits) n = std::strtol(t.c_str() + 1, nullptr, 10);
            if (!digits || n <= 0 || size_t(n) > L.operands.size()) {
                link_message(&w, "invalid @ argument");
                walk_ok = false;
                return Walk::stop;
            }
            LinkWord in{L.operands[size_t(n - 1)], w.line, w.file};
            if (!read_input_file(in)) walk_ok = false;
            ++i;
            continue;
        }
        if (t.size() > 1 && t[0] == '+') {
            std::string d = t.substr(1);
            if (d == "new") {
                ++L.new_group;
                // A new group starts public again, even after +pri.
                L.private_mode = false;
                ++i;
            } else if (d == "pri") {
                L.private_mode = true;
                ++i;
            } else if (d == "pub") {
                L.private_mode = false;
                ++i;
            } else if (d == "def" || d == "dep" || d == "grp" || d == "spc" || d == "inc" || d == "seg") {
                if (!needs_argument(words, i, d.c_str())) return Walk::stop;
                const LinkWord& a = words[i + 1];
                // The one directive of variable length: parse_seg returns the next index itself,
                // while the others use up exactly one argument.
                if (d == "seg") {
                    i = parse_seg(words, i + 1);
                    continue;
                }
                bool ok = true;
                if (d == "def") ok = parse_def_directive(a);
                else if (d == "dep") ok = parse_dep_directive(a);
                else if (d == "grp") ok = parse_grp(a);
                else if (d == "spc") ok = parse_spc(a);
                else {
                    bool found = false;
                    std::string path = search_library_path(a.text, found);
                    std::vector<CommandFileWord> raw;
                    // Compares the path text with the files now open, the command file included.
                    // The two limits below bound whatever this does not match.
                    bool cycle = std::find(include_stack.begin(), include_stack.end(), host_path(path)) !=
                                 include_stack.end();
                    if (include_stack.size() > kMaxIncludeDepth) {
                        error(a, "+inc nesting too deep");
                        return Walk::stop;
                    }
                    if (++include_opens > kMaxIncludeOpens) {
                        error(a, "too many files opened: " + a.text);
                        return Walk::stop;
                    }
                    std::optional<std::string> err;
                    int failed_line = 0;
                    if (cycle) err = "recursive +inc " + a.text;
                    else if (std::string clash = check_late_input(host_path(path), "link file"); !clash.empty())
                        err = clash;  // nothing the link writes is read
                    else err = read_command_file(host_path(path), raw, &failed_line);
                    if (err) {
                        // A failure on a line of the included file is placed there.
                        LinkWord place{{}, failed_line, a.text};
                        link_message(failed_line ? &place : &a, *err);
                        ok = false;
                    } else {
                        std::vector<LinkWord> inner;
                        for (auto& r : raw) inner.push_back(LinkWord{r.text, r.line, a.text});
                        std::string saved = L.current_file;
                        // The file name and the stack entry are put back before the result is
                        // looked at, so a stop leaves both as they were.
                        L.current_file = a.text;
                        include_stack.push_back(host_path(path));
                        Walk res = walk_words(inner);
                        include_stack.pop_back();
                        L.current_file = saved;
                        if (res == Walk::stop) return Walk::stop;
                    }
                }
                if (!ok) walk_ok = false;
                i += 2;
            } else {
                link_message(&w, "unknown directive +" + d);
                walk_ok = false;
                ++i;
            }
            continue;
        }
        // Anything else is an input file name, including a lone "+" or "@".
        if (!read_input_file(w)) walk_ok = false;
        ++i;
    }
    return Walk::go_on;
}

}  // namespace

// Entry point of a walk. The result is false if any step cleared walk_ok, even when the walk
// itself ran to the end.
bool parse_link_commands(const std::vector<LinkWord>& words) {
    walk_ok = true;
    include_opens = 0;
    // With the command file at the bottom of the stack, a +inc of that file is caught as
    // recursive.
    include_stack.assign(1, host_path(L.command_file));
    walk_words(words);
    return walk_ok;
}
