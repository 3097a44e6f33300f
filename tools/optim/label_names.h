// Labels by name: a table of open addresses, each slot holding a name's
// hash and, for a short name, the name itself beside the label's slot in
// the line store, so that a lookup reads the table alone (in a large block
// the branches name labels anywhere in it) and nothing is allocated a
// label. A name may have several labels (rare input); each keeps a number
// its adder gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

struct AsmLine;

class LabelNames {
  public:
    // Empty, with room for `count` labels before it grows.
    void reset(size_t count);
    void add(AsmLine* label, uint32_t number = 0);
    // Adds each of `labels` with its number, in the order of their slots
    // in the table rather than one by one: in a large block a label's
    // slot is then found in memory just used, not anywhere in the table.
    void add_all(const std::vector<std::pair<AsmLine*, uint32_t>>& labels);
    // Takes `label` out (as it was named when added); false when not there.
    bool remove(const AsmLine* label);
    // Calls `each(label, number)` for every label of `name`.
    template <class Each>
    void for_each(std::string_view name, Each&& each) const {
        if (slots_.empty()) return;
        const size_t hash = std::hash<std::string_view>{}(name);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.label) return;
            if (s.hash == hash && same_name(s, name)) each(line(s.label), s.number);
        }
    }

  private:
    static constexpr size_t kKept = 14;
    static constexpr uint8_t kLong = 0xFF;
    struct Slot {
        size_t hash = 0;
        uint32_t label = 0;   // the label's slot in the line store (0: none)
        uint32_t number = 0;
        uint8_t size = 0;     // of the name kept here, or kLong
        char name[kKept] = {};
    };
    static_assert(sizeof(Slot) == 32);
    static AsmLine* line(uint32_t slot);
    static Slot slot_of(AsmLine* label, uint32_t number);
    static bool same_name(const Slot& s, std::string_view name) {
        if (s.size == kLong) return name.size() > kKept && long_name(s) == name;
        return name.size() == s.size && std::memcmp(s.name, name.data(), name.size()) == 0;
    }
    static std::string_view long_name(const Slot& s);
    void grow();
    void place(const Slot& slot);
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;  // slots that hold a label: at most half of them
};
