// The minigame overlays' mount, once per process: their static constructors in
// run order, then every minigame table check in its fixed order, then the one
// mounted line; and the four seats of the framework's graphics-callback
// table, which the graphics block's set-up writes.
#include <cstdio>

#include "hosting/seats/minigame_module_seats.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_overlay4_statics.h"
#include "src/minigames/hosting/mg_game_checks.h"
#include "src/minigames/hosting/mg_host_services.h"
#include "src/minigames/hosting/minigame_game_services.h"

namespace {

bool g_mounted;

// The framework's hook k on its callback object: hooks 0, 1, 2 and 3 run
// slots 23, 22, 24 and 25 of the target; hook 2 answers slot 24's result, the
// others 1, and every hook answers 1 without a target.
s32 graph_hook(dScMgBase_c::graphCallback_c* callback, int k) {
    dScMgBase_c* target = callback ? callback->target.get() : nullptr;
    if (!target) return 1;
    switch (k) {
        case 0: slot_call<mg_slot::GraphHook0>(target); return 1;
        case 1: slot_call<mg_slot::GraphHook1>(target); return 1;
        case 2: return slot_call<mg_slot::SyncResultsPanel>(target);
        default: slot_call<mg_slot::IsPlaying>(target); return 1;
    }
}

// Graph-callback seat k: the beat's count of the hook, then the hook.
template <int K> s32 graph_seat(void* callback) {
    graph_block_face_count(K, callback);
    return graph_hook(static_cast<dScMgBase_c::graphCallback_c*>(callback), K);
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
