/*
 * Keeps a fixed-size set of code addresses reported by function entry hooks and turns them into
 * names on request. The hooks hand each address to note, which drops those outside the
 * linker-bounded section and stores the rest without a lock. Naming waits until stand_ins_reached
 * runs: it reads the symbol table from the program's own file, matches each address to a
 * function's range, and merges in the unbuilt slots' names. The hooks can therefore run often,
 * while the file is read only for a report.
 */
#include "diag/probes/stand_ins_reached.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "hosting/units/unit_unbuilt.h"
#include "platform/env.h"

// The bounds of the stand-ins' section, made by the linker; absent (null) in
// a program that holds no stand-in.
extern "C" {
// A weak symbol that nothing defines has address 0. Both bounds are then 0, so note turns away
// every site and section_functions finds no symbol in range.
extern const char __start_vornax_stand_ins[] __attribute__((weak));
extern const char __stop_vornax_stand_ins[] __attribute__((weak));
}

namespace {

constexpr std::size_t kNoted = 2048;  // well above the number of stand-ins
// Zero marks a free slot. A slot goes from zero to an address once and is not cleared again, so a
// reader can walk the table while hooks still add to it.
std::atomic<std::uintptr_t> g_noted[kNoted];
std::atomic<std::size_t> g_count{0};

// The attribute keeps note itself from being instrumented; otherwise its own entry would call the
// hook, which calls note again without end.
__attribute__((no_instrument_function)) void note(std::uintptr_t site) {
    const auto begin = reinterpret_cast<std::uintptr_t>(__start_vornax_stand_ins);
    const auto end = reinterpret_cast<std::uintptr_t>(__stop_vornax_stand_ins);
    if (site < begin || site >= end) return;
    // The low two bits are dropped before the remainder picks the first slot: site 0x401230 gives
    // 0x10048C, and modulo 2048 that is slot 1164. A taken slot sends the search to the next one,
    // wrapping at the end. With the table full, the loop ends after 2048 tries and the site is
    // dropped.
    std::size_t i = (site >> 2) % kNoted;
    for (std::size_t tries = 0; tries < kNoted; ++tries, i = (i + 1) % kNoted) {
        std::uintptr_t seen = g_noted[i].load(std::memory_order_relaxed);
        if (seen == site) return;
        // When another thread fills the slot first, the exchange fails and puts that thread's
        // address into seen.
        if (seen == 0 && g_noted[i].compare_exchange_strong(seen, site)) {
            g_count.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Catches the case where the thread that won the slot stored this same site; without the
        // test the site would be stored again further on.
        if (seen == site) return;
    }
}

struct FunctionSymbol {
    // A symbol may record size 0; stand_ins_reached then treats it as one byte long.
    std::uintptr_t start = 0, size = 0;
    std::string name;
};

// The program's own function symbols inside the stand-ins' section, read from
// its symbol table.
std::vector<FunctionSymbol> section_functions() {
    std::vector<FunctionSymbol> out;
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto begin = reinterpret_cast<std::uintptr_t>(__start_vornax_stand_ins);
    const auto end = reinterpret_cast<std::uintptr_t>(__stop_vornax_stand_ins);
    if (image.size() < sizeof(Elf64_Ehdr)) return out;
    Elf64_Ehdr eh;
    std::memcpy(&eh, image.data(), sizeof eh);
    // The offset is tested before the subtraction that follows, since an unsigned difference would
    // wrap for an offset past the end. A file that fails here yields no symbols, and the sites are
    // then named "?".
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff > image.size() ||
        std::uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > image.size() - eh.e_shoff)
        return out;
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, image.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
        return sh;
    };
    auto fits = [&](std::uint64_t off, std::uint64_t size) { return off <= image.size() && size <= image.size() - off; };
    for (std::size_t s = 0; s < eh.e_shnum; ++s) {
        const Elf64_Shdr sh = section(s);
        // For a symbol table, sh_link is the index of the section holding its names. A stripped
        // program has no such table, so the list stays empty.
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= eh.e_shnum || !fits(sh.sh_offset, sh.sh_size)) continue;
        const Elf64_Shdr strings = section(sh.sh_link);
        if (!fits(strings.sh_offset, strings.sh_size)) continue;
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= sh.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + sh.sh_offset + at, sizeof sym);
            // Symbol values are compared with run-time addresses as they stand, which holds for a
            // program loaded at its link address.
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value < begin || sym.st_value >= end ||
                sym.st_name >= strings.sh_size)
                continue;
            const char* raw = image.data() + strings.sh_offset + sym.st_name;
            // The length is bounded by what is left of the string table, so a name without a
            // terminator cannot run past it.
            const std::size_t len = strnlen(raw, strings.sh_size - sym.st_name);
            out.push_back({sym.st_value, sym.st_size, std::string(raw, len)});
        }
    }
    return out;
}

// The demangler allocates its result with malloc, so it is copied and freed here. A plain C name
// fails to demangle and is returned as it is.
std::string readable(const std::string& mangled) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !plain) return mangled;
    std::string name(plain);
    std::free(plain);
    return name;
}

void report_at_exit() { stand_ins_report(); }

// The switch is read once, before main; the report runs at the run's end.
[[maybe_unused]] const bool g_report_registered = [] {
    if (env_get("VORNAX_STAND_INS")) std::atexit(report_at_exit);
    return true;
}();

}  // namespace

// The entry hooks of the stand-ins' library: clang's bare hook and the
// standard one.
extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_enter_bare() {
    // The bare hook gets no arguments. Its return address lies somewhere inside the function that
    // called it, not at its start, which is why names are matched by range.
    note(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}
extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* function, void*) {
    note(reinterpret_cast<std::uintptr_t>(function));
}
// Instrumented code calls an exit hook too, so one must exist; nothing is recorded on the way out.
extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {}

std::vector<std::string> stand_ins_reached() {
    std::vector<std::uintptr_t> sites;
    for (const auto& slot : g_noted)
        if (const std::uintptr_t s = slot.load(std::memory_order_relaxed)) sites.push_back(s);
    const std::vector<FunctionSymbol> functions = section_functions();
    std::vector<std::string> names;
    for (const std::uintptr_t site : sites) {
        std::string name = "?";
        // A function at 0x1000 of size 0x20 claims 0x1000 to 0x101F, so a site at 0x1010 takes its
        // name. If several symbols cover the site, the last one in the table wins.
        for (const FunctionSymbol& f : functions)
            if (site >= f.start && site < f.start + (f.size ? f.size : 1)) name = readable(f.name);
        names.push_back(name);
    }
    for (std::string& n : unbuilt_slots_reached()) names.push_back(std::move(n));
    // The sort must come first, because unique only drops equal neighbours. Several sites can
    // share a name, such as "?".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void stand_ins_report() {
    const std::vector<std::string> names = stand_ins_reached();
    std::fprintf(stderr, "[stand-ins] %zu reached\n", names.size());
    for (const std::string& n : names) std::fprintf(stderr, "[stand-ins]   %s\n", n.c_str());
}
