/*
 * Swaps the raw words left in a slot table for trap entries and remembers the replaced words under
 * the table's address. mg_trap_raw_words writes that list, and the counting and lookup functions
 * read it back. When a trap is entered, report goes from the object to its table and from there to
 * the list entry. Entries are not removed, so a table has to stay at its address.
 */
#include "src/minigames/hosting/mg_raw_traps.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <utility>

#include "hosting/p32.h"
#include "platform/fatal.h"
#include "src/minigames/hosting/mg_seat_lists.h"

namespace {

struct TrappedTable {
    const u32* table;
    const char* name;
    u32 words;
    // By slot; 0 marks a slot that was not trapped.
    u32 raw[kMgHitSlots];
};
constexpr u32 kMostTables = 64;
TrappedTable g_tables[kMostTables];
u32 g_table_count;

const TrappedTable* find(const u32* table) {
    for (u32 i = 0; i < g_table_count; ++i)
        if (g_tables[i].table == table) return &g_tables[i];
    return nullptr;
}

[[noreturn]] void report(void* self, int slot) {
    // An object's first word is the address of its slot table, which is the key of the list.
    const u32* table = self ? p32_widen<const u32>(*static_cast<const u32*>(self)) : nullptr;
    const TrappedTable* t = table ? find(table) : nullptr;
    const u32 word = t && slot < static_cast<int>(t->words) ? t->raw[slot] : 0;
    std::fprintf(stderr,
                 "UNHOSTED: %s slot %d (%s) still holds the cartridge word %08X that no seat replaced; the dispatch "
                 "on %p stops here\n",
                 t ? t->name : "a minigame table", slot, mg_slot_name(slot), word, self);
    std::fflush(stdout);
    std::fflush(stderr);
    // Through the exit handlers, as the other traps end a run: a save write
    // still waiting for its lock reaches the disk.
    std::exit(3);
}

// A dispatch passes only the object, so the slot number has to be part of the function itself: one
// instance per slot.
template <int Slot> u32 trap(void* self) { report(self, Slot); }

template <std::size_t... S> constexpr std::array<u32 (*)(void*), sizeof...(S)> traps(std::index_sequence<S...>) {
    return {&trap<static_cast<int>(S)>...};
}
constexpr auto kTraps = traps(std::make_index_sequence<kMgHitSlots>{});

}  // namespace

u32 mg_raw_trap_word(int slot) {
    return slot >= 0 && slot < kMgHitSlots ? p32_narrow(reinterpret_cast<const void*>(kTraps[slot])) : 0;
}

u32 mg_trap_raw_words(u32* table, u32 words, const char* name) {
    // A table wider than the raw array is left untouched, since its extra words could not be
    // saved.
    if (!table || words > kMgHitSlots) return 0;
    TrappedTable* t = const_cast<TrappedTable*>(find(table));
    u32 trapped = 0;
    for (u32 k = 0; k < words; ++k) {
        if (!mg_word_is_raw(table[k])) continue;
        // The entry is made at the first raw word, so a fully seated table takes none of the 64
        // places, and a table trapped before goes on using its entry.
        if (!t) {
            if (g_table_count == kMostTables) fatal("FATAL: more than %u minigame tables hold raw words\n", kMostTables);
            t = &g_tables[g_table_count++];
            *t = {table, name, words, {}};
        }
        // The word must be saved before the next line overwrites it.
        t->raw[k] = table[k];
        table[k] = mg_raw_trap_word(static_cast<int>(k));
        ++trapped;
    }
    return trapped;
}

u32 mg_trapped_word(const u32* table, int slot) {
    const TrappedTable* t = find(table);
    return t && slot >= 0 && slot < static_cast<int>(t->words) ? t->raw[slot] : 0;
}

u32 mg_count_unseated(const u32* table, u32 words) {
    u32 n = 0;
    // A trapped slot counts through its saved word, and a slot counts once even if both tests
    // hold.
    for (u32 k = 0; k < words; ++k) n += mg_word_is_raw(table[k]) || mg_trapped_word(table, static_cast<int>(k)) ? 1 : 0;
    return n;
}
