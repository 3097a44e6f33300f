/*
 * Empties the current block's line list into the output stream, each line followed by the lines
 * attached to it, and slips the optimiser's own .info lines in once along the way. The countdown
 * to that point carries over from block to block until reset_writer restarts it.
 */
#include "tools/optim/writer.h"

#include <string>

#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/reader.h"

namespace {

int info_countdown = 2;

}  // namespace

void reset_writer() { info_countdown = 2; }

void write_block(std::ostream& out, const InfoSettings& info) {
    LineList& list = block_list();
    clear_marks(kFlowMark | kLiveMark);
    AsmLine* line = list.head;
    list = LineList{};
    while (line) {
        AsmLine* next = line->next;
        // With the count at 2, the first bare .info line lowers it to 1 and the second to 0, so
        // the block lands just before the second; later ones find 0 and pass through.
        if (line->is_other() && line->text() == "\t.info" && info_countdown > 0) {
            if (--info_countdown == 0) write_info_block(out, info);
        }
        AsmLine* attached = line->attached();
        line->attached() = nullptr;
        if (line->has_label_part()) line->refs().reset();
        std::string text = render_line(line);
        // Text of at most one character, such as a lone newline, is dropped; attached lines skip
        // this test.
        if (text.size() > 1) out << text;
        while (attached) {
            AsmLine* n = attached->next;
            out << render_line(attached);
            attached = n;
        }
        line = next;
    }
}

void write_info_block(std::ostream& out, const InfoSettings& info) {
    out << "\t.info\n";
    out << "\t.info\t\"" << program_name << ' ' << kOptimizerVersion << ":\"\n";
    if (info.keep_comments) out << "\t.info\t\" -c\"\n";
    if (info.disable_text) out << "\t.info\t\" -d " << *info.disable_text << "\"\n";
}

void print_statistics() {
    std::string text = "opt: " + std::to_string(run_state().destructions) + " destructions, " +
                       std::to_string(run_state().modifications) + " modifications\n";
    write_stderr(text);
}
