// The minigame overlays' mount, once per process: their static constructors in
// run order, then every minigame table check in its fixed order, then the one
// mounted line; and the four seats of the framework's graphics-callback
// table, which the graphics block's set-up writes.
#include <cstdint>
#include <cstdio>

#include "hosting/seats/minigame_module_seats.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_overlay4_statics.h"
#include "src/minigames/hosting/mg_game_checks.h"
#include "src/minigames/hosting/mg_host_services.h"
#include "src/minigames/hosting/minigame_game_services.h"

namespace {

bool g_mounted;

// Graph-callback seat k: the beat's count of the hook, then the framework's
// hook k (its entry in the scene base's graph-callback table).
template <int K> s32 graph_seat(void* callback) {
    graph_block_face_count(K, callback);
    return reinterpret_cast<s32 (*)(void*)>(static_cast<uintptr_t>(mg_graph_seat().word[K]))(callback);
}
constexpr s32 (*kGraphSeats[4])(void*) = {&graph_seat<0>, &graph_seat<1>, &graph_seat<2>, &graph_seat<3>};

// The games' overlay's twelfth static constructor has an empty body.
constexpr u32 kGamesConstructors = 31, kEmptyConstructor = 11;

}  // namespace

u32 mg_graph_callback_word(int slot) {
    return slot >= 0 && slot < 4 ? p32_narrow(reinterpret_cast<const void*>(kGraphSeats[slot])) : 0;
}

void mg_mount_overlays(u32 class_id) {
    if (class_id < kFirstMinigameScene || class_id > kLastMinigameScene || g_mounted) return;
    g_mounted = true;
    mg_seat_graphics_block();
    mg_overlay4_static_constructors();
    for (u32 k = 0; k < kGamesConstructors; ++k)
        if (k != kEmptyConstructor) mg_games_static_constructor(k);
    mg_run_table_checks();
    std::printf("[scene] ov004+ov006 mounted and all 35 overlay constructors run (ov004 4/4, ov006 31/31)\n");
    std::fflush(stdout);
}
