// What a self-test's per-pass player line reads of a Player: its place and
// forward speed, its state word, the driving pad's stick magnitude, the slot
// and animation of the body model that draws it, that model's bone data and
// the floor path; its scale vector, the words at 0x80 of its record; and the
// state records the probes force.
#include <cstring>

#include "src/player/player.h"
#include "src/player/player_host_views.h"
#include "src/player/player_services.h"

bool selftest_player_view(void* player, SelftestPlayerView* out) {
    const Player* p = static_cast<const Player*>(player);
    if (!p || !out) return false;
    SelftestPlayerView v{};
    v.x = p->position.x;
    v.y = p->position.y;
    v.z = p->position.z;
    v.speed = p->horzSpeed;
    if (const Player::State* state = p->mCurrentState.get()) std::memcpy(&v.state_word, state, sizeof v.state_word);
    if (const ControllerRecord* pad = player_controller_record()) v.mag = pad->stickMagnitude;
    v.body = p->BodyModelIndex(p->CurrentCharacter(), false);
    if (const ModelAnim* body = p->mBodyModels[v.body].get()) {
        v.anim_length = body->anim.GetFrameCount();
        v.anim_flags = body->anim.GetFlags() >> 30;
        v.anim_frame = body->anim.frame;
        v.bones = reinterpret_cast<const u8*>(body->data.bones.get());
    }
    v.path = static_cast<u32>(p->mFloorPath);
    *out = v;
    return true;
}

bool player_scale_vector(void* player, s32 out[3]) {
    if (!player) return false;
    const Vec3& scale = static_cast<const Player*>(player)->classVector;
    out[0] = scale.x, out[1] = scale.y, out[2] = scale.z;
    return true;
}

void* player_probe_state(ProbeState state) {
    switch (state) {
        case ProbeState::DeadPit: return player_state_object_by_index(ST_DEAD_PIT);
        case ProbeState::Bounce: return player_state_object_by_index(ST_CRUSHED);
        case ProbeState::WallJump: return player_state_object_by_index(ST_WALL_JUMP);
        case ProbeState::Climb: return player_state_object_by_index(ST_CLIMB);
        case ProbeState::LedgeHang: return player_state_object_by_index(ST_LEDGE_HANG);
        case ProbeState::Swing: return player_state_object_by_index(ST_SWINGPLAYER);
    }
    return nullptr;
}
