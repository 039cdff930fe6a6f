/*
 * Links a touch volume to a bomb spawner through one global event bit: the tag raises the bit on a
 * cylinder hit, and the spawner acts on the change from off to on, so neither holds a pointer to
 * the other. The tag registers its cylinder again on each tick. It clears the bit when it starts,
 * when it rearms and when it is cleaned up.
 */
#include "src/actors/common/enemy_switch_tag.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/process_create.h"
#include "src/save/save_data.h"

namespace {

constexpr fx32 kRadiusStep = 0x64000, kHeightStep = 0xC8000;
constexpr u32 kTagFlags = 2, kTagAttack = 0x400000, kCylinderOff = 1;
constexpr u16 kProfileWalkingBomb = 206;
constexpr u32 kBombParam = 4;
constexpr u16 kBombFuse = 150, kNoSpawnSlot = 0xFFFF;

bool bit_set(u8 bit) { return TestGlobalFlagBit(bit) != 0; }

}  // namespace

SharedFilePtr* walking_bomb_model_file() { return data_binding<SharedFilePtr>("walking_bomb.model_file"); }

s32 EnemySwitchTag::InitResources() {
    const fx32 radius = (s32(s16(rotation[0])) + 1) * kRadiusStep;
    const fx32 height = (s32(s16(rotation[1])) + 1) * kHeightStep;
    dCcAc_c::Init(&cylinder, this, radius, height, kTagFlags, kTagAttack);
    eventBit = u8(param & 0x1F);
    repeat = u8((param >> 5) & 1);
    const s16 rearm = s16(rotation[2]);
    rearmTime = rearm > 0 ? rearm : kTagDefaultRearm;
    rearmTimer = 0;
    ClearEventBit(eventBit);
    return 1;
}

s32 EnemySwitchTag::CleanupResources() {
    ClearEventBit(eventBit);
    return 1;
}

s32 EnemySwitchTag::Behavior() {
    // The countdown runs before the hit test, so a rearm time of 150 set on a hit is first reduced
    // on the next tick and reopens the cylinder on the 150th tick after it.
    if (rearmTimer > 0 && --rearmTimer == 0) {
        cylinder.kind &= ~kCylinderOff;
        ClearEventBit(eventBit);
    }
    if (cylinder.hitFlags) {
        cylinder.kind |= kCylinderOff;
        SetEventBit(eventBit);
        if (repeat) rearmTimer = rearmTime;
        else MarkForDestruction();
    }
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 EnemySpawner::InitResources() {
    spawnId = kProfileWalkingBomb;
    eventBit = u8(rotation[2] & 0x1F);
    // Starting from the bit's present state keeps a bit that is already on from counting as a
    // change on the first tick.
    previous = bit_set(eventBit);
    take_held_file<HeldWhen::ItLoaded>(walking_bomb_model_file(), 1, &fileHeld, FileLoad::Bytes);
    return 1;
}

s32 EnemySpawner::CleanupResources() {
    give_back_held_file(walking_bomb_model_file(), 1, &fileHeld);
    return 1;
}

s32 EnemySpawner::Behavior() {
    const bool now = bit_set(eventBit);
    if (now && !previous) {
        if (fBase_c* made = Actor::Spawn(spawnId, kBombParam, &position, motionAngle, area, kNoSpawnSlot)) {
            auto* bomb = static_cast<dActor_c*>(made);
            walking_bomb_light(bomb, ClosestPlayer(), kBombFuse);
        }
    }
    previous = now;
    return 1;
}

