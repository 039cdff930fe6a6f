/*
 * Builds the one Stage the process holds at a time and starts its initialisation. stage_build and
 * stage_seat_build both end in stage_seat_build_with, which hands back the current Stage if there
 * is one. Otherwise it seats the Stage's table, runs the constructor under a temporary profile
 * entry and publishes the result in stage_current_slot. stage_level_boot_dispatch_checked must
 * come after that, since it aborts on a null Stage.
 */
#include "hosting/seats/stage_build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/seats/stage_seat.h"
#include "hosting/seats/stage_services.h"
#include "platform/env.h"
#include "src/framework/fbase.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_row.h"

namespace {

constexpr u16 kStageId = 3;

// Counts real builds; a call that hands back the current Stage leaves it unchanged.
int g_builds;
bool g_at_exit_registered;

// Reads 16 bits at a byte offset by memcpy, so the record needs no field layout here. The record
// must not be null; callers test it first.
u16 record_word(const SpawnInfo* record, int offset) {
    u16 w = 0;
    std::memcpy(&w, reinterpret_cast<const u8*>(record) + offset, sizeof w);
    return w;
}

// Stage::Stage under the Stage's profile: the profile table's entry for the
// id and the creation globals' id word name the Stage while its constructor
// runs, and are put back after it.
Stage* construct_under_profile(StageConstructor* construct, SpawnInfo* record) {
    P32<SpawnInfo>* table = profile_table().get();
    const P32<SpawnInfo> saved_entry = table[kStageId];
    // Both old values are saved before either is overwritten. The constructor call takes no
    // arguments, so these globals are what carries the id and the record to it.
    const u16 saved_id = create_globals().profileId;
    table[kStageId] = record;
    create_globals().profileId = kStageId;
    Stage* stage = construct();
    table[kStageId] = saved_entry;
    create_globals().profileId = saved_id;
    return stage;
}

using StageUnit = ProcessUnit<Stage_row>;

void seat_probe_rows() {
    for (int k = 0; k < 20; ++k)
        std::fprintf(stdout, "[stage-seat] slot %2d %-22s %s\n", k, Stage_row::slot_names[k],
                     StageUnit::holds_start_word(k) ? "TRAP" : "SEATED");
}

}  // namespace

void stage_seat_probe(long level) {
    seat_probe_rows();
    if (level > 1) {
        std::fputs("[stage-seat] NEGATIVE CONTROL: slots 3/16/17 put back on the trap\n", stdout);
        // Writes into the live table, so these three slots still hold the trap when the probe
        // returns.
        for (int k : {3, 16, 17}) StageUnit::table().word[k] = Stage_row::start_table().word[k];
        seat_probe_rows();
    }
    const bool trap = stage_slot3_trap_set();
    std::fprintf(stdout,
                 "[stage-seat] slot 3 gate: VORNAX_STAGE_SLOT3_TRAP %s, so a dispatch from the level-to-scene crossing reaches %s\n",
                 trap ? "SET" : "unset", trap ? "the named abort" : "the ROM's Stage::CleanupResources");
}

void* stage_seat_build_with(StageConstructor* construct) {
    if (stage_current_slot()) return stage_current_slot();
    // The count goes up before the test: the first build makes it 1 and is silent, the second
    // makes it 2 and prints.
    if (++g_builds >= 2)
        std::fprintf(stderr,
                     "[stage] building Stage #%d in this process (the previous one was destroyed by the ROM's own teardown)\n",
                     g_builds);
    StageUnit::seat();
    if (switch_present("VORNAX_STAGE_SEAT_PROBE")) {
        // Read at every build, so a changed environment shows at the next one.
        const char* value = env_get("VORNAX_STAGE_SEAT_PROBE");
        // A level of 0 or 1, or text that is no number (strtol gives 0), prints the table once; 2
        // or more adds the negative control.
        stage_seat_probe(value ? std::strtol(value, nullptr, 10) : 0);
    }

    // The Stage's spawn record: the game data's profile record of the Stage's
    // class id (null when the data holds none).
    SpawnInfo* record = game_actor_profile_record(kStageId);
    // A missing record reads as 0, which differs from 3, so it warns too; the build still goes on
    // with a null profile entry.
    const u16 says = record ? record_word(record, 4) : 0;
    if (says != kStageId)
        std::fprintf(stderr, "  [stage] SPAWNDATA LOOKS WRONG: +4 is %u, the ROM's Stage id is 3\n", says);

    Stage* stage = construct_under_profile(construct, record);
    if (!stage) {
        std::fputs("FATAL: Stage::Stage returned null\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
    // Published only once the constructor has returned, so code running inside it still finds no
    // current Stage.
    stage_current_slot() = stage;
    fBase_c* process = reinterpret_cast<fBase_c*>(stage);

    // The new Stage's node should be the root of the scene tree; a mismatch is reported and the
    // build continues.
    ProcessTreeNode* head = process_scene_tree()->root.get();
    if (head != &process->treeNode)
        std::fprintf(stderr, "  [stage] TREE HEAD IS NOT THE STAGE: head %p, Stage node %p\n", static_cast<void*>(head),
                     static_cast<void*>(&process->treeNode));
    std::fprintf(stdout, "[stage] flags +0x13 = 0x%02x out of the ctor (Scene::BeforeBehavior clears these now, slot 7)\n",
                 process->flags);

    const StageMembers members = stage_members(stage);
    game_transformer_array_word() = members.transformers ? p32_narrow(members.transformers) : 0;
    std::fprintf(stdout, "[stage] Stage actor %p (id %u, prio beh %u ren %u), collider +0x91c %p, model +0x86c %p\n",
                 static_cast<void*>(stage), unsigned(kStageId), record ? record_word(record, 4) : 0u,
                 record ? record_word(record, 6) : 0u, members.collision_world,
                 static_cast<void*>(stage_frame_members(stage).level_model));
    std::fflush(stdout);

    // The flag is set before the switch is read, so the first build alone decides whether the exit
    // dispatch is registered.
    if (!g_at_exit_registered) {
        g_at_exit_registered = true;
        if (switch_present("VORNAX_STAGE_SLOT3_DISPATCH")) std::atexit(stage_slot3_at_exit);
    }
    return stage;
}

int stage_builds() { return g_builds; }

void stage_level_boot_dispatch_checked(void* stage) {
    if (!stage) {
        std::fputs("FATAL: the level boot ran before the Stage\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
    fBase_c* process = static_cast<fBase_c*>(stage);
    // A Stage that is no longer pending has its InitResources slot called at once and the result
    // dropped; a pending one goes on the create list instead.
    if (process->state != kProcessPending) {
        StageUnit::table().get<slot::InitResources>()(process);
        return;
    }
    AddToCreateList(process);
}

// The Stage as start-up builds it, and the Stage's own collision mesh.
void* stage_build() { return stage_seat_build(); }
// The mesh is a member of the Stage, so this pointer is good only while that Stage exists.
void* stage_collision_mesh(void* stage) { return stage ? &static_cast<Stage*>(stage)->mCollision : nullptr; }

// The Stage seat's build with Stage::Stage: the current Stage, or a new one.
namespace {
Stage* construct() { return Stage::Create(); }
}  // namespace

void* stage_seat_build() { return stage_seat_build_with(&construct); }
