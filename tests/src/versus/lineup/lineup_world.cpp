/*
 * Gives the lineup tests a controlled setting: tables made of computed values, recorders around
 * the sound and particle calls, and a fixture that builds and drives lineups. The recorders and
 * the tables live in two function-local statics that outlast a case, so SetUp empties the
 * recordings and resets the joined players and winners. A test normally joins players, holds the
 * files, makes a lineup through its profile's factory and steps it. TearDown then undoes this in
 * reverse, lineups before files and files before the heap.
 */
#include "tests/src/versus/lineup/lineup_world.h"

#include "hosting/framework/framework_tables.h"
#include "hosting/seats/slots.h"
#include "src/collision/bgw.h"
#include "src/framework/fbase.h"
#include "src/models/model.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

// The sound the wraps below go on to starts from a cartridge mounted before
// the first case.
namespace {
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

// The sound and particle entry points the lineup calls, noted on their way to
// their own bodies (without the cartridge's sound archive the sound drops
// each sound with its line; without a level's particle manager no emitter is
// kept).
extern "C" {
void REAL_Sound_PlayBank2(u32 id);
void WRAP_Sound_PlayBank2(u32 id) {
    // Noted before the real call, so a sound counts as asked for even when the real body drops it.
    lineup::sounds().played.push_back({2, id, 0});
    REAL_Sound_PlayBank2(id);
}
void REAL_Sound_PlayBank0(u32 id, const fx32* position);
void WRAP_Sound_PlayBank0(u32 id, const fx32* position) {
    lineup::sounds().played.push_back({0, id, 0});
    REAL_Sound_PlayBank0(id, position);
}
void REAL_Sound_PlayCharVoice(u32 slot, u32 id, const fx32* position);
void WRAP_Sound_PlayCharVoice(u32 slot, u32 id, const fx32* position) {
    // Bank 1 is the tag for voices here. The arguments come as slot then id but are stored as id
    // then slot.
    lineup::sounds().played.push_back({1, id, slot});
    REAL_Sound_PlayCharVoice(slot, id, position);
}
u32 REAL_dPa_c_SpawnOrMove(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z,
                                                           const s16* axis, void* callback);
u32 WRAP_dPa_c_SpawnOrMove(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z,
                                                           const s16* axis, void* callback) {
    // Only the effect is kept, not the handle, so moving an existing emitter adds another entry
    // just as spawning one does.
    lineup::sounds().effects.push_back(effect);
    return REAL_dPa_c_SpawnOrMove(handle, effect, x, y, z, axis, callback);
}
}

namespace lineup {

namespace sm = synthetic_model;

Sounds& sounds() {
    static Sounds s;
    return s;
}
int Sounds::count(int bank, u32 id) const {
    int n = 0;
    // Each match adds 1. The slot is ignored, so count(1, id) sums that voice over all slots.
    for (const Played& p : played) n += p.bank == bank && p.id == id;
    return n;
}

World& world() {
    static World w;
    // The lambda fills the tables once, on the first call. It must not call world() itself, since
    // re-entering a static's initialization is undefined; it works on the static directly instead.
    static const bool made = [] {
        World& v = w;
        // Start x by count x 4 + ordinal: ordinal k of n players at
        // (k - (n - 1) / 2) * 0x40000, an absent slot (ordinal 3 of a short
        // count) far to the side.
        for (int n = 0; n <= 4; ++n)
            for (int k = 0; k < 4; ++k) {
                // Doubling k keeps the half steps in integers. For n = 2, entries 8 and 9 get
                // -0x20000 and 0x20000, and entries 10 and 11 get 0x100000. The n = 4 row equals
                // startXFew.
                v.startX[n * 4 + k] = k < n ? (2 * k - (n - 1)) * 0x20000 : 0x100000;
                v.jumpX[n * 4 + k] = k < n ? (2 * k - (n - 1)) * 0x10000 : 0x80000;
            }
        for (u32 i = 0; i < 18; ++i) v.vtableRom[i] = 0x0211C000u + 4 * i;
        // A state without an entry gets 0; the others get distinct values 16 apart, so state 2
        // would hold 0x0211A020.
        for (u32 i = 0; i < kRunnerStates; ++i) v.statesRom[i] = vs_runner_state_entry(i) ? 0x0211A000u + 16 * i : 0;
        for (u32 i = 0; i < kRunnerWatchers; ++i)
            v.watchersRom[i] = vs_runner_watcher_entry(i) ? 0x0211B000u + 16 * i : 0;
        for (u32 i = 0; i < 3; ++i) v.surfaceRom[i] = 0x0211B1CCu + 0x94 * i;
        v.vtable = v.vtableRom;
        // The pairs are derived from the ROM arrays, so those must be filled first.
        for (u32 i = 0; i < kRunnerStates; ++i) v.states[i] = {v.statesRom[i], 0};
        for (u32 i = 0; i < kRunnerWatchers; ++i) v.watchers[i] = {v.watchersRom[i], 0};
        for (u32 i = 0; i < 3; ++i) v.surface[i] = {v.surfaceRom[i], 0};
        v.spawn.behaviorPriority = kProfileUnknownVsEntry;
        v.rebuild();
        return true;
    }();
    (void)made;
    return w;
}

// Binds the tables again from this object's own arrays, with sizes in bytes. The hosting flag is
// read here, so a change to it takes effect at the next rebuild.
void World::rebuild() {
    data.clear();
    data.bind("versus.lineup.start_x_few", startXFew.data(), sizeof startXFew)
        .bind("versus.lineup.start_x", startX.data(), sizeof startX)
        .bind("versus.lineup.jump_x_few", jumpXFew.data(), sizeof jumpXFew)
        .bind("versus.lineup.jump_x", jumpX.data(), sizeof jumpX)
        .bind("versus.lineup.take_off_z", takeOffZ.data(), sizeof takeOffZ)
        .bind("versus.lineup.top_speed", topSpeed.data(), sizeof topSpeed)
        .bind("versus.lineup.turn_rate", turnRate.data(), sizeof turnRate)
        .bind("versus.lineup.colour", colour.data(), sizeof colour)
        .bind("versus.lineup.pose_bytes", poseBytes.data(), sizeof poseBytes)
        .bind("versus.lineup.surface_position", surfacePosition.data(), sizeof surfacePosition)
        .bind("versus.lineup.fov", fov.data(), sizeof fov)
        .bind("versus.lineup.up", up.data(), sizeof up)
        .bind("versus.lineup.footstep_sound", &footstep, sizeof footstep);
    if (!hosting) return;
    data.bind("versus.lineup.vtable", vtable.data(), sizeof vtable)
        .bind("versus.lineup.vtable_rom", vtableRom.data(), sizeof vtableRom)
        .object("g_profile_ENTRY_OBJECT", &spawn, sizeof spawn)
        .bind("versus.lineup.runner_states", states.data(), sizeof states)
        .bind("versus.lineup.runner_states_rom", statesRom.data(), sizeof statesRom)
        .bind("versus.lineup.watchers", watchers.data(), sizeof watchers)
        .bind("versus.lineup.watchers_rom", watchersRom.data(), sizeof watchersRom)
        .bind("versus.lineup.surface_methods", surface.data(), sizeof surface)
        .bind("versus.lineup.surface_methods_rom", surfaceRom.data(), sizeof surfaceRom);
}

// Expects n from 0 to 4. join(2) gives joined 1, 1, 0, 0, ordinals 0, 1, 255, 255 and a player
// count of 2; 255 marks a slot without a player.
void join(int n) {
    World& w = world();
    for (int k = 0; k < 4; ++k) {
        w.joined[k] = k < n;
        w.ordinal[k] = k < n ? u8(k) : 255;
    }
    w.players = u8(n);
}

void LineupTest::SetUp() {
    ModelTest::SetUp();
    // The heap belongs to the base fixture, so this has to follow its SetUp and come before the
    // files are loaded.
    Memory::gameHeapPtr() = heap;
    seat_model_tables();
    sounds() = {};
    // The versus entry's display: textures in banks A and B, their palettes in E.
    GX::SetBankForTex(kBankA | kBankB);
    GX::SetBankForTexPltt(kBankE);
    process_create_reset_for_tests();
    collision_world_reset_for_tests();
    List_UnlinkAll();
    local_player_index_set(0);
    join(0);
    for (int k = 0; k < 4; ++k) world().winner[k] = 0;
    // The shared cylinder shadow every runner's shadow takes.
    shadow_cylinder_file() = load_bmd(sm::bmd());
    ProcessUnit<UnknownVsEntry_row>::seat();
}

void LineupTest::TearDown() {
    // Resources are cleaned up before the destructor runs, while the files and the heap are still
    // in place. This includes lineups whose InitResources reported failure.
    for (UnknownVsEntry* e : made) {
        slot_call<slot::CleanupResources>(e);
        slot_call<slot::DeletingDestructor>(e);
    }
    made.clear();
    vs_lineup_files_release();
    List_UnlinkAll();
    shadow_cylinder_file() = nullptr;
    Memory::gameHeapPtr() = nullptr;
    ModelTest::TearDown();
}

void LineupTest::hold_files(const std::vector<u8>* surface) {
    const std::vector<u8> model = sm::bmd(), anim = sm::bca(40, 0x100, 0, 0x10), seq = sm::btp();
    auto hold = [&](u32 id, void* file) {
        SharedFilePtr* ref = vs_lineup_file(id);
        // A failed assertion returns from the lambda alone: that file stays on the fixture's list
        // and the remaining ones are still tried.
        ASSERT_NE(ref, nullptr) << std::hex << id;
        ref->data = file;
        ref->ref_count = 1;
        // The pop removes the newest entry, so each file must be handed over before the next is
        // loaded.
        files.pop_back();  // the reference gives it back to the heap
    };
    for (u32 id : {kVsStageFile, kVsMarkerFile, kVsRunnerBodyFile, kVsRunnerSecondFile}) hold(id, load_bmd(model));
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (u32 id : {u32(kVsMarkerAnimFile), u32(kVsRunnerSecondAnimFile), u32(kVsJumpInFile), u32(kVsWalkFile),
                   u32(kVsRunFile), u32(kVsTakeOffFile), u32(kVsLandingFile), u32(kVsWaveFile), u32(kVsWinnerFile),
                   u32(kVsIdleFiles[0]), u32(kVsIdleFiles[1]), u32(kVsIdleFiles[2]), u32(kVsIdleFiles[3]),
                   u32(kVsLoserFiles[0]), u32(kVsLoserFiles[1]), u32(kVsLoserFiles[2])})
        hold(id, load_bca(anim));
    for (u32 id : {kVsRunnerTexAnimFile, kVsResultsTexAnimFile}) {
        void* file = heap_copy(seq);
        EXPECT_TRUE(btp_relocate_checked(file, u32(seq.size()), "the synthetic sequence"));
        hold(id, file);
    }
    const std::vector<u8>& picture = surface ? *surface : model;
    hold(kVsSurfaceFile, heap_copy(picture));
}

UnknownVsEntry* LineupTest::make(u32 parameter, s32* init) {
    const SpawnInfo* record = profile_record(kProfileUnknownVsEntry);
    EXPECT_NE(record, nullptr);
    if (!record) return nullptr;
    // The factory takes no arguments, so the profile and parameter are set in globals just before
    // it is called.
    SetCreateGlobals(kProfileUnknownVsEntry, nullptr, parameter, 0);
    auto* e = static_cast<UnknownVsEntry*>(record->factory.get()());
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    // Recorded before InitResources so that TearDown destroys it whatever the result; callers must
    // not delete it. On an earlier null return, init is left unwritten.
    made.push_back(e);
    const s32 r = slot_call<slot::InitResources>(e);
    if (init) *init = r;
    return e;
}

void LineupTest::step(UnknownVsEntry* e, int frames) {
    for (int i = 0; i < frames; ++i) {
        slot_call<slot::Behavior>(e);
        // Unlinking after every Behavior call, not once at the end, starts each frame from an
        // unlinked list.
        List_UnlinkAll();
    }
}

}  // namespace lineup
