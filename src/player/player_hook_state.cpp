// The mod hooks' record of a player and the hooks around its frame and walk.
#include "src/player/player_hook_state.h"

#include <cstdio>
#include <cstdlib>

#include "render/twod/twod_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

// Carries a player's motion to the mod hooks and back. Each hook call fills a fresh record from
// the player, passes it to mods_call_hooks and writes it back only when that returns nonzero;
// otherwise the player keeps its values. Speeds cross as floats, with a raw 4096 becoming 1.0, and
// return through to_fx. While player_hooks_held_off is true, neither hook call does anything.
float fx_to_float(s32 v) { return static_cast<float>(v) / 4096.0f; }
// A value handed back, x 4096, truncated toward zero.
s32 to_fx(float v) { return static_cast<s32>(v * 4096.0f); }

bool gameplay_probe() {
    static const bool on = [] {
        const char* v = std::getenv("VORNAX_GAMEPLAY_PROBE");
        // Unset, empty or starting with 0 means off.
        return v && v[0] && v[0] != '0';
    }();
    return on;
}

}  // namespace

bool player_hooks_held_off() { return loopback_get_status().installed == 1; }

void player_hook_state_fill(ModPlayerRecord* out, const Player* p) {
    *out = ModPlayerRecord{};
    out->character = p->mCharacter;
    out->jump_stage = p->mJumpStage;
    // A raw 0xC000 becomes -16384 here; for the motion yaw, the u16 cast in
    // player_hook_state_apply turns it back into 0xC000.
    out->facing_yaw = static_cast<s16>(p->rotation[1]);
    out->desired_yaw = p->mDesiredYaw;
    out->previous_yaw = static_cast<s16>(p->motionAngle[1]);
    out->horizontal_speed = fx_to_float(p->horzSpeed);
    out->vertical_speed = fx_to_float(p->velocity.y);
    out->gravity = fx_to_float(p->gravity);
    out->terminal_velocity = fx_to_float(p->terminalVelocity);
    out->stick = 0.0f;
    out->floor_normal = fx_to_float(p->mFloorNormal.y);
    out->sink_depth = fx_to_float(p->mSinkDepth);
    out->launch_speed = out->horizontal_speed;
    out->airborne = p->mAirborne ? 1 : 0;
    out->mega = p->mGiantForm ? 1 : 0;
    out->wings = p->mFlightForm ? 1 : 0;
    out->no_control = p->mIsNoControl ? 1 : 0;
    out->multiplayer = game_mode() != 0 ? 1 : 0;
    out->cutscene = cutscene_script_running() ? 1 : 0;
    out->jump_flag = (p->mStateFlags & kStateFlagJump) ? 1 : 0;
}

void player_hook_state_for_hud(const Player* p, ModPlayerRecord* out) {
    player_hook_state_fill(out, p);
    out->x_fixed = p->position.x;
    out->y_fixed = p->position.y;
    out->z_fixed = p->position.z;
}

// All five values are written even if a hook changed just one, and changes to other record fields
// are dropped.
void player_hook_state_apply(Player* p, const ModPlayerRecord& r) {
    p->horzSpeed = to_fx(r.horizontal_speed);
    p->velocity.y = to_fx(r.vertical_speed);
    p->gravity = to_fx(r.gravity);
    p->terminalVelocity = to_fx(r.terminal_velocity);
    p->motionAngle[1] = static_cast<u16>(r.previous_yaw);
}

void player_hook_run(Player* p, int kind) {
    if (player_hooks_held_off()) return;
    ModPlayerRecord record;
    player_hook_state_fill(&record, p);
    if (mods_call_hooks(kind, &record)) player_hook_state_apply(p, record);
}

int player_walk_speed_hook(Player* p, fx32 stick, s32 yaw) {
    if (player_hooks_held_off()) return 0;
    ModPlayerRecord record;
    player_hook_state_fill(&record, p);
    record.stick = fx_to_float(stick);
    // Replaces the motion yaw from the fill, so applying the record turns the motion to the target
    // yaw unless a hook sets another.
    record.previous_yaw = yaw;
    if (!mods_call_hooks(kHookWalk, &record)) return 0;
    player_hook_state_apply(p, record);
    static u32 applied;
    // Counts only while the probe is on and prints on every 30th applied walk, in raw fixed-point
    // units.
    if (gameplay_probe() && ++applied % 30 == 0)
        std::fprintf(stderr, "[zumel-mod] walk speed=%d stick=%d\n", p->horzSpeed, stick);
    return 1;
}
