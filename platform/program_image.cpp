/*
 * Describes the running program from two sources: the segments the loader mapped and the section
 * table of the file on disk. One walk over the loaded objects, made at first use and then kept,
 * fills a single record that the address range, the code test and the build identity all read. The
 * writable sections come from a fresh read of the file on each call, and the table's bounds are
 * checked against the file size before its entries are used.
 */
#include "platform/program_image.h"

#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstring>

#include "platform/crypto.h"
#include "platform/paths.h"

namespace {

struct MainImage {
    bool found = false;
    ProgramImageRange range;
    std::vector<CryptoPart> code;
    std::string build_id;
};

int visit(struct dl_phdr_info* info, std::size_t, void* data) {
    auto* image = static_cast<MainImage*>(data);
    if (image->found) return 1;
    image->found = true;  // the first object is the program itself
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD) {
            low = std::min(low, start);
            high = std::max<std::uintptr_t>(high, start + ph.p_memsz);
            // Writable segments are left out because their bytes may change while the program
            // runs, which would change the digest. The size is the one in the file, so a
            // zero-filled tail is not counted.
            if ((ph.p_flags & PF_X) && !(ph.p_flags & PF_W))
                image->code.push_back({reinterpret_cast<const void*>(start), ph.p_filesz});
        } else if (ph.p_type == PT_NOTE && image->build_id.empty()) {
            const auto* p = reinterpret_cast<const unsigned char*>(start);
            std::size_t left = ph.p_memsz;
            while (left >= sizeof(ElfW(Nhdr))) {
                ElfW(Nhdr) note;
                std::memcpy(&note, p, sizeof note);
                // Names and descriptions are padded to 4 bytes in a note: a 5-byte name takes 8, a
                // 20-byte description stays 20.
                const std::size_t name_bytes = (note.n_namesz + 3u) & ~std::size_t{3};
                const std::size_t desc_bytes = (note.n_descsz + 3u) & ~std::size_t{3};
                const std::size_t whole = sizeof note + name_bytes + desc_bytes;
                // A note that claims more than is left ends the walk, so nothing past the segment
                // is read.
                if (whole > left) break;
                const unsigned char* name = p + sizeof note;
                if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                    const unsigned char* desc = name + name_bytes;
                    char hex[3];
                    // 27 bytes make 54 hex digits, and with the 9 characters of "build-id " the
                    // text is 63 long at most.
                    for (std::size_t k = 0; k < note.n_descsz && k < 27; ++k) {
                        std::snprintf(hex, sizeof hex, "%02x", desc[k]);
                        image->build_id += hex;
                    }
                    break;
                }
                p += whole;
                left -= whole;
            }
        }
    }
    if (high > low) image->range = {low, high - low};
    // A nonzero result stops dl_iterate_phdr, so the shared libraries are not visited.
    return 1;
}

const MainImage& main_image() {
    static const MainImage image = [] {
        MainImage m;
        dl_iterate_phdr(visit, &m);
        return m;
    }();
    return image;
}

}  // namespace

ProgramImageRange program_image_range() { return main_image().range; }

bool program_code_contains(std::uintptr_t address) {
    for (const CryptoPart& part : main_image().code) {
        const auto start = reinterpret_cast<std::uintptr_t>(part.data);
        // Subtracting after the first test avoids forming start + size, which could wrap. For a
        // start of 0x1000 and a size of 0x200, 0x11ff is inside and 0x1200 is not.
        if (address >= start && address - start < part.size) return true;
    }
    return false;
}

const char* program_build_identity() {
    static const std::string identity = [] {
        const MainImage& image = main_image();
        if (!image.build_id.empty()) return "build-id " + image.build_id;
        std::uint8_t digest[32];
        if (image.code.empty() || !sha256_parts(image.code, digest)) return std::string("image (unreadable)");
        std::string text = "image ";
        char hex[3];
        for (int k = 0; k < 27; ++k) {
            std::snprintf(hex, sizeof hex, "%02x", digest[k]);
            text += hex;
        }
        return text;
    }();
    return identity.c_str();
}

std::vector<ProgramSection> program_writable_sections() {
    std::vector<std::uint8_t> file;
    if (!read_file(program_path(), file)) return {};
    if (file.size() < sizeof(ElfW(Ehdr))) return {};
    ElfW(Ehdr) eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_shentsize != sizeof(ElfW(Shdr))) return {};
    // The sum can wrap for a huge e_shoff, so the check below tests the start by itself as well as
    // the end.
    const std::uint64_t table_end = eh.e_shoff + std::uint64_t{eh.e_shnum} * sizeof(ElfW(Shdr));
    if (eh.e_shoff > file.size() || table_end > file.size() || eh.e_shstrndx >= eh.e_shnum) return {};
    auto section = [&](unsigned i) {
        ElfW(Shdr) sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + std::size_t{i} * sizeof sh, sizeof sh);
        return sh;
    };
    const ElfW(Shdr) names = section(eh.e_shstrndx);
    if (names.sh_offset > file.size() || names.sh_size > file.size() - names.sh_offset) return {};
    // The program is linked at a fixed base, so the linked addresses are the
    // loaded ones.
    std::vector<ProgramSection> out;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        const ElfW(Shdr) sh = section(i);
        // Thread-local sections are skipped because their address is that of the initial template,
        // not of any thread's copy.
        if (!(sh.sh_flags & SHF_ALLOC) || !(sh.sh_flags & SHF_WRITE) || (sh.sh_flags & SHF_TLS) || sh.sh_size == 0)
            continue;
        if (sh.sh_name >= names.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(file.data() + names.sh_offset + sh.sh_name);
        // The name is read only up to the end of the string table, so a missing terminator cannot
        // carry the read further.
        const std::size_t room = names.sh_size - sh.sh_name;
        out.push_back({std::string(name, strnlen(name, room)), sh.sh_addr, sh.sh_size,
                       sh.sh_type != SHT_NOBITS});
    }
    return out;
}
