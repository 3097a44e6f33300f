// The abbreviation templates: for each (tag, variant) the children flag and
// the attribute/form pairs, in the order the entries write them.
#pragma once

#include <cstdint>
#include <span>

// Names the DWARF attribute and form numbers and describes each kind of debug entry by a template
// found by tag and variant. The numbers are written to the output as they stand, so they must keep
// the values of the DWARF standard; AT_unit_kind lies in the range left to vendors, 0x2000 to
// 0x3fff.
enum DwarfAttribute : uint16_t {
    AT_location = 0x02, AT_name = 0x03, AT_byte_size = 0x0b, AT_bit_offset = 0x0c, AT_bit_size = 0x0d,
    AT_stmt_list = 0x10, AT_low_pc = 0x11, AT_high_pc = 0x12, AT_language = 0x13, AT_const_value = 0x1c,
    AT_lower_bound = 0x22, AT_producer = 0x25, AT_upper_bound = 0x2f, AT_address_class = 0x33,
    AT_calling_convention = 0x36, AT_data_member_location = 0x38, AT_encoding = 0x3e, AT_external = 0x3f,
    AT_frame_base = 0x40, AT_type = 0x49, AT_unit_kind = 0x3120,
};

enum DwarfForm : uint8_t {
    FORM_addr = 0x01, FORM_block2 = 0x03, FORM_data4 = 0x06, FORM_string = 0x08, FORM_data1 = 0x0b,
    FORM_flag = 0x0c, FORM_sdata = 0x0d, FORM_udata = 0x0f, FORM_ref4 = 0x13,
};

struct AttributeForm {
    uint16_t attribute;
    uint8_t form;
};

// The span does not own its pairs, so the array behind it must outlive the template.
struct AbbrevTemplate {
    uint16_t tag;
    uint8_t variant;
    bool children;
    std::span<const AttributeForm> attributes;
};

std::span<const AbbrevTemplate> abbrev_templates();
const AbbrevTemplate* find_abbrev_template(uint16_t tag, uint8_t variant);
