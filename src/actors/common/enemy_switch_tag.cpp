#include "src/actors/common/enemy_switch_tag.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/block_services.h"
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

s32 EnemySwitchTag::InitResources(EnemySwitchTag* t) {
    const fx32 radius = (s32(s16(t->rotation[0])) + 1) * kRadiusStep;
    const fx32 height = (s32(s16(t->rotation[1])) + 1) * kHeightStep;
    dCcAc_c::Init(&t->cylinder, t, radius, height, kTagFlags, kTagAttack);
    t->eventBit = u8(t->param & 0x1F);
    t->repeat = u8((t->param >> 5) & 1);
    const s16 rearm = s16(t->rotation[2]);
    t->rearmTime = rearm > 0 ? rearm : kTagDefaultRearm;
    t->rearmTimer = 0;
    ClearEventBit(t->eventBit);
    return 1;
}

s32 EnemySwitchTag::CleanupResources(EnemySwitchTag* t) {
    ClearEventBit(t->eventBit);
    return 1;
}

s32 EnemySwitchTag::Behavior(EnemySwitchTag* t) {
    if (t->rearmTimer > 0 && --t->rearmTimer == 0) {
        t->cylinder.kind &= ~kCylinderOff;
        ClearEventBit(t->eventBit);
    }
    if (t->cylinder.hitFlags) {
        t->cylinder.kind |= kCylinderOff;
        SetEventBit(t->eventBit);
        if (t->repeat) t->rearmTimer = t->rearmTime;
        else t->MarkForDestruction();
    }
    dCc_c::ClearHits(&t->cylinder);
    dCc_c::Register(&t->cylinder);
    return 1;
}

s32 EnemySpawner::InitResources(EnemySpawner* s) {
    s->spawnId = kProfileWalkingBomb;
    s->eventBit = u8(s->rotation[2] & 0x1F);
    s->previous = bit_set(s->eventBit);
    if (SharedFilePtr* f = walking_bomb_model_file())
        if (SharedFilePtr::Load(f)) s->fileHeld = 1;
    return 1;
}

s32 EnemySpawner::CleanupResources(EnemySpawner* s) {
    if (s->fileHeld)
        if (SharedFilePtr* f = walking_bomb_model_file()) SharedFilePtr::Release(f);
    s->fileHeld = 0;
    return 1;
}

s32 EnemySpawner::Behavior(EnemySpawner* s) {
    const bool now = bit_set(s->eventBit);
    if (now && !s->previous) {
        if (fBase_c* made = Actor::Spawn(s->spawnId, kBombParam, &s->position, s->motionAngle, s->area, kNoSpawnSlot)) {
            auto* bomb = static_cast<dActor_c*>(made);
            walking_bomb_light(bomb, s->ClosestPlayer(), kBombFuse);
        }
    }
    s->previous = now;
    return 1;
}

