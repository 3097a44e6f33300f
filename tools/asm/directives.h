// Handlers of the directive table, grouped by the module that implements them.
#pragma once

#include <string_view>

struct KeywordEntry;

#define VT_DIRECTIVE(name) void name(const KeywordEntry& entry, std::string_view label)

// Symbol, data and location directives (data_directives.cpp).
VT_DIRECTIVE(directive_define);
VT_DIRECTIVE(directive_fail);
VT_DIRECTIVE(directive_align);
VT_DIRECTIVE(directive_even);
VT_DIRECTIVE(directive_base);
VT_DIRECTIVE(directive_dc);
VT_DIRECTIVE(directive_dcb);
VT_DIRECTIVE(directive_ds);
VT_DIRECTIVE(directive_equ);
VT_DIRECTIVE(directive_set);
VT_DIRECTIVE(directive_lit);
VT_DIRECTIVE(directive_local);
VT_DIRECTIVE(directive_messg);
VT_DIRECTIVE(directive_offset);
VT_DIRECTIVE(directive_org);
VT_DIRECTIVE(directive_save);
VT_DIRECTIVE(directive_restore);
VT_DIRECTIVE(directive_ignore_rest);
VT_DIRECTIVE(directive_xref);
VT_DIRECTIVE(directive_info);

// Conditional assembly (conditionals.cpp).
VT_DIRECTIVE(directive_if);
VT_DIRECTIVE(directive_else);
VT_DIRECTIVE(directive_endif);

// Macros and repeat blocks (macros.cpp).
VT_DIRECTIVE(directive_macro);
VT_DIRECTIVE(directive_repeat);
VT_DIRECTIVE(directive_mexit);
VT_DIRECTIVE(directive_rexit);

// Listing (listing.cpp).
VT_DIRECTIVE(directive_list_switch);
VT_DIRECTIVE(directive_list);
VT_DIRECTIVE(directive_nolist);
VT_DIRECTIVE(directive_page);
VT_DIRECTIVE(directive_plen);
VT_DIRECTIVE(directive_spc);
VT_DIRECTIVE(directive_title);
VT_DIRECTIVE(directive_subttl);
VT_DIRECTIVE(directive_funa);

// Debug records (debug_records.cpp).
VT_DIRECTIVE(directive_debug);

// Processor keywords handed to the instruction encoder (encoder_host.cpp).
VT_DIRECTIVE(directive_setdp);
VT_DIRECTIVE(directive_pic);
VT_DIRECTIVE(directive_nobank);

#undef VT_DIRECTIVE
