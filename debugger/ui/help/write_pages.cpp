// Writes the kit's help pages as HTML files, one per page ("contents.html",
// "directives.html" ...), into the directory named on the command line:
// the pages the keyword list opens and any viewer outside kivdebug reads.
// Exit status 0, or 1 when a page could not be written (it keeps what it
// held), 2 on a wrong command line.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "debugger/ui/model/help_book.h"
#include "platform/output_file.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argc > 0 ? argv[0] : "vthelppages");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "%s: not a directory\n", argv[1]);
        return 1;
    }
    int status = 0;
    for (const char* page : HelpPageNames()) {
        const std::string text = HelpPageDocument(page);
        const std::string path = (dir / (std::string(page) + ".html")).string();
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (text.empty() || !write_output_bytes(path, bytes)) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
