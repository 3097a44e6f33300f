// Fuzzes the preprocessor and the token scanner: the input is a source
// text; its first byte selects options. Every run starts from a clean state.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/common/options.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/parser_main.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

namespace {

std::FILE* null_stream() {
    static std::FILE* stream = std::fopen("/dev/null", "w");
    return stream;
}

// Include directives would read the machine's files (devices among them): skipped.
bool names_a_file(std::string text) {
    for (const char* joint : {"\\\r\n", "\\\n", "?\?/\r\n", "?\?/\n"}) {
        for (size_t at; (at = text.find(joint)) != std::string::npos;)
            text.erase(at, std::char_traits<char>::length(joint));
    }
    return text.find("include") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t flags = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (names_a_file(text)) return 0;
    reset_parser();
    program_name = "vpm12";
    ParserSettings& s = parser_settings;
    s.c99 = flags & 1;
    s.sa = (flags >> 1) & 1;
    s.cr = (flags >> 2) & 1;
    s.e = (flags >> 3) & 1;
    s.ad = (flags >> 4) & 1;
    s.u = (flags >> 5) & 1;
    s.f = (flags >> 6) & 1;
    s.ge = (flags >> 7) & 1;
    s.source_name = "f.c";
    redirect_messages(null_stream());
    use_output_stream(null_stream());
    define_from_option("D=1");
    open_source_text("f.c", text);
    if (s.e) {
        write_preprocessed();
    } else {
        while (next_token().code != T_END) {
        }
    }
    report_open_conditional();
    reset_parser();
    return 0;
}
