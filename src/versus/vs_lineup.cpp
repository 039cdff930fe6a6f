// The versus lineup stage (UnknownVsEntry): its file references, factory,
// slots, camera and the operations the versus entry scene calls.
#include <cstdio>
#include <cstring>
#include <new>

#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "src/camera/camera.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/g3d/g3.h"
#include "src/models/animation.h"
#include "src/player/player_services.h"
#include "src/stage/stage_services.h"
#include "src/twod/vram_banks.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"
#include "src/versus/vs_lineup_data.h"
#include "src/versus/vs_lineup_services.h"

namespace {

// Lengths and scales are fixed point with 12 fraction bits, so 4096 is 1.0.
constexpr fx32 kOne = 4096;
constexpr fx32 kStageScale = 125 * kOne;
constexpr fx32 kMarkerAbove = 50 * kOne;
constexpr Vec3 kEyeStart{0, 20 * kOne, 80 * kOne};
constexpr Vec3 kTargetStart{0, 20 * kOne, -8 * kOne};
constexpr fx32 kEyeZBase = 80 * kOne;
// The height the eye climbs to once the followed runner is gone, 43.75.
constexpr fx32 kEyeRiseTo = 179200;
// Each step covers 102/4096 of the remaining height, about 2.5 percent, and at most 1.75.
constexpr fx32 kEyeRiseFraction = 102, kEyeRiseMax = 7168;
// The aspect is 4:3 (5461/4096), the near plane 1.0 and the far plane 5000.0.
constexpr fx32 kAspect = 5461, kNear = 4096, kFar = 20480000;
constexpr u16 kClipAngle = 4187;
constexpr u32 kFewerSound = 298, kMoreSound = 297;
constexpr fx32 kUnitScale[3] = {kOne, kOne, kOne};
constexpr int kCollisionWorldSlots = 24;

// What the lineup loads a file as, and in which of its two sets (the common
// files in both; the ripple surface's is read by the surface as it is).
enum class Kind { Model, Anim, TexAnim, Unloaded };
// A file marked Neither still gets its reference built, but load_set is never asked for that set.
enum class Set { Both, Lobby, Results, Neither };
struct LineupFile {
    u16 id;
    Set set;
    Kind kind;
};
// The overlay's files, in the order its static initialiser makes their
// references (the order of the band below), each loaded in that order.
constexpr LineupFile kLineupFiles[] = {
    {kVsStageFile, Set::Both, Kind::Model}, {kVsMarkerFile, Set::Lobby, Kind::Model}, {kVsMarkerAnimFile, Set::Lobby, Kind::Anim},
    {kVsRunnerBodyFile, Set::Both, Kind::Model}, {kVsRunnerSecondFile, Set::Both, Kind::Model}, {kVsRunnerSecondAnimFile, Set::Both, Kind::Anim},
    {kVsRunnerTexAnimFile, Set::Both, Kind::TexAnim}, {kVsResultsTexAnimFile, Set::Results, Kind::TexAnim}, {kVsJumpInFile, Set::Lobby, Kind::Anim},
    {kVsWalkFile, Set::Lobby, Kind::Anim}, {kVsRunFile, Set::Lobby, Kind::Anim}, {kVsTakeOffFile, Set::Lobby, Kind::Anim},
    {kVsLandingFile, Set::Lobby, Kind::Anim}, {kVsIdleFiles[0], Set::Lobby, Kind::Anim}, {kVsIdleFiles[1], Set::Lobby, Kind::Anim},
    {kVsIdleFiles[2], Set::Lobby, Kind::Anim}, {kVsIdleFiles[3], Set::Lobby, Kind::Anim}, {kVsWaveFile, Set::Lobby, Kind::Anim},
    {kVsWinnerFile, Set::Results, Kind::Anim}, {kVsLoserFiles[0], Set::Results, Kind::Anim}, {kVsLoserFiles[1], Set::Results, Kind::Anim},
    {kVsLoserFiles[2], Set::Results, Kind::Anim}, {kVsSurfaceFile, Set::Neither, Kind::Unloaded},
};
constexpr int kFiles = sizeof kLineupFiles / sizeof kLineupFiles[0];

// The overlay's file references, as its static initialiser builds them, each
// with its node on the game's destructor chain.
struct LineupFiles {
    // Entry i of refs and exits belongs to entry i of kLineupFiles; the loops below rely on the
    // shared index.
    SharedFilePtr refs[kFiles];
    GlobalDestructorNode exits[kFiles];
    // Set once all references are constructed. While it is 0, lookups give null and loading and
    // releasing do nothing.
    u8 built;
};
VX_IMAGE_BAND_OBJECT(LineupFiles, vx_vs_lineup_files, 464);

// At exit a reference only notes its file id, as every static reference does.
void release_at_exit(void* ref) { SharedFilePtr::NoteFileId(static_cast<SharedFilePtr*>(ref)); }

// Loads the files of `set` that are not loaded yet.
void load_set(Set set) {
    for (int i = 0; i < kFiles; ++i) {
        const LineupFile& f = kLineupFiles[i];
        SharedFilePtr* ref = vx_vs_lineup_files.built ? &vx_vs_lineup_files.refs[i] : nullptr;
        // A reference that is already counted is left alone, so repeating a load does not add to
        // its count.
        if (f.set != set || !ref || ref->ref_count) continue;
        switch (f.kind) {
            case Kind::Model: SharedFilePtr::LoadBMD(ref); break;
            case Kind::Anim: SharedFilePtr::LoadBCA(ref); break;
            case Kind::TexAnim: BMD::RelocateTextureList(ref); break;
            case Kind::Unloaded: break;
        }
    }
}

bool joined(int slot) { return vs_slot_joined(slot); }

// The match's player count held within 0 and the number of runners, so that it can index the
// position tables.
int bounded_count() {
    const int n = vs_match_player_count();
    return n < 0 ? 0 : (n > kVsLineupRunners ? kVsLineupRunners : n);
}

// A lineup table entry of slot k for the current player count (see VsLineupStartX).
fx32 lineup_x(const s32* few, const s32* by_count, int slot) {
    // With fewer than two players the table goes by slot. Otherwise it has four columns per player
    // count, and the column is the player's ordinal: 3 players and ordinal 1 read entry 13. An
    // ordinal of 255, an absent player, falls into the last column.
    if (slot < 0 || slot >= kVsLineupRunners) return 0;
    const int n = bounded_count();
    if (n < 2) return few ? few[slot] : 0;
    const u8 ordinal = vs_slot_ordinal(slot);
    const int k = ordinal > 3 ? 3 : ordinal;
    return by_count ? by_count[n * 4 + k] : 0;
}

// The marker 50.0 above the runner of `slot`.
void place_marker(UnknownVsEntry* e, int slot) {
    if (slot < 0 || slot >= kVsLineupRunners) return;
    const VsRunner& r = e->runners[slot];
    // Runner positions are eight times the scale of the drawn scene. The 50.0 is added after the
    // division, so a runner at height 80.0 has its marker at 60.0.
    Mtx43::LoadTranslation(&e->markerTransform, r.position.x / 8, r.position.y / 8 + kMarkerAbove, r.position.z / 8);
    e->marker.transform = e->markerTransform;
}

// Moves the camera by the state of the followed runner alone; in states other than running and
// gone it stays where it is.
void follow_camera(UnknownVsEntry* e) {
    const VsRunner& r = e->runners[e->followed % kVsLineupRunners];
    if (r.state == kRunnerRun) {
        // The eye trails at 1/25 of the runner's depth: a runner at z -1000.0 puts it at 80.0 -
        // 40.0 = 40.0.
        e->eye.z = r.position.z / 25 + kEyeZBase;
        VsLineupCamera(e);
    } else if (r.state == kRunnerGone) {
        // The product is taken in 64 bits before the shift. From the starting height of 20.0 the
        // first step is 97280 * 102 >> 12 = 2422, about 0.59, well under the limit.
        fx32 step = fx32((s64(kEyeRiseTo) - e->eye.y) * kEyeRiseFraction >> 12);
        step = step > kEyeRiseMax ? kEyeRiseMax : (step < -kEyeRiseMax ? -kEyeRiseMax : step);
        e->eye.y += step;
        ApproachValueSmooth(&e->eye.z, e->target.z, 1, 0x4000, 256);
        // The target rises with the eye, which keeps the view level during the climb.
        e->target.y = e->eye.y;
        VsLineupCamera(e);
    }
}

}  // namespace

// ---- Files ----

SharedFilePtr* vs_lineup_file(u32 id) {
    // Null stands both for an id outside the table and for references not built yet.
    for (int i = 0; i < kFiles; ++i)
        if (kLineupFiles[i].id == id) return vx_vs_lineup_files.built ? &vx_vs_lineup_files.refs[i] : nullptr;
    return nullptr;
}

// The data of a loaded file, or null when nobody holds a reference to it.
void* vs_lineup_file_data(u32 id) {
    const SharedFilePtr* ref = vs_lineup_file(id);
    return ref && ref->ref_count ? ref->data.get() : nullptr;
}

// Runs its work once. A second pass would register the same destructor nodes again, so built
// guards it and is set last.
void vs_lineup_files_construct() {
    if (vx_vs_lineup_files.built) return;
    for (int i = 0; i < kFiles; ++i) {
        SharedFilePtr* ref = SharedFilePtr::Construct(&vx_vs_lineup_files.refs[i], kLineupFiles[i].id);
        RegisterGlobalDestructor(ref, &release_at_exit, &vx_vs_lineup_files.exits[i]);
    }
    vx_vs_lineup_files.built = 1;
}

void vs_lineup_files_load(bool results) {
    load_set(Set::Both);
    load_set(results ? Set::Results : Set::Lobby);
    // The runners' shadows take the shared cylinder shadow, which the level
    // boot loads; a lobby entered before any level ran (from the title, or
    // started by itself) loads it here, into the scene's texture memory.
    if (!shadow_cylinder_file() && !shadow_cylinder_load())
        std::fputs("  [vs] the cylinder shadow's model did not load; the runners cannot stand\n", stderr);
}

// Drops every count a reference has gathered, not just one, so nothing else may rely on these
// files after the call.
void vs_lineup_files_release() {
    if (!vx_vs_lineup_files.built) return;
    for (SharedFilePtr& ref : vx_vs_lineup_files.refs)
        while (ref.ref_count) SharedFilePtr::Release(&ref);
}

// ---- The class ----

fBase_c* UnknownVsEntry_Factory() {
    void* block = Memory::operator_new(sizeof(UnknownVsEntry));
    if (!block) return nullptr;
    // Everything behind the base is zeroed before any constructor runs, so fields that the
    // construct calls leave alone start at zero. Doing it later would wipe what they set.
    std::memset(static_cast<u8*>(block) + sizeof(fBase_c), 0, sizeof(UnknownVsEntry) - sizeof(fBase_c));
    fBase_c* base = new (block) fBase_c;
    auto* e = static_cast<UnknownVsEntry*>(base);
    e->seat = vs_lineup_table_address();
    dPa_c::level_c::Construct(&e->particles);
    e->stage.Model::Construct();
    e->marker.ModelAnim::Construct();
    for (VsRunner& r : e->runners) {
        r.body.Construct();
        TextureSequence_Construct(&r.texAnim);
        r.attached.ModelAnim::Construct();
        r.shadow.Construct();
    }
    return e;
}

// Sets the scene up in order of dependence: texture memory, files, models, surface, particles,
// runners, then the camera. It returns 0 as soon as the surface or a runner cannot be set up.
s32 UnknownVsEntry_InitResources(UnknownVsEntry* e) {
    const bool results = e->param == kVsLineupResults;
    InitTexVramAllocators();
    vs_lineup_files_load(results);
    G3X::SetFog(false, 0, 2, 4096);
    P32<dBgW>* world = collision_world();
    // The lineup starts with no collision world registered, so slots filled by an earlier scene
    // cannot be used here.
    for (int i = 0; world && i < kCollisionWorldSlots; ++i) world[i] = nullptr;

    ModelBase::SetFile(&e->stage, vs_lineup_file_data(kVsStageFile), 1, -1);
    Mtx43::LoadScale(&e->stageTransform, kOne, kOne, kOne);
    e->stage.transform = e->stageTransform;
    // The marker's model and animation belong to the lobby set, so the results leave the marker
    // without a file.
    if (!results) {
        ModelBase::SetFile(&e->marker, vs_lineup_file_data(kVsMarkerFile), 1, -1);
        e->marker.ModelAnim::SetAnim(vs_lineup_file_data(kVsMarkerAnimFile), 0, kOne, 0);
    }

    const VsLineupData* d = vs_lineup_data();
    const Vec3 at = d && d->surfacePosition ? Vec3{d->surfacePosition[0], d->surfacePosition[1], d->surfacePosition[2]}
                                            : Vec3{0, 0, 0};
    if (!VsSurfaceInit(&e->surface, &at, 0)) return 0;

    dPa_c::level_c::Init(&e->particles);
    for (int k = 0; k < kVsLineupRunners; ++k)
        if (!VsRunnerSetup(e, &e->runners[k], k, e->param, VsLineupStartX(k))) return 0;

    vs_pose_cache_clear();
    e->markerShown = 0;
    // A rematch shows the local player as ready from the start. This must follow the runner set-up
    // and the clearing of markerShown: VsLineupLocalReady wants all runners idle and returns early
    // when the marker is already shown.
    if (e->param == kVsLineupRematch) VsLineupLocalReady(e, GetLocalPlayerIndex());

    e->eye = kEyeStart;
    e->target = kTargetStart;
    VsLineupCamera(e);
    e->frozen = 0;
    e->phase = 0;
    e->followed = 0;
    const int n = bounded_count();
    // Remembers the count that the first VsLineupFollowPlayers compares with, so an unchanged
    // line-up of one or more makes no sound.
    e->shownCount = u8(n < 1 ? 1 : n);
    return 1;
}

s32 UnknownVsEntry_CleanupResources(UnknownVsEntry* e) {
    vs_lineup_files_release();
    VsSurfaceFree(&e->surface);
    return 1;
}

// One step of the scene. Phase 0 is the waiting lobby, phase 1 the jump in, and phase 2 the run.
// While frozen nothing advances, but UnknownVsEntry_Render still draws the last state.
s32 UnknownVsEntry_Behavior(UnknownVsEntry* e) {
    if (e->frozen) return 1;
    for (VsRunner& r : e->runners) {
        VsRunnerStep(&r);
        if (r.splash) VsSurfaceRippleAt(&e->surface, &r.position);
    }
    if (e->phase == 1) {
        // The run begins for all joined runners in the same step, once the last of them is in
        // place. Slots that did not join are not waited for, and moving to phase 2 keeps
        // VsRunnerRun from being called again.
        bool all_in_place = true;
        for (int k = 0; k < kVsLineupRunners; ++k)
            if (joined(k) && e->runners[k].state != kRunnerInPlace) all_in_place = false;
        if (all_in_place) {
            for (int k = 0; k < kVsLineupRunners; ++k)
                if (joined(k)) VsRunnerRun(&e->runners[k]);
            e->phase = 2;
        }
    }
    if (e->phase >= 1) follow_camera(e);
    if (e->markerShown) {
        // Placed anew each step, after the runners have moved, so that the marker stays above the
        // local runner.
        place_marker(e, GetLocalPlayerIndex());
        e->marker.anim.Advance();
    }
    vs_surface_call(&e->surface, 1);
    return 1;
}

s32 UnknownVsEntry_Render(UnknownVsEntry* e) {
    const fx32 stage_scale[3] = {kStageScale, kStageScale, kStageScale};
    // A model whose file is missing is skipped rather than drawn, here and for the marker below.
    if (e->stage.data.file) Model::Render(&e->stage, stage_scale);
    ShadowModel::RenderAll();
    dPa_c::level_c::Update(&e->particles);
    for (VsRunner& r : e->runners) VsRunnerDraw(&r);
    if (e->markerShown && e->marker.data.file) e->marker.ModelAnim::Render(kUnitScale);
    vs_surface_call(&e->surface, 2);
    dPa_c::Render();
    return 1;
}

// Takes the parts down with the runners from last to first, then the marker, stage and particles.
// The destructor is called by hand because the object was built in a raw block; the block itself
// is not freed here.
void UnknownVsEntry_Destroy(UnknownVsEntry* e) {
    for (int k = kVsLineupRunners; k-- > 0;) VsRunnerDestroy(&e->runners[k]);
    e->marker.ModelAnim::Destroy();
    e->stage.Model::Destroy();
    dPa_c::level_c::Destroy(&e->particles);
    e->~UnknownVsEntry();
}

// Turns eye and target into the view matrix, so it has to be called after each change to them.
// Without data the projection is left as it was and up is the y axis.
void VsLineupCamera(UnknownVsEntry* e) {
    const VsLineupData* d = vs_lineup_data();
    if (d && d->fov) G3::Perspective(d->fov[0], d->fov[1], kAspect, kNear, kFar, kOne, true, nullptr);
    const Vec3 up = d && d->up ? Vec3{d->up[0], d->up[1], d->up[2]} : Vec3{0, kOne, 0};
    Matrix4x3 view;
    Mtx43::LookAt(&e->eye, &up, &e->target, false, &view);
    SetGlobalViewMatrix(&view);
    // The clipping volume takes the same aspect, near and far values as the projection; change
    // them together, or runners may be culled while in view.
    Clipper::SetPerspective(&global_frustum(), kAspect, kClipAngle, kNear, kFar);
}

// Where the runner of a slot stands, 0 without data. It depends on the player count and ordinals,
// so it changes when someone joins or leaves.
fx32 VsLineupStartX(int slot) {
    const VsLineupData* d = vs_lineup_data();
    return d ? lineup_x(d->startXFew, d->startX, slot) : 0;
}

fx32 VsLineupJumpX(int slot) {
    const VsLineupData* d = vs_lineup_data();
    return d ? lineup_x(d->jumpXFew, d->jumpX, slot) : 0;
}

// ---- The scene's calls ----

void VsLineupFollowPlayers(UnknownVsEntry* e) {
    if (!e) return;
    // All runners get a new goal, since one player joining or leaving can shift everybody's place.
    for (int k = 0; k < kVsLineupRunners; ++k) VsRunnerWalkTo(&e->runners[k], VsLineupStartX(k));
    const int n = bounded_count();
    // The sound is chosen against the count last shown, before that is updated: going from 2 to 3
    // plays kMoreSound.
    if (n < e->shownCount) Sound::PlayBank2(kFewerSound);
    else if (n > e->shownCount) Sound::PlayBank2(kMoreSound);
    e->shownCount = u8(n < 1 ? 1 : n);
}

// Returns 1 when the local player is shown as ready, also if that was so before. While any runner,
// joined or not, is out of idle it changes nothing and returns 0, so the caller can ask again.
int VsLineupLocalReady(UnknownVsEntry* e, int player) {
    if (!e) return 0;
    if (e->markerShown) return 1;
    for (const VsRunner& r : e->runners)
        if (r.state != kRunnerIdle) return 0;
    if (player < 0 || player >= kVsLineupRunners) return 0;
    VsRunnerWave(&e->runners[player]);
    place_marker(e, player);
    e->markerShown = 1;
    return 1;
}

void VsLineupLocalBackToIdle(UnknownVsEntry* e) {
    // Without a shown marker there is no ready state to undo, and the runner's current motion is
    // not interrupted.
    if (!e || !e->markerShown) return;
    const int local = GetLocalPlayerIndex();
    if (local >= 0 && local < kVsLineupRunners) VsRunnerIdle(&e->runners[local]);
    e->markerShown = 0;
}

// Starts the departure: joined runners jump in and phase 1 lets UnknownVsEntry_Behavior wait for
// them.
void VsLineupStartJumpIn(UnknownVsEntry* e) {
    if (!e) return;
    for (int k = 0; k < kVsLineupRunners; ++k)
        if (joined(k)) VsRunnerJumpIn(&e->runners[k], VsLineupJumpX(k));
    e->phase = 1;
    // The camera follows one joined runner, preferring slot 2, then 1, then 3; with slots 0, 1 and
    // 3 joined it is 1.
    e->followed = joined(2) ? 2 : joined(1) ? 1 : joined(3) ? 3 : 0;
    e->markerShown = 0;
}

void vs_lineup_set_frozen(UnknownVsEntry* e, bool frozen) {
    if (e) e->frozen = frozen ? 1 : 0;
}
