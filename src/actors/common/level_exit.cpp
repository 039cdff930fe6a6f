/*
 * Watches each frame for the local player to pass through the front plane of an oriented box, then
 * requests the level packed in the actor's parameter. InitResources sizes the box and stores a
 * world-to-box matrix; Behavior takes the player's position through it and compares the sign of
 * local z with the one kept in classVector.z from the frame before. A crossing either calls Fire
 * at once or sets walkInDepth, which later frames lower to a floor where Fire is called.
 * exit_pull_release ends such a walk-in from outside.
 */
#include "src/actors/common/level_exit.h"

#include <cstdio>

#include "hosting/message/message_services.h"
#include "src/actors/common/cannon.h"
#include "src/camera/camera.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr fx32 kHalfWidthUnit = 0x32000, kHeightUnit = 0x64000, kPitchlessDrop = 0x32000, kPitchlessGrow = 0x64000;
constexpr fx32 kLevel32HalfWidth = 0x2BC0000, kLevel32Height = 0x3200000, kLevel34Size = 0x3E80000;
constexpr fx32 kLevel18Shift = 0x802000, kWalkInFloor = -0x300000, kWalkInStep = 0x20000;
// Lengths have 12 fraction bits, so 0x60000 is 96.0. kKindTwoFrom is one raw step past 256.0,
// which makes the >= test on it mean strictly above 256.0.
constexpr fx32 kKindOneAbove = 0x60000, kKindTwoFrom = 0x100001, kPipeNear = 0x12C000;
constexpr u16 kProfileWarpPipe = 298, kWhiteFade = 0x7fff;
constexpr u8 kSpecialEntering = 6, kSpecialLeaving = 7;
constexpr int kWipeLeaving = 6, kWipePitched = 5;
// A put-back player stands on the front plane side, at most this deep in front.
constexpr fx32 kPutBackLimit = -kWalkInFloor;
constexpr u8 kEventHandBack = 4;
constexpr u32 kSoundPipe = 22, kSoundWalk = 30, kSoundLevel13 = 30, kSoundOther = 25;

Player* local_player() {
    return static_cast<Player*>(game_player_actor(stage_words().localPlayer & 3));
}

void white_fade() {
    Scene::SetDefaultFader();
    default_fader()->fadeKind = kWhiteFade;
}

void script_camera() {
    if (Camera* c = as_game_camera(game_current_camera())) c->EnterScriptMode();
}

// A dying player cannot leave through an exit.
bool blocks_exit(const Player* p) { return p->IsInState(ST_DEAD_HIT) || p->IsInState(ST_DEAD_PIT); }

}  // namespace

Vec3 daChScene_c::ToBox(const Vec3& world) const {
    Vec3 local;
    Vec3::MulMtx43(&world, &toBox, &local);
    return local;
}

bool daChScene_c::Fire() {
    // The destination is the level data's (a mod may place any word): a level
    // the game's level table does not hold is never requested.
    const GameByteTable levels = game_level_course_table();
    const s8 level = TargetLevel();
    if (Refused()) return false;
    if (level < 0 || !levels.bytes || u32(level) >= levels.count) {
        std::fprintf(stderr, "[exit] level %d is not one of the game's %u levels: the exit does nothing\n", int(level),
                     unsigned(levels.bytes ? levels.count : 0));
        // Latched because the walk-in calls Fire again on each frame it rests at its floor with no
        // level pending; otherwise the line above would be printed every time.
        Refused() = 1;
        return false;
    }
    level_exit_kind_byte() = ExitKind();
    LoadLevelWithReturnRule(level, Entrance(), 255, 0, ReturnArgument());
    return true;
}

s32 daChScene_c::InitResources() {
    const s8 here = game_current_level();
    if (here == 8 && level_exit_save_byte() != 1 && SaveData::IsStarCollectedInLevel(8, 1)) return 0;
    if (TargetLevel() == 18 && SaveData::IsStarCollectedInLevel(18, 1)) position.x += kLevel18Shift;
    if (here == 32) {
        classVector.x = kLevel32HalfWidth;
        classVector.y = kLevel32Height;
    } else if (here == 34) {
        classVector.x = classVector.y = kLevel34Size;
    } else {
        // The + 1 keeps a zero nibble from giving an empty box. A low byte of 0x21 gives
        // half-width 2 x 50.0 = 100.0 and height 3 x 100.0 = 300.0.
        classVector.x = fx32((param & 0xF) + 1) * kHalfWidthUnit;
        classVector.y = fx32(((param >> 4) & 0xF) + 1) * kHeightUnit;
    }
    // Must come before the frame below, which is built from the lowered position. The 0x21 box
    // grows to half-width 200.0 and height 400.0.
    if (rotation[0] == 0) {
        position.y -= kPitchlessDrop;
        classVector.x += kPitchlessGrow;
        classVector.y += kPitchlessGrow;
    }
    // The box frame: at the position, turned by minus the yaw, then by minus
    // the pitch; what the behaviour keeps is its inverse.
    Matrix4x3 frame;
    Mtx43::LoadTranslation(&frame, position.x, position.y, position.z);
    Mtx43::RotateY(&frame, u16(-rotation[1]));
    Mtx43::RotateX(&frame, u16(-rotation[0]));
    Mtx43::Inverse(&frame, &toBox);
    // Raised by half the height only after toBox is taken, so local y still runs from 0 at the
    // base. The pipe distance test and the camera focus in Behavior use this raised point.
    position.y += classVector.y / 2;
    return 1;
}

s32 daChScene_c::Behavior() {
    Player* p = local_player();
    if (!p) return 1;
    const bool pending = pending_level().pendingLevel >= 0;
    Vec3 local = ToBox(p->position);
    if (walkInDepth) {
        // The depth works as a limit: a player deeper than it is set back to it with his local x
        // and y kept, while one who lags behind is not moved.
        if (walkInDepth > local.z || local.z < kWalkInFloor) {
            // Back to the walk-in's depth, through the box frame.
            Matrix4x3 frame;
            Mtx43::Inverse(&toBox, &frame);
            local.z = walkInDepth;
            Vec3::MulMtx43(&local, &frame, &p->position);
        }
        walkInDepth -= kWalkInStep;
        // The depth falls 32.0 a frame towards -768.0; a walk-in begun at -10.0 passes the floor
        // on its 24th step.
        if (walkInDepth < kWalkInFloor) {
            walkInDepth = kWalkInFloor;
            if (!pending && Fire()) white_fade();
        }
    } else if (!pending && !blocks_exit(p)) {
        const bool inside = (local.x >= 0 ? local.x : -local.x) <= classVector.x && local.y >= 0 &&
                            local.y <= classVector.y;
        // z = 0 counts as the positive side.
        if (inside && (local.z < 0) != (classVector.z < 0)) {
            // Kept in the actor because a walk-in calls Fire, which copies it out, many frames
            // later. Height 96.0 gives 0, 256.0 gives 1 and 300.0 gives 2.
            ExitKind() = local.y >= kKindTwoFrom ? 2 : local.y > kKindOneAbove ? 1 : 0;
            u32 sound = 0;
            if (p->IsSpecialStateKind(kSpecialLeaving)) {
                if (Fire()) {
                    InstallStageWipeAtStart(kWipeLeaving);
                    script_camera();
                }
            } else {
                p->StartPickupState(kSpecialEntering, -1, false);
                if (rotation[0] != 0) {
                    if (Fire()) {
                        InstallStageWipeAtStart(kWipePitched);
                        script_camera();
                    }
                    const dActor_c* pipe = dActor_c::FindWithActorId(kProfileWarpPipe, nullptr);
                    if (pipe && Vec3::Dist(&pipe->position, &position) <= kPipeNear)
                        sound = kSoundPipe;
                    else
                        sound = pending_level().pendingLevel == 13 ? kSoundLevel13 : kSoundOther;
                } else {
                    const s8 target = TargetLevel();
                    if ((target == 27 || target == 18) && Fire()) white_fade();
                    walkInDepth = local.z;
                    Camera_FocusOnObject(this);
                    sound = kSoundWalk;
                }
            }
            if (sound) Sound::PlayBank2(sound);
        }
    }
    // Updated even while the player is outside the box, so stepping in from the side behind the
    // plane is no crossing. Going from 5.0 to -3.0 within the box is one.
    classVector.z = local.z;
    return 1;
}

bool exit_pull_release(s32 position[3]) {
    Player* p = local_player();
    if (!p) return false;
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileExit, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileExit, a)) {
        auto* e = static_cast<daChScene_c*>(a);
        if (!e->walkInDepth) continue;
        Vec3 local = e->ToBox(p->position);
        local.z = local.z < 0 ? 0 : local.z > kPutBackLimit ? kPutBackLimit : local.z;
        Matrix4x3 frame;
        Mtx43::Inverse(&e->toBox, &frame);
        Vec3::MulMtx43(&local, &frame, &p->position);
        e->walkInDepth = 0;
        // The player's side of the front plane is where he now stands, so the
        // box does not take him again until he walks through it once more.
        e->classVector.z = local.z;
        position[0] = p->position.x >> 12;
        position[1] = p->position.y >> 12;
        position[2] = p->position.z >> 12;
        return true;
    }
    return false;
}

bool player_control_hand_back() {
    Player* p = local_player();
    return p && p->EndSpecialKind(kEventHandBack) != 0;
}

