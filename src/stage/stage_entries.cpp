// The Stage's table's host bodies (its row, src/stage/stage_row.h): what they
// call on the Stage by its C entries, what the teardown reads of it, the
// current Stage and the at-exit slot-3 dispatch.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "hosting/seats/census.h"
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_boot_steps.h"
#include "src/stage/stage_row.h"

namespace {

using namespace slot;

bool g_d0_reported;
// True only around the dispatch in stage_slot3_at_exit; it lets slot 3 run when no crossing is
// under way.
bool g_at_exit_running;
// The wipe pool's word held over a level change, the table copies the Stage
// hands out and the current Stage: the world's, so they live in the image.
struct StageSeatWords {
    // Objects being torn down have their table word pointed at these two copies, so slot 1 can be
    // replaced without touching the shared class tables. The transformer copy holds slots 0 and 1
    // alone; a call through a later slot would read past it.
    u32 skybox_copy[8];
    u32 transformer_copy[2];
    // Set by slot 3 and handed back by slot 0; 0 means no pool is held.
    u32 pool_holder;
    Stage* current;
};
VX_IMAGE_BAND_OBJECT(StageSeatWords, vx_stage_seat_words, 64);

bool slot3_trap_switch() {
    // Read at the first call and kept, so a later change to the environment has no effect.
    static const bool on = switch_present("VORNAX_STAGE_SLOT3_TRAP");
    return on;
}

// The named trap of slot k, as the table's start holds it.
[[noreturn]] void stage_trap(int k) {
    process_detail::named_trap(Stage_row::trap_word, k, Stage_row::slot_names[k]);
}

void forget_if_current(void* self) {
    // Compares and prints the address without reading the object, because the deleting path gets
    // here after the storage has gone back. Clearing the slot is what lets stage_seat_build_with
    // build another Stage.
    if (self && self == stage_current_slot()) {
        stage_current_slot() = nullptr;
        std::fprintf(stderr, "[stage] the Stage %p is destroyed; the port holds no Stage until the next level boot builds one\n",
                     self);
    }
}
void destroy(Stage* stage) { Stage_Dtor(stage); }

}  // namespace

bool Stage_BeforeInitResources(Stage* stage) { return stage->BeforeInitResources(); }

// After the host's level boot: the Stage's steps after the level's objects,
// then the boot probe (-2 when it is off). With the probe on, the game's own
// InitResources runs those steps itself.
s32 Stage_InitHandoff(Stage* stage) {
    // A mode of 0 or less is the probe being off. Passing false leaves the texture animations for
    // the host to bind at its first frame.
    if (stage_slot0_rom_mode() <= 0) stage_boot_after_objects(stage, false);
    return stage_slot0_rom_probe(stage);
}

void Stage_Dtor(Stage* stage) { stage->Destroy(); }

void* collision_world_file_data(void* world) {
    return world ? const_cast<KclFile*>(static_cast<dBgW_Kc*>(world)->GetFileData()) : nullptr;
}

// ---- The table's bodies ----

s32 Stage::InitAfterLevelBoot() {
    // Slot 3 moved the pool word aside before the old teardown; here it returns to the game's
    // word. A pool already in place wins, and the held one then stays held.
    if (game_fader_wipe_pool_word() == 0 && vx_stage_seat_words.pool_holder != 0) {
        std::fprintf(stderr,
                     "[stage] slot 0: the fader-wipe pool %p belongs to the new Stage now (the old Stage's teardown released it)\n",
                     reinterpret_cast<void*>(static_cast<uintptr_t>(vx_stage_seat_words.pool_holder)));
        game_fader_wipe_pool_word() = vx_stage_seat_words.pool_holder;
        vx_stage_seat_words.pool_holder = 0;
    }
    void* collider = nullptr;
    int spawn = 1;
    level_boot_stored_args(&collider, &spawn);
    // The level boot has to finish first, since the hand-off runs the steps that follow the
    // level's objects.
    level_boot_result_store(level_boot(collider, spawn));
    const s32 r = Stage_InitHandoff(this);
    // -2 says the probe did not run, which counts as success here and becomes 1; other results
    // pass through unchanged.
    return r == -2 ? 1 : r;
}

bool Stage::BeforeBehaviorOutsideInterlude() {
    // During the interlude this answers true without running the scene's own BeforeBehavior.
    if (starsel_interlude_running()) return true;
    return dScene_c::BeforeBehavior();
}

s32 Stage::RenderUnlessHosted() {
    static const bool host = switch_present("VORNAX_STAGE_SLOT9_HOST");
    if (host) return 1;
    return Stage_Render(this);
}

void* Stage::DestroyCounted(u32 ignored) {
    std::fprintf(stderr, "[stage] slot 16: ~Stage (D1) is running on %p -- the ROM's own teardown is destroying the Stage\n",
                 static_cast<void*>(this));
    // The current slot is cleared after the destructor, so code the destructor calls can still
    // find this Stage.
    void* r = census_wrapper<&destroy>(this, ignored);
    forget_if_current(this);
    return r;
}

void* Stage::DestroyDeleting() {
    if (!g_d0_reported) {
        g_d0_reported = true;
        std::fputs("[stage] slot 17: ~Stage (D0) is running -- the Stage is being deleted and its storage returned.\n",
                   stderr);
    }
    void* r = deleting_destructor<&destroy>(this);
    forget_if_current(this);
    return r;
}

s32 Stage::CleanupInCrossing() {
    // stage_trap does not return, so everything below runs only with the switch unset and either a
    // crossing or the exit dispatch in progress.
    const bool trap = slot3_trap_switch();
    if (trap || (!crossing_running() && !g_at_exit_running)) {
        if (!trap)
            std::fputs("[stage] slot 3 was dispatched outside the level-to-scene crossing (a pending scene this build cannot cross to, or no crossing ran): the port cannot follow the ROM's teardown from here\n",
                       stderr);
        stage_trap(3);
    }
    Stage* stage = this;
    void* self = this;
    const StageMembers m = stage_members(stage);

    const char* skybox = "absent";
    if (m.skybox) {
        u32* word0 = reinterpret_cast<u32*>(m.skybox);
        u32* table = p32_widen<u32>(*word0);
        // A skybox already on the copy is skipped, as its slot 1 was replaced earlier. Otherwise
        // eight words are copied and the object's first word is redirected; stage_release_skybox
        // then reaches the host's free entry through slot 1.
        if (table && table != vx_stage_seat_words.skybox_copy) {
            std::memcpy(vx_stage_seat_words.skybox_copy, table, sizeof vx_stage_seat_words.skybox_copy);
            vx_stage_seat_words.skybox_copy[1] = host_model_free_entry();
            *word0 = p32_narrow(vx_stage_seat_words.skybox_copy);
            skybox = "given the ROM's D0 at slot 1 (cdecl face)";
        } else {
            skybox = "no table to copy, left alone";
        }
    }

    int given = 0;
    // Without a class table (no area has a transformer, or the first one
    // carries none) there is nothing to copy, and no transformer is pointed at
    // an unfilled copy.
    if (m.transformers) {
        const u32 areas = stage_level_area_count();
        u32 class_table = 0;
        const u32 k = m.transformer_stride;
        // Takes the class table from the first area whose transformer has a nonzero table word.
        // The stride counts array elements: with a stride of 3, area 2 would be read at index 6.
        for (u32 a = 0; a < areas && !class_table; ++a)
            if (m.transformers[a * k]) class_table = *p32_widen<u32>(m.transformers[a * k]);
        // If the table found is the copy itself, it was filled by an earlier pass and is kept as
        // it is.
        if (class_table && class_table != p32_narrow(vx_stage_seat_words.transformer_copy)) {
            vx_stage_seat_words.transformer_copy[0] = p32_widen<u32>(class_table)[0];
            vx_stage_seat_words.transformer_copy[1] = host_transformer_free_entry();
        }
        for (u32 a = 0; a < areas && class_table; ++a) {
            if (!m.transformers[a * k]) continue;
            u32* t = p32_widen<u32>(m.transformers[a * k]);
            // Only transformers of the same class, or ones already redirected, get the copy;
            // another class's slot 0 would not match it.
            if (*t == class_table || *t == p32_narrow(vx_stage_seat_words.transformer_copy)) {
                *t = p32_narrow(vx_stage_seat_words.transformer_copy);
                ++given;
            } else {
                std::fprintf(stderr,
                             "[stage] slot 3: area %u's transformer %p carries vtable %p, not the class's %p -- left alone, and the ROM's slot-1 read will say what it is\n",
                             a, static_cast<void*>(t), reinterpret_cast<void*>(static_cast<uintptr_t>(*t)),
                             reinterpret_cast<void*>(static_cast<uintptr_t>(class_table)));
            }
        }
    }

    const char* pool = "already absent";
    // With the word at 0, stage_wipe_pool_destroy returns early during the teardown and the pool
    // survives. The next Stage's slot 0 puts it back.
    if (game_fader_wipe_pool_word() != 0) {
        vx_stage_seat_words.pool_holder = game_fader_wipe_pool_word();
        game_fader_wipe_pool_word() = 0;
        pool = "withdrawn (the port's, not the Stage's)";
    }
    // Read before the teardown, which frees the file and nulls the mesh's pointer. Afterwards the
    // address serves just as the key that level_kcl_forget looks up.
    void* kcl = m.collision_world ? collision_world_file_data(m.collision_world) : nullptr;
    std::fprintf(stderr,
                 "[stage] slot 3: the ROM's Stage::CleanupResources is tearing the Stage %p down (skybox %s; %d area transformer(s) given the ROM's D0 at slot 1; fader-wipe pool %s; level KCL %p)\n",
                 self, skybox, given, pool, kcl);
    const s32 r = Stage_CleanupResources(stage);
    const bool dropped = kcl && level_kcl_forget(kcl) != 0;
    std::fprintf(stderr,
                 "[stage] slot 3: Stage::CleanupResources returned %d; the KCL image went back through the ROM's own Deallocate%s\n",
                 r, dropped ? " and its LoadFile row is dropped" : "");
    return r;
}

// Returns a reference, so the build and the destructors assign the current Stage through it.
Stage*& stage_current_slot() { return vx_stage_seat_words.current; }

bool stage_slot3_trap_set() { return slot3_trap_switch(); }

void stage_slot3_at_exit() {
    if (!stage_current_slot()) {
        std::fputs("[stage-slot3] no Stage to dispatch on\n", stderr);
        return;
    }
    std::fprintf(stderr, "[stage-slot3] dispatching _ZTV5Stage[3] on %p (%s)\n", static_cast<void*>(stage_current_slot()),
                 slot3_trap_switch() ? "VORNAX_STAGE_SLOT3_TRAP: the named abort" : "the ROM's body");
    g_at_exit_running = true;
    // Goes through the object's table rather than calling the method, so it reaches whatever slot
    // 3 holds. The casts climb to fBase_c one base at a time. The flag around the call gets it
    // past the crossing test in CleanupInCrossing, though the trap switch still stops it there.
    const s32 r = slot_call<CleanupResources>(static_cast<fBase_c*>(static_cast<dScene_c*>(stage_current_slot())));
    g_at_exit_running = false;
    std::fprintf(stderr, "[stage-slot3] Stage::CleanupResources returned %d\n", r);
}
