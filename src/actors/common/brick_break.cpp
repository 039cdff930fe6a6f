// The shared break of the brick blocks: the star or the coins they hold, the
// effect and puff, the sound, what they hold let go, then the block goes
// (the switch-activated block only hides).
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "src/framework/brick_block.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u16 kNoSlot = 0xFFFF;
constexpr fx32 kBrickStarAbove = 150 * 4096, kBrickEffectAbove = 100 * 4096;
constexpr u32 kBrickStarFlag = 0x40, kBrickStarKind = 4;  // the flag is the kind's place
constexpr s32 kBrickCoins = 3;
constexpr fx32 kBrickCoinSpeed = 0xF000;
constexpr u32 kBrickSound = 65;

Vec3 above(const dActor_c* a, fx32 height) { return {a->position.x, a->position.y + height, a->position.z}; }

// A block's red coin forgets its holder, an item tag is released.
void release_block_contents(daObjBlockL_c* block) {
    dActor_c* held = block->contents;
    if (!held) return;
    if (held->profileId == kProfileRedCoin) red_coin_holder_clear(held);
    else if (held->profileId >= kProfileFirstItemTag && held->profileId <= kProfileLastItemTag)
        item_tag_released_set(held);
}

}  // namespace

void BreakBlock(daObjBlockL_c* block) {
    const u16 id = block->profileId;
    if (id == kProfileBlackBrickBlock && block->star) {
        const Vec3 at = above(block, kBrickStarAbove);
        if (((block->param >> 8) & 0xFF) == 0xFF)
            SpawnStarForActor(block, &block->starSlot, block->star, &at, kBrickStarKind);
        else
            Actor::Spawn(kProfilePowerStar, block->star | kBrickStarFlag, &at, block->rotation, block->area, kNoSlot);
    } else if ((id == kProfileBrickBlock || id == kProfileBlackBrickBlock) && !block->contents) {
        const Vec3 at = block->position;
        dActor_c::SpawnScatteredCoins(block, &at, kBrickCoins, kBrickCoinSpeed, 0);
    }
    const u32 effect = id == kProfileBlackBrickBlock ? 15 : id == kProfileFortressTowerWall ? 72 : 10;
    const Vec3 at = above(block, id == kProfileBlackBrickBlock ? kBrickStarAbove : kBrickEffectAbove);
    dPa_c::Spawn(effect, at.x, at.y, at.z);
    SpawnSmokePuff(&at);
    Sound::PlayBank3(kBrickSound, &block->cameraPosition.x);
    release_block_contents(block);
    if (id == kProfileSwitchBrickBlock) {
        block->hidden = 1;
        return;
    }
    if (actor_saves_death(block)) dActor_c::DestroyForLevelPart(block);
    else block->MarkForDestruction();
}
