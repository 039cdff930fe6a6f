// The crate: set-up and clean-up, the seven states, the hit and wall
// reactions, sliding and sinking, breaking, matrices, shadow and drawing.
#include "src/actors/common/crate.h"

#include <cstdio>
#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/actors/actor_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/course_files.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bgw.h"
#include "src/framework/actor_services.h"
#include "src/particle/particle_manager.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

using CrateStates = Crate_row::states;

namespace {

// An fx32 carries twelve fraction bits, so 4096 stands for 1.0. Among the constants below, 0x28000
// is 40.0, 0x3C000 is 60.0 and kLandBreak, -0xB000, is -11.0.
constexpr fx32 kOne = 4096;
constexpr fx32 kMeshScale = 409, kCheckerSize = 0x28000, kFall = -0x2000, kMaxFall = -0x3C000;
constexpr fx32 kBodyRadius = 0x3C000, kBodyHeight = 0x6E000, kTopHeight = 0x1E000;
constexpr u32 kBodyFlags = 0x200002, kBodyAttack = 0x4D390, kTopFlags = 0x800004;
constexpr u32 kMoving = 0x2000, kFireHit = 0x40000, kBreakHit = 0x4000, kPlayerAttacks = 0x380 | 0x10,
              kGrabHit = 0x1000, kAttackFire = 0x8000;
constexpr u32 kPickedUp = 0x60000, kHeldByHands = 0x4000, kThrownFlag = 0x400, kSetDownFlag = 0x2000,
              kStillHeld = 0x100, kLetGo = 0x80000, kGrabbed = 0x20000, kHeld = 0x40000, kOnHand = 0x4000000,
              kCulled = 0x8, kFreeze = 0x4000000;
constexpr fx32 kLandBreak = -0xB000, kSlideCap = 100 * kOne, kHopFrom = 5 * kOne, kDustFrom = 10 * kOne;
constexpr fx32 kMeshRange = 0x600000, kMeshHeight = 0x600000, kAbove = 40 * kOne, kAboveFire = 80 * kOne;
constexpr fx32 kSetDownAhead = 80 * kOne, kSetDownSpeed = 0x1E000, kSetDownRise = 0xF000;
constexpr u16 kPlayer = 191, kBrickBlock = 15;
constexpr u32 kBreakEffect = 14, kBreakSound = 65, kHopSound = 81, kSlideSound = 147, kFire1 = 314, kFire2 = 315;
constexpr u8 kBurnFrames = 60, kWallCooldown = 3;

// The crate's file record, built from the module's two files and the game
// data's attribute table (its words point into the image and the game data).
struct CrateFiles {
    BgActorFiles record;
};
VX_IMAGE_BAND_OBJECT(CrateFiles, vornax_band_crate_files, 16);

// The product is formed in 64 bits because two fx32 values can overflow 32, and 0x800 rounds to
// the nearest step before the shift. For 2.0 times 1.5, 0x2000 * 0x1800 gives 0x3000, which is
// 3.0.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
// Matches by class name rather than by number, so the list holds whatever ids those classes have.
bool is_crusher(u16 id) {
    const char* name = actor_class_name(id);
    for (const char* n : {"CRUNDA", "QUARBOS", "WHIRLOM", "SMORV", "ZOR_BOX"})
        if (std::strcmp(name, n) == 0) return true;
    return false;
}
// The sink depth of a floor kind (bits 19-23 of its attributes).
fx32 sink_of(u32 kind) {
    // The depth for kind 9 must stay equal to the 100.0 that SlideOnGround tests for; with a
    // smaller value here the crate would stop sinking before it could be swallowed.
    switch (kind) {
        case 6: return 30 * kOne;
        case 7: return 45 * kOne;
        case 8: return 60 * kOne;
        case 9: return 100 * kOne;
        default: return 0;
    }
}
// The slide speed of a floor type (its slope class).
fx32 slide_of(u32 type) {
    switch (type) {
        case 1: case 2: return 5 * kOne;
        case 3: return 8 * kOne;
        case 4: case 5: return 10 * kOne;
        default: return 7 * kOne;
    }
}
Player* closest(Crate* c) { return c->ClosestPlayer(); }
// With no player at all this answers false, so callers treat the crate as being far from everyone
// and may send it home.
bool player_within(Crate* c, fx32 d) {
    const Player* p = closest(c);
    return p && Vec3::Dist(&c->position, &p->position) <= d;
}

}  // namespace

// ---- Set-up and clean-up ----

s32 Crate::InitResources() {
    CrateStates::run();
    if (profileId != kProfileCrate) return 0;
    const BgActorFiles* files = crate_files();
    if (!files) return 0;
    // Home is recorded before Reset runs, because Reset copies it back into position and rotation.
    home = position;
    for (int i = 0; i < 3; ++i) homeRotation[i] = rotation[i];
    // A missing model handle is accepted and the crate goes on without a model, which Render
    // checks for; a handle whose file fails to load or set up stops the creation.
    if (SharedFilePtr* f = files->model.get()) {
        void* data = take_held_file(f, 1, &filesHeld, FileLoad::Model);
        if (!data || !reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1)) return 0;
    }
    shadow.ShadowModel::InitCylinder();
    // Fills clsnMatrix from the spawn position before the mesh is taken, so the collision side
    // starts from the crate's real placement.
    UpdateMatrices();
    // A refused collision file: no crate rather than one the player passes.
    if (!files->kcl || !dBgActor_c_TakeMesh(this, files, kMeshScale, &filesHeld)) return 0;
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.SetSubFlag2();
    gravity = kFall;
    terminalVelocity = kMaxFall;
    // The index is written directly, so the enter routine of the rest row does not run here; Reset
    // below gives the cylinders and speeds their starting values instead.
    stateIndex = kCrateRest;
    Reset();
    return 1;
}

s32 Crate::CleanupResources() {
    // The mesh leaves the world before its files are given back, so nothing still registered
    // refers to released collision data.
    MeshOut();
    if (profileId == kProfileCrate) dBgActor_c_ReleaseFiles(crate_files(), &filesHeld);
    return 1;
}

// Returns the crate to its starting condition, both at set-up and again on each frame spent gone.
// It leaves coinsGiven alone, which is what limits the coins to one payment however often the
// crate comes back.
void Crate::Reset() {
    position = home;
    for (int i = 0; i < 3; ++i) rotation[i] = homeRotation[i];
    sinkTarget = sinkDepth = 0;
    handles[0] = handles[1] = handles[2] = 0;
    // HitReactions ignores every hit and pick-up while this is non-zero, so a crate that burned
    // down must return with it cleared.
    burnTimer = 0;
    horzSpeed = 0;
    velocity = {0, 0, 0};
    const Vec3 none{0, 0, 0};
    dCcAcPos_c::InitWithOwner(&body, this, &none, kBodyRadius, kBodyHeight, kBodyFlags, kBodyAttack);
    dCcAcPos_c::InitWithOwner(&top, this, &none, kBodyRadius, kTopHeight, kTopFlags, 0);
}

// ---- The states ----

namespace {

// Makes one plain function per row out of the single EnterRow switch, since the table needs a
// separate entry for each state.
template <s32 N> s32 enter_row(void* self) {
    static_cast<Crate*>(self)->EnterRow(N);
    return 1;
}
// The order is enter then tick for each row, and the rows must follow the CrateState values.
// Thrown and set down differ only in how they start, so they share TickFlight.
StateEntry* const kEntries[2 * kCrateStates] = {
    &enter_row<kCrateRest>,    state_method<&Crate::TickRest>,    &enter_row<kCrateHeld>, state_method<&Crate::TickHeld>,
    &enter_row<kCrateThrown>,  state_method<&Crate::TickFlight>,  &enter_row<kCrateSetDown>,
    state_method<&Crate::TickFlight>, &enter_row<kCrateHop>,      state_method<&Crate::TickHop>,
    &enter_row<kCrateCarried>, state_method<&Crate::TickCarried>, &enter_row<kCrateGone>,
    state_method<&Crate::TickRespawn>,
};

}  // namespace

const BgActorFiles* crate_files() {
    const DataTable<const u8> clps = data_table<const u8>("crate.collision_attributes");
    if (!clps) return nullptr;
    const ClpsTable* attributes = clps_table_within(clps.rows, clps.count);
    if (!attributes) {
        // Both InitResources and CleanupResources can reach this for each crate, so the message is
        // limited to one printing.
        static bool told = false;
        if (!told) std::fprintf(stderr, "[crate] the collision-attribute table runs past its data: no crate is built\n");
        told = true;
        return nullptr;
    }
    // The record is filled again on each call, but its storage is fixed, so every caller receives
    // the same address.
    vornax_band_crate_files.record = {course_file_handle(kCrateModelFile), course_file_handle(kCrateCollisionFile),
                                      attributes};
    return &vornax_band_crate_files.record;
}

void crate_state_seat(StateTable<ActorState>& table) {
    state_seat_image_or_host<"crate.states", "crate.state_words">(
        {"FATAL: Crate state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, table,
        kEntries);
}

void Crate::EnterRow(s32 state) {
    Crate* c = this;
    switch (state) {
        case kCrateRest:
            // Only the holder is dropped. The thrower stays recorded, which does no harm at rest
            // because HitReactions compares it in the thrown state alone.
            c->holder = nullptr;
            dCc_c::ClearHits(&c->body);
            break;
        case kCrateHeld:
            c->body.kind &= ~kMoving;
            c->horzSpeed = 0;
            c->sinkDepth = 0;
            break;
        case kCrateThrown: {
            Player* h = c->holder.get();
            // Without a holder the power falls back to 0 and the first table entry applies; a
            // power beyond either table gives 0 for that speed.
            const u32 power = h ? Player_ThrowPower(h) : 0;
            const DataTable<const fx32> speeds = data_table<const fx32>("crate.throw_speeds");
            const DataTable<const fx32> rises = data_table<const fx32>("crate.throw_rises");
            c->horzSpeed = power < speeds.count ? speeds[power] : 0;
            c->velocity.y = power < rises.count ? rises[power] : 0;
            // The crate flies the way its holder faces; with no holder it keeps its earlier
            // heading.
            if (h) c->motionAngle[1] = h->rotation[1];
            c->body.kind |= kMoving;
            // Remembered so that HitReactions can spare the player who threw the crate and still
            // hurt another one.
            c->thrower = h;
            break;
        }
        case kCrateSetDown: {
            if (Player* h = c->holder.get()) {
                const u16 yaw = h->rotation[1];
                // The crate appears 80.0 ahead of the holder and 80.0 above. At yaw 0 the sine is
                // 0 and the cosine 1.0, so x is unchanged and z grows by 80.0.
                c->position.x = h->position.x + mul(sin_of(yaw), kSetDownAhead);
                c->position.y = h->position.y + kSetDownAhead;
                c->position.z = h->position.z + mul(cos_of(yaw), kSetDownAhead);
                c->motionAngle[1] = c->rotation[1] = yaw;
            }
            c->horzSpeed = kSetDownSpeed;
            c->velocity.y = kSetDownRise;
            // TickCarried tests this flag first, so a leftover one would put the crate down again
            // on the first frame of the next carry.
            c->actorFlags &= ~kLetGo;
            c->body.kind |= kMoving;
            c->thrower = c->holder;
            break;
        }
        case kCrateHop:
            c->bounces = 3;
            c->velocity.y = 30 * kOne;
            c->horzSpeed = 15 * kOne;
            // HitReactions turns either of the first two flags into the carried state, so they
            // must be gone before the hop's first tick.
            c->actorFlags &= ~(kGrabbed | kHeld | kLetGo);
            break;
        case kCrateCarried:
            c->body.kind &= ~kMoving;
            c->sinkDepth = 0;
            c->horzSpeed = 0;
            break;
        case kCrateGone:
            // The order matters: the mesh is taken out while the crate is still where it was, then
            // Reset moves it home and the matrices follow.
            c->MeshOut();
            c->Reset();
            c->UpdateMatrices();
            c->actorFlags &= ~(kGrabbed | kHeld | kLetGo);
            c->holder = nullptr;
            break;
    }
}

// Handles what may end the current state from outside, then places the cylinders, then ticks the
// state. The cylinders come first because the ticks are what register them.
s32 Crate::Behavior() {
    if ((actor_flag_mask() & kFreeze) && (actorFlags & kFreeze) && holder)
        if (Player* h = holder.get()) h->ReleaseHeld();
    // A crate that was moved and left behind goes back once it is culled and no player is within
    // 2000.0. The comparison with home keeps an untouched crate from being reset over and over.
    if (stateIndex != kCrateGone && (actorFlags & kCulled) &&
        (position.x != home.x || position.y != home.y || position.z != home.z) &&
        !player_within(this, kCrateRespawnDistance))
        CrateStates::ChangeState(this, kCrateGone);
    if (burnTimer) {
        // The timer starts at 60, so 59 frames show fire and the sixtieth, which reaches zero,
        // ends the crate.
        if (--burnTimer == 0) {
            // Coins and smoke use the current position, so they must come before the state change,
            // whose Reset moves the crate home.
            GiveCoins();
            const Vec3 at{position.x, position.y + kAbove, position.z};
            SpawnSmokePuff(&at);
            CrateStates::ChangeState(this, kCrateGone);
        } else {
            dPa_c::Spawn(kFire1, position.x, position.y + kAboveFire, position.z);
            dPa_c::Spawn(kFire2, position.x, position.y + kAboveFire, position.z);
        }
    }
    PlaceCylinders();
    CrateStates::TickState(this);
    return 1;
}

s32 Crate::Render() {
    if (stateIndex == kCrateGone || (actorFlags & kHeld)) return 1;
    auto* m = reinterpret_cast<Model*>(model);
    if (m->data.file) Model::Render(m, nullptr);
    return 1;
}

void Crate::TickRest() {
    // A culled crate that is not moving skips the whole tick, including its collision checks.
    if ((actorFlags & kCulled) && horzSpeed == 0 && velocity.y == 0) return;
    // The falling speed is kept from before Move, because SlideOnGround needs the speed at which
    // the crate arrived to judge the landing.
    const fx32 fall = velocity.y;
    // Saved before the new check overwrites the contact; the pair of old and new contact is how a
    // landing is told from standing.
    wasOnGround = checker.IsOnGround() ? 1 : 0;
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    SlideOnGround(fall);
    // Each helper may break the crate or change its state, and the position may then already be
    // home. Going on would register cylinders and a mesh for a state that has ended.
    if (stateIndex != kCrateRest) return;
    HitReactions();
    if (stateIndex != kCrateRest) return;
    WallHandling();
    if (stateIndex != kCrateRest) return;
    if ((checker.IsOnGround() && OverWater()) || Crushed()) {
        Break();
        return;
    }
    // Hits are cleared only after HitReactions and Crushed have read them. Registering again lets
    // new ones arrive for the next tick.
    dCc_c::ClearHits(&body);
    dCc_c::ClearHits(&top);
    dCc_c::Register(&body);
    dCc_c::Register(&top);
    UpdateMatrices();
    if (!checker.IsOnGround()) UpdateShadow();
    MeshNearPlayers();
}

void Crate::TickHeld() {
    if (checker.IsOnGround() && OverWater() && holder) {
        // The player has to let go first, because Break leads to the gone state, which forgets the
        // holder.
        if (Player* h = holder.get()) h->ReleaseHeld();
        Break();
        return;
    }
    // A throw takes precedence over setting down, and the plain loss of the held flag comes last.
    // The lines after the chain still run in the frame of the change, so matrices and shadow
    // follow the new state.
    if (actorFlags & kThrownFlag) CrateStates::ChangeState(this, kCrateThrown);
    else if (actorFlags & kSetDownFlag) CrateStates::ChangeState(this, kCrateHop);
    else if (!(actorFlags & kStillHeld)) CrateStates::ChangeState(this, kCrateRest);
    dCc_c::ClearHits(&body);
    dCc_c::ClearHits(&top);
    UpdateMatrices();
    UpdateShadow();
    // While the crate is in someone's hands its mesh stays out of the world, so nobody can stand
    // on it or be pushed by it.
    MeshOut();
}

void Crate::TickFlight() {
    const fx32 fall = velocity.y;
    wasOnGround = checker.IsOnGround() ? 1 : 0;
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    // SlideOnGround answers true on any ground contact, so the first landing ends the flight. It
    // may also have broken or swallowed the crate, and the gone state must not be replaced by
    // rest.
    if (SlideOnGround(fall) && stateIndex != kCrateGone) {
        CrateStates::ChangeState(this, kCrateRest);
        return;
    }
    if (stateIndex == kCrateGone) return;
    // 1365 is about a third of 1.0, so the 30.0 a set-down crate starts with would need 91 frames
    // to die out in the air.
    ApproachLinear(&horzSpeed, 0, 1365);
    HitReactions();
    if (stateIndex != kCrateThrown && stateIndex != kCrateSetDown) return;
    WallHandling();
    if (stateIndex == kCrateGone) return;
    // No ground test is needed here, since a crate on the ground has already returned above.
    if (OverWater()) {
        Break();
        return;
    }
    dCc_c::ClearHits(&body);
    dCc_c::Register(&body);
    UpdateMatrices();
    UpdateShadow();
    MeshOut();
}

void Crate::TickHop() {
    const fx32 fall = velocity.y;
    wasOnGround = checker.IsOnGround() ? 1 : 0;
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    ApproachLinear(&horzSpeed, 0, 1365);
    if (checker.IsOnGround() && !wasOnGround) {
        Sound::PlayBank3(kHopSound, &cameraPosition.x);
        if (bounces) --bounces;
        velocity.y = bounces * 10 * kOne;
        horzSpeed = bounces * 5 * kOne;
        if (horzSpeed == 0 && bounces == 0) {
            CrateStates::ChangeState(this, kCrateRest);
            return;
        }
    }
    SlideOnGround(fall);
    if (stateIndex != kCrateHop) return;
    HitReactions();
    if (stateIndex != kCrateHop) return;
    WallHandling();
    if (stateIndex != kCrateHop) return;
    if (checker.IsOnGround() && OverWater()) {
        Break();
        return;
    }
    dCc_c::ClearHits(&body);
    dCc_c::Register(&body);
    UpdateMatrices();
    UpdateShadow();
    MeshNearPlayers();
}

void Crate::TickCarried() {
    // Being let go is tested before the loss of the other flags, because it leads to a placed
    // set-down rather than a hop.
    if (actorFlags & kLetGo) {
        CrateStates::ChangeState(this, kCrateSetDown);
        return;
    }
    if (!(actorFlags & (kGrabbed | kHeld))) {
        CrateStates::ChangeState(this, kCrateHop);
        return;
    }
    // While kGrabbed is set the position is left as it is; once only kHeld remains the crate
    // follows its holder, or stays put if there is none.
    if (!(actorFlags & kGrabbed))
        if (Player* h = holder.get()) position = h->position;
    dCc_c::ClearHits(&body);
    UpdateMatrices();
    MeshOut();
}

void Crate::TickRespawn() {
    Reset();
    // The crate waits until it is culled and no player is within 2000.0, so it does not appear in
    // front of anyone. The index is set directly; entering the gone state has already dropped the
    // holder.
    if ((actorFlags & kCulled) && !player_within(this, kCrateRespawnDistance)) stateIndex = kCrateRest;
    dCc_c::ClearHits(&body);
    dCc_c::ClearHits(&top);
    UpdateMatrices();
    MeshOut();
}

// ---- Reactions ----

void Crate::HitReactions() {
    // A burning crate can no longer be picked up, hurt anyone or be broken by hits; the timer in
    // Behavior decides its end.
    if (burnTimer) return;
    if (actorFlags & kPickedUp) {
        CrateStates::ChangeState(this, kCrateCarried);
        return;
    }
    const u32 f = body.hitFlags;
    if (!f) return;
    if (f & kFireHit) {
        body.mask &= ~kAttackFire;
        burnTimer = kBurnFrames;
        return;
    }
    if (f & kBreakHit) {
        Break();
        return;
    }
    dActor_c* who = dActor_c::FindWithUniqueId(body.hitOwnerId);
    if (!who || who->profileId != kPlayer) return;
    auto* p = static_cast<Player*>(who);
    if (f & kPlayerAttacks) {
        Break();
    } else if (!(f & kGrabHit)) {
        // Only a thrown crate hurts, and never its own thrower.
        if (stateIndex == kCrateThrown && p != thrower.get()) p->Hurt(&position, 1, 0xC000, 1, 0, 1);
    } else if (Player_TryPickUp(p, this)) {
        // The player's agreement comes first, and the holder is set before the state changes, so
        // the matrices of the held state have someone to follow.
        holder = p;
        CrateStates::ChangeState(this, kCrateHeld);
    }
}

void Crate::WallHandling() {
    // After striking an actor the next three calls ignore walls, so one contact does not strike
    // again on each frame.
    if (wallCooldown) {
        --wallCooldown;
        return;
    }
    if (!checker.HasContactFlag8()) return;
    const dBgPi& wall = checker.sphere.wall;
    dActor_c* owner = wall.ownerId ? dActor_c::FindWithUniqueId(wall.ownerId) : nullptr;
    // A wall that belongs to an actor is struck and the crate neither breaks nor turns. Blocks
    // with id 15 are excluded and act like plain walls.
    if (owner && owner->profileId != kBrickBlock) {
        slot_call<slot::OnAttacked1>(owner, reinterpret_cast<Player*>(static_cast<dActor_c*>(this)));
        wallCooldown = kWallCooldown;
        return;
    }
    if (horzSpeed > kCrateBreakSpeed) {
        Break();
        return;
    }
    // Only the heading is mirrored and the speed is kept. A speed of exactly 20.0 still bounces,
    // since the test above is strict.
    motionAngle[1] = dActor_c::ReflectAngle(wall.normal.x, wall.normal.z, motionAngle[1]);
}

bool Crate::SlideOnGround(fx32 fall) {
    if (!checker.IsOnGround()) return false;
    const CLPS& clps = checker.sphere.floor.clps;
    const u32 kind = clps.GetField19();
    sinkTarget = sink_of(kind);
    // Depth grows by 2.0 a call, so 100.0 is reached after 50 calls and the next one swallows the
    // crate. This path gives no coins.
    if (kind == 9 && sinkDepth >= 100 * kOne) {
        CrateStates::ChangeState(this, kCrateGone);
        return true;
    }
    ApproachLinear(&sinkDepth, sinkTarget, 2 * kOne);
    floorNormal = checker.sphere.floor.normal;
    if (horzSpeed == 0 && floorNormal.x == 0 && floorNormal.z == 0) {
        body.kind &= ~kMoving;
        velocity.y = 0;
        return true;
    }
    if (!wasOnGround && fall < kLandBreak) {
        Break();
        return true;
    }
    const fx32 slide = slide_of(clps.GetField12());
    // The floor's tilt is added to the crate's own motion. With a normal x of 0.5 and a slide
    // speed of 7.0, x gains 3.5, so the crate drifts downhill.
    velocity.x = mul(sin_of(motionAngle[1]), horzSpeed) + mul(floorNormal.x, slide);
    velocity.z = mul(cos_of(motionAngle[1]), horzSpeed) + mul(floorNormal.z, slide);
    horzSpeed = Vec3::HorzLen(&velocity);
    if (horzSpeed > kSlideCap) horzSpeed = kSlideCap;
    if (velocity.x || velocity.z) motionAngle[1] = u16(cstd::atan2(velocity.x, velocity.z));
    // A zero y would mean dividing by zero below.
    if (floorNormal.y) {
        const fx32 dot = fx32((s64(floorNormal.x) * velocity.x + s64(floorNormal.z) * velocity.z + 0x800) >> 12);
        // The quotient keeps the motion parallel to the floor, and the extra 8.0 presses the crate
        // onto it. For a normal of (0.6, 0.8, 0) and x speed 4.0, the dot is 2.4, the quotient 3.0
        // and the result -11.0.
        velocity.y = -8 * kOne - FxDiv(dot, floorNormal.y);
    }
    // Landing fast on flat ground makes the crate skip, rising at eight tenths of its speed: 20.0
    // forward gives 16.0 upward.
    if (!wasOnGround && floorNormal.x == 0 && floorNormal.z == 0 && horzSpeed > kHopFrom) {
        fx32 hop = fx32((s64(horzSpeed) * 8) / 10);
        if (hop < 0) hop = -hop;
        velocity.y = hop;
        if (horzSpeed > kDustFrom) Sound::PlayBank3(kHopSound, &cameraPosition.x);
    }
    ApproachLinear(&horzSpeed, 0, kOne / 2);
    // The old handle is passed in and the new one stored, so the same sound is carried on from
    // frame to frame.
    if (horzSpeed > kDustFrom) handles[2] = Sound::PlayLoopingAt(handles[2], 3, kSlideSound, &cameraPosition.x, 0);
    return true;
}

bool Crate::OverWater() const { return position.y - sinkDepth < water_height(); }

bool Crate::Crushed() {
    if (!top.hitFlags) return false;
    const dActor_c* who = dActor_c::FindWithUniqueId(top.hitOwnerId);
    return who && is_crusher(who->profileId);
}

void Crate::GiveCoins() {
    if (coinsGiven) return;
    // Marked before the coins appear; OnTurnIntoEgg uses the same flag, so the two ways of paying
    // exclude each other.
    coinsGiven = 1;
    const Vec3 at = position;
    dActor_c::SpawnScatteredCoins(this, &at, kCrateCoins, 0xF000, 0);
}

// Everything that needs the crate's place happens before the state change, because entering the
// gone state resets it to home.
s32 Crate::Break() {
    GiveCoins();
    const Vec3 at{position.x, position.y + kAbove, position.z};
    dPa_c::Spawn(kBreakEffect, at.x, at.y, at.z);
    SpawnSmokePuff(&at);
    Sound::Play(3, kBreakSound, &cameraPosition.x);
    CrateStates::ChangeState(this, kCrateGone);
    return 1;
}

s32 Crate::OnDinnetTryEat(Player*) { return burnTimer ? 0 : 6; }

s32 Crate::OnTurnIntoEgg(Player* eater) {
    if (eater && !eater->IsChangingCharacter()) {
        // The coins go to the eater as an action parameter instead of being scattered, and 0 is
        // passed when they were already paid.
        Player_SetActionParam(eater, coinsGiven ? 0 : kCrateCoins, 0, 0);
        coinsGiven = 1;
    }
    CrateStates::ChangeState(this, kCrateGone);
    return 0;
}

// Goes through the slot table, where the row puts Break, rather than calling it directly.
s32 Crate::OnGroundPounded(Player*) { return slot_call<slot::BgActorSlot31>(this); }

// ---- Placement and drawing ----

void Crate::PlaceCylinders() {
    // The cylinders go down with the sinking model, so hits match what is seen.
    const Vec3 lowered{0, -sinkDepth, 0};
    dCcAcPos_c::UpdatePos(&body, &lowered);
    dCcAcPos_c::UpdatePos(&top, &lowered);
}

// Builds the model matrix from the holder's hands or from the crate's own placement, then derives
// the collision matrix from it, so the two agree.
void Crate::UpdateMatrices() {
    Matrix4x3& m = ModelMatrix();
    Player* h = holder.get();
    if (h && (actorFlags & kHeldByHands)) {
        const DataTable<const Vec3> table = data_table<const Vec3>("crate.hold_offsets");
        // The holder's character chooses one of the four entries.
        const u32 index = u8(h->param);
        const Vec3 target = index < table.count ? table[index] : Vec3{0, 0, 0};
        // The offset moves at most 1.0 a call from the zero that the other branch leaves, so the
        // crate slides into the hands instead of jumping.
        ApproachLinear(&holdOffset.x, target.x, kOne);
        ApproachLinear(&holdOffset.y, target.y, kOne);
        ApproachLinear(&holdOffset.z, target.z, kOne);
        m = h->mHoldMatrix;
        Mtx43::Translate(&m, holdOffset.x >> 3, holdOffset.y >> 3, holdOffset.z >> 3);
        actorFlags |= kOnHand;
    } else {
        MakeRotationMtxYXZ(&m, rotation[0], rotation[1], rotation[2]);
        m.m[3][0] = position.x >> 3;
        m.m[3][1] = (position.y - sinkDepth) >> 3;
        m.m[3][2] = position.z >> 3;
        holdOffset = {0, 0, 0};
        if (checker.IsOnGround()) actorFlags &= ~kOnHand;
    }
    clsnMatrix = m;
    // Model matrices hold positions at an eighth of world scale, so the shift brings them back.
    // 80.0 is 327680, stored as 40960 and restored; the lowest three bits are lost on the way.
    clsnMatrix.m[3][0] = m.m[3][0] << 3;
    clsnMatrix.m[3][1] = m.m[3][1] << 3;
    clsnMatrix.m[3][2] = m.m[3][2] << 3;
}

void Crate::UpdateShadow() {
    dBgCh_Gnd ground;
    Vec3 from = position;
    from.y -= 10 * kOne;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    // If no ground is found, the start of the probe, 10.0 below the crate, stands in for the
    // floor.
    floorY = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
    Mtx43::LoadRotationY(&shadowMatrix, rotation[1]);
    shadowMatrix.m[3][0] = position.x >> 3;
    shadowMatrix.m[3][1] = (position.y - 20 * kOne) >> 3;
    shadowMatrix.m[3][2] = position.z >> 3;
    fx32 h = position.y - floorY;
    if (h < kOne) h = kOne;
    // The shadow narrows with height: at 320.0 the product is 30.0 and the width 70.0. From 960.0
    // upward the lower limit of 10.0 holds.
    fx32 width = 100 * kOne - mul(h, 384);
    if (width < 10 * kOne) width = 10 * kOne;
    dBgActor_c::UpdateShadow(this, &shadow, &shadowMatrix, width, h + 40 * kOne, 15);
}

void Crate::MeshOut() {
    // Several ticks call this on each frame, so a mesh that is already out is left alone.
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
}

void Crate::MeshNearPlayers() {
    dBgActor_c::UpdateClsnByRange(this, kMeshRange, kMeshHeight);
    // Callers run UpdateMatrices first, as the transform is taken from clsnMatrix.
    if (dBgW::IsRegistered(&mesh)) dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
}

Model* model_member(Crate* self) { return reinterpret_cast<Model*>(self->model); }
