/*
 * Proves the Player's state cells against the ROM table, then overwrites their function words with
 * host wrappers. The once-only check bundles the table, a cell lookup and the sorted map into one
 * input; the seating walk tests each cell, replaces it, and finally balances its tallies against
 * the expected fill count. A mismatch aborts the process with earlier cells already overwritten.
 */
#include "hosting/states/player_state_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hosting/p32.h"

namespace {

bool g_checked;

[[noreturn]] void wrong_bytes(u32 index, int cell, const StateMemberFn& pair, u32 rom) {
    std::fprintf(stderr, "FATAL: Player state object %d cell %d holds %08x/%d, the ROM's table says %08x/0 -- WRONG BYTES\n",
                 static_cast<int>(index), cell, pair.function, pair.adjustment, rom);
    std::fflush(stderr);
    std::abort();
}

// The map's entry for an address, or null.
const PlayerStateWrapper* wrapper_of(std::span<const PlayerStateWrapper> map, u32 address) {
    // The search needs the map in ascending order. An address that is absent lands on its next
    // larger neighbour or the end, so the equality test decides.
    auto it = std::lower_bound(map.begin(), map.end(), address,
                               [](const PlayerStateWrapper& e, u32 a) { return e.address < a; });
    return it != map.end() && it->address == address ? &*it : nullptr;
}

StateMemberFn* image_cells(u32 index) { return reinterpret_cast<StateMemberFn*>(player_state_object_by_index(index)); }

}  // namespace

void player_state_cells_seat(const PlayerStateCellsInput& in) {
    int seated = 0, empty = 0;
    for (u32 i = 0; i < in.rom.size(); ++i) {
        StateMemberFn* cells = in.cells_of(i);
        for (int c = 0; c < 3; ++c) {
            const u32 rom = in.rom[i][c];
            StateMemberFn none{0, 0};
            // With no object, the local empty pair takes the null path below, so nothing is
            // written through a null pointer.
            StateMemberFn& pair = cells ? cells[c] : none;
            if (pair.function == 0) {
                if (rom != 0) {
                    std::fprintf(stderr,
                                 "[pmf3] Player state object %d cell %d: the ROM fills it with %08x, the sinit left it null here; left null\n",
                                 static_cast<int>(i), c, rom);
                    ++empty;
                }
                continue;
            }
            const PlayerStateWrapper* w = wrapper_of(in.map, pair.function);
            // This must precede the overwrite, which destroys the address being compared. A filled
            // cell where the ROM has 0 fails here too.
            if (!w || !w->wrapper || pair.function != rom || pair.adjustment != 0) wrong_bytes(i, c, pair, rom);
            pair.function = p32_narrow(reinterpret_cast<const void*>(w->wrapper));
            ++seated;
        }
    }
    // Cells empty on both sides enter neither tally, so 183 seated and 2 null satisfy an expected
    // 185.
    if (seated + empty != in.rom_fills) {
        std::fprintf(stderr, "FATAL: seated %d Player state cells and found %d null, the ROM fills %d\n", seated, empty,
                     in.rom_fills);
        std::fflush(stderr);
        std::abort();
    }
}

void player_state_cells_check() {
    if (g_checked) return;
    g_checked = true;
    player_state_cells_seat({player_state_rom_cells(), &image_cells, player_state_wrapper_map(), kPlayerStateRomFilledCells});
}
