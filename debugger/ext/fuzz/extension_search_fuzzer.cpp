// Damaged extension libraries through the extension search: a good
// extension library cut short and with its headers changed (the ELF
// header, the program and section header tables and the dynamic segment,
// the parts that tell the loader what to map and where). The search runs
// in a child process, so that a library the loader maps and dies of ends
// the run here as a crash with its input, instead of passing unseen; the
// library check also runs here, where its coverage guides the damage.
//
// Input: the first four bytes, when the first has its top bit set, cut the
// library to their value modulo its size; then pairs of a two-byte index
// into the header bytes and the byte to put there.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "debugger/ext/extension_loader.h"
#include "platform/elf_check.h"
#include "tests/support/damaged_library.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Seed {
    std::string image;
    // The offsets of the header bytes, in file order.
    std::vector<uint64_t> header_bytes;
};

const Seed& seed()
{
    static const Seed s = [] {
        Seed made;
        made.image = test_support::read_file(CONTRACT_EXT);
        if (made.image.size() < sizeof(ElfW(Ehdr)))
            std::abort();
        std::string& f = made.image;
        auto add = [&](uint64_t offset, uint64_t count) {
            for (uint64_t i = 0; i < count && offset + i < f.size(); ++i)
                made.header_bytes.push_back(offset + i);
        };
        const ElfW(Ehdr)& eh = test_support::elf_header(f);
        add(0, sizeof eh);
        add(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(ElfW(Phdr)));
        add(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(ElfW(Shdr)));
        if (const ElfW(Phdr)* dynamic = test_support::elf_segment(f, PT_DYNAMIC))
            add(dynamic->p_offset, dynamic->p_filesz);
        return made;
    }();
    return s;
}

std::string damaged(const uint8_t* data, size_t size)
{
    const Seed& s = seed();
    std::string image = s.image;
    size_t at = 0;
    uint64_t cut = image.size();
    if (size >= 4 && (data[0] & 0x80) != 0) {
        uint32_t value = static_cast<uint32_t>((data[0] & 0x7F) << 24 | data[1] << 16 | data[2] << 8 | data[3]);
        cut = value % image.size();
        at = 4;
    }
    for (; at + 3 <= size; at += 3) {
        size_t index = static_cast<size_t>(data[at] << 8 | data[at + 1]) % s.header_bytes.size();
        image[s.header_bytes[index]] = static_cast<char>(data[at + 2]);
    }
    image.resize(cut);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string program = test_support::process_scratch_directory("vt-ext-fuzz");
    if (size > 3 * 512)
        return 0;
    const std::string library = program + "/EXTENSIONS/damaged.so";
    if (!test_support::write_file(library, damaged(data, size)))
        std::abort();
    // The check again here, where its coverage guides the damage (the
    // child's is lost with it); it only reads the file.
    shared_object_fits(library);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0)
        std::abort();
    if (child == 0) {
        SetExtensionProgramDir(program + "/");
        SearchExtensionDir("EXTENSIONS");
        ResetExtensionInterface();
        ::_exit(0);
    }
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != child)
        std::abort();
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "the extension search died of signal %d\n", WTERMSIG(status));
        std::abort();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the extension search ended with status %d\n", WEXITSTATUS(status));
        std::abort();
    }
    return 0;
}
