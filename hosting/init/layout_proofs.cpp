/*
 * Compares the distances between named game symbols in the running image with fixed distances from
 * the cartridge, and writes a line to standard error for each mismatch. Names become addresses
 * through a lookup function passed in by the caller, so the arithmetic does not depend on where
 * the names come from. Each named proof holds its own row table and hands it to the shared block
 * check, treating a block with a missing symbol as no mismatch. The thread, card and sound proofs
 * just return a count, while the wireless one ends the process.
 */
#include "hosting/init/layout_proofs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/init/init_services.h"
#include "hosting/romdata/romdata_build.h"

namespace {

std::uintptr_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Proves that `symbol` lies `expected` bytes after `base`; one line (with this
// image's distance) when it does not. -1 when either has no home here.
int proof_pair(const char* symbol, const char* base, unsigned long expected, const char* line, GameSymbolLookup lookup) {
    const void* s = lookup(symbol);
    const void* b = lookup(base);
    if (!s || !b) return -1;
    // The subtraction is unsigned, so a symbol placed before its base wraps to a huge distance and
    // still counts as a mismatch.
    const unsigned long distance = static_cast<unsigned long>(address_of(s) - address_of(b));
    if (distance == expected) return 0;
    std::fprintf(stderr, line, distance);
    return 1;
}

}  // namespace

const void* game_symbol_home(const char* name) {
    // The thread manager is the system layer's own record.
    if (const void* home = thread_manager_symbol_home(name)) return home;
    const RomdataBuild& build = romdata_build();
    // A linear scan in which the first row with an equal name wins.
    for (u32 i = 0; i < build.host_sym_count; ++i)
        if (std::strcmp(build.host_syms[i].name, name) == 0) return build.host_syms[i].home;
    return nullptr;
}

int layout_proof_block(const LayoutProofRow* rows, int count, const char* line, bool wide, GameSymbolLookup lookup) {
    if (count <= 0) return 0;
    const void* homes[16];
    // Keeps the lookups inside the 16 slots of homes; a block with more rows needs a larger array,
    // or its tail goes unproved.
    if (count > 16) count = 16;
    // Every address is resolved before anything is compared, so a block with one missing symbol
    // returns -1 without having printed a line.
    for (int i = 0; i < count; ++i)
        if (!(homes[i] = lookup(rows[i].name))) return -1;
    int broken = 0;
    for (int i = 0; i < count; ++i) {
        // Distances run from row 0, whose own distance is therefore 0; its rom_offset must be 0
        // too.
        const std::uintptr_t at = address_of(homes[i]) - address_of(homes[0]);
        if (at == rows[i].rom_offset) continue;
        ++broken;
        // The casts must agree with the conversions in the caller's line: %lx for wide, %x
        // otherwise. A mismatch is undefined behaviour in a variadic call.
        if (wide)
            std::fprintf(stderr, line, rows[i].name, static_cast<unsigned long>(at),
                         static_cast<unsigned long>(rows[i].rom_offset));
        else
            std::fprintf(stderr, line, rows[i].name, static_cast<unsigned>(at), static_cast<unsigned>(rows[i].rom_offset));
    }
    return broken;
}

int layout_proof_thread_manager(GameSymbolLookup lookup) {
    // The offsets are the differences of the addresses in the names: 0x020a6148 - 0x020a6134 =
    // 0x14.
    static const LayoutProofRow rows[] = {{"data_020a6134", 0x0}, {"data_020a613c", 0x8}, {"data_020a6148", 0x14}};
    const int broken = layout_proof_block(rows, 3, "  [link100] OSThreadInfo PACK BROKEN: %s at +0x%x, ROM says +0x%x\n",
                                          false, lookup);
    return broken < 0 ? 0 : broken;
}

int layout_proof_card_work(GameSymbolLookup lookup) {
    static const LayoutProofRow rows[] = {{"data_020a8180", 0x0}, {"data_020a81bc", 0x3C}, {"data_020a8760", 0x5E0}};
    const int broken =
        layout_proof_block(rows, 3, "  [link100] CARD PACK BROKEN: %s at +0x%x, ROM says +0x%x\n", false, lookup);
    return broken < 0 ? 0 : broken;
}

int layout_proof_sound_pool(GameSymbolLookup lookup, const void* status_block) {
    static const LayoutProofRow rows[] = {
        {"data_020a6760", 0x0}, {"data_020a7760", 0x1000}, {"data_020a7f48", 0x17E8}, {"data_020a7f60", 0x1800}};
    int broken = layout_proof_block(rows, 4, "  [snd1] COMMAND POOL BROKEN: %s at +0x%x, ROM says +0x%x\n", false, lookup);
    // A result of 0 or more means that every name was found, so the base looked up again here is
    // not null.
    if (broken >= 0) {
        const void* base = lookup("data_020a6760");
        // Matching distances say nothing about alignment, since the whole block could be shifted
        // by a byte or two.
        if (address_of(base) % 4 != 0) {
            std::fprintf(stderr, "  [snd1] COMMAND POOL BROKEN: base %p is not word-aligned\n", base);
            ++broken;
        }
    } else {
        broken = 0;
    }
    // The sound side writes the block's words whole.
    if (status_block && address_of(status_block) % 4 != 0) {
        std::fprintf(stderr, "  [snd1] STATUS BLOCK BROKEN: %p is not word-aligned\n", status_block);
        ++broken;
    }
    return broken;
}

int layout_proof_wireless_band(GameSymbolLookup lookup) {
    static const LayoutProofRow rows[] = {{"data_020a1fc0", 0x0},   {"data_020a2400", 0x440}, {"data_020a2404", 0x444},
                                          {"data_020a2408", 0x448}, {"data_020a2409", 0x449}, {"data_020a3fc0", 0x2000}};
    int broken = layout_proof_block(rows, 6, "  [wm5] BAND BROKEN: %s at +0x%lx, the ROM says +0x%lx\n", true, lookup);
    if (broken < 0) broken = 0;
    // These two pairs are measured from bases of their own, outside the six-row block, so each is
    // proved even when that block has no home.
    const int first = proof_pair("data_020a15e4", "data_020a11e4", 0x400,
                                 "  [wm5] BAND BROKEN: data_020a15e4 at +0x%lx of data_020a11e4, the ROM says +0x400\n",
                                 lookup);
    const int second = proof_pair("data_020a9570", "data_020a94d4", 0x9C,
                                  "  [wm8] BAND BROKEN: data_020a9570 at +0x%lx of data_020a94d4, the ROM says +0x9c\n",
                                  lookup);
    // Only a result of 1 is counted. Adding the raw -1 of an absent pair would cancel a real
    // mismatch: 1 + (-1) = 0.
    broken += (first > 0) + (second > 0);
    if (broken > 0) {
        std::fprintf(stderr,
                     "  [wm5] the wireless work area is not contiguous; src/func_02040c34 would write 0x2b80 bytes across whatever the linker put next. Refusing to run.\n");
        std::fflush(stderr);
        std::exit(3);
    }
    return 0;
}
