// The player's cutscene commands and their table.
#include "src/cutscene/player_script_commands.h"

#include <cstring>

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/process_create.h"
#include "src/framework/soft_reset.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"

namespace {

// Runs the cutscene commands whose target is a player and lists them in a table by command index.
// Each body gets the target, a pointer to raw parameter bytes and the record's begin and end
// frames. Walking and key presses go through the controller record of the player's slot, while the
// other bodies set fields of the actor or call its methods and services. Work meant for one frame
// compares the running script's frame with begin. Poses share Player_SetCutscenePose, which keeps
// a spawned prop in mTarget and looks it up in the actor list before using it.
struct PlayerScriptBand {
    PlayerScriptFields fields[4];
};
VX_IMAGE_BAND_OBJECT(PlayerScriptBand, vx_player_script_fields, 192);

constexpr fx32 kWhole = 4096;
constexpr fx32 kWingFall = -0x20000;
constexpr fx32 kKnockSpeed = 0xC000, kKnockRise = 0x20000;
constexpr u16 kWalkKey = 0x800;
constexpr u32 kCapPoseFirst = 8, kCapPoseLast = 10, kPoseWithFlag = 15;
constexpr u32 kPoseSoundA = 220, kPoseSoundB = 225;
constexpr u32 kKnockEffects[2] = {67, 68};
// The controller record's fields the commands write (the players' game
// records, src/stage/controller_update.cpp).
constexpr int kHeld = 4, kPressed = 6, kMagnitude = 8, kAngle = 14, kStickActive = 20;

Player* as_player(void* t) { return static_cast<Player*>(t); }

// Parameters are little-endian and may start at an odd address, so they are put together from
// bytes: 34 12 gives 0x1234, and FF FF gives -1 here but 65535 in u16_at.
s16 s16_at(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }
u16 u16_at(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
// The top byte is widened to u32 before its shift, because a byte of 0x80 or more shifted by 24 as
// an int would run into the sign bit.
u32 u32_at(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
// Six bytes hold three signed whole coordinates, scaled to fixed point with 4096 as 1.0: a stored
// 100 becomes 0x64000.
Vec3 point_at(const u8* p) { return {s16_at(p) * kWhole, s16_at(p + 2) * kWhole, s16_at(p + 4) * kWhole}; }

u16 rd16(const u8* r, int at) {
    u16 v;
    std::memcpy(&v, r + at, 2);
    return v;
}
void wr16(u8* r, int at, u16 v) { std::memcpy(r + at, &v, 2); }

u8* slot_record(const Player* p) { return PlayerTable_GameRecord(p->mPlayerNo); }
const u8* local_record() { return PlayerTable_GameRecord(GetLocalPlayerIndex()); }

// Begin is compared as an unsigned halfword, so a begin of -1 matches frame 65535 and not frame 0.
bool first_frame(s16 begin) { return tarko_state().frame == static_cast<u16>(begin); }

// The prop the pose spawned while it is still in the actor list (the
// pointer alone does not say it lives).
dActor_c* live_prop(const Player* p) {
    // With no prop, the loop starts on null and the walk is skipped. The stored pointer is
    // compared but not dereferenced, since its actor may be gone.
    dActor_c* prop = p->mTarget;
    for (dActor_c* a = prop ? dActor_c::NextInList(nullptr) : nullptr; a; a = dActor_c::NextInList(a))
        if (a == prop) return prop;
    return nullptr;
}

// The pointer is dropped even when the prop has already left the list, so a later pose finds
// mTarget empty and spawns a new prop.
void live_prop_destroy(Player* p) {
    if (dActor_c* prop = live_prop(p)) prop->MarkForDestruction();
    p->mTarget = nullptr;
}

}  // namespace

PlayerScriptFields& player_script_fields(Player* player) {
    // The mask keeps the index inside the four records: number 5 would land on record 1.
    PlayerScriptFields& f = vx_player_script_fields.fields[player->mPlayerNo & 3];
    if (f.owner != player->serialId) {
        f = PlayerScriptFields{};
        f.owner = player->serialId;
    }
    return f;
}

// The cutscene pose (command 10): leaving the old kind, entering the new one.
void Player_SetCutscenePose(Player* p, u8 kind) {
    const u8 old = p->mPoseScript;
    // The pose command comes here on each frame its record is open. Without this return the sound
    // would play again and the step would go back to 0 every frame.
    if (kind == old) return;
    // Changing from one kind in 8 to 10 to another also removes the prop, so the switch below
    // finds mTarget empty and spawns the one for the new kind.
    if (old >= kCapPoseFirst && old <= kCapPoseLast) {
        if (old == kCapPoseFirst && p->param != 0) p->mCapPoseFlag = 0;
        live_prop_destroy(p);
    } else if (old == kPoseWithFlag) {
        p->mPoseFlag = 0;
    }
    switch (kind) {
        case 2: Sound::PlayBank0(kPoseSoundA, &p->cameraPosition.x); break;
        case 4: Sound::PlayBank0(kPoseSoundB, &p->cameraPosition.x); break;
        case 5:
            if (!p->IsInState(ST_WAIT)) p->ChangeState(ST_WAIT);
            break;
        case 8: case 9: case 10:
            if (!live_prop(p)) {
                // The low byte is 20, 21 or 22 for kinds 8, 9 and 10, with the player's param
                // above it: kind 9 for param 2 gives 0x215.
                const u32 param = (p->param << 8) | (20 + (kind - kCapPoseFirst));
                fBase_c* cap = Actor::Spawn(kProfileCap, param, &p->position, nullptr, p->area, 0xFFFF);
                if (cap) {
                    dActor_c* c = static_cast<dActor_c*>(cap);
                    std::memcpy(c->rotation, p->rotation, sizeof c->rotation);
                    p->mTarget = c;
                }
            }
            break;
        case 14: p->mPoseFlag = 1; break;
        default: break;
    }
    p->mPoseScript = kind;
    p->mPoseStep = 0;
}

namespace {

s32 place(void* t, const u8* a, s16, s16) {
    dActor_c* p = static_cast<dActor_c*>(t);
    p->position = point_at(a);
    // Body and motion angles take the same yaw, from the last two of the eight parameter bytes, so
    // the player does not face one way and move another.
    p->rotation[1] = p->motionAngle[1] = u16_at(a + 6);
    return 1;
}

s32 walk_to(void* t, const u8* a, s16, s16) {
    Player* p = as_player(t);
    if (u8* record = game_player_record(0)) wr16(record, kPlayerRecordAngle, 0);
    const Vec3 target = point_at(a);
    const fx32 distance = Vec3::HorzDist(&p->position, &target);
    // While the distance exceeds horzSpeed the player is steered by stick input. At or below it, x
    // and z are set to the target and the speed to 0, so the walk cannot overshoot. With a speed
    // of 0xA000, a distance of 0xB000 still walks and 0xA000 snaps. The height is left alone.
    if (distance > p->horzSpeed) {
        u8* r = slot_record(p);
        if (!r) return 1;
        wr16(r, kAngle, static_cast<u16>(Vec3_HorzAngle(&p->position, &target)));
        wr16(r, kMagnitude, u16_at(a + 6));
        r[kStickActive] = 1;
        const u8* local = local_record();
        // The held keys are rebuilt from the local player's record with the walk key added, not
        // from what the slot held before.
        wr16(r, kHeld, static_cast<u16>((local ? rd16(local, kHeld) : 0) | kWalkKey));
    } else {
        p->position.x = target.x;
        p->position.z = target.z;
        p->horzSpeed = 0;
    }
    return 1;
}

s32 script_flags(void* t, const u8*, s16, s16) {
    as_player(t)->actorFlags |= kScriptFlagBits;
    return 1;
}

void standing_wait(Player* p) {
    p->ChangeState(ST_WAIT);
    // Set after the state change, so that these values stand even if entering the state sets its
    // own.
    p->SetAnim(9, 0, 0x1000, 0);
    p->mActionMode = 4;
    player_script_fields(p).extraVelocity = {0, 0, 0};
    p->mCutsceneMode[0] = 2;
    p->mCutsceneMode[1] = 0;
}
s32 wait(void* t, const u8*, s16, s16) {
    standing_wait(as_player(t));
    return 1;
}

// There is no first-frame check here or in the two sound commands below, so the call is repeated
// on each open frame. A record whose begin equals its end makes it once.
s32 voice(void* t, const u8* a, s16, s16) {
    Player* p = as_player(t);
    Sound::PlayCharVoice(p->mCharacter, u32_at(a), &p->position.x);
    return 1;
}
s32 sound0(void* t, const u8* a, s16, s16) {
    Sound::PlayBank0(u32_at(a), &as_player(t)->position.x);
    return 1;
}
s32 sound3(void* t, const u8* a, s16, s16) {
    Sound::PlayBank3(u32_at(a), &static_cast<dActor_c*>(t)->position.x);
    return 1;
}

s32 keys(void* t, const u8* a, s16 begin, s16) {
    u8* r = slot_record(as_player(t));
    if (!r) return 1;
    const u16 bits = u16_at(a);
    const u8* local = local_record();
    // The pressed bits are written on the first frame alone and the held bits on each one, like a
    // real key press: a record from 10 to 12 presses at 10 and holds at 10, 11 and 12.
    if (first_frame(begin)) wr16(r, kPressed, static_cast<u16>((local ? rd16(local, kPressed) : 0) | bits));
    wr16(r, kHeld, static_cast<u16>((local ? rd16(local, kHeld) : 0) | bits));
    return 1;
}

s32 wing_rise(void* t, const u8*, s16 begin, s16) {
    Player* p = as_player(t);
    if (first_frame(begin)) {
        p->mFlightForm = 1;
        // A timer that is already running is kept; only an empty one is filled.
        if (p->mCapTimer == 0) p->mCapTimer = kWingPowerFrames;
    }
    // Reset on each open frame, so the reference height follows the player. The vertical speed is
    // held at -0x20000, which is -32 units.
    p->mFallTop = p->position.y;
    p->velocity.y = kWingFall;
    return 1;
}

s32 knock_back(void* t, const u8* a, s16, s16) {
    Player* p = as_player(t);
    const u16 yaw = u16_at(a);
    p->rotation[1] = yaw;
    Vec3 source;
    const Vec3 ahead = {0, 0, 0x50000};
    // The hit is placed 80 units (0x50000) ahead of the new facing, so that it comes from the
    // front.
    Vec3::RotateYAdd(&source, &p->position, yaw, &ahead);
    // The hold halfword: platforms keep a player while it holds.
    const u16 hold = 1;
    std::memcpy(&p->mJumped, &hold, 2);
    p->Hurt(&source, 0, kKnockSpeed, 1, 0, 1);
    // Written after Hurt, so the rise of 32 units and the speed of 12 replace whatever speeds that
    // call leaves.
    p->velocity.y = kKnockRise;
    p->horzSpeed = kKnockSpeed;
    if (p->param == 1) {
        Vec3 at;
        const Vec3 up_ahead = {0, 0x64000, 0x32000};
        Vec3::RotateYAdd(&at, &p->position, p->rotation[1], &up_ahead);
        for (u32 effect : kKnockEffects) dPa_c::Spawn(effect, at.x, at.y, at.z);
    }
    return 1;
}

s32 pose(void* t, const u8* a, s16, s16) {
    Player_SetCutscenePose(as_player(t), a[0]);
    return 1;
}

s32 timed_turn(void* t, const u8* a, s16 begin, s16 end) {
    Player* p = as_player(t);
    const u16 target = u16_at(a);
    // A window of no frames (end <= begin, or no end) turns at once: there is
    // no rate to divide out.
    if (end <= begin) {
        p->rotation[1] = p->motionAngle[1] = target;
        return 1;
    }
    if (first_frame(begin)) {
        const s32 frames = s32(end) - s32(begin);
        // The rate is the angle left divided by the window, rounded down: 0x4000 over 32 frames
        // gives 0x200 a frame. It is worked out once, since dividing the shrinking rest each frame
        // would slow the turn.
        p->mTurnRate = static_cast<s16>(AngleDiffAbs(p->rotation[1], target) / frames);
        p->mTurnFrames = static_cast<u8>(frames);
        p->mPoseScript = 0;
        p->mPoseStep = 0;
        p->SetAnim(72, 0, 0x1000, 0);
    }
    // A rate of 0x8000, a half turn in one frame, is negative as s16; the cast back to u16
    // restores it.
    const u16 step = static_cast<u16>(p->mTurnRate);
    ApproachAngle(&p->rotation[1], target, p->mTurnFrames ? p->mTurnFrames : 1, step, step);
    p->motionAngle[1] = p->rotation[1];
    return 1;
}

s32 run_speed(void* t, const u8*, s16, s16) {
    Player* p = as_player(t);
    p->horzSpeed = p->ScaleByCharacter(0xA000);
    return 1;
}

s32 remove(void* t, const u8*, s16, s16) {
    static_cast<fBase_c*>(t)->MarkForDestruction();
    return 1;
}

// A row's position is its command index. The byte count is what the dispatcher checks a record
// against before the call, so it must cover all that the body reads: walk_to takes six bytes of
// point and two of magnitude, hence 8.
constexpr ScriptCommandRow kRows[kPlayerScriptCommands] = {
    {0x0210a14c, "0210a14c", 8, &place},        {0x0210a124, "0210a124", 8, &walk_to},
    {0x0210a054, "0210a054", 0, &script_flags}, {0x0210a0dc, "0210a0dc", 0, &wait},
    {0x0210a534, "0210a534", 4, &voice},        {0x0210a0b4, "0210a0b4", 4, &sound0},
    {0x0210a094, "0210a094", 4, &sound3},       {0x0210a40c, "0210a40c", 2, &keys},
    {0x0210a474, "0210a474", 0, &wing_rise},    {0x0210a44c, "0210a44c", 2, &knock_back},
    {0x0210a3fc, "0210a3fc", 1, &pose},         {0x0210a3c4, "0210a3c4", 2, &timed_turn},
    {0x0210a064, "0210a064", 0, &run_speed},    {0x0210a36c, "0210a36c", 0, &remove},
};

}  // namespace

const ScriptCommandRow* player_script_command_rows() { return kRows; }

// The bodies the cutscene object's commands share with the player's.
s32 script_command_place(void* t, const u8* a, s16 b, s16 e) { return place(t, a, b, e); }
s32 script_command_sound3(void* t, const u8* a, s16 b, s16 e) { return sound3(t, a, b, e); }
s32 script_command_remove(void* t, const u8* a, s16 b, s16 e) { return remove(t, a, b, e); }
