/*
 * Spawns what actors leave behind and ties collected stars to their markers. The coin functions
 * share one scatter loop, and breaking an egg goes through DropContents before the egg is marked
 * for destruction. Eggs, stars, markers and keys are reached through records of pointers filled in
 * by a lookup, so writing through a record changes the actor itself, and a failed lookup ends the
 * call. Coin directions, coin speeds and the choice of marker all draw from the game's one random
 * word.
 */
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/courses/key.h"

#include "src/actors/common/spawn_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/files/shared_file.h"
#include "src/framework/actor.h"
#include "src/framework/process_create.h"
#include "src/models/model.h"
#include "src/particle/particle_manager.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u32 kCoinParam = 2;
constexpr u16 kProfilePlayer = 191;
constexpr u16 kNoSlot = 0xFFFF;
// 32 steps of 0x800 make 0x10000, one full turn, so neighbouring directions lie 11.25 degrees
// apart.
constexpr u32 kDirections = 32, kDirectionStep = 0x800;
// No direction is this value, so the first coin never draws again.
constexpr s32 kNoDirection = 0x10000;
constexpr fx32 kEggDropAbove = 40 * 4096, kEggCoinSpeed = 0x2000;
constexpr u32 kSilverStarParam = 0x10;
constexpr u32 kEggBreakEffects[] = {63, 64, 65, 66};
constexpr u32 kEggBreakVoice = 259;
constexpr u32 kStarMarkerFree = 3;
constexpr u32 kPoseHoldAtEnd = 0x40000000;
constexpr u32 kKeyPoses = 4, kKeyVariantWithoutPoses = 7;

// The upper half of one step of the game's random word.
u32 draw() { return RandomStep(&game_random_word()) >> 16; }

void scatter(dActor_c* actor, u16 profile, const Vec3* at, s32 count, fx32 speed, u16 base_angle, fx32 min_speed) {
    if (count <= 0) return;
    u32 running = u32(speed);
    // Only groups are raised to the minimum; a single coin keeps the speed it was given, however
    // low.
    if (count >= 2 && speed < min_speed) running = u32(min_speed);
    s32 previous = kNoDirection;
    for (s32 i = 0; i < count; ++i) {
        fBase_c* made = Actor::Spawn(profile, kCoinParam, at, actor ? actor->rotation : nullptr,
                                     actor ? actor->area : 0, kNoSlot);
        if (!made) continue;
        dActor_c* coin = static_cast<dActor_c*>(made);
        s32 direction;
        // Only the direction just used is refused, so an earlier one can come up again. A draw of
        // 20 gives 0xA000, stored as -24576; previous holds the same signed form, which the
        // comparison needs.
        do direction = s16(u16((draw() & (kDirections - 1)) * kDirectionStep));
        while (direction == previous);
        previous = direction;
        // Each coin, the first included, is 0 to 49 percent faster than the running speed before
        // it: 16384 with a draw of 25 becomes 20480. Direction is drawn before speed, and swapping
        // them would change the results for the same random word.
        running = running * (100 + draw() % 50) / 100;
        coin->motionAngle[0] = 0;
        coin->motionAngle[1] = u16(base_angle + direction);
        coin->motionAngle[2] = 0;
        coin->horzSpeed = fx32(running);
    }
}

Vec3 above(const dActor_c* a, fx32 height) { return {a->position.x, a->position.y + height, a->position.z}; }

// A star marker may take a star: waiting for one (state 3), or holding its
// link flag, and with no live star linked.
bool marker_free(dActor_c* marker) {
    StarMarkerRecord m{};
    if (!star_marker_record(marker, &m)) return false;
    // An id whose star can no longer be found does not hold the marker.
    const bool live = *m.starId && dActor_c::FindWithUniqueId(*m.starId);
    if (live) return false;
    return *m.state == kStarMarkerFree || (*m.state != 0 && (*m.linkFlags & 1));
}


}  // namespace

// ---- Coins, numbers and links ----

void dActor_c::SpawnScatteredCoins(dActor_c* actor, const Vec3* at, s32 count, fx32 speed, u16 base_angle) {
    scatter(actor, kProfileCoin, at, count, speed, base_angle, kScatterMinSpeed);
}

void ScatterCoins(dActor_c* actor, const Vec3* at, s32 count, fx32 speed, u16 base_angle, fx32 min_speed) {
    scatter(actor, kProfileCoin, at, count, speed, base_angle, min_speed);
}

void dActor_c::SpawnScatteredBlueCoins(dActor_c* actor, const Vec3* at, s32 count, fx32 speed, u16 base_angle) {
    scatter(actor, kProfileBlueCoin, at, count, speed, base_angle, kScatterMinSpeed);
}

dActor_c* dActor_c::SpawnNumber(dActor_c* actor, const Vec3* at, u32 number, bool small, u32 value, Player* link) {
    // The small form keeps the low four bits and sets bit 4, so 3 becomes 19. The full value is
    // handed over separately below.
    const u32 param = small ? ((number & 15) | 16) : number;
    fBase_c* made = Actor::Spawn(kProfileNumber, param, at, actor ? actor->rotation : nullptr,
                                 actor ? actor->area : 0, kNoSlot);
    if (!made) return nullptr;
    dActor_c* shown = static_cast<dActor_c*>(made);
    number_display_set(shown, value);
    number_link_player(shown, link);
    return shown;
}

s16 dActor_c::LinkTarget(dActor_c* marker, dActor_c* star) {
    StarMarkerRecord m{};
    if (!star_marker_record(marker, &m)) return -1;
    if (!star) {
        *m.starId = 0;
        *m.starSlot = -1;
        return -1;
    }
    StarRecord s{};
    *m.starId = star->serialId;
    if (star_record(star, &s)) *m.starState = u8(*s.state);
    // A star without a spawn slot leaves the marker's old slot in place, yet its negative slot is
    // still returned.
    if (star->spawnSlot >= 0) *m.starSlot = star->spawnSlot;
    return star->spawnSlot;
}

void dActor_c::LinkNumber(dActor_c* number, dActor_c* actor) {
    if (!number || !actor) return;
    // Passes on the height gap at this moment: a number at 50.0 over an actor at 10.0 gives 40.0.
    number_link_actor(number, actor->serialId, number->position.y - actor->position.y);
}

void AssignStarMarker(dActor_c* star) {
    StarRecord s{};
    if (!star || !star_record(star, &s)) return;
    dActor_c* choices[kStarMarkerChoices];
    int count = 0;
    for (dActor_c* m = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); m && count < kStarMarkerChoices;
         m = dActor_c::FindWithActorId(kProfileStarMarker, m))
        if (marker_free(m)) choices[count++] = m;
    // Leaving here keeps the remainder below from dividing by zero and spends no random draw. The
    // search stops at five free markers, so later ones are not considered.
    if (count == 0) return;
    dActor_c* marker = choices[draw() % u32(count)];
    *s.markerId = marker->serialId;
    // The link runs both ways: the star has the marker's id, and this call gives the marker the
    // star's.
    dActor_c::LinkTarget(marker, star);
}

// ---- Eggs ----

void DropContents(dActor_c* egg) {
    EggRecord e{};
    if (!dinnet_egg_record(egg, &e)) return;
    const u8 i = *e.dropIndex;
    // The index is checked before it reaches dropDone, and a drop already made is not repeated.
    if (i >= kEggDrops || e.dropDone[i]) return;
    const Vec3 at = above(egg, kEggDropAbove);
    // Bits 2 to 5 hold the coin count, 0 to 15, and bit 6 adds a blue coin. Content 0x54 gives
    // five coins and one blue coin.
    const s32 coins = (*e.content >> 2) & 15;
    if (coins) dActor_c::SpawnScatteredCoins(egg, &at, coins, kEggCoinSpeed, 0);
    if (*e.content & 0x40) dActor_c::SpawnScatteredBlueCoins(egg, &at, 1, kEggCoinSpeed, 0);
    e.dropDone[i] = 1;
}

void dActor_c::BreakAndDropContents(dActor_c* egg) {
    EggRecord e{};
    if (!dinnet_egg_record(egg, &e) || *e.broken) return;
    DropContents(egg);
    if (*e.content & 0x80) {
        // Bit 7 means a silver star: the egg's slot entry is released before the star is spawned.
        // If the spawn is refused, only the award is skipped and the egg still breaks.
        SlotTable12::Release(e.slotEntry);
        const Vec3 at = above(egg, kEggDropAbove);
        dActor_c* owner = e.owner;
        fBase_c* made = Actor::Spawn(kProfileSilverStar, kSilverStarParam, &at, egg->rotation,
                                     owner ? owner->area : egg->area, kNoSlot);
        if (made && owner && owner->profileId == kProfilePlayer)
            dActor_c::CollectWithNumber(static_cast<dActor_c*>(made), owner, true);
    }
    for (u32 effect : kEggBreakEffects) dPa_c::Spawn(effect, egg->position.x, egg->position.y, egg->position.z);
    // The egg is still read and written after this, so marking must not free it at once.
    egg->MarkForDestruction();
    Sound::PlayCharVoice(0, kEggBreakVoice, &egg->cameraPosition.x);
    *e.broken = 1;
}


// ---- The key ----

P32<SharedFilePtr>* key_pose_files() { return data_binding<P32<SharedFilePtr>>("key.pose_files"); }

void Key::SetPose(dActor_c* key, u32 pose) {
    KeyRecord k{};
    if (!key_record(key, &k)) return;
    // Poses run from 1 to 4; any other value is recorded as 0 and leaves the animation as it was.
    if (pose < 1 || pose > kKeyPoses) {
        *k.pose = 0;
        return;
    }
    *k.pose = pose;
    P32<SharedFilePtr>* files = key_pose_files();
    // The pose is already recorded here, so a key that cannot show it still remembers it. The file
    // table is indexed by the pose itself, so its entry 0 is not used here.
    if (k.variant == kKeyVariantWithoutPoses || !files || !files[pose] || !k.body) return;
    if (void* file = files[pose]->data.get()) k.body->ModelAnim::SetAnim(file, kPoseHoldAtEnd, 4096, 0);
}

