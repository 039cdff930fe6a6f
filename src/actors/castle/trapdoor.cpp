// The trapdoor: the spawner and its two flaps, the ride test, the swing.
#include "src/actors/castle/trapdoor.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/framework/process_create.h"
#include "src/models/model.h"
#include "src/player/player.h"

namespace {

// Runs one class in two roles, chosen by the low byte of param in InitResources. The spawner has
// no model or mesh: it places two flaps and carries openRequest for both. Each flap keeps the
// spawner's id in partner, looks it up when needed, and runs a state routine that may change its
// roll before BuildMatrices moves model and mesh. OnRide, the mesh's touch callback, raises the
// request on the spawner; a closed flap answers by swinging, a swinging flap clears it, and an
// open flap closes when it finds it clear.
const BgActorFiles* trapdoor_files() {
    const DataTable<const u8> clps = data_table<const u8>("castle.trapdoor.attributes");
    return bg_actor_row_files<daObjC1_Trap_c_row>(clps_table_in(clps.rows, clps.count));
}

// Lengths are fixed point with twelve fraction bits, so kBand is 270.0.
constexpr fx32 kFlapOffset = 349 * 0x1000, kBand = 0x10E000, kOne = 0x1000;
// Angles take 0x10000 for a full turn, so kCloseStep is 5.625 degrees a tick.
constexpr s16 kRideTilt = -0x3000, kSwingStart = 0x400, kSwingAccel = 0x100, kCloseStep = 0x400;
constexpr u32 kOpenSound = 14;
constexpr u16 kNoSlot = 0xFFFF;
constexpr int kPlayerEntrance = 51, kPlayerFreeMove = 26;

Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

bool player_in(const Player* p, int state) { return p->IsInState(static_cast<PlayerStateId>(state)); }

}  // namespace

// Each image record by the console address its line names it with.
constexpr const char* kRecordNames[kTrapStates] = {"state 0 (0x02112a78)", "state 1 (0x02112a88)",
                                                   "state 2 (0x02112a80)", "state 3 (0x02112a98)",
                                                   "state 4 (0x02112a90)"};

void trapdoor_record_wrong(u32 state, const StateMemberFn& record, u32 rom_word) {
    // A state past the names prints the first name instead of reading outside the array.
    fatal("FATAL: ov010 TRAP PMF source %s: the mount holds %08x/%u, the ROM's own record says %08x/0 -- WRONG BYTES\n",
          kRecordNames[state < kTrapStates ? state : 0], record.function, static_cast<u32>(record.adjustment), rom_word);
}

daObjC1_Trap_c* daObjC1_Trap_c::Spawner() const {
    if (!partner) return nullptr;
    dActor_c* a = dActor_c::FindWithUniqueId(partner);
    // The profile is checked before the cast, because an id alone does not prove the actor's
    // class.
    if (!a || a->profileId != kProfileTrapdoor) return nullptr;
    auto* s = static_cast<daObjC1_Trap_c*>(a);
    return s->spawner ? s : nullptr;
}

void daObjC1_Trap_c::BuildMatrices() {
    // The model shifts sideways by up to 5.0 as the flap rolls; the collision matrix below takes
    // the plain position, without this shift or the division by eight.
    const fx32 lean = 5 * sin_of(u16(Roll()));
    Matrix4x3& m = ModelMatrix();
    Mtx43::LoadTranslation(&m, (position.x - mul(cos_of(rotation[1]), lean)) >> 3, position.y >> 3,
                           (position.z + mul(sin_of(rotation[1]), lean)) >> 3);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::RotateZ(&m, rotation[2]);
    Mtx43::LoadTranslation(&clsnMatrix, position.x, position.y, position.z);
    Mtx43::RotateY(&clsnMatrix, rotation[1]);
    Mtx43::RotateZ(&clsnMatrix, rotation[2]);
    // InitResources calls this once before the mesh is taken, so bit 1 guards the mesh.
    if (filesHeld & 2) dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
}

s32 daObjC1_Trap_c::InitResources() {
    if ((param & 0xFF) == kTrapSpawnerParam) {
        spawner = 1;
        playerDistance = 0;
        const fx32 dx = mul(cos_of(rotation[1]), kFlapOffset), dz = mul(sin_of(rotation[1]), kFlapOffset);
        const Vec3 at[2] = {{position.x - dx, position.y, position.z + dz},
                            {position.x + dx, position.y, position.z - dz}};
        // The side goes in as the parameter, 0 or 1, so a flap never takes the spawner's branch.
        // At yaw 0 the flaps stand at x - 349.0 and x + 349.0.
        for (u32 side = 0; side < 2; ++side)
            if (fBase_c* f = Actor::Spawn(kProfileTrapdoor, side, &at[side], rotation, area, kNoSlot))
                static_cast<daObjC1_Trap_c*>(static_cast<dActor_c*>(f))->partner = serialId;
        return 1;
    }
    spawner = 0;
    const BgActorFiles* f = trapdoor_files();
    void* data = f && f->model.get() ? model_loadfile(f->model.get()) : nullptr;
    if (!data) return 0;
    filesHeld = 1;
    model_setfile(model_of(this), data, 1, -1);
    // With side 1 turned round, the same negative roll swings the two flaps in opposite
    // directions.
    if ((param & 0xFF) == 1) rotation[1] = u16(rotation[1] + 0x8000);
    BuildMatrices();
    u8 held = filesHeld;
    const bool meshed = dBgActor_c_TakeMesh(this, f, kOne, &held);
    // Stored before the failure test, so CleanupResources knows what is held even when the mesh
    // was not taken.
    filesHeld = held;
    if (!meshed) return 0;
    mesh.SetTouchCallback(&OnRide);
    dBgW::Register(&mesh, this);
    swingSpeed = 0;
    stateId = kTrapClosed;
    return 1;
}

s32 daObjC1_Trap_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    if (!spawner) dBgActor_c_ReleaseFiles(trapdoor_files(), &filesHeld);
    return 1;
}

s32 daObjC1_Trap_c::Behavior() {
    if (spawner) {
        Player* p = ClosestPlayer();
        playerDistance = p ? Vec3::HorzDist(&position, &p->position) : 0;
        return 1;
    }
    daObjC1_Trap_c_row::states::RunState(this);
    BuildMatrices();
    return 1;
}

s32 daObjC1_Trap_c::Render() {
    if (!spawner && (filesHeld & 1)) Model::Render(model_of(this), nullptr);
    return 1;
}

void daObjC1_Trap_c::OnRide(dBgW*, dActor_c* owner, dActor_c* rider) {
    auto* t = static_cast<daObjC1_Trap_c*>(owner);
    if (!t || t->stateId != kTrapClosed || t->Roll() < kRideTilt) return;
    daObjC1_Trap_c* s = t->Spawner();
    if (!s || !rider || rider->profileId != kPlayerProfile) return;
    const u16 a = u16(Vec3_HorzAngle(&s->position, &rider->position));
    const fx32 d = Vec3::HorzDist(&s->position, &rider->position);
    // Distance and angle are taken from the spawner, not the flap, so both flaps share one band.
    // At 300.0 away a sine of 1 fails the test, while a sine of 0.5 gives 150.0 and passes.
    if (mul(d, sin_of(u16(s->rotation[1] + a))) < kBand) s->openRequest = 1;
}

void daObjC1_Trap_c::TickClosed() {
    if (Player* p = ClosestPlayer()) {
        if (player_in(p, kPlayerEntrance) || player_in(p, kPlayerFreeMove)) {
            stateId = kTrapHeldOpen;
            return;
        }
    }
    // Reset on each closed tick, so a swing begins from the same speed.
    swingSpeed = kSwingStart;
    daObjC1_Trap_c* s = Spawner();
    if (!s) {
        MarkForDestruction();
        return;
    }
    if (s->openRequest) {
        stateId = kTrapSwinging;
        Sound::PlayBank3(kOpenSound, &position.x);
    }
}

void daObjC1_Trap_c::TickSwinging() {
    daObjC1_Trap_c* s = Spawner();
    if (!s) {
        MarkForDestruction();
        return;
    }
    s->openRequest = 0;
    // The speed falls before it is used, so from roll 0 the flap first lifts (0x300, 0x500,
    // 0x600), is back at 0 on the seventh tick, and on the sixteenth reaches -0x4800, which is
    // clamped to kTrapOpenRoll.
    swingSpeed = s16(swingSpeed - kSwingAccel);
    const s16 roll = s16(Roll() + swingSpeed);
    rotation[2] = u16(roll);
    if (roll < kTrapOpenRoll) {
        rotation[2] = u16(kTrapOpenRoll);
        stateId = kTrapOpen;
    }
}

void daObjC1_Trap_c::TickOpen() {
    daObjC1_Trap_c* s = Spawner();
    if (!s) {
        MarkForDestruction();
        return;
    }
    // OnRide raises the request only from a closed flap, so an open one cannot renew it.
    if (!s->openRequest) stateId = kTrapClosing;
}

// From -0x3D00 the fifteenth step gives -0x100 and the sixteenth passes zero and is set to 0. The
// spawner is not looked up here; TickClosed does that next.
void daObjC1_Trap_c::TickClosing() {
    const s16 old = Roll();
    const s16 roll = s16(old + kCloseStep);
    rotation[2] = u16(roll);
    if (old == -kCloseStep || roll >= 0) {
        rotation[2] = 0;
        stateId = kTrapClosed;
    }
}

// No transition leads out of this state.
void daObjC1_Trap_c::TickHeldOpen() { rotation[2] = u16(kTrapHeldOpenRoll); }

Model* model_member(daObjC1_Trap_c* self) { return reinterpret_cast<Model*>(self->model); }
