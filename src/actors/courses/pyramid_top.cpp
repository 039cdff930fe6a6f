/*
 * Runs a capstone that waits for its tags to be touched, lifts off and bursts, and the tags
 * themselves. A tag finds the capstone at set-up and keeps its id; when hit, it raises the
 * capstone's touch count and removes itself. The capstone polls that count each waiting frame, so
 * the two share nothing else. Its frame code steps the state and the pose first and rebuilds the
 * draw and collision matrices last.
 */
#include "src/actors/courses/pyramid_top.h"

#include "hal/cartridge/load_file.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/particle/particle_manager.h"
#include "src/sound/event_music.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kWhole = 4096, kTenth = 409;
constexpr fx32 kShake = 40 * kWhole, kBob = 10 * kWhole, kRise = 5 * kWhole, kBurstAbove = 250 * kWhole;
// Angles run 65536 to a turn, so these are a quarter and an eighth of a turn per frame.
constexpr u16 kShakeStep = 0x4000, kBobStep = 0x2000;
constexpr s16 kSpinGrowth = 256;
constexpr u32 kLiftSound = 75, kBurstSound = 76;
constexpr u32 kFollowEffect = 35;
constexpr u32 kBurstEffects[] = {31, 32, 33, 34};
constexpr fx32 kTagRadius = 125 * kWhole, kTagHeight = 40 * kWhole;
constexpr u32 kTagFlags = 0x2, kTagAttack = 0x400000;

// The model, the mesh and the mesh's collision attribute table (null when the
// build carries none or its entries run past its bytes: the mesh's defaults).
BgActorFiles files() {
    using Data = UnitModule<PyramidTop_row>;
    const DataTable<const u8> clps = data_table<const u8>("pyramid_top.attributes");
    return {Data::file_of(kPyramidTopModelFile), Data::file_of(kPyramidTopKclFile),
            clps_table_in(clps.rows, clps.count)};
}

void play(dActor_c* a, u32 id) { Sound::PlayBank3(id, &a->cameraPosition.x); }

fx32 mul_fx(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

// The capstone's and the mesh's matrices: the yaw at the position.
void place(PyramidTop* t) {
    Matrix4x3& m = t->capstone.transform;
    Mtx43::LoadRotationY(&m, t->rotation[1]);
    // The draw matrix takes its translation at an eighth of world units and the mesh's matrix
    // takes it whole, so the copied row must be overwritten after the copy.
    m.m[3][0] = t->position.x >> 3;
    m.m[3][1] = t->position.y >> 3;
    m.m[3][2] = t->position.z >> 3;
    t->meshMatrix = m;
    t->meshMatrix.m[3][0] = t->position.x;
    t->meshMatrix.m[3][1] = t->position.y;
    t->meshMatrix.m[3][2] = t->position.z;
    dBgW_KcMbg::SetTransform(&t->mesh, &t->meshMatrix, s16(t->rotation[1]));
}

// One frame of the lift at its frame n: the sideways shake all along; the
// bob over the first frames of the lift; then the spin up to its top, and
// at the top the climb. A capstone still waiting for the music at the end of
// the lift shakes on and keeps climbing where it is.
void shake_and_rise(PyramidTop* t, u16 n, bool lifting) {
    // Set from home, not accumulated, so the shake cannot drift: x goes 0, +40, 0, -40 units over
    // four frames.
    t->position.x = t->home.x + mul_fx(sin_of(u16((n % 4) * kShakeStep)), kShake);
    // The flag matters because the counter restarts at 0 in the bursting state; on the counter
    // alone the capstone would drop back to bobbing near home.
    if (lifting && n < kPyramidBobFrames) {
        // The absolute sine gives two hops in eight frames, each 10 units at its peak. Frame 59,
        // the last, leaves it about 7 units above home, and the climb starts from there.
        const fx32 s = sin_of(u16((n % 8) * kBobStep));
        t->position.y = t->home.y + mul_fx(s < 0 ? -s : s, kBob);
    } else {
        // From 0 by 256 a frame the top of 6144 takes 24 frames, 60 to 83, so the climb begins at
        // frame 84.
        if (t->spinSpeed < kPyramidTopSpin) {
            t->spinSpeed = s16(t->spinSpeed + kSpinGrowth);
            if (t->spinSpeed > kPyramidTopSpin) t->spinSpeed = kPyramidTopSpin;
        } else {
            t->velocity.y = kRise;
            t->position.y += kRise;
        }
        t->rotation[1] = u16(t->rotation[1] + t->spinSpeed);
    }
    t->emitter = SpawnParticles(t->emitter, kFollowEffect, t->position.x, t->position.y, t->position.z, nullptr);
}

void burst(PyramidTop* t) {
    play(t, kBurstSound);
    for (u32 effect : kBurstEffects) dPa_c::Spawn(effect, t->position.x, t->position.y + kBurstAbove, t->position.z);
    t->MarkForDestruction();
    SetEventBit(kPyramidEventBit);
    Minimap::PatchLevelMap();
}

}  // namespace

// ---- The capstone ----

s32 PyramidTop::InitResources() {
    const BgActorFiles f = files();
    if (!f.model || !f.kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(f.model.get());
    if (!data) return 0;
    capstone.Model::DoSetFile(data, 1, -1);
    filesHeld |= 1;
    void* kcl = SharedFilePtr::LoadKCL(f.kcl.get());
    if (!kcl) {
        // The model is given back here and the bits cleared, so CleanupResources has nothing left
        // to release a second time.
        SharedFilePtr::Release(f.model.get());
        filesHeld = 0;
        return 0;
    }
    filesHeld |= 2;
    // The mesh is handed meshMatrix just below, so the matrix has to be filled first.
    place(this);
    dBgW_KcMbg::SetFile(&mesh, static_cast<const KclFile*>(kcl), &meshMatrix, kTenth, s16(rotation[1]),
                        f.clps.get());
    mesh.SetCarryCallback(&MeshRider_CarryPoint);
    dBgW::Register(&mesh, this);
    home = position;
    spinSpeed = 0;
    eventMusic = 0;
    emitter = 0;
    ClearEventBit(kPyramidEventBit);
    return 1;
}

s32 PyramidTop::CleanupResources() {
    // InitResources can fail before it registers the mesh, hence the test.
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const BgActorFiles f = files();
    dBgActor_c_ReleaseFiles(&f, &filesHeld);
    return 1;
}

s32 PyramidTop::Behavior() {
    const u8 before = state;
    switch (state) {
        case kPyramidWaiting:
            if (touchedTags >= kPyramidTags) state = kPyramidLifting;
            break;
        case kPyramidLifting:
            Sound::FadeInEventMusic(0, &eventMusic);
            if (counter == 0) play(this, kLiftSound);
            shake_and_rise(this, counter, true);
            if (counter >= kPyramidLiftFrames) state = kPyramidBursting;
            break;
        default:
            // Nonzero means the music has finished fading in; until then the capstone goes on
            // climbing with no frame limit.
            if (Sound::FadeInEventMusic(0, &eventMusic)) {
                burst(this);
                return 1;
            }
            shake_and_rise(this, counter, false);
            break;
    }
    // A state change restarts the count, so the lift's first frame sees 0 and plays its sound
    // once.
    counter = state != before ? 0 : u16(counter + 1);
    place(this);
    return 1;
}

s32 PyramidTop::Render() {
    if (filesHeld & 1) Model::Render(&capstone, nullptr);
    return 1;
}

// ---- The tags ----

s32 PyramidTag::InitResources() {
    // The capstone must already exist when a tag is set up; a tag that finds none removes itself
    // but still reports success.
    dActor_c* top = dActor_c::FindWithActorId(kProfilePyramidTop, nullptr);
    if (!top) {
        MarkForDestruction();
        return 1;
    }
    topId = top->serialId;
    dCcAc_c::Init(&cylinder, this, kTagRadius, kTagHeight, kTagFlags, kTagAttack);
    return 1;
}

s32 PyramidTag::Behavior() {
    if (cylinder.hitOwnerId) {
        // Looked up by id on the hit, so a capstone that has gone is simply skipped.
        if (auto* top = static_cast<PyramidTop*>(dActor_c::FindWithUniqueId(topId))) ++top->touchedTags;
        MarkForDestruction();
        return 1;
    }
    // The hits are read above before they are cleared, and the cylinder is entered again each
    // frame to collect the next ones.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}
