#include "tests/hal/state_census/writable_symbols.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace census {

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The suffixes a compiler adds when it splits a variable into its fields or
// makes a local copy of it: ".0", ".1", ... and GCC's ".lto_priv.N".
std::string without_split_suffix(std::string raw) {
    for (;;) {
        const size_t dot = raw.rfind('.');
        if (dot == std::string::npos || dot == 0) return raw;
        const std::string tail = raw.substr(dot + 1);
        const bool digits = !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits && tail != "lto_priv") return raw;
        raw.erase(dot);
    }
}

template <typename T> bool read_at(const std::vector<char>& bytes, size_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

std::string string_at(const std::vector<char>& bytes, size_t table, size_t table_size, size_t index) {
    if (index >= table_size || table > bytes.size() || table_size > bytes.size() - table) return {};
    const char* begin = bytes.data() + table + index;
    const size_t limit = table_size - index;
    return std::string(begin, strnlen(begin, limit));
}

}  // namespace

bool compiler_made(const std::string& raw) {
    static const char* const prefixes[] = {
        "__unnamed_",    // anonymous globals (sanitizer metadata, literals)
        "___asan_gen_",  // AddressSanitizer's global descriptors
        "__asan_",       "__odr_asan_gen_", "__tsan_", "__sancov_", "__llvm_", "__ubsan_",
        ".L",            // assembler-local labels
        ".str",          // string literals
        "__const.",      // constant initialisers copied into locals
        ".compoundliteral",
        "_ZGV",          // the once-guard of a local static: it follows its variable
        "_ZTH",          // thread-local initialisation
        "_ZTW",          //
        "__tls_guard",   //
        "__dso_handle",
    };
    for (const char* p : prefixes) {
        if (starts_with(raw, p)) return true;
    }
    return false;
}

std::string listed_name(const std::string& raw) {
    const std::string base = without_split_suffix(raw);
    int status = 0;
    char* text = abi::__cxa_demangle(base.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !text) {
        std::free(text);
        return base;
    }
    std::string name(text);
    std::free(text);
    return name;
}

bool writable_section(const std::string& name, unsigned long flags, unsigned type) {
    if (!(flags & SHF_WRITE) || !(flags & SHF_ALLOC)) return false;
    if (type != SHT_PROGBITS && type != SHT_NOBITS) return false;
    static const char* const loader_only[] = {".data.rel.ro", ".init_array", ".fini_array", ".ctors", ".dtors",
                                              ".got", "asan_globals", "__sancov"};
    for (const char* p : loader_only) {
        if (starts_with(name, p)) return false;
    }
    return true;
}

bool read_writable_symbols(const std::string& path, std::vector<WritableSymbol>& out, std::string& error) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (!read_at(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        error = path + " is not a 64-bit little-endian ELF object";
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!read_at(bytes, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) {
            error = path + ": section table cut short";
            return false;
        }
    }
    if (header.e_shstrndx >= sections.size()) {
        error = path + ": no section names";
        return false;
    }
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    std::map<std::string, WritableSymbol> found;
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_SYMTAB || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= table.sh_size; offset += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!read_at(bytes, table.sh_offset + offset, sym)) {
                error = path + ": symbol table cut short";
                return false;
            }
            const unsigned type = ELF64_ST_TYPE(sym.st_info);
            if (type != STT_OBJECT && type != STT_TLS) continue;
            if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= sections.size()) continue;
            const Elf64_Shdr& home = sections[sym.st_shndx];
            const std::string section = string_at(bytes, names.sh_offset, names.sh_size, home.sh_name);
            if (!writable_section(section, home.sh_flags, home.sh_type)) continue;
            const std::string raw = string_at(bytes, strings.sh_offset, strings.sh_size, sym.st_name);
            if (raw.empty() || compiler_made(raw)) continue;
            // The image's own sections, and the sections of the hosting rows'
            // module data that its layout (hosting/modules/qvstate.ld) takes in.
            const bool in_image = starts_with(section, ".qvstate") ||
                                  starts_with(section, ".bss._ZN14ModuleDataUnitI") ||
                                  starts_with(section, ".bss._ZN6ModuleI");
            WritableSymbol symbol{listed_name(raw), in_image, type == STT_TLS};
            found.emplace(symbol.name, symbol);
        }
    }
    for (auto& [name, symbol] : found) out.push_back(symbol);
    return true;
}

}  // namespace census
