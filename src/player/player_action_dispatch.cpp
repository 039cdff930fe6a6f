// The action dispatch: a state function with the "state" mod hook after it.
// (A unit of its own: the main step's tests stand in for it.)
#include <cstdio>
#include <cstdlib>

#include "src/player/player_hook_state.h"
#include "src/player/player_services.h"
#include "src/player/player_state_hosting.h"

namespace {

constexpr u32 kJumpInit = 0x020e22c0;      // ST_JUMP's Init
constexpr u32 kLongJumpInit = 0x020e127c;  // ST_LONG_JUMP's Init

bool gameplay_probe() {
    static const bool on = [] {
        const char* v = std::getenv("VORNAX_GAMEPLAY_PROBE");
        return v && v[0] && v[0] != '0';
    }();
    return on;
}

}  // namespace

s32 player_action_dispatch(void* player, u32 address) {
    Player* p = static_cast<Player*>(player);
    const float launch = p->horzSpeed / 4096.0f;
    const s32 r = player_state_dispatch(p, address);
    if (player_hooks_held_off()) return r;
    ModPlayerRecord record;
    player_hook_state_fill(&record, p);
    record.action = address;
    record.launch_speed = launch;
    if (!mods_call_hooks(kHookState, &record)) return r;
    player_hook_state_apply(p, record);
    if (gameplay_probe() && (address == kJumpInit || address == kLongJumpInit))
        std::fprintf(stderr, "[zumel-mod] launch action=%08x vertical=%d horizontal=%d stage=%d\n", address,
                     p->velocity.y, p->horzSpeed, int(p->mJumpStage));
    return r;
}
