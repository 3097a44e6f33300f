// In-line switch code.
#include "tools/codegen/switches.h"

#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_loop.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/input_reader.h"

namespace {

// Turns case records into code that reduces the selector in B or D step by step: each run or
// compare subtracts the distance from the previous case value, so the register holds the selector
// minus the last value handled. Table runs (byte 205) come first and are gathered into one text
// item. One compare list (206) may follow, giving a text item and a branch item for each case. The
// subtractions carry on from the runs into the list, so records must be handled in stream order.
struct SwitchForm {
    bool word;
    int32_t wrap;  // added to a negative difference below -wrap/2
};

// Appends a text piece as a kind-160 item of `size` bytes.
void append_piece(const std::string& text, int32_t size) {
    // Taken before the text is appended, since the item refers to its piece by where it starts.
    int32_t start = ftext.mark;
    text_append(text);
    text_append("`");
    CodeItem* item = new_code_item(kItemCode, nullptr, size);
    item->text = start;
    append_item(item);
}

// At a count of 1 the root flag is toggled: a block that had it loses it and stays at 1, one
// without it gains it and goes to 2.
void count_case_use(LabelBlock* b) {
    if (b->use_count == 1) {
        b->flags ^= kBlockRoot;
        if (b->flags & kBlockRoot) b->use_count++;
    } else {
        b->use_count++;
    }
}

LabelBlock* case_block(uint16_t label) { return find_label(static_cast<uint16_t>(label | 1)); }

void gen_switch(LabelBlock* default_block, SwitchForm form) {
    std::string tables;
    int32_t tables_size = 0;
    int32_t previous = 0;
    bool any_table = false;
    int code = read_byte();
    while (code == 205) {
        uint16_t n = read_u16();
        int32_t v = static_cast<int32_t>(read_u32());
        // The table jump indexes by all of D, so A is cleared once, ahead of the first run; later
        // steps change only B.
        if (!any_table && !form.word) {
            tables += " clra;";
            tables_size += 1;
        }
        any_table = true;
        Label over = take_label();
        int64_t delta = static_cast<int64_t>(v) - previous;
        // Distances are taken modulo the register width: from 127 to -128 is -255, which becomes 1
        // and needs only a decb.
        if (delta < -form.wrap / 2) delta += form.wrap;
        if (!form.word && delta == 1) {
            tables += " decb;";
            tables_size += 1;
        } else if (delta != 0) {
            tables += std::string(form.word ? " subd #" : " subb #") + std::to_string(delta) + ";";
            tables_size += form.word ? 3 : 2;
        }
        // The unsigned compare also rejects values below the run, which have wrapped to large
        // ones. B cannot reach 256, so a full byte table needs no check.
        if (form.word || n <= 255) {
            // The short branch must clear the 3-byte jump and the table: 62 entries give 3 + 124 =
            // 127 bytes, its furthest forward reach.
            bool short_form = n <= 62;
            tables += std::string(form.word ? " cpd #" : " cmpb #") + std::to_string(n) + ";" +
                      (short_form ? " bhs " : " lbhs ") + label_text(over) + ";";
            tables_size += (form.word ? 5 : 4) + (short_form ? 0 : 2);
        }
        if (opt.pic) {
            note_helper("jptab");
            tables += "\x07" "c~jptab;";
        } else {
            tables += " lsld; jmp [d,pc];";
            tables_size += 3;
        }
        for (unsigned i = 0; i < n; ++i) {
            LabelBlock* b = case_block(read_u16());
            b->use_count++;
            tables += " dc.w " + label_text(b->label) + (opt.pic ? "-$;" : ";");
            tables_size += 2;
        }
        tables += label_text(over) + ":;";
        previous = v;
        code = read_byte();
    }
    append_piece(tables, tables_size);
    if (code == 206) {
        uint16_t n = read_u16();
        for (unsigned i = 0; i < n; ++i) {
            int32_t value = static_cast<int32_t>(read_u32());
            LabelBlock* b = case_block(read_u16());
            int64_t delta = static_cast<int64_t>(value) - previous;
            previous = value;
            if (form.word) {
                if (delta != 0)
                    append_piece(" subd #" + std::to_string(delta) + ";", 3);
                else
                    append_piece(" std -2,s;", 2);
            } else if (delta == 1) {
                append_piece(" decb;", 1);
            } else if (delta == -1 || delta == 255) {
                // In B, subtracting 255 is the same as adding 1.
                append_piece(" incb;", 1);
            } else if (delta != 0) {
                append_piece(" subb #" + std::to_string(delta) + ";", 2);
            } else {
                // Nothing was subtracted, so the flags must be set from B for the beq that
                // follows.
                append_piece(" tstb;", 1);
            }
            append_item(new_code_item(kItemBeq, b, 4));
            count_case_use(b);
        }
        code = read_byte();
    }
    if (!any_table) default_block->flags &= static_cast<uint16_t>(~kBlockRoot);
    (void)code;  // the record that ends the switch
}

}  // namespace

void gen_switch_byte(LabelBlock* default_block) { gen_switch(default_block, {false, 256}); }
void gen_switch_word(LabelBlock* default_block) { gen_switch(default_block, {true, 65536}); }

// Must consume exactly what the generating reader does, closing byte included: after 206, a list
// of two cases takes 2 + 12 + 1 bytes. A change of record layout belongs in both.
void skip_switch_records() {
    int code = read_byte();
    while (code == 205) {
        uint16_t n = read_u16();
        read_u32();
        for (unsigned i = 0; i < n; ++i) read_u16();
        code = read_byte();
    }
    if (code == 206) {
        uint16_t n = read_u16();
        for (unsigned i = 0; i < n; ++i) {
            read_u32();
            read_u16();
        }
        read_byte();
    }
}
