// The listing file, its page layout, the symbol table with cross reference,
// and the verilog address file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Start of a source: forgets titles and subtitles.
void start_source_listing();
// Start of a pass: opens the listing when this pass writes it.
void start_pass_listing();
// End of the listing pass: symbol table, last page, close.
void finish_listing();
// Closes the verilog file.
void finish_verilog();

// True while a listing file is being written in this pass.
bool listing_active_file();
// Statement hooks.
void listing_begin_line(std::string_view line);
void listing_capture_byte(uint8_t byte);
void listing_set_not_listed();
void listing_mark_kind_suppressed(uint8_t keyword_flags);
void listing_skipped_line();
void listing_debug_line();
void listing_show_switch(std::string_view section_name);
void listing_show_address(uint32_t location);
void listing_show_value(int32_t value);
void listing_suspend_for_moved_symbol();
// Lists the line (or reports its error) at the statement's end.
void listing_end_statement();
void listing_error_line(const std::string& message);

bool listing_mlist();
void listing_set_mlist(bool on);
// Bytes shown per line: 6, or 8 for the CPU12X variants.
void set_listing_bytes_per_line(int n);

// Verilog file.
void verilog_write_text(std::string_view text);
