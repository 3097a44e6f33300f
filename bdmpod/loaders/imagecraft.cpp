/*
 * Loads a line-oriented debug text into the debug store by walking it twice. ImageCraftOpen checks
 * two heading lines and keeps the file open; the debug load then rewinds it and gathers the
 * non-blank lines in a Walk. The first pass registers source files, grows their address ranges and
 * defines structures outside functions, so that the second can store functions, variables and line
 * addresses with finished ranges and known type numbers. A field that does not convert throws out
 * of either pass and is caught in ImageCraftLoadDebugInfo. Name, file and open flag are shared at
 * file level, so one file is handled at a time.
 */
#include "bdmpod/loaders/imagecraft.h"

#include <cstdint>
#include <vector>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/intel_hex.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_file.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

namespace {

// Load errors of this loader, kept apart from the shared codes 253 to 255, which
// ImageCraftMakeErrorText tries first.
enum : uint8_t {
    kNoFile = 1,
    kBadFirstLine = 2,
    kBadVersion = 3,
    kRefusedFile = 6,
    kLineTooLong = 7,
};

// A field that does not convert, or a descriptor nested too deep: it ends
// the debug load with the unknown-error warning.
struct ConversionError {};

constexpr int kMaxDescriptorDepth = 256;

// ImageCraftOpen replaces this by the name with the dbg extension when the given one is not found;
// load_debug and the error texts use what it holds then.
std::string file_name;
LoaderFile debug_file;
bool file_open = false;

// A structure or union tag and its type number. Numbers start at 1001, so 0 is free to mean not
// found.
struct NamedType {
    std::string name;
    int32_t number = 0;
};

// A source file with the lowest and highest code address seen in it. Its index in Walk::scopes
// must follow the order of registration in the store, since current_file_number computes from it.
struct FileScope {
    std::string name;
    uint32_t range_start = 0;
    // Tells a start of 0 that came from a line apart from the 0 of a range still unset.
    bool range_touched_by_zero = false;
    uint32_t range_end = 0;
    std::vector<NamedType> structs;
};

// One debug load's walk.
struct Walk {
    // Kept whole because structure and function look ahead from a line to its end line.
    std::vector<std::string> lines;
    // Starts above the fixed codes type_code returns, so a made type cannot be taken for a basic
    // one.
    int32_t next_type_number = 1001;
    std::string directory;
    std::vector<FileScope> scopes;
    // Has a meaning only while has_scope is true.
    size_t current_scope = 0;
    bool has_scope = false;
    // Tags of the function being walked, emptied at FUNC and FUNCEND so that they do not carry
    // over to the next function.
    std::vector<NamedType> function_structs;
    bool in_function = false;
    std::string function_name;
    // The range given to the function's locals; function sets it before pass_two reaches their
    // lines.
    uint32_t function_start = 0;
    uint32_t function_end = 0;
    // The store's file number of the first file this load registers, less 1.
    int32_t file_base = 0;
};

// The n-th word (from 1), whole; empty when there is none.
std::string word(const std::string& line, size_t n)
{
    // Runs of spaces count as one separator, and a tab is part of a word. In "LINE  12 0040" word
    // 3 is "0040". A missing word comes back empty, which the number fields below refuse.
    size_t count = 0, at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        if (++count == n)
            return line.substr(at, end - at);
        at = end;
    }
    return "";
}

uint32_t hex_field(const std::string& text)
{
    // Eight digits fill 32 bits, so the shift below cannot push a digit out.
    if (text.empty() || text.size() > 8)
        throw ConversionError();
    uint32_t v = 0;
    for (char c : text) {
        uint16_t d = HexDigitValue(static_cast<unsigned char>(c));
        // HexDigitValue also gives values to G through P, so the character itself is tested here.
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            throw ConversionError();
        v = v << 4 | d;
    }
    return v;
}

// Reads an optional sign and decimal digits into the range of int32_t; empty text or a bare sign
// throws.
int32_t decimal_field(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        throw ConversionError();
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw ConversionError();
        v = v * 10 + (text[i] - '0');
        // The cap inside the loop keeps v from overflowing however many digits follow. 2147483648
        // gets through here because it is valid with a minus sign; without one the test after the
        // loop refuses it.
        if (v > 0x80000000LL)
            throw ConversionError();
    }
    v = negative ? -v : v;
    if (v > INT32_MAX)
        throw ConversionError();
    return static_cast<int32_t>(v);
}

// Null before the first FILE line. The pointer goes into w.scopes, so it must not be kept across a
// select_file call that may add a scope.
FileScope* scope(Walk& w) { return w.has_scope ? &w.scopes[w.current_scope] : nullptr; }

// Grows the current file's range to take in the address. From 100, 140 and 80 the range becomes
// 100-100, then 100-140, then 80-140.
void widen(Walk& w, uint32_t a)
{
    FileScope* s = scope(w);
    if (s == nullptr)
        return;
    // Address 0 needs its flag: without it the next address, say 100, would find 0-0, take the
    // range for unset and make it 100-100 instead of 0-100.
    if (a == 0) {
        s->range_touched_by_zero = true;
        s->range_start = 0;
    } else if (s->range_start == 0 && s->range_end == 0 && !s->range_touched_by_zero) {
        s->range_start = s->range_end = a;
    } else if (a < s->range_start) {
        s->range_start = a;
    } else if (a > s->range_end) {
        s->range_end = a;
    }
}

int32_t number_of(std::vector<NamedType>& list, const std::string& name)
{
    for (const NamedType& t : list)
        if (t.name == name)
            return t.number;
    return 0;
}

int32_t type_code(Walk& w, const std::string& d, int depth);

int32_t array_type(Walk& w, const std::string& d, int depth)
{
    // The number is taken before the element is resolved, so types made for the element get higher
    // numbers than the array.
    int32_t n = w.next_type_number++;
    std::string name = LongToStr(n);
    size_t close = d.find(']');
    if (close == std::string::npos)
        throw ConversionError();
    // The first value is the size of the whole array in bytes, the others are its dimensions.
    // "A[24:2:3]I" gives total 24 and counts 2 and 3, whose product 6 makes element_size 4.
    std::string inside = d.substr(2, close - 2);
    std::vector<uint32_t> counts;
    uint32_t total = 0;
    size_t start = 0;
    for (bool first = true;; first = false) {
        size_t colon = inside.find(':', start);
        // With no further colon the length is close to the largest size_t, and substr stops at the
        // end of the text.
        uint32_t value = static_cast<uint32_t>(decimal_field(inside.substr(start, colon - start)));
        if (first)
            total = value;
        else
            counts.push_back(value);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    int32_t element = type_code(w, d.substr(close + 1), depth + 1);
    uint32_t product = 1;
    for (uint32_t c : counts)
        product *= c;
    // A zero dimension would divide by zero below.
    if (product == 0)
        throw ConversionError();
    uint32_t element_size = total / product;
    DebugTypeParts parts;
    // Without dimensions, or with an element of no known type, the array is stored as 199, the
    // code type_code gives for descriptors it does not know.
    if (!counts.empty() && element != 0 && element != 199) {
        parts.dimension_flags.assign(counts.size(), false);
        parts.member_types = counts;
        parts.byte_size = static_cast<int32_t>(element_size);
        parts.element_type = element;
        parts.names.assign(counts.size(), std::string());
        PutDebugTypeEx(name, n, 'Z', {}, parts);
    } else {
        PutDebugTypeEx(name, n, 199, {}, parts);
    }
    return n;
}

// Turns a descriptor into a type number: basic letters map to fixed codes, while pointers, arrays
// and new tags use up numbers from next_type_number. Empty text gives 0 and an unknown letter 199,
// which pointers and arrays treat as no usable target.
int32_t type_code(Walk& w, const std::string& d, int depth)
{
    if (depth > kMaxDescriptorDepth)
        throw ConversionError();
    if (d.empty())
        return 0;
    switch (d[0]) {
    case 'C':
        return 2;
    case 'c':
        return 3;
    case 'I':
        return 4;
    case 'S':
        if (d.size() < 2 || d[1] != '[')
            return 4;
        {
            // Cuts off "S[" and the last character, so "S[point]" yields "point".
            std::string name = d.size() > 3 ? d.substr(2, d.size() - 3) : std::string();
            std::vector<NamedType>& own = w.in_function ? w.function_structs : scope(w) ? scope(w)->structs
                                                                                          : w.function_structs;
            // The function's own tags are searched first, so they hide file tags of the same name.
            int32_t found = w.in_function ? number_of(w.function_structs, name) : 0;
            if (found == 0 && scope(w) != nullptr)
                found = number_of(scope(w)->structs, name);
            if (found != 0)
                return found;
            // The tag is used ahead of its definition. Its number is reserved without storing a
            // type; structure later finds the name and defines the type under that number.
            own.push_back({name, w.next_type_number});
            return w.next_type_number++;
        }
    case 'i':
    case 's':
        return 5;
    case 'L':
        return 6;
    case 'l':
        return 7;
    case 'D':
        return 10;
    case 'f':
        return 88;
    case 'A':
        if (d.size() >= 2 && d[1] == '[')
            return array_type(w, d, depth);
        return 199;
    case 'p': {
        // For "ppI" starting at 1001 the outer pointer is 1001 and the inner 1002. The inner is
        // stored first, referring to 4, then the outer, referring to 1002.
        int32_t n = w.next_type_number++;
        int32_t target = type_code(w, d.substr(1), depth + 1);
        DebugTypeParts parts;
        // A known target gives type 'O' with the small pointer size and a reference; otherwise
        // type 32 is stored with the large size and no reference.
        if (target != 0 && target != 199) {
            parts.byte_size = GetSmallPointerSize();
            parts.referenced_type = target;
            PutDebugTypeEx(LongToStr(n), n, 'O', {}, parts);
        } else {
            parts.byte_size = GetLargePointerSize();
            PutDebugTypeEx(LongToStr(n), n, 32, {}, parts);
        }
        return n;
    }
    default:
        return 199;
    }
}

// A STRUCT or UNION line at `at` and its members, put on `list`.
void structure(Walk& w, size_t at, std::vector<NamedType>& list)
{
    // The heading gives size and tag, a FIELD line gives offset, name and descriptor. If the
    // matching end line is not found, nothing is stored for the tag.
    const std::string& head = w.lines[at];
    bool is_struct = word(head, 1) == "STRUCT";
    int32_t size = decimal_field(word(head, 2));
    std::string name = word(head, 3);
    DebugTypeParts parts;
    const char* end_word = is_struct ? "STRUCTEND" : "UNIONEND";
    for (size_t i = at + 1; i < w.lines.size(); ++i) {
        const std::string& line = w.lines[i];
        std::string key = word(line, 1);
        if (key == "FIELD") {
            // Union members share one start, so their offsets are not kept.
            if (is_struct)
                parts.member_data.push_back({static_cast<uint32_t>(decimal_field(word(line, 2)))});
            parts.names.push_back(word(line, 3));
            parts.member_types.push_back(static_cast<uint32_t>(type_code(w, word(line, 4), 0)));
        } else if (key == end_word) {
            // A field may already have reserved the tag's number. With "FIELD 0 next pS[node]"
            // inside node, starting at 1001, the pointer takes 1001 and node 1002; the definition
            // must reuse 1002 for the pointer to lead to it.
            int32_t number = number_of(list, name);
            if (number == 0) {
                list.push_back({name, w.next_type_number});
                number = w.next_type_number++;
            }
            // A tag without members or of size 0 is stored as 199, but under its own number, so
            // that references made earlier still resolve.
            bool complete = !parts.names.empty() && size != 0;
            if (complete) {
                parts.byte_size = size;
                PutDebugTypeEx(name, number, is_struct ? 'S' : 'U', {}, parts);
            } else {
                PutDebugTypeEx(name, number, 199, {}, DebugTypeParts());
            }
            return;
        }
    }
}

// A FILE line: false when the store refused a new file.
bool select_file(Walk& w, const std::string& line, bool may_register)
{
    // Without a DIR line, names are taken relative to the folder of the debug file.
    if (w.directory.empty())
        w.directory = AddBackslash(JustPathName(file_name));
    std::string full = w.directory + word(line, 2);
    // A file named again becomes current with the range and tags it already has, and is not
    // registered twice.
    for (size_t i = 0; i < w.scopes.size(); ++i)
        if (w.scopes[i].name == full) {
            w.current_scope = i;
            w.has_scope = true;
            return true;
        }
    if (!may_register)
        return true;
    // The store must accept the file before a scope is added, or the scope indexes would drift
    // from the store's numbers.
    if (!PutDebugFile(full))
        return false;
    w.scopes.push_back({full, 0, false, 0, {}});
    w.current_scope = w.scopes.size() - 1;
    w.has_scope = true;
    return true;
}

// The file number the store gave the current file.
int32_t current_file_number(Walk& w) { return w.file_base + static_cast<int32_t>(w.current_scope) + 1; }

// Structures inside functions are passed over here; function defines them in the second pass,
// among the tags of their own function.
bool pass_one(Walk& w)
{
    for (size_t i = 0; i < w.lines.size(); ++i) {
        const std::string& line = w.lines[i];
        std::string key = word(line, 1);
        if (key == "DIR") {
            w.directory = AddBackslash(word(line, 2));
        } else if (key == "FILE") {
            if (!select_file(w, line, true)) {
                SetLoadError(kRefusedFile);
                return false;
            }
        } else if (key == "FUNC" || key == "BLOCK" || key == "BLOCKEND" || key == "LINE") {
            // These lines carry their address as word 3, FUNCEND as word 2.
            widen(w, hex_field(word(line, 3)));
            if (key == "FUNC")
                w.in_function = true;
        } else if (key == "FUNCEND") {
            widen(w, hex_field(word(line, 2)));
            w.in_function = false;
        } else if ((key == "STRUCT" || key == "UNION") && !w.in_function && scope(w) != nullptr) {
            structure(w, i, scope(w)->structs);
        }
    }
    return true;
}

// Handles a FUNC line by looking ahead to its FUNCEND, so that the range and the local structures
// are ready when pass_two goes on to the DEFLOCAL lines in between. The caller's index does not
// move.
void function(Walk& w, size_t at)
{
    const std::string& line = w.lines[at];
    w.in_function = true;
    w.function_structs.clear();
    w.function_name = word(line, 2);
    // A function without a name gets a number instead, drawn from the type counter so that no type
    // of this load shares it.
    if (TrimText(w.function_name).empty())
        w.function_name = LongToStr(w.next_type_number++);
    w.function_start = w.function_end = hex_field(word(line, 3));
    // Finds the highest address up to FUNCEND. It stays as the end only if no FUNCEND line
    // follows, since the loop below otherwise replaces it.
    for (size_t i = at + 1; i < w.lines.size(); ++i) {
        std::string key = word(w.lines[i], 1);
        if (key == "FUNCEND")
            break;
        if (key == "BLOCK" || key == "BLOCKEND" || key == "LINE") {
            uint32_t a = hex_field(word(w.lines[i], 3));
            if (a > w.function_end)
                w.function_end = a;
        }
    }
    for (size_t i = at + 1; i < w.lines.size(); ++i) {
        std::string key = word(w.lines[i], 1);
        if (key == "STRUCT" || key == "UNION") {
            structure(w, i, w.function_structs);
        } else if (key == "FUNCEND") {
            w.function_end = hex_field(word(w.lines[i], 2));
            // The symbol carries the range of the whole file, or 0-0 without one; the function's
            // own start goes in as its address.
            FileScope* s = scope(w);
            int32_t start = s ? static_cast<int32_t>(s->range_start) : 0;
            int32_t end = s ? static_cast<int32_t>(s->range_end) : 0;
            int32_t address = static_cast<int32_t>(w.function_start);
            PutDebugSymbol(4, 1, 88, nullptr, start, end, address, {}, w.function_name, nullptr);
            // Comes straight after the put, so that the address is tied to the symbol just stored.
            PutDebugAddress(address, GetLastSymbol());
            break;
        }
    }
}

void pass_two(Walk& w)
{
    // The first pass leaves this set when the last function had no FUNCEND, and globals would then
    // be passed over.
    w.in_function = false;
    for (size_t i = 0; i < w.lines.size(); ++i) {
        const std::string& line = w.lines[i];
        std::string key = word(line, 1);
        if (key == "DIR") {
            w.directory = AddBackslash(word(line, 2));
        } else if (key == "FILE") {
            // With registering off, an unknown name leaves the current file as it is and the
            // result is true either way.
            select_file(w, line, false);
        } else if (key == "START") {
            // The value is not kept, yet a malformed address here still ends the load.
            hex_field(word(line, 2));
        } else if (key == "FUNC") {
            function(w, i);
        } else if (key == "FUNCEND") {
            w.function_name.clear();
            w.function_start = w.function_end = 0;
            w.in_function = false;
            w.function_structs.clear();
        } else if ((key == "DEFGLOBAL" || key == "DEFSTATIC") && !w.in_function) {
            uint32_t address = hex_field(word(line, 3));
            int32_t type = type_code(w, word(line, 4), 0);
            FileScope* s = scope(w);
            PutDebugSymbol(8, 1, type, nullptr, s ? static_cast<int32_t>(s->range_start) : 0,
                           s ? static_cast<int32_t>(s->range_end) : 0, static_cast<int32_t>(address), {},
                           word(line, 2), nullptr);
            PutDebugAddress(static_cast<int32_t>(address), GetLastSymbol());
        } else if (key == "DEFLOCAL") {
            // The offset is signed decimal, unlike the hexadecimal addresses of globals, and is
            // passed in the place where those pass an address.
            int32_t offset = decimal_field(word(line, 3));
            int32_t type = type_code(w, word(line, 4), 0);
            auto more = std::make_unique<DebugMoreRecord>();
            // Matches the single byte put into bytes below.
            more->length = 1;
            more->reserved = GetLargePointerSize();
            more->bytes = {0};
            auto extra = std::make_unique<ExtraInfoItem>();
            extra->bytes = {0};
            PutDebugSymbol(98, 1, type, std::move(more), static_cast<int32_t>(w.function_start),
                           static_cast<int32_t>(w.function_end), offset, {}, word(line, 2), std::move(extra));
        } else if (key == "BLOCK" || key == "BLOCKEND" || key == "LINE") {
            uint32_t address = hex_field(word(line, 3));
            int32_t number = decimal_field(word(line, 2));
            // Before the first FILE line there is no file number to use. With 3 files already in
            // the store, scope 0 of this load is number 4.
            if (w.has_scope)
                PutDebugLine(address, current_file_number(w), number);
        }
    }
}

// The lines are read whole, up to a length no descriptor of the format
// comes near; a longer line ends the load with its number.
constexpr size_t kLongestLine = 65535;
// Counts blank lines too, so the number in the error text is the line's place in the file.
int32_t line_number = 0;
// Kept apart from line_number, which moves on, so the error text can be made again later.
int32_t long_line = 0;

// The next non-blank line, trimmed; false at the end of the file and at a
// line longer than kLongestLine (load error kLineTooLong).
bool next_text(std::string& text)
{
    std::string line;
    while (debug_file.ReadLine(line)) {
        ++line_number;
        text = TrimLine(line);
        if (text.size() > kLongestLine) {
            long_line = line_number;
            SetLoadError(kLineTooLong);
            ImageCraftMakeErrorText();
            return false;
        }
        if (!text.empty())
            return true;
    }
    return false;
}

void load_debug()
{
    if (!file_open) {
        file_open = true;
        if (!debug_file.Open(file_name)) {
            file_open = false;
            SetLoadError(kLoadReadFailure);
            return;
        }
    }
    // Opening read past the two heading lines. They are gathered again here and match no keyword
    // in either pass.
    debug_file.Seek(0);
    line_number = 0;
    auto w = std::make_unique<Walk>();
    std::string text;
    while (next_text(text))
        w->lines.push_back(text);
    // next_text returns false both at the end of the file and for an over-long line; the load
    // error tells them apart.
    if (GetLoadError() == kLineTooLong)
        return;
    // Files are numbered after those the store already holds.
    w->file_base = GetSourceFileCount();
    if (!pass_one(*w))
        return;
    pass_two(*w);
}

}  // namespace

void ImageCraftSetFormatName() { SetFormatName("ImageCraft(v1.1)"); }

// Makes the text from the current load error, so the error, and file_name and long_line where the
// text names them, must be set first.
void ImageCraftMakeErrorText()
{
    if (SetSharedErrorText(GetLoadError(), file_name))
        return;
    switch (GetLoadError()) {
    case kNoFile:
        SetErrorText("ERROR - Load file " + file_name + " does not exist.");
        break;
    case kBadFirstLine:
        SetErrorText("ERROR - Unexpected text at line 1.");
        break;
    case kBadVersion:
        SetErrorText("ERROR - File is not ImageCraft debug file version 1.1.");
        break;
    case 4:
        SetErrorText("ERROR - An error occurred while loading s-record file.");
        break;
    case 5:
        SetErrorText("ERROR - Unknown value specified for target architecture.");
        break;
    case kLineTooLong:
        SetErrorText("ERROR - Line " + std::to_string(long_line) + " longer than " + std::to_string(kLongestLine) +
                     " characters.");
        break;
    case kRefusedFile:
        SetErrorText("ERROR - Memory allocation error during debug file analysis.");
        break;
    default:
        SetErrorText("ERROR - Unknown");
        break;
    }
}

void ImageCraftReadNextRecord()
{
    SetLoadError(0);
    SetRecordLength(0);
}

void ImageCraftOpen()
{
    file_open = false;
    SetLoadError(0);
    file_name = GetLoadFileName();
    std::string name = file_name;
    // Tested before the fallback to the dbg extension, so that a directory or an empty file is
    // reported itself and no other name is tried.
    if (uint8_t unusable = UnusableFileError(name)) {
        SetLoadError(unusable);
        ImageCraftMakeErrorText();
        return;
    }
    if (!ExistingFile(name)) {
        name = ForceExtension(file_name, "dbg");
        file_name = name;
        if (!ExistingFile(name)) {
            SetLoadError(kNoFile);
            ImageCraftMakeErrorText();
            return;
        }
    }
    file_name = name;
    if (!debug_file.Open(name)) {
        SetLoadError(kLoadReadFailure);
        ImageCraftMakeErrorText();
        return;
    }
    line_number = 0;
    std::string text;
    // For an over-long line next_text has already set the error and its text; without this test
    // the heading errors below would overwrite them.
    auto too_long = [] {
        if (GetLoadError() != kLineTooLong)
            return false;
        debug_file.Close();
        return true;
    };
    if (!next_text(text) || text != "IMAGECRAFT DEBUG FORMAT") {
        if (too_long())
            return;
        SetLoadError(kBadFirstLine);
        ImageCraftMakeErrorText();
        PrintMessageLine(GetErrorText());
        debug_file.Close();
        return;
    }
    if (!next_text(text) || text != "VERSION 1.1") {
        if (too_long())
            return;
        SetLoadError(kBadVersion);
        ImageCraftMakeErrorText();
        debug_file.Close();
        return;
    }
    file_open = true;
}

void ImageCraftClose()
{
    if (file_open)
        debug_file.Close();
    file_open = false;
}

// What was stored before the bad field stays in the store, and the load error is left as it was.
void ImageCraftLoadDebugInfo()
{
    try {
        load_debug();
    } catch (const ConversionError&) {
        PrintMessageLine("WARNING - An unknown error has occurred.");
    }
}

void ImageCraftGetNameAndFilter(std::string& text) { text = "ImageCraft(v1.1) | *.dbg"; }

}  // namespace bdmpod::loaders
