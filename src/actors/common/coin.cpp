// The coins: set-up and clean-up, the frame, the collection by colour, the
// red coins' count and star, the matrices, the shadow and drawing. The state
// rows and their start-up check are in coin_states.cpp.
#include "src/actors/common/coin.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/render_entries.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/number.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kRadius = 0x64000, kHeight = 0x40000, kSmallRadius = 0x32000, kSmallHeight = 0x28000;
constexpr fx32 kCheckerSize = 0x3C000;
constexpr fx32 kGravity = -0x4000, kTerminal = -0x37000, kRise = 0x24000, kFollowRise = 0x14000;
constexpr fx32 kShadowDepth = 0x1F4000, kShadowWidth = 0x50000, kShadowMargin = 0x28000;
constexpr fx32 kCameraRange = 0x64000, kNumberAbove = 100 * kOne, kStarAbove = 0x78000, kEggLift = 80 * kOne;
constexpr fx32 kSparkleAbove = 0x28000, kProbeAbove = 20 * kOne, kPlatformAbove = 50 * kOne;
constexpr u32 kCylinderFlags = 0x100002, kAttack = 0x8000, kCylinderOff = 1, kCollectHit = 0x400000;
constexpr u32 kSuspended = 0x20000 | 0x40000 | 0x80000, kHeldFlag = 0x40000, kOutsideClip = 0x8, kFarFlag = 0x10;
constexpr u16 kSpin = 0xC00, kNoSlot = 0xFFFF;
constexpr u16 kLifetime = 210, kFollowStart = 45, kBlinkFrom = 44;
constexpr u8 kCollectDelay = 15;
constexpr u16 kProfilePuzzleManager = 79, kProfileDonutBlock = 126, kProfilePlatformA = 129, kProfilePlatformB = 156;
constexpr u32 kTrackKind = 4, kRedStarParam = 0x40, kRedStarFlag = 0x1000;
constexpr u8 kMarkerStarOut = 0x4;
constexpr u32 kSpawnSound = 48, kCoinSound = 17, kCoinSoundWater = 18, kBlueSound = 28, kCountSound = 47;
constexpr u32 kSparkleEffect = 210;
constexpr s32 kRedStarCoins = 8;
constexpr u16 kProfilePlayer = 191;

bool versus() { return game_level_words().versus_mode != 0; }

bool player_index_ok(int n) { return n >= 0 && n < kCoinPlayers; }

constexpr u32 kColours = 3;


dActor_c* live_puzzle_manager(const Coin* c) {
    if (!c->linkId) return nullptr;
    dActor_c* m = dActor_c::FindWithUniqueId(c->linkId);
    return m && m->profileId == kProfilePuzzleManager ? m : nullptr;
}

// Spawns the red-coin star above a marker: the filing, the star's flag and
// marker id and the marker's flag follow a successful spawn.
dActor_c* spawn_red_star(dActor_c* marker, u32 param, u8* marker_flags) {
    const Vec3 at = {marker->position.x, marker->position.y + kStarAbove, marker->position.z};
    fBase_c* made = Actor::Spawn(kProfilePowerStar, param, &at, nullptr, marker->area, kNoSlot);
    if (!made) return nullptr;
    dActor_c* star = static_cast<dActor_c*>(made);
    SlotTable12::TakeForStar(star);
    PowerStarRecord rec{};
    if (power_star_record(star, &rec) && rec.flags) *rec.flags = u16(*rec.flags | kRedStarFlag);
    StarRecord sr{};
    if (star_record(star, &sr) && sr.markerId) *sr.markerId = marker->serialId;
    *marker_flags |= kMarkerStarOut;
    return star;
}

}  // namespace

// ---- The red counters ----

s32 TotalRedCoins() {
    s32 total = 0;
    for (int i = 0; i < kCoinPlayers; ++i)
        if (const u8* r = player_red_coins(i)) total += *r;
    return total;
}

void AddRedCoins(int player, s32 n) {
    if (!player_index_ok(player)) return;
    u8* r = player_red_coins(player);
    if (!r) return;
    // The sum is clamped to 0-99 while still 32 bits wide, so adding to 99 or taking from 0 cannot
    // wrap the byte.
    s32 v = *r + n;
    if (v < 0) v = 0;
    if (v > 99) v = 99;
    *r = u8(v);
}

dActor_c* Coin::FindRedCoinStarMarker() const {
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileStarMarker, a)) {
        // The first marker whose star number equals the coin's group and whose mode byte is 0
        // wins; a marker without a mode byte is passed over.
        StarMarkerBytes m{};
        if (star_marker_bytes(a, &m) && m.starNumber == group && m.mode && *m.mode == 0) return a;
    }
    return nullptr;
}

void StarMarker_SpawnRedCoinStar(dActor_c* marker) {
    StarMarkerBytes m{};
    if (!marker || !star_marker_bytes(marker, &m) || !m.flags) return;
    // The marker's flag keeps a second call from spawning a second star, and the total has to be
    // exactly eight, so nine gives none.
    if ((*m.flags & kMarkerStarOut) || TotalRedCoins() != kRedStarCoins) return;
    spawn_red_star(marker, m.starNumber, m.flags);
}

// ---- Set-up and clean-up ----

SharedFilePtr* coin_model_file(u32 colour, bool far) {
    SharedFilePtr* files = far ? data_binding<SharedFilePtr>("coin.far_model_files")
                               : data_binding<SharedFilePtr>("coin.near_model_files");
    return files && colour < kColours ? &files[colour] : nullptr;
}

s32 Coin::InitResources() {
    kind = param & 0xF;
    if (kind > kCoinFollow) kind = kCoinWait;
    const bool small = kind == kCoinSmall;
    const fx32 radius = small ? kSmallRadius : kRadius, height = small ? kSmallHeight : kHeight;
    switch (kind) {
        case kCoinFollow:
            velocity.y = kFollowRise;
            gravity = kGravity;
            terminalVelocity = kTerminal;
            coinFlags = u8(kCoinShadowNone << 5);
            break;
        case kCoinWait:
        case kCoinSmall:
            coinFlags = kCoinShadowMask;
            shadowFloorY = position.y - kShadowDepth;
            break;
        case kCoinRoll:
            // Bits 4-6 land in bits 12-14, steps of 22.5 degrees: 0x20 gives 0x2000, which is 45
            // degrees.
            motionAngle[1] = u16((param & 0x70) << 8);
            if (param & 0x8) motionAngle[1] = u16(motionAngle[1] - 0x8000);
            coinFlags = 0;
            gravity = kGravity;
            terminalVelocity = kTerminal;
            break;
        default:
            velocity.y = kRise;
            coinFlags = kCoinSoundPending;
            gravity = kGravity;
            terminalVelocity = kTerminal;
            break;
    }
    Mtx43::LoadTranslation(&shadowMatrix, 0, 0, 0);
    group = kCoinNoGroup;
    trackSlot = kCoinNoSlot;
    if (profileId == kProfileRedCoinActor) {
        group = u8((param >> 4) & 7);
        take_held_file<HeldWhen::ItLoaded>(number_display_file(), 4, &filesHeld, FileLoad::Model);
        colour = 1;
        // A track entry is taken only in course 19 or when the group is the current act, and not
        // for a coin whose spawn slot is dead; trackSlot keeps the entry for CleanupResources to
        // release.
        if ((GetCourseOfLevel(game_current_level()) == 19 || group == game_current_act()) &&
            !IsSpawnSlotDead()) {
            const int entry = SlotTable12::Take(this, -1, kTrackKind);
            if (entry >= 0) trackSlot = u8(entry);
        }
    } else if (profileId == kProfileBlueCoinActor) {
        colour = 2;
        group = u8((param >> 4) & 7);
    } else {
        colour = 0;
    }
    // The near and far models; a blue coin holds its own references, the
    // yellow and red files stay resident once loaded.
    void* near_data =
        take_held_file<HeldWhen::ItLoaded>(coin_model_file(u32(colour), false), 1, &filesHeld, FileLoad::Model);
    void* far_data =
        take_held_file<HeldWhen::ItLoaded>(coin_model_file(u32(colour), true), 2, &filesHeld, FileLoad::Model);
    if (colour != 2) {
        // Resident: the reference is kept for the level, not given back.
        filesHeld &= u8(~3);
    }
    if (!near_data || !far_data) return 0;
    if (!nearModel.CommonModel::DoSetFile(near_data, 1, -1)) return 0;
    if (!farModel.CommonModel::DoSetFile(far_data, 1, -1)) return 0;
    shadow.ShadowModel::InitCylinder();
    dCcAc_c::Init(&cylinder, this, radius, height, kCylinderFlags, kAttack);
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.SetFlag80();
    checker.SetSubFlag2();
    if (kind == kCoinFollow) {
        cylinder.kind |= kCylinderOff;
        lifetime = kFollowStart;
        coinFlags |= kCoinVisible;
    } else if (kind == kCoinBounceTimed && !versus()) {
        cylinder.kind |= kCylinderOff;
        lifetime = kCoinUnlimited;
        coinFlags |= kCoinVisible;
    } else {
        lifetime = kLifetime;
        // A blue coin that waits starts hidden with its cylinder off; for the others only
        // visibility is set here.
        if (colour == 2 && (kind == kCoinWait || kind == kCoinSmall))
            cylinder.kind |= kCylinderOff;
        else
            coinFlags |= kCoinVisible;
    }
    // Behavior does not register the cylinder while this is above 0, so a coin of the remaining
    // kinds cannot be taken in its first moments.
    collectDelay = (kind == kCoinWait || kind == kCoinRoll || kind == kCoinSmall) ? 0 : kCollectDelay;
    linkId = 0;
    SetBounceCount(0);
    return 1;
}

s32 Coin::CleanupResources() {
    give_back_held_file(number_display_file(), 4, &filesHeld);
    give_back_held_file(coin_model_file(u32(colour), false), 1, &filesHeld);
    give_back_held_file(coin_model_file(u32(colour), true), 2, &filesHeld);
    if (trackSlot != kCoinNoSlot) SlotTable12::Release(&trackSlot);
    // The manager may be gone by now, hence the lookup by id; its count is lowered only above 0,
    // so it does not wrap.
    if (dActor_c* m = live_puzzle_manager(this))
        if (u8* out = puzzle_manager_coins_out(m))
            if (*out) --*out;
    // Collect sets lifetime to 0, so a taken coin leaves a sparkle while one removed with lifetime
    // left does not.
    if (lifetime == 0) dPa_c::Spawn(kSparkleEffect, position.x, position.y + kSparkleAbove, position.z);
    return 1;
}

// ---- The frame ----

bool Coin::RemoveIfSlotDead() {
    if (!IsSpawnSlotDead()) return false;
    // The total may already be eight with no star out, so the marker gets its chance before this
    // coin goes.
    if (dActor_c* marker = FindRedCoinStarMarker()) StarMarker_SpawnRedCoinStar(marker);
    dActor_c::DestroyForLevelPart(this);
    return true;
}

bool Coin::IsSuspended() {
    // A suspended coin still follows its position, but its hits are dropped and Behavior returns
    // before registering the cylinder, so no contact from this time is collected later.
    if (actorFlags & kSuspended) {
        UpdateMatrices();
        dCc_c::ClearHits(&cylinder);
        return true;
    }
    holderId = 0;
    return false;
}

void Coin::FindShadowFloor() {
    // The search runs only until a mode is settled; when the line below finds nothing the mode
    // stays, and the next frame tries again.
    if (ShadowMode() != kCoinShadowSearch || (actorFlags & kOutsideClip)) return;
    const s8 level = game_current_level();
    // In these two levels three kinds of platform actor are tried before the collision line; the
    // first one within reach and at most 500.0 below settles the floor at 50.0 above its origin.
    if (level == 28 || level == 39) {
        for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a)) {
            const u16 id = a->profileId;
            if (id != kProfileDonutBlock && id != kProfilePlatformA && id != kProfilePlatformB) continue;
            const fx32 below = position.y - a->position.y;
            // clipRadius is kept at an eighth of world scale, as UpdateMatrices writes it, so it
            // is multiplied by 8 before the comparison with a world distance.
            if (Vec3::HorzDist(&position, &a->position) < a->clipRadius * 8 && below >= 0 && below <= kShadowDepth) {
                shadowFloorY = a->position.y + kPlatformAbove;
                SetShadowMode(kCoinShadowFloor);
                return;
            }
        }
    }
    dBgCh_Lin line;
    const Vec3 from = {position.x, position.y + kProbeAbove, position.z};
    const Vec3 to = {position.x, position.y - kShadowDepth, position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    if (!dBgCh_Lin::Check(&line)) return;
    // A floor that belongs to a live actor may move, so its height is not stored and the shadow is
    // cast over the fixed depth instead.
    if (line.info.GetOwnerId() && dActor_c::FindWithUniqueId(line.info.GetOwnerId())) {
        SetShadowMode(kCoinShadowFixed);
        return;
    }
    shadowFloorY = line.hitPoint.y;
    SetShadowMode(kCoinShadowFloor);
}

// Both ways of taking a coin, touch and egg, end here. The lifetime of 0 tells CleanupResources to
// spawn the sparkle. Health goes up by 256 for each coin counted: yellow 1 and 256, red 2 and 512,
// blue 5 and 1280.
void Coin::Collect(Player* p) {
    lifetime = 0;
    MarkForDestruction();
    const int n = p->mPlayerNo;
    if (colour == 2) {
        Sound::PlayBank3(kBlueSound, &cameraPosition.x);
        AddPlayerCoins(n, 5);
        p->Heal(1280);
        return;
    }
    Sound::PlayBank3(p->mInWater ? kCoinSoundWater : kCoinSound, &cameraPosition.x);
    if (colour == 0) {
        AddPlayerCoins(n, 1);
        p->Heal(256);
        return;
    }
    if (group >= 1 && group <= 7) {
        AddRedCoins(n, 1);
        // The total is read after this coin was added, so the third coin shows a 3 and plays sound
        // 47 + 3 = 50.
        const s32 total = TotalRedCoins();
        const Vec3 at = {position.x, position.y + kNumberAbove, position.z};
        dActor_c::SpawnNumber(this, &at, u32(total), false, 0, nullptr);
        interface_sound(u32(kCountSound + total));
    }
    AddPlayerCoins(n, 2);
    p->Heal(512);
    // Exactly eight over all players is needed, so only the coin that completes the set goes on to
    // the marker.
    if (group < 1 || group > 7 || TotalRedCoins() != kRedStarCoins) return;
    dActor_c* marker = FindRedCoinStarMarker();
    StarMarkerBytes m{};
    if (!marker || !star_marker_bytes(marker, &m) || !m.flags) return;
    if (dActor_c* star = spawn_red_star(marker, group | kRedStarParam, m.flags))
        if (area != star->area) star->area = s8(-1);
}

bool Coin::CheckCollected() {
    // The hit must carry the collecting bit and come from an actor that still exists and is a
    // player; the cast to Player relies on that profile test.
    if (!cylinder.hitFlags || !(cylinder.hitFlags & kCollectHit)) return false;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who->profileId != kProfilePlayer) return false;
    Collect(static_cast<Player*>(who));
    return true;
}

s32 Coin::OnTurnIntoEgg(Player* eater) {
    if (!eater) return 0;
    // A red coin is raised by 80.0 first, because Collect places the number relative to its
    // position.
    if (colour == 1) position.y += kEggLift;
    Collect(eater);
    return 0;
}

void Coin::UpdateMatrices() {
    Mtx43::LoadRotationY(&nearModel.transform, rotation[1]);
    // Model matrices hold positions at an eighth of world scale: 800.0 becomes 100.0.
    nearModel.transform.m[3][0] = position.x >> 3;
    nearModel.transform.m[3][1] = position.y >> 3;
    nearModel.transform.m[3][2] = position.z >> 3;
    farModel.transform = nearModel.transform;
    shadowMatrix.m[3][0] = position.x >> 3;
    shadowMatrix.m[3][1] = position.y >> 3;
    shadowMatrix.m[3][2] = position.z >> 3;
    if ((actorFlags & kHeldFlag) || !(coinFlags & kCoinVisible) || inBrick) return;
    const u8 mode = ShadowMode();
    if (mode == kCoinShadowFixed) {
        clipRadius = kShadowDepth >> 3;
        dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowWidth, kShadowDepth, 15);
    } else if (mode == kCoinShadowFloor) {
        const fx32 d = position.y - shadowFloorY;
        // The clip radius grows to take in the shadow: at 200.0 above the floor it is (200.0 +
        // 80.0) / 8 = 35.0, and the shadow reaches 240.0 down, 40.0 past the floor.
        clipRadius = (d + kShadowWidth) >> 3;
        dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowWidth, d + kShadowMargin, 15);
    }
}

// The order matters: contacts are read by CheckCollected before ClearHits wipes them, and the
// cylinder is registered last, after the state has run. A dead slot ends the frame first, so such
// a coin cannot be collected.
s32 Coin::Behavior() {
    if (coinFlags & kCoinSoundPending) {
        coinFlags &= u8(~kCoinSoundPending);
        Sound::PlayBank3(kSpawnSound, &cameraPosition.x);
    }
    if (colour == 2 && (coinFlags & kCoinVisible)) area = s8(-1);
    if (RemoveIfSlotDead()) return 1;
    // 0xC00 is 16.875 degrees a frame, a full turn in about 21 frames; the angle wraps at 16 bits.
    rotation[1] = u16(rotation[1] + kSpin);
    if (IsSuspended()) return 1;
    FindShadowFloor();
    holderId = 0;
    if (CheckCollected()) return 1;
    Coin_row::states::RunState(this);
    if (versus() || !(actorFlags & kOutsideClip)) {
        UpdateMatrices();
        dCc_c::ClearHits(&cylinder);
        if (collectDelay) return 1;
    } else {
        // Outside the clip range the matrices are left as they are, and the coin stays touchable
        // only when cameraPosition is shorter than 100.0.
        dCc_c::ClearHits(&cylinder);
        if (collectDelay) return 1;
        if (Vec3::Len(&cameraPosition) >= kCameraRange) return 1;
    }
    // A coin still in its brick registers no cylinder, so it cannot be touched until inBrick is
    // cleared.
    if (colour == 1 && inBrick) return 1;
    dCc_c::Register(&cylinder);
    return 1;
}

bool Coin::IsDrawn() const {
    if (!(coinFlags & kCoinVisible) || (actorFlags & kHeldFlag)) return false;
    // From 45 up the coin is drawn on every frame; below that only even values draw, so 44 shows,
    // 43 does not, and the coin blinks while lifetime runs down.
    return lifetime > kBlinkFrom || !(lifetime & 1);
}

s32 Coin::Render() {
    if (!IsDrawn()) return 1;
    ((actorFlags & kFarFlag) ? &farModel : &nearModel)->Render(nullptr);
    return 1;
}

s32 Coin_Render(Coin* self) { return self->Render(); }
CoinModelView coin_model_view(Coin* self) {
    // The data pointer is tested first, so a coin without a model gives a null file; the position
    // comes from the matrix and is at an eighth of world scale.
    const ModelData* d = self->nearModel.shared.get();
    const Matrix4x3& m = self->nearModel.transform;
    return {&self->nearModel, d ? d->file.get() : nullptr, d, {m.m[3][0], m.m[3][1], m.m[3][2]}};
}

// A breaking brick lets its red coin go: the coin is no longer inside a brick,
// so it casts its shadow, registers its cylinder and can be collected.
void red_coin_holder_clear(dActor_c* coin) {
    // Only a red coin may be cast to Coin here, so null and other actors are ignored.
    if (!coin || coin->profileId != kProfileRedCoinActor) return;
    static_cast<Coin*>(coin)->inBrick = 0;
}
