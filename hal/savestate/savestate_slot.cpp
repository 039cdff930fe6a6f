// The in-memory slot, the guard bracket and the status line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/menu/waiting_screen.h"
#include "hal/ipc/boot2_ipc.h"
#include "hal/memory/host_arena.h"
#include "hal/online/wm_arm7.h"
#include "hal/savestate/savestate.h"
#include "hal/savestate/savestate_internal.h"
#include "hal/savestate/savestate_services.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_consumer.h"
#include "hal/sdat/sseq.h"
#include "hal/threads/timer0.h"
#include "host/settings/env_switch.h"
#include "platform/background_copy.h"
#include "qvo/io/io.h"

namespace {

constexpr int kStatusFrames = 120;

// The three buffers come from malloc and belong to the slot. full stays false until a save has
// succeeded, and a later save replaces the whole struct in one assignment.
struct Slot {
    u8* arena = nullptr;
    std::size_t arena_size = 0;
    u32 cursor = 0;
    u8* image = nullptr;
    std::size_t image_size = 0;
    u8* hw = nullptr;
    std::size_t hw_size = 0;
    bool full = false;
};
Slot g_slot;

SavestateHook* g_before = nullptr;
SavestateHook* g_after = nullptr;
// The refusal texts reach 67 characters.
char g_status[72] = "";

}  // namespace

// A zero base, or an end not above it, returns the struct as constructed, and callers take a null
// base to mean no arena. The same test keeps end - base from wrapping below zero.
SavestateArena savestate_arena() {
    SavestateArena a;
    const u32 base = host_arena_base(), end = host_arena_high();
    if (base == 0 || end <= base) return a;
    a.base = reinterpret_cast<u8*>(static_cast<std::uintptr_t>(base));
    a.size = end - base;
    a.cursor = host_arena_low();
    return a;
}

u8* savestate_image() { return vornax_qvstate_begin; }
std::size_t savestate_image_size() { return static_cast<std::size_t>(vornax_qvstate_end - vornax_qvstate_begin); }

void savestate_set_guard_hooks(SavestateHook* before, SavestateHook* after) {
    g_before = before;
    g_after = after;
}

// The hooks run only when the switch is set and a before hook is registered. The result must reach
// savestate_guard_after, so that the after hook runs only for a restore whose before hook ran. The
// switch is read once, on the first call.
int savestate_guard_before() {
    static const bool no_rollguard = switch_present("VORNAX_SS_NO_ROLLGUARD");
    if (!no_rollguard || !g_before) return 0;
    std::fputs("[savestate] VORNAX_SS_NO_ROLLGUARD=1: the one-shot guards will NOT roll back with what they guard\n",
               stderr);
    g_before();
    return 1;
}

void savestate_guard_after(int armed) {
    if (armed && g_after) g_after();
}

void savestate_status_message(const char* text) {
    // Text longer than 71 characters is cut to fit, and null becomes an empty line.
    std::snprintf(g_status, sizeof g_status, "%s", text ? text : "");
    notice_post(g_status, kStatusFrames);
}

const char* savestate_status_text() { return g_status; }

// Returns 1 when the slot holds the new state and 0 when nothing was saved. All three buffers are
// allocated before the old slot is touched, so a save that runs out of memory leaves the earlier
// one loadable.
int savestate_save_memory() {
    const SavestateArena a = savestate_arena();
    if (!a.base) {
        std::fputs("[savestate] no arena to capture; save ignored\n", stderr);
        return 0;
    }
    const std::size_t image_size = savestate_image_size(), hw_size = io_hw_image_size();
    u8* arena = static_cast<u8*>(std::malloc(a.size));
    // malloc(0) may return null, which the check below would take for running out of memory, so an
    // empty image still asks for one byte.
    u8* image = static_cast<u8*>(std::malloc(image_size ? image_size : 1));
    u8* hw = hw_size ? static_cast<u8*>(std::malloc(hw_size)) : nullptr;
    if (!arena || !image || (hw_size && !hw)) {
        std::free(arena);
        std::free(image);
        std::free(hw);
        std::fprintf(stderr, "[savestate] out of memory (%zu + %zu + %zu bytes); save ignored\n", a.size, image_size,
                     hw_size);
        return 0;
    }
    savestate_world_take(arena, image);
    if (hw) io_hw_image_save(hw);

    // The new copy is complete by now, so the old buffers can go. On the first save these are null
    // and free does nothing.
    std::free(g_slot.arena);
    std::free(g_slot.image);
    std::free(g_slot.hw);
    g_slot = {arena, a.size, a.cursor, image, image_size, hw, hw_size, true};
    std::fprintf(stderr, "[savestate] saved: arena %zu bytes, qvstate %zu bytes, hw %zu bytes\n", a.size, image_size,
                 hw_size);
    return 1;
}

bool savestate_exists() { return g_slot.full; }

SavestateWorld savestate_world() {
    const SavestateArena a = savestate_arena();
    return {a.base, a.size, a.cursor, savestate_image(), savestate_image_size(), io_hw_image_size()};
}

namespace {
// The arena's block copy: on the copy thread when the caller asks and one
// exists, else at once.
void copy_arena(void* to, const void* from, std::size_t size, bool aside) {
    // When the background copy does not start, the same bytes are copied here, so the caller needs
    // no second path.
    if (!aside || !background_copy_start(to, from, size)) std::memcpy(to, from, size);
}
}  // namespace

// With arena_aside the arena may still be copying on return. The destination must stay allocated,
// and the arena unchanged, until savestate_world_take_end has waited.
void savestate_world_take_begin(u8* arena, u8* image, bool arena_aside) {
    const SavestateArena a = savestate_arena();
    if (a.base) copy_arena(arena, a.base, a.size, arena_aside);
    // Timer state is saved before the image is copied, so whatever the save leaves in the image is
    // part of the copy. The restore runs in the mirrored order.
    timer0_state_save();
    std::memcpy(image, savestate_image(), savestate_image_size());
}

void savestate_world_take_end() { background_copy_wait(); }

void savestate_world_take(u8* arena, u8* image) {
    savestate_world_take_begin(arena, image, false);
    savestate_world_take_end();
}

// The before hook must run while the old world is still in place, ahead of both copies. Pass the
// result to savestate_world_put_end, which waits for an arena copy still under way.
int savestate_world_put_begin(const u8* arena, const u8* image, bool arena_aside) {
    const SavestateArena a = savestate_arena();
    const int armed = savestate_guard_before();
    if (a.base) copy_arena(a.base, arena, a.size, arena_aside);
    std::memcpy(savestate_image(), image, savestate_image_size());
    timer0_state_restore();
    return armed;
}

void savestate_world_put_end(int armed, u32 cursor) {
    // The wait comes first, because the after hook and the cursor change must not meet a
    // half-copied arena.
    background_copy_wait();
    savestate_guard_after(armed);
    if (savestate_arena().base) host_arena_set_low(cursor);
}

void savestate_world_take_pages_begin() { timer0_state_save(); }

// In the page variant the caller copies the pages itself between begin and end. Timer state
// therefore comes back in the end call, once the pages are in place.
int savestate_world_put_pages_begin() { return savestate_guard_before(); }

void savestate_world_put_pages_end(int armed, u32 cursor) {
    timer0_state_restore();
    savestate_guard_after(armed);
    if (savestate_arena().base) host_arena_set_low(cursor);
}

void savestate_world_put(const u8* arena, const u8* image, u32 cursor) {
    savestate_world_put_end(savestate_world_put_begin(arena, image, false), cursor);
}

void savestate_devices_after_restore() {
    ipc_after_restore();
    wm7_after_restore();
    snd_chan_trace_reset();
    snd_pitch_dump_reset();
    snd_queue_reset();
    sdat_clear_wave_cache();
    sdat_reseat_after_restore();
}

// All the size checks come before the first write, so a refused load leaves the running world as
// it was. The slot is not consumed, and the same save can be loaded again.
int savestate_load_memory() {
    if (!g_slot.full) {
        std::fputs("[savestate] no saved state; load is a no-op\n", stderr);
        return 0;
    }
    const SavestateArena a = savestate_arena();
    if (!a.base || a.size != g_slot.arena_size) {
        std::fprintf(stderr, "[savestate] arena window changed (%zu vs saved %zu); load refused\n", a.size,
                     g_slot.arena_size);
        return 0;
    }
    if (savestate_image_size() != g_slot.image_size) {
        std::fprintf(stderr, "[savestate] qvstate section changed (%zu vs saved %zu); load refused\n",
                     savestate_image_size(), g_slot.image_size);
        return 0;
    }
    const std::size_t hw_size = io_hw_image_size();
    if (hw_size != g_slot.hw_size) {
        std::fprintf(stderr, "[savestate] hw regions changed (%u vs saved %zu); load refused\n",
                     static_cast<unsigned>(hw_size), g_slot.hw_size);
        return 0;
    }
    // World memory goes back first, then the hardware image, and then the devices are reset
    // against the restored state. The music restarts last, after the sound queue and wave cache
    // have been cleared.
    savestate_world_put(g_slot.arena, g_slot.image, g_slot.cursor);
    if (g_slot.hw_size) io_hw_image_restore(g_slot.hw);
    savestate_devices_after_restore();
    course_restore_music();
    std::fprintf(stderr, "[savestate] restored: arena %zu bytes, qvstate %zu bytes, hw %zu bytes, audio reset\n",
                 g_slot.arena_size, g_slot.image_size, g_slot.hw_size);
    return 1;
}

// The result is a bit set: 1 for the image, 2 for the arena, 0 for neither. Both ranges leave out
// their end, so an address exactly at base + size does not count.
int savestate_classify(const void* address) {
    const auto* p = static_cast<const u8*>(address);
    int verdict = 0;
    if (p >= savestate_image() && p < savestate_image() + savestate_image_size()) verdict |= 1;
    const SavestateArena a = savestate_arena();
    if (a.base && p >= a.base && p < a.base + a.size) verdict |= 2;
    return verdict;
}

void* savestate_world_player() {
    const u32* table = data_0209f394();
    // Entry 0 is the player. The stored word is 32 bits wide, so savestate_pointer turns it into a
    // host pointer.
    return table ? savestate_pointer(table[0]) : nullptr;
}

void* savestate_world_camera() {
    const u32* word = data_0209f318();
    return word ? savestate_pointer(*word) : nullptr;
}
