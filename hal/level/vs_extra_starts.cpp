// The versus players the level's entrance table does not cover: players whose
// number came up wrong are repaired, and every live session slot without a
// player gets one on a ring around the entrance the loader used.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player_table.h"

namespace {

constexpr u16 kProfilePlayer = 191;
constexpr u16 kNoSpawnSlot = 0xFFFF;  // as the entrance loader spawns its players

// cos and sin of 72 degrees x place in 12-bit fixed point, plus 36 degrees on
// odd rings.
constexpr s32 kCos[2][5] = {{4096, 1266, -3313, -3313, 1266}, {3313, -1266, -4096, -1266, 3313}};
constexpr s32 kSin[2][5] = {{0, 3895, 2408, -2408, -3895}, {2408, 3895, 0, -3895, -2408}};

}  // namespace

VsExtraStart vs_extra_start_place(int slot) {
    const int k = slot - 1;
    const int ring = k / 5, place = k % 5;
    return {96 * (ring + 1), kCos[ring & 1][place], kSin[ring & 1][place], (k % 3) + 1};
}

void vs_extra_player_starts(const void* table, const void* first_record) {
    const int n = game_player_count();
    for (int i = 0; i < n && i < 16; ++i) {
        void* player = game_player_actor(i);
        if (!player) continue;
        u8* number = player_number_field(player);
        if (*number == i) continue;
        const int old = *number;
        *number = static_cast<u8>(i);
        player_palette_row_move(player, 2 * (i - old));
        std::fprintf(stderr, "[vs] slot %d came up with mPlayerNo=%u; palette row and player number repaired to %d\n", i,
                     unsigned(old), i);
    }
    EntranceView e{};
    if (n <= 1 || !entrance_record_view(table, first_record, &e)) return;
    const bool versus = game_level_words().versus_mode == 1;
    const int own = versus ? 3 : *save_record_view().character;
    for (int i = 1; i < n && i < 16; ++i) {
        if (!session_slot_live(i) || game_player_actor(i)) continue;
        const VsExtraStart place = vs_extra_start_place(i);
        const s32 x = e.x + place.radius * place.cos / 4096;
        const s32 z = e.z + place.radius * place.sin / 4096;
        const Vec3 position{x * 4096, e.y * 4096, z * 4096};
        const int character = versus ? 3 : online_player_character(i);
        const u32 param = static_cast<u32>(own & 7) | (static_cast<u32>(character & 7) << 3) |
                          (static_cast<u32>(place.number) << 6) | (((e.param >> 7) & 0xF) << 8);
        void* actor = Actor::Spawn(kProfilePlayer, param, &position, e.rotation, static_cast<s8>(e.param & 7), kNoSpawnSlot);
        if (actor) {
            *player_number_field(actor) = static_cast<u8>(i);
            player_palette_row_move(actor, 2 * (i - place.number));
            player_slot_seat(i, actor, 2176);
        } else {
            game_player_actor_set(i, nullptr);
        }
        std::fprintf(stderr,
                     "[vs] port-supplied start for slot %d: actor=%p char=%u pos=(%d,%d,%d) wire_slot=%u mPlayerNo=%d (the level's entrance table has no player start at record %u)\n",
                     i, actor, unsigned(character), x, e.y, z, unsigned(i), actor ? i : place.number, e.record);
    }
}
