// The abbreviation registry and the .debug_abbrev section.
#include "tools/elfconv/abbreviations.h"

#include "tools/elfconv/converter.h"

namespace {

using AF = AttributeForm;
// An entry in .debug_info carries only its abbreviation code and bare values, so readers depend on
// these tables to know what follows. Reordering a pair or changing a form here needs the same
// change in the code that writes the entry, or all later values are misread. Unit variants 0 to 3
// differ in which address and line attributes they carry.
constexpr AF kUnit0[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string}};
constexpr AF kUnit1[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_stmt_list, FORM_data4}};
// low_pc and high_pc suit a unit whose code is one contiguous range; high_pc as an address is the
// first one past the code.
constexpr AF kUnit2[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_low_pc, FORM_addr},    {AT_high_pc, FORM_addr},     {AT_stmt_list, FORM_data4}};
// A unit with lines and location lists whose code is not one range (near
// and far code): low_pc 0 alone gives its location lists their base address.
constexpr AF kUnit3[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_low_pc, FORM_addr},    {AT_stmt_list, FORM_data4}};
// Variants 4 to 7 repeat variants 0 to 3 with AT_unit_kind put in after the name, so variant 6 is
// variant 2 plus the kind.
constexpr AF kUnit4[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_unit_kind, FORM_string}};
constexpr AF kUnit5[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_unit_kind, FORM_string}, {AT_stmt_list, FORM_data4}};
constexpr AF kUnit6[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_unit_kind, FORM_string}, {AT_low_pc, FORM_addr},   {AT_high_pc, FORM_addr},
                         {AT_stmt_list, FORM_data4}};
constexpr AF kUnit7[] = {{AT_language, FORM_udata}, {AT_producer, FORM_string}, {AT_name, FORM_string},
                         {AT_unit_kind, FORM_string}, {AT_low_pc, FORM_addr},   {AT_stmt_list, FORM_data4}};
constexpr AF kBase0[] = {{AT_byte_size, FORM_udata}, {AT_encoding, FORM_sdata}, {AT_name, FORM_string}};
// Variant 1 is for a type that uses only some bits of its storage, so it adds the bit size and
// offset to the byte size.
constexpr AF kBase1[] = {{AT_byte_size, FORM_udata}, {AT_bit_size, FORM_udata}, {AT_bit_offset, FORM_udata},
                         {AT_encoding, FORM_sdata},  {AT_name, FORM_string}};
// Variant 0 holds the location expression inline, as a block with a two-byte length.
constexpr AF kVariable0[] = {{AT_external, FORM_flag}, {AT_location, FORM_block2}, {AT_name, FORM_string},
                             {AT_type, FORM_ref4}};
// With FORM_data4 the location is an offset to a location list instead, for a variable whose place
// changes along the code; kParameter1 differs from kParameter0 in the same way.
constexpr AF kVariable1[] = {{AT_external, FORM_flag}, {AT_location, FORM_data4}, {AT_name, FORM_string},
                             {AT_type, FORM_ref4}};
constexpr AF kLabel[] = {{AT_external, FORM_flag}, {AT_name, FORM_string}, {AT_low_pc, FORM_addr}};
constexpr AF kPointer[] = {{AT_address_class, FORM_data1}, {AT_byte_size, FORM_udata}, {AT_type, FORM_ref4}};
// An array gives its element type here; the bounds come from subrange children, which is why its
// template has the children flag.
constexpr AF kArray[] = {{AT_byte_size, FORM_udata}, {AT_type, FORM_ref4}};
constexpr AF kSubprogram[] = {{AT_external, FORM_flag},      {AT_address_class, FORM_data1},
                              {AT_frame_base, FORM_block2},  {AT_calling_convention, FORM_udata},
                              {AT_low_pc, FORM_addr},        {AT_high_pc, FORM_addr},
                              {AT_name, FORM_string},        {AT_type, FORM_ref4}};
// DWARF expresses a void result by leaving AT_type out, so a function without a result needs its
// own table.
constexpr AF kVoidSubprogram[] = {{AT_external, FORM_flag},     {AT_address_class, FORM_data1},
                                  {AT_frame_base, FORM_block2}, {AT_calling_convention, FORM_udata},
                                  {AT_low_pc, FORM_addr},       {AT_high_pc, FORM_addr},
                                  {AT_name, FORM_string}};
constexpr AF kAggregate[] = {{AT_name, FORM_string}, {AT_byte_size, FORM_udata}};
constexpr AF kMember0[] = {{AT_byte_size, FORM_udata}, {AT_data_member_location, FORM_block2},
                           {AT_name, FORM_string},     {AT_type, FORM_ref4}};
// Bit-field members add size and offset as single bytes, unlike kBase1, which writes the same
// attributes as udata.
constexpr AF kMember1[] = {{AT_byte_size, FORM_udata}, {AT_bit_size, FORM_data1},
                           {AT_bit_offset, FORM_data1}, {AT_data_member_location, FORM_block2},
                           {AT_name, FORM_string},     {AT_type, FORM_ref4}};
constexpr AF kEnumerator[] = {{AT_const_value, FORM_sdata}, {AT_name, FORM_string}};
constexpr AF kSubroutine[] = {{AT_address_class, FORM_data1}, {AT_type, FORM_ref4}};
constexpr AF kParameter0[] = {{AT_location, FORM_block2}, {AT_name, FORM_string}, {AT_type, FORM_ref4}};
constexpr AF kParameter1[] = {{AT_location, FORM_data4}, {AT_name, FORM_string}, {AT_type, FORM_ref4}};
constexpr AF kSubrange[] = {{AT_lower_bound, FORM_udata}, {AT_upper_bound, FORM_udata}};
constexpr AF kTypedef[] = {{AT_name, FORM_string}, {AT_type, FORM_ref4}};
constexpr AF kLexicalBlock[] = {{AT_low_pc, FORM_addr}, {AT_high_pc, FORM_addr}};

// A pair of tag and variant must appear once, since the lookup stops at the first match. A true
// flag obliges the entry writer to close the list of children with a zero byte, even when there
// are none.
constexpr AbbrevTemplate kTemplates[] = {
    {TAG_compile_unit, 0, true, kUnit0},
    {TAG_compile_unit, 1, true, kUnit1},
    {TAG_compile_unit, 2, true, kUnit2},
    {TAG_compile_unit, 3, true, kUnit3},
    {TAG_compile_unit, 4, true, kUnit4},
    {TAG_compile_unit, 5, true, kUnit5},
    {TAG_compile_unit, 6, true, kUnit6},
    {TAG_compile_unit, 7, true, kUnit7},
    {TAG_base_type, 0, false, kBase0},
    {TAG_base_type, 1, false, kBase1},
    {TAG_variable, 0, false, kVariable0},
    {TAG_variable, 1, false, kVariable1},
    {TAG_label, 0, false, kLabel},
    {TAG_pointer_type, 0, false, kPointer},
    {TAG_array_type, 0, true, kArray},
    {TAG_subprogram, 0, true, kSubprogram},
    {TAG_void_subprogram, 0, true, kVoidSubprogram},
    {TAG_structure_type, 0, true, kAggregate},
    {TAG_union_type, 0, true, kAggregate},
    {TAG_member, 0, false, kMember0},
    {TAG_member, 1, false, kMember1},
    {TAG_enumeration_type, 0, true, kAggregate},
    {TAG_enumerator, 0, false, kEnumerator},
    {TAG_subroutine_type, 0, false, kSubroutine},
    {TAG_formal_parameter, 0, false, kParameter0},
    {TAG_formal_parameter, 1, false, kParameter1},
    {TAG_subrange_type, 0, false, kSubrange},
    {TAG_typedef, 0, false, kTypedef},
    {TAG_lexical_block, 0, true, kLexicalBlock},
};

}  // namespace

std::span<const AbbrevTemplate> abbrev_templates() { return kTemplates; }

const AbbrevTemplate* find_abbrev_template(uint16_t tag, uint8_t variant) {
    for (const AbbrevTemplate& t : kTemplates)
        if (t.tag == tag && t.variant == variant) return &t;
    return nullptr;
}

// Returns the code of a pair, registering it on first use, so the section describes just the kinds
// of entry the program needs. The pair must have a row in kTemplates, because write_debug_abbrev
// looks it up there.
uint32_t abbrev_code(Conversion& cv, uint16_t tag, uint8_t variant) {
    for (const AbbrevRecord& r : cv.dw.abbrevs)
        if (r.tag == tag && r.variant == variant) return r.code;
    // Codes start at 1 because 0 marks a null entry in DWARF: the first pair gets 1, the second 2,
    // and a repeated pair keeps its code.
    uint32_t code = uint32_t(cv.dw.abbrevs.size() + 1);
    cv.dw.abbrevs.push_back({tag, variant, code});
    return code;
}

// Must run after the last abbrev_code call, or codes already used in entries would have no
// declaration.
void write_debug_abbrev(Conversion& cv) {
    cv.verbose("Outputing DEBUG ABBREV\n");
    DwarfOutput& o = cv.out;
    if (cv.dw.abbrevs.empty()) return;
    // Newest first is harmless to readers, as each declaration states its own code.
    for (auto it = cv.dw.abbrevs.rbegin(); it != cv.dw.abbrevs.rend(); ++it) {
        const AbbrevTemplate* t = find_abbrev_template(it->tag, it->variant);
        o.uleb(it->code);
        // TAG_void_subprogram only selects a template inside the converter; readers must see the
        // standard subprogram tag.
        o.uleb(it->tag == TAG_void_subprogram ? uint32_t(TAG_subprogram) : uint32_t(it->tag));
        o.byte(t->children ? 1 : 0);
        for (const AttributeForm& a : t->attributes) {
            // Attribute numbers can need more than one byte: 0x3120 becomes a0 62.
            o.uleb(a.attribute);
            o.uleb(a.form);
        }
        // A zero attribute with a zero form ends the list of pairs.
        o.byte(0);
        o.byte(0);
    }
    // A zero in place of a code ends the whole table.
    o.byte(0);
}
