// The host body of the Player's behaviour slot: the menu backdrop's hook and
// the mod hooks around Behavior.
#include "hosting/seats/player_services.h"
#include "src/player/player.h"
#include "src/player/player_hook_state.h"
#include "src/player/player_services.h"

s32 player_behavior_host(Player* p) {
    const BackdropPreviewHook hook = backdrop_preview_hook_get();
    if (hook) {
        hook(p, 1);
        Player_AddHealth(p->mPlayerNo, kPlayerFullHealth);
    }
    player_hook_run(p, kHookBeforePlayerUpdate);
    const s32 r = p->Behavior();
    player_hook_run(p, kHookPlayerUpdate);
    if (hook) hook(p, 0);
    static const bool staff_roll_child = backdrop_native_staff_roll();
    if (staff_roll_child) {
        // Three words of the shadow from its fifth.
        u32* words = reinterpret_cast<u32*>(&p->mShadow);
        words[4] = words[5] = words[6] = 0;
    }
    return r;
}
