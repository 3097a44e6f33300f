// Copies of a good shared library with one fault each: cut short, or a
// header pointing past the end or contradicting the file's sections. Tests
// and the fuzz target of the library loading use them. Header only.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Pairs a label for each fault with a function that edits an ELF image held in a string. The edits
// happen in place, so every fault needs its own copy of the good image. Helpers lay the ELF
// structures of the platform's word size directly over the string's bytes, and the faults find the
// field to spoil through them. The references and pointers they return end once the string is
// resized.
struct DamagedLibrary {
    const char* name;
    std::function<void(std::string& image)> damage;
};

// The caller must make sure that a whole T lies at `offset`, as no bound is checked here.
template <class T>
T& elf_at(std::string& image, uint64_t offset)
{
    return *reinterpret_cast<T*>(image.data() + offset);
}

inline ElfW(Ehdr)& elf_header(std::string& image) { return elf_at<ElfW(Ehdr)>(image, 0); }

// Gives the first entry of that type in table order, or null when there is none.
inline ElfW(Phdr)* elf_segment(std::string& image, uint32_t type)
{
    ElfW(Ehdr)& eh = elf_header(image);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        // Steps by the struct's own size, not e_phentsize: with 56-byte entries from 64, entry 2
        // is at 176.
        auto& ph = elf_at<ElfW(Phdr)>(image, eh.e_phoff + i * sizeof(ElfW(Phdr)));
        if (ph.p_type == type)
            return &ph;
    }
    return nullptr;
}

// The last loadable segment: the one that holds the library's data.
inline ElfW(Phdr)* elf_last_load(std::string& image)
{
    ElfW(Ehdr)& eh = elf_header(image);
    ElfW(Phdr)* last = nullptr;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        auto& ph = elf_at<ElfW(Phdr)>(image, eh.e_phoff + i * sizeof(ElfW(Phdr)));
        if (ph.p_type == PT_LOAD)
            last = &ph;
    }
    return last;
}

// The faults, each a whole file the loader must refuse without mapping it.
inline std::vector<DamagedLibrary> damaged_libraries()
{
    // The first cut needs an image of more than 5000 bytes, since resize would pad a shorter one
    // with zeros.
    return {
        {"cut after 5000 bytes", [](std::string& f) { f.resize(5000); }},
        {"cut inside the ELF header", [](std::string& f) { f.resize(40); }},
        {"cut inside the program headers", [](std::string& f) { f.resize(elf_header(f).e_phoff + 10); }},
        {"cut before the section headers", [](std::string& f) { f.resize(elf_header(f).e_shoff); }},
        {"cut by one byte", [](std::string& f) { f.pop_back(); }},
        {"data segment past the end",
         [](std::string& f) { elf_last_load(f)->p_offset += 0x100000; }},
        {"data segment longer than the file",
         [](std::string& f) {
             ElfW(Phdr)* p = elf_last_load(f);
             // Both sizes grow together, so the file size does not exceed the memory size: 20000
             // bytes become 80000 in each.
             p->p_filesz = p->p_memsz = f.size() * 4;
         }},
        {"dynamic segment moved",
         [](std::string& f) {
             ElfW(Phdr)* p = elf_segment(f, PT_DYNAMIC);
             // Only the addresses move; p_offset and the section headers keep their values and now
             // disagree with them.
             p->p_vaddr += 0x40;
             p->p_paddr += 0x40;
         }},
        {"code segment without execute right",
         [](std::string& f) {
             ElfW(Ehdr)& eh = elf_header(f);
             for (unsigned i = 0; i < eh.e_phnum; ++i) {
                 auto& ph = elf_at<ElfW(Phdr)>(f, eh.e_phoff + i * sizeof(ElfW(Phdr)));
                 if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
                     ph.p_flags &= ~PF_X;
             }
         }},
        {"read-only data without any access",
         [](std::string& f) {
             ElfW(Ehdr)& eh = elf_header(f);
             ElfW(Phdr)* data = nullptr;
             for (unsigned i = 0; i < eh.e_phnum; ++i) {
                 auto& ph = elf_at<ElfW(Phdr)>(f, eh.e_phoff + i * sizeof(ElfW(Phdr)));
                 // Flags must be exactly PF_R, which passes over code and writable data; the last
                 // match wins.
                 if (ph.p_type == PT_LOAD && ph.p_flags == PF_R)
                     data = &ph;
             }
             if (data != nullptr)
                 data->p_flags = 0;
         }},
        {"program header size", [](std::string& f) { elf_header(f).e_phentsize = 48; }},
        {"section headers past the end", [](std::string& f) { elf_header(f).e_shoff = f.size(); }},
        {"no ELF magic", [](std::string& f) { f[1] = 'X'; }},
        {"empty", [](std::string& f) { f.clear(); }},
    };
}

}  // namespace test_support
