/*
 * Keeps labels in a hash table with linear probing, its size a power of two so that masking a hash
 * gives a place. Adding grows the table first when it would be more than half full, which leaves
 * the empty slot that ends each probe. Removal closes the gap it makes instead of marking it, so
 * probes can stop at the first empty slot.
 */
#include "tools/optim/label_names.h"

#include <algorithm>
#include <bit>

#include "tools/optim/asmline.h"

AsmLine* LabelNames::line(uint32_t slot) { return line_store::line_at(slot); }

std::string_view LabelNames::long_name(const Slot& s) { return label_name(line(s.label)); }

void LabelNames::reset(size_t count) {
    // Three labels give bit_ceil(8) = 8 slots and mask 7; none still gives 2.
    slots_.assign(std::bit_ceil(2 * count + 2), Slot{});
    mask_ = slots_.size() - 1;
    used_ = 0;
}

LabelNames::Slot LabelNames::slot_of(AsmLine* label, uint32_t number) {
    const std::string_view name = label_name(label);
    Slot s;
    s.hash = std::hash<std::string_view>{}(name);
    s.label = line_store::index_of(label);
    s.number = number;
    // A 14-character name is kept whole; a 15-character one gets kLong and is read through its
    // line when compared.
    s.size = name.size() <= kKept ? uint8_t(name.size()) : kLong;
    if (s.size != kLong) std::memcpy(s.name, name.data(), name.size());
    return s;
}

void LabelNames::place(const Slot& slot) {
    size_t i = slot.hash & mask_;
    while (slots_[i].label) i = (i + 1) & mask_;
    slots_[i] = slot;
}

void LabelNames::add(AsmLine* label, uint32_t number) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    place(slot_of(label, number));
    ++used_;
}

void LabelNames::add_all(const std::vector<std::pair<AsmLine*, uint32_t>>& labels) {
    while (2 * (used_ + labels.size()) > slots_.size()) grow();
    // A counting sort of the new slots by the top bits of their place.
    const int place_bits = std::countr_zero(slots_.size());
    const int bucket_bits = std::min(place_bits, 12);
    std::vector<uint32_t> first((size_t(1) << bucket_bits) + 1, 0);
    std::vector<Slot> made;
    made.reserve(labels.size());
    auto bucket = [&](const Slot& s) { return size_t((s.hash & mask_) >> (place_bits - bucket_bits)); };
    for (const auto& [label, number] : labels) {
        made.push_back(slot_of(label, number));
        ++first[bucket(made.back()) + 1];
    }
    // Bucket counts 2, 0, 1 become the starts 0, 2, 2, with the total 3 last.
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<uint32_t> order(made.size());
    for (uint32_t i = 0; i < made.size(); ++i) order[first[bucket(made[i])]++] = i;
    for (uint32_t i : order) place(made[i]);
    used_ += made.size();
}

bool LabelNames::remove(const AsmLine* label) {
    if (slots_.empty()) return false;
    // Matching by line, not name, picks the right one of several labels sharing a name.
    const uint32_t wanted = line_store::index_of(label);
    const size_t hash = std::hash<std::string_view>{}(label_name(label));
    size_t i = hash & mask_;
    while (slots_[i].label != wanted) {
        if (!slots_[i].label) return false;
        i = (i + 1) & mask_;
    }
    // The slots after it that their hash would have put at or before the
    // hole move back into it, so that every lookup still finds its way.
    for (size_t j = (i + 1) & mask_; slots_[j].label; j = (j + 1) & mask_) {
        const size_t home = slots_[j].hash & mask_;
        // With mask 7, a hole at 6 and j at 0, home 6 moves (2 >= 2) but home 7 stays (1 < 2).
        if (((j - home) & mask_) >= ((j - i) & mask_)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --used_;
    return true;
}

// Twice the slots, each label placed again by its hash.
void LabelNames::grow() {
    // A table never reset starts here with 4 slots; the stored hashes spare reading the names
    // again.
    std::vector<Slot> old(slots_.empty() ? 4 : 2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
        if (s.label) place(s);
}
