/*
 * Checks that the parts of an ELF shared library agree with each other and with the file's size
 * before the loader maps it. shared_object_fits opens the file, and Checker::Run takes it through
 * ordered steps that read one layer after another (header, segments, sections, dynamic entries,
 * relocations) and keep it in members for the steps that follow. A step that finds a contradiction
 * stores its reason in `why` and returns false, which ends the chain. Later steps rely on ranges
 * proved earlier, so the order of the steps is part of the check.
 */
#include "platform/elf_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

// Named after the file: the platform's files build in one batch.
namespace elf_check_parts {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Rela = ElfW(Rela);
using Rel = ElfW(Rel);
using Addr = ElfW(Addr);

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
// The relocation type that needs no symbol and only adds the load address to an addend; its number
// differs by machine.
constexpr uint32_t kRelative = R_X86_64_RELATIVE;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
constexpr uint32_t kRelative = R_AARCH64_RELATIVE;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
constexpr uint32_t kRelative = R_386_RELATIVE;
#else
constexpr int kMachine = -1;  // not checked
constexpr uint32_t kRelative = 0;
#endif

#if __ELF_NATIVE_CLASS == 64
constexpr unsigned char kClass = ELFCLASS64;
// r_info packs the symbol index and the type into one word: 32 bits each in 64-bit files, 24 and 8
// bits in 32-bit files.
uint32_t rel_type(uint64_t info) { return static_cast<uint32_t>(ELF64_R_TYPE(info)); }
uint64_t rel_sym(uint64_t info) { return ELF64_R_SYM(info); }
#else
constexpr unsigned char kClass = ELFCLASS32;
uint32_t rel_type(uint32_t info) { return ELF32_R_TYPE(info); }
uint32_t rel_sym(uint32_t info) { return ELF32_R_SYM(info); }
#endif
#if __BYTE_ORDER == __LITTLE_ENDIAN
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

#ifndef DT_RELRSZ
// Stand in for the packed relative relocation tags where the system's elf.h does not define them.
constexpr int64_t DT_RELRSZ = 35;
constexpr int64_t DT_RELR = 36;
constexpr int64_t DT_RELRENT = 37;
#endif
#ifndef SHT_RELR
constexpr uint32_t SHT_RELR = 19;
#endif

// The tables of the dynamic section that a section of the file holds: the
// address the tag gives must be that section's, and its size tag the
// section's size.
struct DynamicTable {
    int64_t address_tag;
    int64_t size_tag;  // 0: none
    uint32_t section_type;
    uint32_t other_type;  // a second type the section may have (0: none)
};
// DynamicTables walks this list both ways, from a tag to its section and from a section back to a
// tag. DT_JMPREL accepts two section types because DT_PLTREL decides whether its entries carry
// addends.
const DynamicTable kDynamicTables[] = {
    {DT_STRTAB, DT_STRSZ, SHT_STRTAB, 0},
    {DT_SYMTAB, 0, SHT_DYNSYM, 0},
    {DT_HASH, 0, SHT_HASH, 0},
    {DT_GNU_HASH, 0, SHT_GNU_HASH, 0},
    {DT_RELA, DT_RELASZ, SHT_RELA, 0},
    {DT_REL, DT_RELSZ, SHT_REL, 0},
    {DT_JMPREL, DT_PLTRELSZ, SHT_RELA, SHT_REL},
    {DT_INIT_ARRAY, DT_INIT_ARRAYSZ, SHT_INIT_ARRAY, 0},
    {DT_FINI_ARRAY, DT_FINI_ARRAYSZ, SHT_FINI_ARRAY, 0},
    {DT_VERSYM, 0, SHT_GNU_versym, 0},
    {DT_VERDEF, 0, SHT_GNU_verdef, 0},
    {DT_VERNEED, 0, SHT_GNU_verneed, 0},
    {DT_RELR, DT_RELRSZ, SHT_RELR, 0},
};

// Tags whose value is an offset into the dynamic string table.
const int64_t kStringTags[] = {DT_NEEDED, DT_SONAME, DT_RPATH, DT_RUNPATH, DT_AUXILIARY, DT_FILTER, DT_AUDIT,
                               DT_DEPAUDIT};

// The entries the loader acts on that a linker writes into a library: any
// other entry in the ranges the loader reads is refused, any entry outside
// them is ignored by the loader and here.
const int64_t kKnownTags[] = {
    DT_NEEDED,   DT_PLTRELSZ,  DT_PLTGOT,     DT_HASH,         DT_STRTAB,       DT_SYMTAB,    DT_RELA,
    DT_RELASZ,   DT_RELAENT,   DT_STRSZ,      DT_SYMENT,       DT_INIT,         DT_FINI,      DT_SONAME,
    DT_RPATH,    DT_SYMBOLIC,  DT_REL,        DT_RELSZ,        DT_RELENT,       DT_PLTREL,    DT_DEBUG,
    DT_TEXTREL,  DT_JMPREL,    DT_BIND_NOW,   DT_INIT_ARRAY,   DT_FINI_ARRAY,   DT_INIT_ARRAYSZ,
    DT_FINI_ARRAYSZ, DT_RUNPATH, DT_FLAGS,    DT_RELRSZ,       DT_RELR,         DT_RELRENT,   DT_GNU_HASH,
    DT_TLSDESC_PLT, DT_TLSDESC_GOT, DT_VERSYM, DT_RELACOUNT,   DT_RELCOUNT,     DT_FLAGS_1,   DT_VERDEF,
    DT_VERDEFNUM, DT_VERNEED,  DT_VERNEEDNUM, DT_AUXILIARY,    DT_FILTER,
};
// Tells whether a tag lies in one of the number ranges the loader looks at. Dynamic holds only
// such tags against kKnownTags: tag 0x60000000, for example, falls in none of the ranges and is
// not compared.
bool read_by_loader(int64_t tag)
{
    return (tag >= 0 && tag < 64) || (tag >= DT_VALRNGLO && tag <= DT_ADDRRNGHI) ||
           (tag >= 0x6ffffff0 && tag <= 0x6fffffff) || (tag >= DT_LOPROC && tag <= DT_HIPROC) ||
           tag >= 0x7ffffffd;
}

// An address table and the entry that gives its size: one without the
// other leaves the loader reading a size that is not there.
const std::pair<int64_t, int64_t> kSizedTables[] = {
    {DT_STRTAB, DT_STRSZ},           {DT_RELA, DT_RELASZ},     {DT_REL, DT_RELSZ},
    {DT_JMPREL, DT_PLTRELSZ},        {DT_JMPREL, DT_PLTREL},   {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
    {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}, {DT_RELR, DT_RELRSZ},    {DT_VERDEF, DT_VERDEFNUM},
    {DT_VERNEED, DT_VERNEEDNUM},     {DT_RELA, DT_RELAENT},    {DT_REL, DT_RELENT},
    {DT_RELR, DT_RELRENT},
};

// Entry sizes the loader takes for granted.
const std::pair<int64_t, uint64_t> kEntrySizes[] = {
    {DT_SYMENT, sizeof(Sym)}, {DT_RELAENT, sizeof(Rela)}, {DT_RELENT, sizeof(Rel)}, {DT_RELRENT, sizeof(Addr)}};

// [start, start + size) within [0, limit), without overflow.
bool within(uint64_t start, uint64_t size, uint64_t limit) { return start <= limit && size <= limit - start; }

std::string number(uint64_t value) { return std::to_string(value); }

// One check of one open file. The descriptor is borrowed: the caller opens and closes it. loads_,
// dynamic_ and relro_ point into ph_, so ph_ must not change size once Segments has run, and a
// copy of the object would still point into the original's headers.
class Checker {
public:
    explicit Checker(int fd, uint64_t size) : fd_(fd), size_(size) {}

    // The order is fixed by what each step leaves behind: SectionsInSegments needs loads_ and sh_,
    // and Relocations needs the symbol count set by DynamicTables. Run an object once only, since
    // the lists it fills are not cleared first.
    bool Run()
    {
        return Header() && ProgramHeaders() && Segments() && Sections() && SectionsInSegments() && Dynamic() &&
               DynamicTables() && Relocations() && Relro();
    }

    // Meaningful only after Run has returned false.
    std::string why;

private:
    // Returns false so that a check can record its reason and leave in one statement.
    bool fail(std::string text)
    {
        why = std::move(text);
        return false;
    }

    // Fills `out` with exactly `count` bytes or fails. The range is first held against the size
    // taken at opening, and `what` names the part for the message.
    bool read(uint64_t offset, void* out, uint64_t count, const char* what)
    {
        if (!within(offset, count, size_))
            return fail(std::string(what) + " lies past the end of the file (" + number(size_) + " bytes)");
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            // pread may deliver fewer bytes than asked for, so the loop continues where it
            // stopped. A result of 0 means the file has shrunk since it was measured; treating it
            // as a failure also keeps the loop from running forever.
            ssize_t n = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
            if (n <= 0)
                return fail(std::string("cannot read the ") + what);
            bytes += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<uint64_t>(n);
        }
        return true;
    }

    bool Header()
    {
        if (size_ < sizeof(Ehdr))
            return fail("shorter than an ELF header");
        if (!read(0, &eh_, sizeof eh_, "ELF header"))
            return false;
        if (std::memcmp(eh_.e_ident, ELFMAG, SELFMAG) != 0)
            return fail("not an ELF file");
        // The library is to be mapped into this very process, so its word size, byte order and
        // machine must be those of this build. The multi-byte fields read later also make sense
        // only in the host's byte order.
        if (eh_.e_ident[EI_CLASS] != kClass || eh_.e_ident[EI_DATA] != kData ||
            (kMachine >= 0 && eh_.e_machine != kMachine))
            return fail("not built for this machine");
        if (eh_.e_ident[EI_VERSION] != EV_CURRENT || eh_.e_version != EV_CURRENT)
            return fail("unknown ELF version");
        // Position-independent programs carry this type too, so passing here does not yet prove
        // that the file is a library.
        if (eh_.e_type != ET_DYN)
            return fail("not a shared library");
        if (eh_.e_ehsize < sizeof(Ehdr))
            return fail("ELF header size " + number(eh_.e_ehsize) + " is too small");
        return true;
    }

    bool ProgramHeaders()
    {
        // The table is read straight into an array of Phdr, so any other entry size would misplace
        // each entry after the first.
        if (eh_.e_phentsize != sizeof(Phdr))
            return fail("program header size " + number(eh_.e_phentsize) + " is not " + number(sizeof(Phdr)));
        // PN_XNUM is not a count but a mark that the real count is stored elsewhere; such a file
        // is refused like one without headers.
        if (eh_.e_phnum == 0 || eh_.e_phnum == PN_XNUM)
            return fail("no program headers");
        ph_.resize(eh_.e_phnum);
        return read(eh_.e_phoff, ph_.data(), uint64_t{eh_.e_phnum} * sizeof(Phdr), "program header table");
    }

    // The file offset of [vaddr, vaddr + count) when it lies in the file
    // part of one loaded segment.
    bool file_offset(uint64_t vaddr, uint64_t count, uint64_t& offset) const
    {
        // Only p_filesz counts, so zero-filled memory is not found. With p_vaddr 0x2000, p_offset
        // 0x1000 and p_filesz 0x100, 0x20 bytes at 0x2010 give offset 0x1010, while 0x20 bytes at
        // 0x20F8 run past the end and fail. `offset` is left alone on failure.
        for (const Phdr* p : loads_)
            if (vaddr >= p->p_vaddr && within(vaddr - p->p_vaddr, count, p->p_filesz)) {
                offset = p->p_offset + (vaddr - p->p_vaddr);
                return true;
            }
        return false;
    }

    // The loaded segment whose memory holds [vaddr, vaddr + count).
    const Phdr* load_holding(uint64_t vaddr, uint64_t count) const
    {
        // Uses p_memsz where file_offset uses p_filesz, so zero-filled data such as .bss is found
        // here.
        for (const Phdr* p : loads_)
            if (vaddr >= p->p_vaddr && within(vaddr - p->p_vaddr, count, p->p_memsz))
                return p;
        return nullptr;
    }

    // Works in two passes: the first collects the loadable segments, the second tests the other
    // kinds against that complete list, because a header may come before the loadable segment that
    // contains it.
    bool Segments()
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        std::map<uint32_t, int> counts;
        for (size_t i = 0; i < ph_.size(); ++i) {
            const Phdr& p = ph_[i];
            const std::string name = "segment " + number(i);
            if (p.p_filesz > 0 && !within(p.p_offset, p.p_filesz, size_))
                return fail(name + " (" + number(p.p_filesz) + " bytes at " + number(p.p_offset) +
                            ") lies past the end of the file (" + number(size_) + " bytes)");
            if (p.p_type != PT_LOAD)
                continue;
            // Memory beyond the file bytes is filled with zeros, so the memory size may be the
            // larger one but never the smaller.
            if (p.p_filesz > p.p_memsz)
                return fail(name + " holds more file bytes than memory");
            // Segments are mapped in whole pages, so address and offset must agree modulo the
            // alignment: with 0x1000, address 0x3e10 goes with offset 0x2e10 but not with 0x2e00.
            // An alignment of 0 or 1 means none and skips the test.
            if (p.p_align > 1 && ((p.p_align & (p.p_align - 1)) != 0 || p.p_vaddr % p.p_align != p.p_offset % p.p_align ||
                                  p.p_align < static_cast<uint64_t>(page)))
                return fail(name + " is not aligned as the loader maps it");
            // Ruling out a wrap here keeps the end addresses computed by the next test meaningful.
            if (p.p_vaddr + p.p_memsz < p.p_vaddr)
                return fail(name + " wraps around the address space");
            // Loadable segments must come in ascending order. One may begin exactly where the last
            // ended, but not before.
            if (!loads_.empty() && p.p_vaddr < loads_.back()->p_vaddr + loads_.back()->p_memsz)
                return fail(name + " overlaps or precedes the segment before it");
            loads_.push_back(&p);
        }
        if (loads_.empty())
            return fail("no loadable segment");
        for (size_t i = 0; i < ph_.size(); ++i) {
            const Phdr& p = ph_[i];
            const std::string name = "segment " + number(i);
            ++counts[p.p_type];
            switch (p.p_type) {
            case PT_DYNAMIC:
            case PT_NOTE:
            case PT_GNU_PROPERTY:
            case PT_GNU_EH_FRAME:
            case PT_PHDR:
            case PT_INTERP:
            case PT_TLS: {
                // The loader and the unwinder read these from memory.
                uint64_t offset = 0;
                // The bytes reached through the address and those at the header's own offset must
                // be the same ones; otherwise the bytes checked in the file would not be the bytes
                // used in memory.
                if (p.p_filesz > 0 && (!file_offset(p.p_vaddr, p.p_filesz, offset) || offset != p.p_offset))
                    return fail(name + " does not lie where a loadable segment maps its bytes");
                if (p.p_type == PT_PHDR &&
                    (p.p_offset != eh_.e_phoff || p.p_filesz != uint64_t{eh_.e_phnum} * sizeof(Phdr)))
                    return fail(name + " is not the program header table");
                // An alignment of 0 passes the power-of-two test, because 0 combined with any mask
                // is 0.
                if (p.p_type == PT_TLS && (p.p_filesz > p.p_memsz || (p.p_align & (p.p_align - 1)) != 0 ||
                                           p.p_align > static_cast<uint64_t>(page)))
                    return fail(name + " is not a thread-local block the loader can place");
                break;
            }
            case PT_GNU_RELRO:
                // Tested by memory size, as the protected range may include zero-filled bytes.
                // Lying inside one loadable segment also keeps its end address from wrapping in
                // Relro.
                if (load_holding(p.p_vaddr, p.p_memsz) == nullptr)
                    return fail(name + " protects memory of no loadable segment");
                relro_ = &p;
                break;
            default: break;
            }
        }
        // dynamic_ and relro_ each hold a single segment, so a second one of either type would go
        // unchecked.
        for (uint32_t type : {uint32_t{PT_DYNAMIC}, uint32_t{PT_TLS}, uint32_t{PT_GNU_RELRO}, uint32_t{PT_PHDR}})
            if (counts[type] > 1)
                return fail("more than one segment of type " + number(type));
        if (counts[PT_DYNAMIC] == 0)
            return fail("no dynamic segment");
        for (const Phdr& p : ph_)
            if (p.p_type == PT_DYNAMIC)
                dynamic_ = &p;
        return true;
    }

    bool Sections()
    {
        // Every library a linker writes has its section table; a file
        // without one cannot be checked against its segments.
        if (eh_.e_shnum == 0)
            return fail("no section headers");
        if (eh_.e_shentsize != sizeof(Shdr))
            return fail("section header size " + number(eh_.e_shentsize) + " is not " + number(sizeof(Shdr)));
        sh_.resize(eh_.e_shnum);
        if (!read(eh_.e_shoff, sh_.data(), uint64_t{eh_.e_shnum} * sizeof(Shdr), "section header table"))
            return false;
        // An index outside the table must be refused before it is used on sh_ below.
        if (eh_.e_shstrndx == SHN_UNDEF || eh_.e_shstrndx >= eh_.e_shnum)
            return fail("no section name table");
        const Shdr& names = sh_[eh_.e_shstrndx];
        // The limit of 16 MiB bounds the buffer allocated for the names, and a size of 0 would
        // leave no last byte to terminate.
        if (names.sh_type != SHT_STRTAB || names.sh_size == 0 || names.sh_size > (1u << 24))
            return fail("the section name table is no string table");
        section_names_.resize(names.sh_size);
        if (!read(names.sh_offset, section_names_.data(), names.sh_size, "section name table"))
            return false;
        // Ending the buffer with a zero lets name_of build a string from any offset below its
        // size, even when the file's last name is not terminated.
        section_names_.back() = '\0';
        for (size_t i = 0; i < sh_.size(); ++i) {
            const Shdr& s = sh_[i];
            // Sections such as .bss state a size but occupy no file bytes, so their offset is not
            // held against the file.
            if (s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL && s.sh_size > 0 &&
                !within(s.sh_offset, s.sh_size, size_))
                return fail("section " + name_of(s) + " (" + number(s.sh_size) + " bytes at " + number(s.sh_offset) +
                            ") lies past the end of the file (" + number(size_) + " bytes)");
            if (s.sh_name >= section_names_.size())
                return fail("section " + number(i) + " has a name beyond the name table");
        }
        return true;
    }

    std::string name_of(const Shdr& s) const
    {
        // The size message in Sections can ask for a name before that section's name offset has
        // been tested.
        if (s.sh_name >= section_names_.size())
            return "?";
        return std::string(&section_names_[s.sh_name]);
    }

    // Ties the section table to the program headers. Later steps take a section's address, size
    // and rights for those of the loaded memory, which holds only after this step.
    bool SectionsInSegments()
    {
        for (const Shdr& s : sh_) {
            // Sections without SHF_ALLOC, such as debug information, are not loaded and have no
            // address to compare.
            if ((s.sh_flags & SHF_ALLOC) == 0 || s.sh_size == 0 || s.sh_type == SHT_NULL)
                continue;
            if ((s.sh_flags & SHF_TLS) != 0 && s.sh_type == SHT_NOBITS)
                continue;  // thread-local zeros take no room in the image
            const Phdr* p = load_holding(s.sh_addr, s.sh_size);
            if (p == nullptr)
                return fail("section " + name_of(s) + " lies in no loadable segment");
            if (s.sh_type != SHT_NOBITS) {
                // As with the segments, address and file offset must lead to the same bytes, so
                // that reading a section by its offset shows what the loader will map.
                uint64_t offset = 0;
                if (!file_offset(s.sh_addr, s.sh_size, offset) || offset != s.sh_offset)
                    return fail("section " + name_of(s) + " is not where its segment maps it");
            }
            // The segment must grant at least the section's rights and may grant more: read-only
            // data may sit in a writable segment, but writable data not in a read-only one.
            if ((p->p_flags & PF_R) == 0 || ((s.sh_flags & SHF_WRITE) != 0 && (p->p_flags & PF_W) == 0) ||
                ((s.sh_flags & SHF_EXECINSTR) != 0 && (p->p_flags & PF_X) == 0))
                return fail("section " + name_of(s) + " lies in a segment without its access rights");
        }
        return true;
    }

    // Finds a loaded section that begins exactly at `address`. The type is compared too, because
    // an empty section can share its address with the one after it. Zero for `other` means there
    // is no second type.
    const Shdr* section_at(uint64_t address, uint32_t type, uint32_t other) const
    {
        for (const Shdr& s : sh_)
            if ((s.sh_flags & SHF_ALLOC) != 0 && s.sh_addr == address &&
                (s.sh_type == type || (other != 0 && s.sh_type == other)))
                return &s;
        return nullptr;
    }

    // `flags` are required in addition to SHF_ALLOC. Subtracting after the lower bound has been
    // tested avoids the overflow that sh_addr + sh_size could have, and an empty section holds no
    // address.
    const Shdr* section_holding(uint64_t address, uint64_t flags) const
    {
        for (const Shdr& s : sh_)
            if ((s.sh_flags & (SHF_ALLOC | flags)) == (SHF_ALLOC | flags) && address >= s.sh_addr &&
                address - s.sh_addr < s.sh_size)
                return &s;
        return nullptr;
    }

    // The functions the unwind table's search table lists (the form the
    // linkers write: 4-byte fields relative to the table), by address.
    const std::set<uint64_t>& function_starts()
    {
        // The table is read at the first request only. The mark is set before the work, so a
        // missing or unusable table is not tried again.
        if (starts_read_)
            return starts_;
        starts_read_ = true;
        for (const Shdr& s : sh_) {
            // Twelve bytes are the fixed part: four single bytes, a 4-byte pointer and the 4-byte
            // count. The upper limit bounds the buffer below.
            if ((s.sh_flags & SHF_ALLOC) == 0 || name_of(s) != ".eh_frame_hdr" || s.sh_size < 12 ||
                s.sh_size > (1u << 24))
                continue;
            std::vector<uint8_t> table(s.sh_size);
            if (!read(s.sh_offset, table.data(), table.size(), "unwind search table"))
                return starts_;
            const uint8_t pointer_form = table[1], count_form = table[2], entry_form = table[3];
            constexpr uint8_t kData4 = 0x03, kSigned4 = 0x0B, kRelative4 = 0x1B, kTableRelative4 = 0x3B;
            // Tables in other forms are not decoded. Their functions stay unknown, so DT_INIT and
            // DT_FINI must then begin .init and .fini.
            if (table[0] != 1 || (pointer_form != kRelative4 && pointer_form != kSigned4) ||
                (count_form != kData4 && count_form != kSigned4) || entry_form != kTableRelative4)
                return starts_;
            uint32_t count = 0;
            std::memcpy(&count, &table[8], 4);
            // Rows of 8 bytes follow the fixed part, and the size test stops a count that promises
            // more rows than there are. In a 28-byte table rows 0 and 1 fit (12 + 8 + 8 = 28), but
            // row 2 does not.
            for (uint64_t i = 0; i < count && 12 + 8 * i + 8 <= table.size(); ++i) {
                int32_t start = 0;
                std::memcpy(&start, &table[12 + 8 * i], 4);
                // A start is a signed distance from the table: with the table at 0x5000, -0x3000
                // stands for a function at 0x2000. Going through int64_t keeps the sign when
                // widening.
                starts_.insert(s.sh_addr + static_cast<uint64_t>(int64_t{start}));
            }
        }
        return starts_;
    }

    // Considers only loaded, executable sections, so data under the same name is not taken for
    // code.
    const Shdr* section_named(const char* name) const
    {
        for (const Shdr& s : sh_)
            if ((s.sh_flags & SHF_ALLOC) != 0 && (s.sh_flags & SHF_EXECINSTR) != 0 && name_of(s) == name)
                return &s;
        return nullptr;
    }

    bool has(int64_t tag) const { return tags_.count(tag) != 0; }
    // Throws for a tag that is absent, so callers ask has() first or rely on the pairs that
    // Dynamic enforces.
    uint64_t tag(int64_t t) const { return tags_.at(t); }

    // Turns the entries before the first DT_NULL into tags_ and needed_, then refuses combinations
    // that would leave a later step, or the loader, without a value it needs.
    bool Dynamic()
    {
        // A dynamic segment without entries would also lack the end mark and the tables required
        // below.
        if (dynamic_->p_filesz % sizeof(Dyn) != 0 || dynamic_->p_filesz == 0)
            return fail("the dynamic segment is not a whole number of entries");
        std::vector<Dyn> entries(dynamic_->p_filesz / sizeof(Dyn));
        if (!read(dynamic_->p_offset, entries.data(), dynamic_->p_filesz, "dynamic segment"))
            return false;
        bool ended = false;
        for (const Dyn& d : entries) {
            if (d.d_tag == DT_NULL) {
                ended = true;
                break;
            }
            if (read_by_loader(d.d_tag) && std::find(std::begin(kKnownTags), std::end(kKnownTags), d.d_tag) ==
                                                   std::end(kKnownTags))
                return fail("unknown dynamic entry " + number(static_cast<uint64_t>(d.d_tag)));
            // DT_NEEDED may appear once per library and goes into a list. A repeat of another tag
            // is refused, since two values would leave it open which one counts.
            if (d.d_tag == DT_NEEDED)
                needed_.push_back(d.d_un.d_val);
            else if (!tags_.emplace(d.d_tag, d.d_un.d_val).second)
                return fail("dynamic entry " + number(static_cast<uint64_t>(d.d_tag)) + " given twice");
        }
        if (!ended)
            return fail("the dynamic segment has no end entry");
        if (!has(DT_STRTAB) || !has(DT_SYMTAB))
            return fail("the dynamic segment names no symbol or string table");
        // Both must be present or both absent: DT_RELA, for example, needs DT_RELASZ and
        // DT_RELAENT. Later steps read the size of a table they have found without asking again.
        for (const auto& [address_tag, size_tag] : kSizedTables)
            if (has(address_tag) != has(size_tag))
                return fail("dynamic entry " + number(static_cast<uint64_t>(has(address_tag) ? address_tag : size_tag)) +
                            " without its partner");
        if (has(DT_PREINIT_ARRAY))
            return fail("a start-up array only programs may have");
        // The tables are read as arrays of these structs, so a stated entry size has to match the
        // compiled one.
        for (const auto& [t, size] : kEntrySizes)
            if (has(t) && tag(t) != size)
                return fail("dynamic entry " + number(static_cast<uint64_t>(t)) + " gives an entry size of " +
                            number(tag(t)));
        if (has(DT_PLTREL) && tag(DT_PLTREL) != DT_RELA && tag(DT_PLTREL) != DT_REL)
            return fail("unknown kind of procedure-linkage relocations");
        return true;
    }

    bool DynamicTables()
    {
        for (const DynamicTable& t : kDynamicTables) {
            if (!has(t.address_tag))
                continue;
            // The lookup gives a table a known extent even when no size tag exists for it, as with
            // the hash and version tables.
            const Shdr* s = section_at(tag(t.address_tag), t.section_type, t.other_type);
            if (s == nullptr)
                return fail("dynamic entry " + number(static_cast<uint64_t>(t.address_tag)) +
                            " names no section of its kind");
            if (t.size_tag != 0 && has(t.size_tag) && tag(t.size_tag) != s->sh_size)
                return fail("the dynamic size of section " + name_of(*s) + " is not its size");
            // No dynamic entry used here states the number of symbols, so it follows from the
            // section: 240 bytes of 24-byte symbols make 10. Relocations uses it as the limit for
            // symbol indexes.
            if (t.address_tag == DT_SYMTAB)
                symbols_ = s->sh_size / sizeof(Sym);
            if (t.address_tag == DT_STRTAB)
                strings_ = s->sh_size;
        }
        // Every table of the file must reach the loader: a relocation
        // table left out leaves pointers unrelocated, a version table left
        // out leaves the others without their index.
        for (const Shdr& s : sh_) {
            if ((s.sh_flags & SHF_ALLOC) == 0 || s.sh_size == 0)
                continue;
            // A section type can match more than one row: SHT_RELA fits both DT_RELA and
            // DT_JMPREL, and it is enough that one of them names this section.
            bool kind = false, named = false;
            for (const DynamicTable& t : kDynamicTables)
                if (s.sh_type == t.section_type || (t.other_type != 0 && s.sh_type == t.other_type)) {
                    kind = true;
                    named = named || (has(t.address_tag) && tag(t.address_tag) == s.sh_addr);
                }
            if (kind && !named)
                return fail("section " + name_of(s) + " is named by no dynamic entry");
        }
        // Dynamic has required DT_STRTAB, so the loop above has set strings_ by now.
        for (int64_t t : kStringTags)
            if (has(t) && tag(t) >= strings_)
                return fail("a dynamic name lies beyond the string table");
        for (uint64_t offset : needed_)
            if (offset >= strings_)
                return fail("a needed library's name lies beyond the string table");
        // The start-up and exit functions begin their own sections, or
        // (named to the linker) a function of the unwind table.
        for (auto [t, name] : {std::pair{int64_t{DT_INIT}, ".init"}, std::pair{int64_t{DT_FINI}, ".fini"}}) {
            if (!has(t))
                continue;
            const Shdr* own = section_named(name);
            // The unwind table is consulted only when the address does not begin the section of
            // that name, so a library with the usual sections never has it read here.
            if (!(own != nullptr && tag(t) == own->sh_addr) && !function_starts().count(tag(t)))
                return fail(std::string("the ") + (t == DT_INIT ? "start-up" : "exit") +
                            " function does not begin a function of the code");
        }
        if (has(DT_TLSDESC_PLT) && section_holding(tag(DT_TLSDESC_PLT), SHF_EXECINSTR) == nullptr)
            return fail("the thread-local descriptor entry lies outside the code");
        // The loader stores addresses in these tables, so a section that is merely loaded is not
        // enough; it must be writable.
        for (int64_t t : {int64_t{DT_PLTGOT}, int64_t{DT_TLSDESC_GOT}})
            if (has(t) && section_holding(tag(t), SHF_WRITE) == nullptr)
                return fail("the global offset table lies outside the writable data");
        return true;
    }

    // One relocation table, read whole: each target must be writable (or
    // any loaded memory when the text is relocated), each symbol one of the
    // table's, and the first `relative` entries relative ones.
    template <class R>
    bool RelocationTable(int64_t address_tag, int64_t size_tag, uint64_t relative, std::vector<uint64_t>* slots = nullptr)
    {
        // An absent table is no error: a library may use one relocation form and not the other.
        if (!has(address_tag))
            return true;
        uint64_t offset = 0;
        const uint64_t bytes = has(size_tag) ? tag(size_tag) : 0;
        // The whole table must lie in the file part of one segment, which also bounds the buffer
        // allocated next by the size of the file.
        if (bytes % sizeof(R) != 0 || !file_offset(tag(address_tag), bytes, offset))
            return fail("a relocation table does not lie in the file");
        std::vector<R> table(bytes / sizeof(R));
        if (!read(offset, table.data(), bytes, "relocation table"))
            return false;
        if (relative > table.size())
            return fail("more relative relocations counted than there are");
        // A library can announce relocations in its code by a tag of its own or by a bit of
        // DT_FLAGS, and either one counts.
        const bool text_relocated = has(DT_TEXTREL) || (has(DT_FLAGS) && (tag(DT_FLAGS) & DF_TEXTREL) != 0);
        for (size_t i = 0; i < table.size(); ++i) {
            const R& r = table[i];
            // The whole address-sized word has to fit, so a target in the last bytes of a segment
            // is refused.
            const Phdr* p = load_holding(r.r_offset, sizeof(Addr));
            if (p == nullptr || (!text_relocated && (p->p_flags & PF_W) == 0))
                return fail("a relocation writes outside the library's writable data");
            if (rel_sym(r.r_info) >= symbols_)
                return fail("a relocation names a symbol beyond the symbol table");
            // The counted entries stand at the front of the table: with a count of 3, entries 0 to
            // 2 must be relative, while later ones may be of either kind.
            if (i < relative && rel_type(r.r_info) != kRelative)
                return fail("a relocation counted as relative is not");
            if (rel_type(r.r_info) == kRelative) {
                uint64_t addend = 0;
                // Rela entries carry their addend. Rel entries leave it in the word to be
                // relocated, so it is read from the file at the target.
                if constexpr (std::is_same_v<R, Rela>)
                    addend = static_cast<uint64_t>(r.r_addend);
                else if (!stored_word(r.r_offset, addend))
                    return false;
                // Before the load address is added, the addend is an address within the library.
                // Relocations uses this map to see where the start-up and exit entries will point.
                relative_targets_[r.r_offset] = addend;
            }
            // The final value of these targets is not worked out here, so only the place is noted.
            if (rel_type(r.r_info) != kRelative)
                symbol_targets_.push_back(r.r_offset);
            // Passed only for the procedure-linkage table, whose targets Relro needs.
            if (slots != nullptr)
                slots->push_back(r.r_offset);
        }
        return true;
    }

    // The word the file holds at a loaded address (an implicit addend).
    bool stored_word(uint64_t vaddr, uint64_t& value)
    {
        uint64_t offset = 0;
        Addr word = 0;
        // Zero-filled memory has no bytes in the file, so a target in .bss ends the check here.
        if (!file_offset(vaddr, sizeof word, offset))
            return fail("a relocation's addend lies in no file bytes");
        if (!read(offset, &word, sizeof word, "relocated word"))
            return false;
        value = word;
        return true;
    }

    // The packed relative relocations: an even entry is an address, an odd
    // one a bitmap of the words that follow the last address.
    bool PackedRelocations()
    {
        // DT_RELRSZ may be read below without asking, because Dynamic has refused a file with only
        // one of the two.
        if (!has(DT_RELR))
            return true;
        uint64_t offset = 0;
        const uint64_t bytes = tag(DT_RELRSZ);
        if (bytes % sizeof(Addr) != 0 || !file_offset(tag(DT_RELR), bytes, offset))
            return fail("a relocation table does not lie in the file");
        std::vector<Addr> table(bytes / sizeof(Addr));
        if (!read(offset, table.data(), bytes, "relocation table"))
            return false;
        // The lowest bit marks an entry as a bitmap, which leaves 63 bits for words in a 64-bit
        // file and 31 in a 32-bit one.
        constexpr unsigned kBits = 8 * sizeof(Addr) - 1;
        uint64_t where = 0;
        // Checks and records one target. Unlike RelocationTable it makes no exception for
        // libraries with relocated code: the target must be writable.
        auto relocate = [&](uint64_t at) {
            const Phdr* p = load_holding(at, sizeof(Addr));
            if (p == nullptr || (p->p_flags & PF_W) == 0)
                return fail("a relocation writes outside the library's writable data");
            uint64_t addend = 0;
            if (!stored_word(at, addend))
                return false;
            relative_targets_[at] = addend;
            return true;
        };
        // With 8-byte words, entry 0x4000 relocates that word and leaves `where` at 0x4008. A
        // bitmap 0b1011 then relocates 0x4008 and 0x4018 (bits 0 and 2 after the mark) and moves
        // `where` by 63 words to 0x4200, however many bits are set.
        for (Addr entry : table) {
            if ((entry & 1) == 0) {
                if (!relocate(entry))
                    return false;
                where = entry + sizeof(Addr);
                continue;
            }
            // Zero means that no address entry has come yet, so the bitmap would have nothing to
            // count from.
            if (where == 0)
                return fail("a packed relocation bitmap before any address");
            for (unsigned bit = 0; bit < kBits; ++bit)
                if (((entry >> (bit + 1)) & 1) != 0 && !relocate(where + bit * sizeof(Addr)))
                    return false;
            where += kBits * sizeof(Addr);
        }
        return true;
    }

    // Reads all relocation tables before looking at the start-up and exit arrays, because an entry
    // of those arrays may be filled from any of the tables.
    bool Relocations()
    {
        if (!PackedRelocations())
            return false;
        // Without a count tag the count is 0, and no entry is required to be relative.
        if (!RelocationTable<Rela>(DT_RELA, DT_RELASZ, has(DT_RELACOUNT) ? tag(DT_RELACOUNT) : 0) ||
            !RelocationTable<Rel>(DT_REL, DT_RELSZ, has(DT_RELCOUNT) ? tag(DT_RELCOUNT) : 0))
            return false;
        if (has(DT_JMPREL)) {
            // The entry layout comes from DT_PLTREL, as the address of the table alone does not
            // tell whether its entries carry addends.
            bool rela = !has(DT_PLTREL) || tag(DT_PLTREL) == DT_RELA;
            if (!(rela ? RelocationTable<Rela>(DT_JMPREL, DT_PLTRELSZ, 0, &lazy_slots_)
                       : RelocationTable<Rel>(DT_JMPREL, DT_PLTRELSZ, 0, &lazy_slots_)))
                return false;
        }
        // The start-up and exit arrays are called entry by entry: each
        // entry must come to hold an address in the code.
        for (const auto& [address_tag, size_tag] : {std::pair<int64_t, int64_t>{DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                                                    std::pair<int64_t, int64_t>{DT_FINI_ARRAY, DT_FINI_ARRAYSZ}}) {
            if (!has(address_tag))
                continue;
            // Only whole entries are visited: with 8-byte addresses, a size of 20 gives the
            // entries at 0 and 8.
            for (uint64_t at = 0; at + sizeof(Addr) <= tag(size_tag); at += sizeof(Addr)) {
                const uint64_t slot = tag(address_tag) + at;
                auto relative = relative_targets_.find(slot);
                bool by_symbol = false;
                for (uint64_t target : symbol_targets_)
                    by_symbol = by_symbol || target == slot;
                // A slot filled by a relocation that is not relative gets its value when the
                // library is loaded, so it is accepted without knowing the address.
                if (by_symbol)
                    continue;
                // An entry without any relocation is refused too: the value in the file would be
                // called without the load address added.
                if (relative == relative_targets_.end() ||
                    section_holding(relative->second, SHF_EXECINSTR) == nullptr)
                    return fail("a start-up or exit function lies outside the code");
            }
        }
        return true;
    }

    // The memory the loader makes read-only after relocating must hold
    // none of the data the library writes while it runs.
    bool Relro()
    {
        if (relro_ == nullptr)
            return true;
        const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        // Protection works on whole pages, and both ends are rounded down. With 4 KiB pages a
        // range from 0x3e10 to 0x4ff0 protects 0x3000 up to 0x4000, and the part page at its end
        // stays writable.
        const uint64_t start = relro_->p_vaddr & ~(page - 1);
        const uint64_t end = (relro_->p_vaddr + relro_->p_memsz) & ~(page - 1);
        // Binding at load time can be requested in three ways, and one is enough. The slots are
        // then filled before the protection is applied, so they may lie inside it.
        const bool now = has(DT_BIND_NOW) || (has(DT_FLAGS) && (tag(DT_FLAGS) & DF_BIND_NOW) != 0) ||
                         (has(DT_FLAGS_1) && (tag(DT_FLAGS_1) & DF_1_NOW) != 0);
        for (const Shdr& s : sh_) {
            if ((s.sh_flags & SHF_ALLOC) == 0 || (s.sh_flags & SHF_WRITE) == 0 || s.sh_size == 0)
                continue;
            const std::string name = name_of(s);
            // Two ranges overlap when each begins before the other ends. Only these names are
            // tested, because other sections flagged writable, such as .dynamic and the start-up
            // arrays, are written during relocation and may well be protected afterwards.
            if ((name == ".data" || name == ".bss") && s.sh_addr < end && s.sh_addr + s.sh_size > start)
                return fail("the read-only part after relocation covers section " + name);
        }
        // Bound lazily, a procedure's slot is written at its first call.
        if (!now)
            for (uint64_t slot : lazy_slots_)
                if (slot >= start && slot < end)
                    return fail("the read-only part after relocation covers a lazily bound slot");
        return true;
    }

    int fd_;
    // The size when the file was opened, and the limit for the file ranges checked here.
    uint64_t size_;
    Ehdr eh_{};
    std::vector<Phdr> ph_;
    std::vector<Shdr> sh_;
    std::vector<char> section_names_;
    // In ascending address order and without overlap, as Segments enforces.
    std::vector<const Phdr*> loads_;
    const Phdr* dynamic_ = nullptr;
    const Phdr* relro_ = nullptr;
    // The dynamic entries other than DT_NEEDED, by tag, with one value each.
    std::map<int64_t, uint64_t> tags_;
    std::vector<uint64_t> needed_;
    // The number of symbols and the bytes of the string table. Both stay 0 until DynamicTables has
    // run, and a limit of 0 would refuse any index.
    uint64_t symbols_ = 0, strings_ = 0;
    // From the address of a relocated word to the library address it will point at, before the
    // load address is added.
    std::map<uint64_t, uint64_t> relative_targets_;
    std::vector<uint64_t> symbol_targets_;
    // The words written by the DT_JMPREL relocations, which lazy binding may fill long after
    // loading.
    std::vector<uint64_t> lazy_slots_;
    std::set<uint64_t> starts_;
    bool starts_read_ = false;
};

}  // namespace elf_check_parts

// Opens and measures the file, runs the checker and closes the descriptor before it answers. `why`
// may be null; it is written only on refusal, with the path put before the reason.
bool shared_object_fits(const std::string& path, std::string* why)
{
    auto refuse = [&](std::string text) {
        if (why != nullptr)
            *why = path + ": " + text;
        return false;
    };
    // Non-blocking, so a FIFO in place of a library never waits for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(std::strerror(errno));
    struct stat st {};
    // The open descriptor is measured, not the path, so the size belongs to the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("not a regular file");
    }
    elf_check_parts::Checker checker(fd, static_cast<uint64_t>(st.st_size));
    bool fits = checker.Run();
    ::close(fd);
    // refuse returns false, so it adds the message without changing the answer.
    return fits || refuse(checker.why);
}
