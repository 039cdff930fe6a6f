#include "hosting/seats/minigame_module_seats.h"

#include <cstdio>
#include <cstring>

#include "hosting/actors/actor_services.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat_services.h"

namespace {

constexpr int kFramework = 4, kMenu = 5, kBodies = 6;

bool g_graphics_block_done = false;

u32 word_at(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The menu's two shapes in its own terms: 18 slots of its scene table before
// the launch table, 36 rows of 0x34 bytes in the launch table. Both are
// distances the module's check compares symbol by symbol as well.
void menu_shape_checks() {
    const u8* table = module_symbol_home(kMenu, "data_ov005_020c2490");
    const u8* launch = module_symbol_home(kMenu, "data_ov005_020c24d8");
    const u8* after = module_symbol_home(kMenu, "data_ov005_020c2c28");
    if (!table || !launch || !after) return;  // this build's tables carry no menu module
    const long vtable = static_cast<long>(launch - table);
    if (vtable != 0x48)
        std::fprintf(stderr, "  [mgm] PACK BROKEN: the vtable is %ld bytes before the launch table, the ROM says 0x48 (18 slots)\n",
                     vtable);
    const long rows = static_cast<long>(after - launch);
    if (rows != 0x750)
        std::fprintf(stderr, "  [mgm] PACK BROKEN: the launch table is %ld bytes, the ROM says %d (36 rows of 0x34)\n", rows,
                     36 * 0x34);
}

}  // namespace

void mg_seat_graphics_block() {
    if (g_graphics_block_done) return;
    g_graphics_block_done = true;
    module_check_and_relink(kFramework);
    module_check_and_relink(kBodies);
    u8* block = module_symbol_home(kFramework, "data_ov004_020bc03c");
    if (block) {
        std::fprintf(stderr, "  [scene] minigame graphics block seated: data_ov004_020bc03c at %p was {%08X,%08X,%08X,%08X}\n",
                     static_cast<void*>(block), word_at(block), word_at(block + 4), word_at(block + 8),
                     word_at(block + 12));
        bool whole = true;
        for (int slot = 0; slot < 4; ++slot) {
            const u32 word = mg_graph_callback_word(slot);
            if (word)
                std::memcpy(block + 4 * slot, &word, 4);
            else
                whole = false;
        }
        // A block with a slot still on its cartridge word is not dispatched.
        if (whole) port_beat_register_graph(block);
    }
    std::fflush(stderr);
}

u32* mg_menu_scene_table() {
    if (u8* home = module_symbol_home(kMenu, "data_ov005_020c2490")) return reinterpret_cast<u32*>(home);
    return data_binding<u32>("scenes.tables.minigame_menu");
}

void mg_menu_module_once() {
    module_check_and_relink(kMenu);
    menu_shape_checks();
}
