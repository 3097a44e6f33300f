// Builds an assembly text of function blocks from arbitrary bytes, using only
// lines of the forms the code generator writes, so that every input is one
// the optimiser must handle without crashing or looping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "tools/optim/optimizer.h"

namespace optim_fuzz {

// Turns the raw input into a sequence of bounded choices: build_input picks the options from the
// first bytes, then append_block spends the rest on labels, branches and instructions. One reader
// runs through all the blocks, so adding, dropping or reordering a read shifts the meaning of
// every later byte.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    // Takes one byte modulo `bound`, so results stay below 256 even for a larger bound. A bound of
    // 0 gives 0 and uses no byte; past the end the result is 0 as well, so a choice under way can
    // still be completed.
    unsigned next(unsigned bound) { return bound ? (pos_ < size_ ? data_[pos_++] : 0) % bound : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Picked by a single byte, so entries beyond the 256th could not be reached.
inline const char* const kInstructions[] = {
    "\tldaa\t#1", "\tldab\t#0", "\tldd\t#256", "\tldx\t#_tab", "\tldy\t2,s", "\tldaa\t_v", "\tldab\t_v+1",
    "\tldd\t_w", "\tldaa\tOFST-1,s", "\tldab\t1,x", "\tldd\t[2,s]", "\tstaa\t_v", "\tstab\t_v+1",
    "\tstd\t_w", "\tstx\t0,y", "\tsty\t2,s", "\tclra", "\tclrb", "\tclr\t_v", "\tclrw\t_w", "\tinca",
    "\tdecb", "\tincb", "\taddd\t#2", "\tsubd\t_w", "\tanda\t#15", "\torab\t_v", "\teora\t#1",
    "\tcmpa\t#3", "\tcpd\t_w", "\tcpx\t#0", "\ttsta", "\ttstb", "\ttst\t_v", "\ttfr\td,x",
    "\texg\ta,b", "\tsex\tb,d", "\tpshd", "\tpuld", "\tpshx", "\tpulx", "\tleas\t-2,s", "\tleax\t1,x",
    "\tinx", "\tdey", "\tmovb\t#1,_v", "\tmovw\t_w,2,s", "\tasla", "\tlsrd", "\trola", "\tbset\t_v,#1",
    "\tbclr\t0,x,#2", "\tjsr\t_g", "\tjsr\tc_lmul", "\tjsr\tc_itof", "\tcall\t_far", "\tnod", "\tnoa",
    "\tnox", "\tnof", "\tnxd", "\tmul", "\temul", "\tidiv", "\tnop", "\tstaa\tPPAGE", "\tldab\t[_p]",
};

inline const char* const kConditional[] = {"jbeq", "jbne", "jbcc", "jbcs", "jbge", "jblt", "jbhi",
                                            "jbls", "jbmi", "jbpl", "bne", "beq", "lbne", "tstc"};

// Appends one block; labels named by conditional branches are all defined.
inline void append_block(ByteReader& in, std::string& text, int& next_label) {
    // Each block gets its own range of one to eight labels. With next_label 1 and a byte of 10,
    // names is 3, the block owns L1 to L3, label(5) is L3, and the next block starts at L4.
    const int first = next_label;
    const int names = 1 + int(in.next(8));
    next_label += names;
    auto label = [&](unsigned k) { return "L" + std::to_string(first + int(k % unsigned(names))); };
    std::set<std::string> defined, needed;
    text += "_f" + std::to_string(first) + ":\nFL:\nOFST:\tset\t" + std::to_string(in.next(5)) + "\n";
    const unsigned lines = 1 + in.next(40);
    for (unsigned i = 0; i < lines && !in.done(); ++i) {
        switch (in.next(12)) {
        case 0:
        case 1: {
            std::string name = label(in.next(256));
            // A name drawn a second time writes nothing, since a label may be defined only once.
            if (defined.insert(name).second) text += name + ":\n";
            break;
        }
        case 2: {
            std::string name = label(in.next(256));
            needed.insert(name);
            text += std::string("\t") + kConditional[in.next(std::size(kConditional))] + "\t" + name + "\n";
            break;
        }
        case 3: {
            // L9999 stays out of `needed`, so no definition is appended for it. At most three
            // blocks of eight labels keep the numbering far below it.
            std::string name = in.next(4) ? label(in.next(256)) : std::string("L9999");  // L9999: a block exit
            if (name != "L9999") needed.insert(name);
            text += "\tjbr\t" + name + "\n";
            break;
        }
        case 4: {
            std::string name = label(in.next(256));
            needed.insert(name);
            const char* const forms[] = {"\tdbne\td,", "\tbrset\t_v,#1,", "\tbrclr\t0,x,#4,", "\ttbeq\tb,"};
            text += forms[in.next(4)] + name + "\n";
            break;
        }
        case 5:
            text += in.next(2) ? "\trts\n" : "\tjmp\t[d,x]\n\tdc.w\t" + label(in.next(256)) + "\n";
            break;
        case 6: {
            const char* const markers[] = {"VL:\n", "DL:\n", "PL:\n", "EL:\n", "XL:\n\tdc.b\t1\n\nXL:\n"};
            text += markers[in.next(5)];
            break;
        }
        default:
            text += std::string(kInstructions[in.next(std::size(kInstructions))]) + "\n";
            break;
        }
    }
    // Targets not yet defined are placed here, each with its own return.
    for (const auto& name : needed)
        if (!defined.count(name)) text += name + ":\n\trts\n";
    text += "\tnod\n\trts\nFL:\n";
}

// The whole text and options that the bytes choose.
inline std::string build_input(const uint8_t* data, size_t size, OptimizerOptions& options) {
    ByteReader in(data, size);
    std::string text =
        "; C Compiler for 68HC12 [VARNEL Software]\n; Parser V1 - x\n; Generator V4.8.11 - 24 Mar 2015\n"
        "\t.info\t\"vpm12 V1:\"\n\t.info\n\t.info\t\"vgm12 V4.8.11:\"\n\t.info\n";
    options.keep_comments = in.next(2);
    if (in.next(2)) {
        std::string off;
        // Braces fix the order of the two reads, letter before digit: bytes 2, 0, 3, 27, 9 give
        // "A3B1".
        for (unsigned n = in.next(6); n > 0; --n) off += std::string{char('A' + in.next(26)), char('0' + in.next(8))};
        options.disable_text = off;
    }
    int next_label = 1;
    // Input used up by the options leaves a text without blocks.
    for (unsigned blocks = 1 + in.next(3); blocks > 0 && !in.done(); --blocks) append_block(in, text, next_label);
    text += "\txref\t_g\n\tend\n";
    return text;
}

}  // namespace optim_fuzz
