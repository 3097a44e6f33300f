// The template table: list sizes, the operator map, row encodings and the
// handler slots.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tools/codegen/templates.h"

namespace {

TEST(TemplateTable, ListsHoldTheirRowCounts) {
    const size_t expected[kTemplateListCount] = {13, 45, 32, 46, 32, 65, 133, 50, 32, 37, 14, 12, 74, 153, 4};
    size_t total = 0;
    for (int i = 0; i < kTemplateListCount; ++i) {
        EXPECT_EQ(kTemplateLists[i].size(), expected[i]) << "list " << i;
        total += kTemplateLists[i].size();
    }
    EXPECT_EQ(total, 742u);
}

TEST(TemplateTable, OperatorsShareLists) {
    struct Case {
        int op, flags, list;
    };
    const Case cases[] = {
        {226, 2, 0}, {145, 2, 0}, {133, 0, 1}, {135, 0, 1}, {153, 0, 2}, {140, 0, 2}, {222, 2, 3},
        {142, 2, 3}, {170, 3, 3}, {216, 2, 4}, {139, 2, 4}, {167, 3, 4}, {151, 3, 5}, {137, 3, 5},
        {160, 1, 6}, {138, 1, 6}, {193, 3, 7}, {134, 3, 7}, {163, 3, 8}, {146, 3, 8}, {156, 3, 9},
        {141, 3, 9}, {67, 3, 10},  {115, 2, 10}, {108, 3, 11}, {114, 2, 11}, {174, 0, 12},
        {136, 2, 13}, {164, 0, 14},
    };
    std::set<int> seen;
    for (const Case& c : cases) {
        const TemplateOperator* op = find_template_operator(c.op);
        ASSERT_NE(op, nullptr) << c.op;
        EXPECT_EQ(op->flags, c.flags) << c.op;
        EXPECT_EQ(op->list, c.list) << c.op;
        seen.insert(c.op);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kTemplateOperatorCount));
    EXPECT_EQ(find_template_operator(107), nullptr);
    EXPECT_EQ(find_template_operator(0), nullptr);
}

const TemplateEntry* find_row(int list, uint8_t left, uint8_t right, uint8_t flags) {
    for (const TemplateEntry& row : kTemplateLists[list])
        if (row.left == left && row.right == right && row.flags == flags) return &row;
    return nullptr;
}

TEST(TemplateTable, RowEncodings) {
    // First and last rows of the multiplication list, byte for byte.
    const TemplateEntry& first = kTemplateLists[0].front();
    EXPECT_EQ(first.left, 0x42);
    EXPECT_EQ(first.right, 0xC2);
    EXPECT_STREQ(first.text, "Maa BR; mul");
    EXPECT_STREQ(kTemplateLists[0].back().text, "OKdmul");
    // The compare list's skip row: skips the eight rows after it, no condition.
    const TemplateEntry* skip8 = find_row(12, 0x48, 0x0F, 0xBD);
    ASSERT_NE(skip8, nullptr);
    EXPECT_TRUE(is_skip_row(*skip8));
    EXPECT_EQ(skip8->slot & 0x3F, 8);
    EXPECT_STREQ(skip8->text, "");
    // A conditional skip: skips the inline shift unless -i.
    const TemplateEntry* skip_i = find_row(5, 0x48, 0x04, 0x82);
    ASSERT_NE(skip_i, nullptr);
    EXPECT_TRUE(is_skip_row(*skip_i));
    EXPECT_EQ(skip_i->slot & 0x3F, 1);
    EXPECT_STREQ(skip_i->text, "?4?");
    // Handler rows carry their slot and argument.
    const TemplateEntry* mul_const = find_row(0, 0x45, 0x0F, 0x84);
    ASSERT_NE(mul_const, nullptr);
    EXPECT_FALSE(is_skip_row(*mul_const));
    EXPECT_EQ(mul_const->slot, 11);
    for (const TemplateEntry& row : kTemplateLists[7])
        if ((row.flags & TF_HANDLER) && row.slot == 7) {
            EXPECT_GT(std::strlen(row.text), 0u);
        }
    // The byte store to global memory from an unsigned long stores.
    const TemplateEntry* global_store = find_row(13, 0xF2, 0x48, 0x06);
    ASSERT_NE(global_store, nullptr);
    EXPECT_STREQ(global_store->text, " gstabI L");
}

TEST(TemplateTable, EveryHandlerRowNamesAFilledSlot) {
    std::set<int> used;
    for (const auto& list : kTemplateLists)
        for (const TemplateEntry& row : list)
            if ((row.flags & TF_HANDLER) && !is_skip_row(row)) {
                ASSERT_LT(row.slot, kHandlerSlotCount);
                used.insert(row.slot);
            }
    for (int slot = 0; slot < kHandlerSlotCount; ++slot) EXPECT_NE(kHandlerSlots[slot], nullptr);
    // Slots 8, 9 and 16 are named by no row.
    EXPECT_EQ(used.count(8) + used.count(9) + used.count(16), 0u);
    EXPECT_EQ(used.size(), 16u);
    // The empty handler writes nothing.
    unsigned free = 7;
    TemplateEntry row;
    auto text = kHandlerSlots[16](nullptr, free, row, &free);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
}

}  // namespace
