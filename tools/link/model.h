// The linker's shared in-memory model: inputs, their sections, output
// segments, symbols and the state that every link phase reads or changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/asm/object_format.h"

using Addr = int64_t;
constexpr Addr kUnset = -1;

// Attribute bits of a section or segment.
enum : uint8_t {
    kAttrBss = 0x01, kAttrHilo = 0x02, kAttrEven = 0x04, kAttrZpage = 0x08,
    kAttrAbs = 0x10, kAttrBit = 0x20, kAttrLong = 0x40, kAttrCode = 0x80,
};

// Flags of an output segment.
enum : uint32_t {
    kSegNoOutput = 0x1, kSegInitialised = 0x2, kSegInitCandidate = 0x4, kSegInitHost = 0x8,
    kSegClosed = 0x10, kSegToPlace = 0x20, kSegSharedStd = 0x40, kSegNoVerify = 0x80,
    kSegInitMask5 = 0x100, kSegChecksummed = 0x200, kSegChecksum = 0x400, kSegByEnd = 0x800,
    kSegExpandable = 0x1000, kSegRoot = 0x2000, kSegReferenced = 0x4000, kSegHasContent = 0x8000,
    kSegPhysReloc = 0x10000, kSegSharedZp = 0x20000, kSegHoldsImage = 0x40000,
};

// Flags of a symbol record (as in the object format).
enum : uint8_t {
    kSymDefined = 0x01, kSymReferenced = 0x02, kSymPublic = 0x04, kSymZpage = 0x08,
    kSymAbsolute = 0x10, kSymBit = 0x20, kSymLong = 0x40, kSymCode = 0x80,
};

// The linker's own marks on a symbol.
enum : uint8_t {
    kLinkLast = 0x80, kLinkAlias = 0x40, kLinkPrivate = 0x20, kLinkRelocated = 0x10, kLinkWeak = 0x08,
};

// State bits of an input section.
enum : uint8_t { kSecPending = 0x80, kSecReached = 0x40, kSecRemoved = 0x20 };

struct SpaceName {
    std::string name;
    long counter = 0;
};

struct OutputSegment {
    uint8_t attributes = 0;
    std::string name;  // at most 14 characters
    uint32_t flags = 0;
    Addr size = 0;     // bytes placed; location counter during pass 2
    Addr phys = kUnset;
    Addr log = kUnset;
    Addr max = kUnset;
    Addr window = kUnset;
    Addr page = kUnset;
    Addr align = kUnset;
    std::optional<std::string> nname;  // -n name
    SpaceName* space = nullptr;
    SpaceName* cspace = nullptr;
    OutputSegment* pred = nullptr;
    OutputSegment* next_window = nullptr;
    OutputSegment* image = nullptr;     // -q: the segment that holds this one's image
    OutputSegment* image_of = nullptr;  // the segment whose image this one holds
    std::vector<uint8_t> data;
    std::vector<uint8_t> bytemap;
    uint16_t shift = 0;
    uint16_t fill = 0;
    int number = 0;

    // The name messages use: the -n name when given, else the segment name.
    const std::string& shown() const { return nname ? *nname : name; }
    bool is_bit() const { return attributes & kAttrBit; }
};

struct LinkInput;

struct InputSection {
    uint8_t attributes = 0;
    uint8_t state = 0;  // kSec* bits
    std::string name;
    const ObjectSection* src = nullptr;  // the section as read (data and flow)
    uint32_t data_size = 0;              // 0 once removed
    bool flow_dropped = false;           // removed: contributes no relocation
    Addr phys = 0, log = 0;
    OutputSegment* seg = nullptr;
    Addr offset = 0;  // start inside its segment
    LinkInput* owner = nullptr;

    bool removed() const { return state & kSecRemoved; }
};

struct LinkSymbol {
    LinkSymbol* next = nullptr;
    LinkSymbol* alias = nullptr;
    std::string module;  // defining module
    InputSection* section = nullptr;
    std::vector<std::string> users;
    long refcount = 0;
    uint8_t lflags = 0;
    uint8_t group = 0;
    Addr value = 0;
    uint8_t flags = 0;
    uint8_t seg = 0;
    std::string name;
    // A named-segment reference made by start( end( size( pstart( pend( init(.
    int segfunc = -1;
    std::string segref;

    bool defined() const { return flags & kSymDefined; }
};

// A raw debug record kept for the output (or a call record for the call graph).
struct KeptDebug {
    Addr value = 0;
    uint8_t kind = 0;
    uint8_t seg = 0;
    std::string text;
    std::string input;  // name of the input it came from
};

struct LinkInput {
    uint8_t kind = 0;  // 0xCC object, 0xCE library, 'S' reservation
    std::string name;
    int line = 1;
    std::string file;  // path opened
    std::shared_ptr<const ObjectFile> object;    // an object or a library member
    std::shared_ptr<const LibraryFile> library;  // a library
    std::vector<InputSection> sections;
    std::vector<LinkSymbol*> symidx;
    std::vector<LinkSymbol*> locals;
    long local_count = 0;
    std::vector<LinkInput*> members;  // library members in load order
    bool load_all = false;
    // reservation
    OutputSegment* spc_seg = nullptr;
    Addr spc_count = 0;

    bool all_removed() const;
};

// One word of the command file with its line and the file it came from.
struct LinkWord {
    std::string text;
    int line = 1;
    std::string file;
};

// Global state of one link.
struct LinkState {
    // options
    long bank_shift_opt = 0;
    bool bank_shift_given = false;
    long checksum_type = 1;
    bool check_dcall = false, editor_messages = false, phys_in_map = false, sort_by_address = false;
    bool suppress_info = false, local_symbols = false, verbose = false;
    long unused_mask = 0;
    std::string output_name, map_name, command_file;
    std::vector<std::string> lib_dirs;
    std::vector<std::string> operands;

    // link-wide
    int processor = 0, proc_type = 0;
    bool have_processor = false;
    long bank_shift = 0;
    bool no_banking = false;
    char far_prefix = 0;

    std::vector<std::unique_ptr<OutputSegment>> segments;  // list order
    std::vector<LinkInput*> inputs;                        // command-file order
    std::vector<std::unique_ptr<LinkInput>> input_pool;
    std::vector<SpaceName*> spaces;  // newest first
    std::vector<std::unique_ptr<SpaceName>> space_pool;
    std::vector<KeptDebug> debug;
    std::vector<KeptDebug> calls;
    long total_sections = 0;
    int segment_counter = 0;
    int new_group = 0;
    bool private_mode = false;
    long pending = 0;
    bool second_walk = false;
    size_t saved_cursor = 0;                 // index into saved_inputs
    std::vector<LinkInput*> saved_inputs;    // flat list of the first walk's inputs

    // init image / checksum
    OutputSegment* init_seg = nullptr;
    Addr init_desc_size = 0;
    int init_count = 0;
    struct InitRecord {
        OutputSegment* seg;
        Addr phys, log;
    };
    std::vector<InitRecord> init_records;
    OutputSegment* checksum_seg = nullptr;
    Addr checksum_size = 0;
    bool checksum_complement = false;

    // call graph
    bool static_frames = false;
    OutputSegment* shared_std = nullptr;
    OutputSegment* shared_zp = nullptr;

    // current word for messages
    std::string current_file;
    bool failed = false;
    int messages = 0;  // "#error" lines written
};

extern LinkState L;

// Messages (prefix from the word, or from the current file and line 1).
void link_message(const LinkWord* word, std::string_view text);
// Output stream of messages: stderr or the -e file.
void set_error_file(std::FILE* file);

// Formatting helpers.
std::string hex(uint64_t v, int width = 0);   // lower case, zero padded to width
std::string dec(int64_t v, int width = 0);    // right aligned in width
std::string pad(std::string_view s, int width);  // left aligned in width (negative: right)

bool is_debug_or_info(std::string_view name);
// A path as given on input ("/" or "\" separators) in the form the host opens.
std::string host_path(std::string_view path);

// Segments.
OutputSegment* find_or_create_segment(std::string_view name);
OutputSegment* find_named_segment(std::string_view nname);
OutputSegment* segment_by_number(int number);
SpaceName* intern_space(std::string_view name);
Addr bit_range_bytes(Addr bit_address, Addr count);
bool place_segments();

// Symbols.
LinkSymbol* find_or_create_symbol(std::string_view name);
LinkSymbol* find_defined_symbol(std::string_view name);
LinkSymbol* find_undefined_symbol(std::string_view name);
void add_user(LinkSymbol* sym, const std::string& user);
extern int search_mode;
bool parse_def_directive(const LinkWord& word);
bool resolve_symbols();
void print_unused_symbols(std::FILE* out);
void free_symbols();
// All symbols in chain order.
std::vector<LinkSymbol*> symbol_chain();
LinkSymbol* resolve_alias(LinkSymbol* s);

// Command file and inputs.
std::string_view group_for_section(std::string_view section_name);
bool parse_link_commands(const std::vector<LinkWord>& words);
bool read_input_file(const LinkWord& word);
bool run_section_reachability(const std::vector<LinkWord>& words);
bool run_pass2();

// Init image and checksum.
// The first segment of the chain a segment is placed after.
OutputSegment* chain_first(OutputSegment* s);
// The segment's record in the init image, or null.
const LinkState::InitRecord* init_record_of(const OutputSegment* s);
bool prepare_init_image();
void build_init_descriptor(LinkSymbol* sym);
Addr image_address_of(const OutputSegment* seg);
bool relocate_init_images();
bool prepare_checksum(LinkSymbol* sym);
bool build_checksum_descriptor();
uint16_t checksum_bytes(std::span<const uint8_t> bytes, int algorithm, bool wide, uint16_t start);

// Call graph.
bool parse_dep_directive(const LinkWord& word);
bool analyse_calls();
void print_stack_usage(std::string& out);
void print_call_tree(std::string& out);
void reset_call_graph();

// Output.
// The linked file is written beside its place; finish_linked_file() puts it
// there when `keep` (the map and the standard output are whole too), else
// drops it, so that a failed link leaves an earlier run's file as it was.
bool write_linked_file(const std::string& date_text);
bool finish_linked_file(bool keep);
bool write_map_file(const std::string& ctime_text);
void patch_vector_checksum();

// Processor handlers: returns an empty text on success, else the message.
struct HandlerContext {
    OutputSegment* seg;
    size_t pos;
    Addr value, phys;
};
std::string run_processor_handler(int code, HandlerContext& ctx, bool& one_byte);

// Resetting between command-file walks.
void reset_segments();
// Resetting everything a link leaves behind, so that the next link in the
// same process starts afresh.
void reset_symbols();
void reset_processor_handlers();
void reset_init_image();
void reset_groups();

// A failure after which the link cannot go on (an input that ends short):
// thrown inside the linker, caught by its entry, never beyond it.
struct LinkAbort {
    int status;
};
// Writes "<program>: <text>" and abandons the link with status 1.
[[noreturn]] void abort_link(std::string_view text);
