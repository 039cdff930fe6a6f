/*
 * Keeps the one table of entry words a Stage is dispatched through, together with the host bodies
 * that go into it. Filling writes a named trap into the whole table first and then lays the bodies
 * for slots 0 to 17 over it, so the two words past the table go on aborting. Slot 0 boots the
 * level and hands over to the Stage, slot 3 prepares the Stage's members and runs its cleanup, and
 * slots 16 and 17 destroy it and clear the current Stage. Slots 3 and 0 also work as a pair across
 * a level change: the first withdraws the fader-wipe pool, the next boot puts it back.
 */
#include "hosting/seats/stage_seat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "hosting/seats/census.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/stage_services.h"
#include "hosting/seats/traps.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"

namespace {

using namespace slot;

StageSeat g_table;
int g_last_trap = -1;
bool g_d0_reported;
// True only during the dispatch in stage_slot3_at_exit; it lets guarded_teardown pass when no
// crossing is running.
bool g_at_exit_running;
// The wipe pool's word held over a level change, the seat copies the Stage
// hands out and the current Stage: the world's, so they live in the image.
struct StageSeatWords {
    // The skybox model's table word is pointed at this copy, so the copy has to stay in place for
    // as long as the model is used.
    u32 skybox_copy[8];
    u32 transformer_copy[2];
    // Zero when no pool is held; filled by slot 3 and emptied by slot 0 once the pool is back in
    // the game's word.
    u32 pool_holder;
    Stage* current;
};
VX_IMAGE_BAND_OBJECT(StageSeatWords, vx_stage_seat_words, 64);

fBase_c* process(void* stage) { return static_cast<fBase_c*>(stage); }
Stage* as_stage(void* self) { return static_cast<Stage*>(self); }

// Read once and kept, so the gate in guarded_teardown and the lines that report it agree for the
// whole run.
bool slot3_trap_switch() {
    static const bool on = switch_present("VORNAX_STAGE_SLOT3_TRAP");
    return on;
}

// ---- The named traps ----

[[noreturn]] void named_trap(int slot) {
    g_last_trap = slot;
    const int k = g_last_trap;
    std::fprintf(stderr, "FATAL: Stage vtable slot %d (%s) is not hosted\n", k,
                 k >= 0 && k <= 19 ? stage_slot_name(k) : kUnrecordedSlotText);
    std::fflush(stderr);
    std::abort();
}
template <int K> void named_trap_report(void*, int) { named_trap(K); }
template <int K> u32 past_table_trap(void*) { named_trap(K); }
// Slots below 18 get a trap with that slot's own signature from ProcessInterface; words 18 and 19
// have no such slot and use a plain function.
template <int K> u32 trap_word() {
    if constexpr (K < 18) {
        using S = slot_at<ProcessInterface, K>;
        return entry_word(&trap_detail::Trap<S, &named_trap_report<K>>::run);
    } else {
        return entry_word(&past_table_trap<K>);
    }
}
// The caller keeps k within 0 to 19, as there is no check here. The words are made once, because
// the probe and stage_slot_is_trapped recognise a trap by comparing against them.
u32 trap_of(int k) {
    static const u32 words[20] = {trap_word<0>(),  trap_word<1>(),  trap_word<2>(),  trap_word<3>(),  trap_word<4>(),
                                  trap_word<5>(),  trap_word<6>(),  trap_word<7>(),  trap_word<8>(),  trap_word<9>(),
                                  trap_word<10>(), trap_word<11>(), trap_word<12>(), trap_word<13>(), trap_word<14>(),
                                  trap_word<15>(), trap_word<16>(), trap_word<17>(), trap_word<18>(), trap_word<19>()};
    return words[k];
}

// ---- Slot bodies ----

s32 slot0(void* self) {
    // A held pool goes back only while the game's word is zero, so a pool already set there is not
    // overwritten. This comes before the level boot and the hand-off, so that both run with the
    // pool in place.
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
    // Stored before the hand-off, so that code running from there on can get this boot's record
    // from level_boot_result.
    level_boot_result_store(level_boot(collider, spawn));
    const s32 r = Stage_InitHandoff(as_stage(self));
    // A result of -2 is turned into 1, and other values, 0 included, pass unchanged.
    // stage_slot0_rom_probe uses the same -2 for "did not run".
    return r == -2 ? 1 : r;
}

// Only the low byte decides: 0x100 would count as false, 0x101 as true.
bool slot1(void* self) { return static_cast<u8>(Stage_BeforeInitResources(as_stage(self))) != 0; }

s32 guarded_teardown(void* self);

s32 slot6(void* self) { return Stage_Frame(as_stage(self)); }
// During the interlude dScene_c's check is not asked at all, so the Stage's behaviour keeps
// running while stage_frame_render returns early.
bool slot7(void* self) {
    if (starsel_interlude_running()) return true;
    return static_cast<dScene_c*>(self)->BeforeBehavior();
}
s32 slot9(void* self) {
    static const bool host = switch_present("VORNAX_STAGE_SLOT9_HOST");
    if (host) return 1;
    return Stage_Render(as_stage(self));
}

// Destroying a Stage that is no longer the current one leaves the newer one registered. Only the
// address is compared, so slot17 can call this after the storage has been returned.
void forget_if_current(void* self) {
    if (self && self == stage_current_slot()) {
        stage_current_slot() = nullptr;
        std::fprintf(stderr, "[stage] the Stage %p is destroyed; the port holds no Stage until the next level boot builds one\n",
                     self);
    }
}
void destroy(Stage* stage) { Stage_Dtor(stage); }
void* slot16(void* self, u32 ignored) {
    std::fprintf(stderr, "[stage] slot 16: ~Stage (D1) is running on %p -- the ROM's own teardown is destroying the Stage\n",
                 self);
    void* r = census_wrapper<&destroy>(self, ignored);
    forget_if_current(self);
    return r;
}
void* slot17(void* self) {
    if (!g_d0_reported) {
        g_d0_reported = true;
        std::fputs("[stage] slot 17: ~Stage (D0) is running -- the Stage is being deleted and its storage returned.\n",
                   stderr);
    }
    void* r = deleting_destructor<&destroy>(self);
    forget_if_current(self);
    return r;
}

// Goes on only when the trap switch is unset and either a crossing or the exit dispatch is
// running. The switch wins over both: with it set, even stage_slot3_at_exit ends in the abort.
// named_trap does not return, so no member is touched on that path.
s32 guarded_teardown(void* self) {
    const bool trap = slot3_trap_switch();
    if (trap || (!crossing_running() && !g_at_exit_running)) {
        if (!trap)
            std::fputs("[stage] slot 3 was dispatched outside the level-to-scene crossing (a pending scene this build cannot cross to, or no crossing ran): the port cannot follow the ROM's teardown from here\n",
                       stderr);
        named_trap(3);
    }
    Stage* stage = as_stage(self);
    const StageMembers m = stage_members(stage);

    const char* skybox = "absent";
    if (m.skybox) {
        u32* word0 = reinterpret_cast<u32*>(m.skybox);
        u32* table = p32_widen<u32>(*word0);
        // A model already on the copy is skipped, as copying would only read the copy back into
        // itself. Otherwise eight words are taken, so the source table must be at least that long,
        // and word 1 is replaced after the copy or it would be overwritten. The source table
        // itself stays unchanged.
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
        // The stride counts words: with a stride of 3, area 2's transformer is at index 6. The
        // search stops at the first transformer whose table word is not zero.
        const u32 k = m.transformer_stride;
        for (u32 a = 0; a < areas && !class_table; ++a)
            if (m.transformers[a * k]) class_table = *p32_widen<u32>(m.transformers[a * k]);
        if (class_table && class_table != p32_narrow(vx_stage_seat_words.transformer_copy)) {
            vx_stage_seat_words.transformer_copy[0] = p32_widen<u32>(class_table)[0];
            vx_stage_seat_words.transformer_copy[1] = host_transformer_free_entry();
        }
        for (u32 a = 0; a < areas && class_table; ++a) {
            if (!m.transformers[a * k]) continue;
            u32* t = p32_widen<u32>(m.transformers[a * k]);
            // Transformers already on the copy are accepted and counted too; one with a different
            // table keeps it and is only reported.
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
    // Withdrawn before the cleanup, which then finds zero in the game's word. If the word is
    // already zero, pool_holder is not touched, so a pool held from earlier is not lost.
    if (game_fader_wipe_pool_word() != 0) {
        vx_stage_seat_words.pool_holder = game_fader_wipe_pool_word();
        game_fader_wipe_pool_word() = 0;
        pool = "withdrawn (the port's, not the Stage's)";
    }
    // Taken before the cleanup, while the collision world can still be asked; afterwards it serves
    // only as the address given to level_kcl_forget.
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

void fill_table() {
    // Traps go in first, so a slot without a line below aborts with its name when dispatched.
    for (int k = 0; k < 20; ++k) g_table.word[k] = trap_of(k);
    g_table.put<InitResources>(&slot0);
    g_table.put<BeforeInitResources>(&slot1);
    // A scratch seat, from which only words 2, 13 and 14 are taken. These and dscene_seat's words
    // are copied by value, so later changes to their sources do not reach this table.
    ProcessSeat shared{};
    scene_base_slots_into(shared);
    g_table.word[2] = shared.word[2];
    g_table.put<CleanupResources>(&guarded_teardown);
    g_table.word[4] = dscene_seat().word[4];
    g_table.word[5] = dscene_seat().word[5];
    g_table.put<Behavior>(&slot6);
    g_table.put<BeforeBehavior>(&slot7);
    g_table.put<AfterBehavior>(empty<AfterBehavior>);
    g_table.put<Render>(&slot9);
    g_table.put<BeforeRender>(entry<BeforeRender, &dScene_c::BeforeRender>);
    g_table.put<AfterRender>(empty<AfterRender>);
    g_table.put<OnPendingDestroy>(empty<OnPendingDestroy>);
    g_table.word[13] = shared.word[13];
    g_table.word[14] = shared.word[14];
    g_table.put<OnHeapCreated>(returns<OnHeapCreated, true>);
    g_table.put<CompleteDestructor>(&slot16);
    g_table.put<DeletingDestructor>(&slot17);
}

void seat_probe_rows() {
    for (int k = 0; k < 20; ++k)
        std::fprintf(stdout, "[stage-seat] slot %2d %-22s %s\n", k, stage_slot_name(k),
                     g_table.word[k] == trap_of(k) ? "TRAP" : "SEATED");
}


}  // namespace

const StageSeat& stage_table() { return g_table; }

const char* stage_slot_name(int slot) {
    static const char* const names[20] = {
        "InitResources", "BeforeInitResources", "AfterInitResources", "CleanupResources",
        "BeforeCleanupResources", "AfterCleanupResources", "Behavior", "BeforeBehavior", "AfterBehavior", "Render",
        "BeforeRender", "AfterRender", "OnPendingDestroy", "Virtual34", "Virtual38", "OnHeapCreated", "~Stage (D1)",
        "~Stage (D0)", "(past the table)", "(past the table)"};
    return slot >= 0 && slot < 20 ? names[slot] : kUnrecordedSlotText;
}

Stage*& stage_current_slot() { return vx_stage_seat_words.current; }

void stage_table_fill() { fill_table(); }

// Above level 1 this changes the live table: slots 3, 16 and 17 stay trapped after the return,
// until stage_table_fill runs again.
void stage_seat_probe(long level) {
    seat_probe_rows();
    if (level > 1) {
        std::fputs("[stage-seat] NEGATIVE CONTROL: slots 3/16/17 put back on the trap\n", stdout);
        for (int k : {3, 16, 17}) g_table.word[k] = trap_of(k);
        seat_probe_rows();
    }
    const bool trap = slot3_trap_switch();
    std::fprintf(stdout,
                 "[stage-seat] slot 3 gate: VORNAX_STAGE_SLOT3_TRAP %s, so a dispatch from the level-to-scene crossing reaches %s\n",
                 trap ? "SET" : "unset", trap ? "the named abort" : "the ROM's Stage::CleanupResources");
}

// A number outside 0 to 19 answers false, not an error.
bool stage_slot_is_trapped(int slot) { return slot >= 0 && slot < 20 && g_table.word[slot] == trap_of(slot); }

void stage_slot3_at_exit() {
    if (!stage_current_slot()) {
        std::fputs("[stage-slot3] no Stage to dispatch on\n", stderr);
        return;
    }
    std::fprintf(stderr, "[stage-slot3] dispatching _ZTV5Stage[3] on %p (%s)\n", static_cast<void*>(stage_current_slot()),
                 slot3_trap_switch() ? "VORNAX_STAGE_SLOT3_TRAP: the named abort" : "the ROM's body");
    g_at_exit_running = true;
    // Dispatched through the slot, so guarded_teardown's checks and preparation apply. Nothing
    // here destroys the Stage or clears stage_current_slot.
    const s32 r = slot_call<CleanupResources>(process(stage_current_slot()));
    g_at_exit_running = false;
    std::fprintf(stderr, "[stage-slot3] Stage::CleanupResources returned %d\n", r);
}

