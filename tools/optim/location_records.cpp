#include "tools/optim/location_records.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/frame_records.h"
#include "tools/optim/mnemonics.h"

namespace {

// Where a slot went out of date: from a place on, a line (null: the
// block's end, which is nothing).
struct StaleFrom {
    uint32_t place;
    int offset;  // from OFST
    int width;
};
std::vector<StaleFrom> stale_from;

// The places the records name. A line that leaves the list hands its place
// on to the line after it: the place is joined to that line's own, if it
// has one, so a line's records move with it at once, however many there are.
std::vector<uint32_t> place_parent;           // a joined place: the place it went into
std::vector<const AsmLine*> place_line;       // a place of its own: its line
std::unordered_map<const AsmLine*, uint32_t> place_of;  // a line's own place

uint32_t own_place(uint32_t place)
{
    while (place_parent[place] != place) {
        place_parent[place] = place_parent[place_parent[place]];
        place = place_parent[place];
    }
    return place;
}

uint32_t place_at(const AsmLine* line)
{
    const auto [it, fresh] = place_of.try_emplace(line, uint32_t(place_line.size()));
    if (fresh) {
        place_parent.push_back(it->second);
        place_line.push_back(line);
    }
    return it->second;
}

const AsmLine* line_of(const StaleFrom& s)
{
    return place_line[own_place(s.place)];
}

void forget_stale()
{
    stale_from.clear();
    place_parent.clear();
    place_line.clear();
    place_of.clear();
}

// The offset from OFST of an operand "OFST-2,s", "OFST,s" or "OFST+4,s".
std::optional<int> slot_offset(std::string_view operand)
{
    if (operand.size() < 6 || operand.substr(0, 4) != "OFST" || operand.substr(operand.size() - 2) != ",s")
        return std::nullopt;
    std::string_view n = operand.substr(4, operand.size() - 6);
    if (n.empty())
        return 0;
    if (n[0] != '+' && n[0] != '-')
        return std::nullopt;
    const std::string digits(n.substr(1));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::atoi(digits.c_str());
    return n[0] == '-' ? -v : v;
}

bool is_move(const AsmLine* x)
{
    const std::string_view n = mnemonic_name(x);
    return n == "movb" || n == "movw";
}

// The slot an instruction writes and the bytes it writes there.
std::optional<std::pair<int, int>> written_slot(const AsmLine* x)
{
    if (!x->is_instruction() || !(x->writes & (kStore | kMem)))
        return std::nullopt;
    const std::optional<int> offset = slot_offset(is_move(x) ? move_destination(x->text()) : std::string_view(x->text()));
    if (!offset)
        return std::nullopt;
    const std::string_view n = mnemonic_name(x);
    const uint32_t stored = mnemonic_info(x->kind).reads & (kRegs | kSP);
    const bool word = n == "movw" || (x->writes & kWord) || (x->writes & kStore && stored != kA && stored != kB);
    return std::pair(*offset, word ? 2 : 1);
}

// A write that gives the slot its variable's value whatever it held (a
// store, a move, a clear), over at least `width` bytes.
bool refills(const AsmLine* x, int offset, int width)
{
    if (!x)
        return false;
    const std::string_view n = mnemonic_name(x);
    if (!(x->writes & kStore) && !is_move(x) && n.substr(0, 3) != "clr")
        return false;
    const std::optional<std::pair<int, int>> w = written_slot(x);
    return w && w->first == offset && w->second >= width;
}

// The instruction next to a line, after it or before it, past line records
// and other directives but not past a label (a way in between).
const AsmLine* neighbour(const AsmLine* line, bool after)
{
    for (const AsmLine* x = after ? line->next.raw() : line->prev.raw(); x;
         x = after ? x->next.raw() : x->prev.raw()) {
        if (x->is_instruction())
            return x;
        if (x->is_label())
            return nullptr;
    }
    return nullptr;
}

bool is_push(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

const AsmLine* first_instruction_after(const AsmLine* l)
{
    for (l = l->next.raw(); l && !l->is_instruction(); l = l->next.raw())
        if (is_directive(l, ".dendfn"))
            return nullptr;
    return l;
}

// One function of the block: its lines from .dstart to .dendfn.
struct Region {
    std::vector<AsmLine*> lines;
    std::unordered_map<const AsmLine*, size_t> index;
};

std::vector<Region> regions()
{
    std::vector<Region> result;
    if (!block_list().frame_markers)
        return result;
    Region* open = nullptr;
    for (AsmLine* l = block_list().head.raw(); l; l = l->next.raw()) {
        if (is_directive(l, ".dstart")) {
            result.emplace_back();
            open = &result.back();
        }
        if (!open)
            continue;
        open->index[l] = open->lines.size();
        open->lines.push_back(l);
        if (is_directive(l, ".dendfn"))
            open = nullptr;
    }
    return result;
}

// The lines control reaches from a line of the region, within it.
std::vector<size_t> successors(const Region& r, size_t i)
{
    const AsmLine* x = r.lines[i];
    std::vector<size_t> next;
    auto add = [&](const AsmLine* l) {
        auto it = l ? r.index.find(l) : r.index.end();
        if (it != r.index.end())
            next.push_back(it->second);
    };
    if (!x->is_instruction() || !x->ends_flow())
        add(i + 1 < r.lines.size() ? r.lines[i + 1] : nullptr);
    if (x->is_instruction() && (x->writes & kBranch)) {
        if (x->target.raw()) {
            add(x->target.raw());
        } else if (x->ends_flow() && !(x->writes & kExit)) {
            // A jump through a table: to every label a table line names,
            // or, with none known, to every label.
            for (const AsmLine* l : r.lines)
                if (!l->is_instruction() && l->target.raw())
                    add(l->target.raw());
            if (next.empty())
                for (const AsmLine* l : r.lines)
                    if (l->is_label())
                        add(l);
        }
    }
    return next;
}

// The lines reached from `from` along the flow; a line for which `stop`
// holds is reached but not passed.
template <typename Stop>
std::vector<bool> reached(const Region& r, const std::vector<size_t>& from, Stop stop)
{
    std::vector<bool> seen(r.lines.size(), false);
    std::vector<size_t> pending = from;
    while (!pending.empty()) {
        const size_t i = pending.back();
        pending.pop_back();
        if (seen[i])
            continue;
        seen[i] = true;
        if (stop(r.lines[i]))
            continue;
        for (size_t n : successors(r, i))
            if (!seen[n])
                pending.push_back(n);
    }
    return seen;
}

// One home followed through a function: the instructions where it is out
// of date, and the record texts of either state.
struct Home {
    std::vector<bool> out_of_date;
    std::string holds, lost;
};

void write_records(const Region& r, const std::vector<Home>& homes)
{
    std::vector<bool> state(homes.size(), false);
    for (AsmLine* x : r.lines) {
        if (!x->is_instruction())
            continue;
        const size_t i = r.index.at(x);
        for (size_t h = 0; h < homes.size(); ++h) {
            if (homes[h].out_of_date[i] == state[h])
                continue;
            state[h] = homes[h].out_of_date[i];
            insert_text_after(x->prev.raw(), "\t.dstore\t\"" + (state[h] ? homes[h].lost : homes[h].holds) + "\"");
        }
    }
}

std::string record(int offset, int width, char letter)
{
    return std::to_string(offset) + "." + std::to_string(width) + "." + letter;
}

}  // namespace

void note_deleted_line(const AsmLine* line)
{
    std::optional<std::pair<int, int>> w = written_slot(line);
    if (!w)
        return;
    // A store put in its place (a line replaced, the new store after it or
    // before it, a line record between them or not) leaves nothing out of
    // date.
    const AsmLine* next = line->next.raw();
    if (refills(neighbour(line, true), w->first, w->second) || refills(neighbour(line, false), w->first, w->second))
        return;
    stale_from.push_back({place_at(next), w->first, w->second});
}

void note_unlinked_line(const AsmLine* line)
{
    const auto it = place_of.find(line);
    if (it == place_of.end())
        return;
    const uint32_t place = it->second;
    place_of.erase(it);
    const AsmLine* next = line->next.raw();
    const auto [heir, fresh] = place_of.try_emplace(next, place);
    if (fresh)
        place_line[place] = next;
    else
        place_parent[place] = heir->second;
}

std::vector<FunctionHomes> read_function_homes()
{
    forget_stale();
    std::vector<FunctionHomes> homes;
    const std::vector<int> pushes = prologue_pushes();
    for (const Region& r : regions()) {
        FunctionHomes h;
        h.pushes = homes.size() < pushes.size() ? pushes[homes.size()] : -1;
        for (const AsmLine* l : r.lines)
            if (l->is_instruction()) {
                const std::optional<int> offset =
                    slot_offset(is_move(l) ? move_destination(l->text()) : std::string_view(l->text()));
                if (offset && std::find_if(h.slots.begin(), h.slots.end(), [&](auto& s) { return s.first == *offset; }) ==
                                  h.slots.end())
                    h.slots.emplace_back(*offset, 2);
            }
        homes.push_back(std::move(h));
    }
    return homes;
}

void write_location_records(const std::vector<FunctionHomes>& before)
{
    const std::vector<Region> now = regions();
    const std::vector<int> pushes = prologue_pushes();
    if (now.size() != before.size()) {
        forget_stale();
        return;
    }
    for (size_t f = 0; f < now.size(); ++f) {
        const Region& r = now[f];
        const FunctionHomes& was = before[f];
        std::vector<Home> homes;
        const size_t count = r.lines.size();
        // The frame is smaller than the code as read used: its slots are gone.
        const bool frame_gone = was.pushes > 0 && f < pushes.size() && pushes[f] >= 0 && pushes[f] < was.pushes;
        if (frame_gone) {
            for (const auto& [offset, width] : was.slots)
                homes.push_back({std::vector<bool>(count, true), record(offset, width, 's'), record(offset, width, '-')});
        } else {
            // A slot is out of date where a way from a store that went leads
            // before a store fills it again.
            std::vector<std::pair<int, int>> slots;
            for (const StaleFrom& s : stale_from)
                if (r.index.count(line_of(s)) &&
                    std::find(slots.begin(), slots.end(), std::pair(s.offset, s.width)) == slots.end())
                    slots.emplace_back(s.offset, s.width);
            for (const auto& [offset, width] : slots) {
                std::vector<size_t> from;
                for (const StaleFrom& s : stale_from)
                    if (s.offset == offset && s.width == width && r.index.count(line_of(s)))
                        from.push_back(r.index.at(line_of(s)));
                int o = offset, w = width;
                homes.push_back({reached(r, from, [&](const AsmLine* x) { return refills(x, o, w); }),
                                 record(offset, width, 's'), record(offset, width, '-')});
            }
        }
        // A register argument the prologue does not save (its first
        // instruction no push of D or B) is in its registers until a way
        // from the start passes a write of them.
        const AsmLine* first = first_instruction_after(r.lines.front());
        if (!is_push(first, "pshd") && !is_push(first, "pshb")) {
            const std::vector<bool> from_start = reached(r, {0}, [](const AsmLine*) { return false; });
            auto lost_after_writes_of = [&](uint32_t regs) {
                std::vector<size_t> writes;
                for (size_t i = 0; i < count; ++i)
                    if (from_start[i] && r.lines[i]->is_instruction() && (r.lines[i]->writes & regs))
                        for (size_t n : successors(r, i))
                            writes.push_back(n);
                std::vector<bool> lost = reached(r, writes, [](const AsmLine*) { return false; });
                for (size_t i = 0; i < count; ++i)
                    lost[i] = lost[i] || !from_start[i];
                return lost;
            };
            homes.push_back({lost_after_writes_of(kA | kB), "0.0.d", "0.0.-"});
            homes.push_back({lost_after_writes_of(kX), "0.4.x", "0.4.-"});
        }
        write_records(r, homes);
    }
    forget_stale();
}
