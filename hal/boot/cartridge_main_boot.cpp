// The pieces of the game's boot that the game init head and tail call: the
// display, VRAM and 3D reset, and the proof that a console thread can be
// created, entered, put to sleep and woken.
#include <cstdio>
#include <cstring>

#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_services.h"
#include "hal/cartridge/card.h"
#include "hal/boot/crash.h"
#include "hal/memory/memory_helpers.h"
#include "hal/threads/os_thread.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/boot/cartridge_main.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

namespace {

// The mirror of the VRAM bank controls the game wrote: the world's, so it
// travels with the image.
struct VramControlMirror {
    // Both vram_control_reset and game_init_graphics_clear zero the whole mirror, so code that
    // reads it after either call starts from "no bank assigned by the game".
    u8 bytes[kVramControlMirrorBytes];
};
VX_IMAGE_BAND_OBJECT(VramControlMirror, vx_vram_control_mirror, 32);

constexpr u32 kPowCnt1 = 0x04000304;
constexpr u32 kDispstat = 0x04000004;
constexpr u32 kDispcntA = 0x04000000;
constexpr u32 kMasterBright = 0x0400006C;
constexpr u32 kDisp3dCnt = 0x04000060;

// Bits are only ever added here: the register is read back first, so engines that are already
// powered stay on.
void powcnt_or(u32 bits) { io_write(kPowCnt1, (io_read(kPowCnt1, 2) | bits) & 0xFFFF, 2); }

// Steps in 32-bit words, so `bytes` should be a multiple of 4; 96 gives 24 writes, the last at
// address + 92.
void clear_registers(u32 address, u32 bytes) {
    for (u32 at = 0; at < bytes; at += 4) io_write(address + at, 0, 4);
}

// Writes a 2x2 matrix in 8.8 fixed point, where 0x100 is 1.0, followed by a zero reference point.
// A layer left with an all-zero matrix would show one texel everywhere.
void identity_affine(u32 base) {
    io_write(base, 0x100, 2);
    io_write(base + 2, 0, 2);
    io_write(base + 4, 0, 2);
    io_write(base + 6, 0x100, 2);
    io_write(base + 8, 0, 4);
    io_write(base + 12, 0, 4);
}

// ---- The thread-creation proof ----

struct Probe {
    // The probe thread sleeps on this queue, and thread_create_proof wakes it through the same
    // queue.
    OsThreadQueue queue;
    bool entered, slept, woken;
};
Probe g_probe = {};
// The thread is given the end of this array as its stack top, because the stack grows downward.
alignas(16) u8 g_probe_stack[2048];

// `slept` has to be set before the sleep call, since nothing after it runs until a wake. `woken`
// therefore proves that the thread resumed where it had stopped.
void probe_entry(void*) {
    g_probe.entered = true;
    g_probe.slept = true;
    OS_SleepThread(&g_probe.queue);
    g_probe.woken = true;
}

}  // namespace

u8* vram_control_mirror() { return vx_vram_control_mirror.bytes; }

void vram_control_reset() {
    // Seven byte registers, 0x04000240 to 0x04000246. The next byte, 0x04000247, controls shared
    // work RAM and is left alone; the 16-bit write below covers the last two banks at 0x248 and
    // 0x249.
    for (u32 bank = 0; bank < 7; ++bank) io_write(0x04000240 + bank, 0, 1);
    io_write(0x04000248, 0, 2);
    std::memset(vx_vram_control_mirror.bytes, 0, sizeof vx_vram_control_mirror.bytes);
}

void game_init_display_reset() {
    powcnt_or(0x8000);
    powcnt_or(0x020E);
    powcnt_or(0x0001);
    vram_control_reset();
    io_write(kDispstat, 0, 2);
    io_write(kDispcntA, 0, 4);
    // The range ends before 0x04000068, so it takes in the 3D control register at 0x04000060 but
    // not the master brightness at 0x0400006C, which needs its own write.
    clear_registers(0x04000008, 96);
    io_write(kMasterBright, 0, 2);
    clear_registers(0x04001000, 112);
    // Must follow the two clears, which have just zeroed these four matrices along with everything
    // else in their ranges.
    for (u32 base : {0x04000020u, 0x04000030u, 0x04001020u, 0x04001030u}) identity_affine(base);
}

void game_init_graphics_clear() {
    powcnt_or(0x020E);
    io_write(kDispstat, io_read(kDispstat, 2) | 0x8, 2);
    // 511 is nine set bits, one for each VRAM bank. The banks must be back with the LCD controller
    // before the fill, because 0x06800000 is the window through which it sees them.
    GX::ReturnBanksToLcdc(511);
    Memory::Fill32(0, reinterpret_cast<void*>(std::uintptr_t{0x06800000}), 0xA4000);
    std::memset(vx_vram_control_mirror.bytes, 0, sizeof vx_vram_control_mirror.bytes);
    // The word 192 puts each sprite's y coordinate at 192, just below the last visible line (191),
    // so no stale sprite shows. 1024 bytes are 128 entries of 8 bytes.
    Memory::Fill32(192, reinterpret_cast<void*>(std::uintptr_t{0x07000000}), 1024);
    Memory::Fill32(0, reinterpret_cast<void*>(std::uintptr_t{0x05000000}), 1024);
    graphics_pointers_clear();
    game_init_3d_defaults();
}

void game_init_3d_defaults() {
    g3_default_state();
    display_fade_mode_set(3);
    texture_palette_banks_set(0x30);
    io_write(kDisp3dCnt, (io_read(kDisp3dCnt, 2) & ~0x3000u) | 0x4, 2);
    io_write(0x04000340, 0, 2);
    io_write(kDisp3dCnt, io_read(kDisp3dCnt, 2) | 0x8, 2);
    g3_clear_tables(0x7FFF);
    // Both 3D engines must be powered by now, or the boot halts here. game_init_graphics_clear
    // sets the power bits before it calls this; another caller has to have done the same.
    if (g3_readiness_word(0) == 0 || g3_readiness_word(1) == 0) Crash();
    s32* camera = game_camera_matrix();
    s32* inverse = game_camera_matrix_inverse();
    static constexpr s32 kIdentityRows[3][3] = {{0x1000, 0, 0}, {0, 0x1000, 0}, {0, 0, 0x1000}};
    // The 4x3 matrix is stored row by row in 20.12 fixed point, 0x1000 being 1.0: row 1, column 1
    // lands at index 4. Indices 9 to 11 are the translation row, zeroed below.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) camera[r * 3 + c] = kIdentityRows[r][c];
    for (int c = 0; c < 3; ++c) camera[9 + c] = 0;
    // The identity is its own inverse, so a copy of the 12 words is enough.
    std::memcpy(inverse, camera, 12 * sizeof(s32));
}

// Exercises the card library's worker record. If the card library has already created that thread,
// it is tested as it stands; otherwise a probe thread is created in the same record.
void thread_create_proof() {
    if (!switch_present("VORNAX_THREAD_CREATE_PROOF")) return;
    thread_boot();
    // Taken after thread_boot, so the comparison at the end counts only what the proof itself
    // caused.
    const ThreadCounters before = thread_counter_values();
    OSThreadInfo& manager = data_020a6134();
    OsThreadRecord* thread = card_worker_thread(card_state());
    // The id is range-checked before it indexes the table, and the slot must point back to this
    // very record; a leftover id alone does not count as created.
    const bool card_created = thread->id < kOsThreadMax && manager.table[thread->id].get() == thread;
    const char* creator = card_created ? "func_0206002c" : "thread_create_proof";
    u32 want_pc4 = 0;
    if (!card_created) {
        g_probe = Probe{};
        func_02058200(thread, &probe_entry, nullptr, g_probe_stack + sizeof g_probe_stack, sizeof g_probe_stack, 4);
        want_pc4 = p32_narrow(reinterpret_cast<const void*>(&probe_entry)) + 4;
    } else {
        want_pc4 = p32_narrow(reinterpret_cast<const void*>(&card_task_loop)) + 4;
    }
    // Asked again because the probe branch may have registered the record since the first check.
    const bool created = thread->id < kOsThreadMax && manager.table[thread->id].get() == thread;
    const u32 want_lr = p32_narrow(reinterpret_cast<const void*>(&thread_exit));
    // The lowest and highest words of the stack hold the guards. They are read only for a created
    // thread, whose stack addresses are filled in.
    const u32 bottom_guard = created ? *p32_widen<const u32>(thread->stack_bottom) : 0;
    const u32 top_guard = created ? *p32_widen<const u32>(thread->stack_top - 4) : 0;
    std::fprintf(stderr,
                 "[thrc] CREATED by %s: id=%u prio=%u stack=[%08x,%08x) top=%08x guards=%08x/%08x pc4=%08x(want %08x) lr=%08x(want %08x) slot=%d rung1=%s\n",
                 creator, thread->id, thread->priority, thread->stack_bottom, thread->stack_top, thread->stack_top,
                 bottom_guard, top_guard, thread->pc_plus_4, want_pc4, thread->lr, want_lr,
                 created ? static_cast<int>(thread->id) : -1, card_created ? "card" : "probe");

    const u32 state_before = thread->state;
    bool entered = false, slept = false, woken = false;
    // The card's own thread waits for a task: each wake runs it once more until
    // it sleeps again, which a switch to it shows.
    if (created) {
        const u64 switches_before = thread_counter_values().switches;
        OS_WakeupThreadDirect(thread);
        // The probe's flags say nothing about the card's thread, so for that one a rise in the
        // switch count stands as the evidence that it ran.
        entered = card_created ? thread_counter_values().switches > switches_before : g_probe.entered;
        slept = thread->state == kOsThreadWaiting;
        const u64 switches_slept = thread_counter_values().switches;
        if (card_created)
            OS_WakeupThreadDirect(thread);
        else
            OS_WakeupThread(&g_probe.queue);
        woken = card_created ? thread_counter_values().switches > switches_slept : g_probe.woken;
    }
    const u32 state_after = thread->state;
    const ThreadCounters after = thread_counter_values();
    std::fprintf(stderr,
                 "[thrc] PROOF created=%d entered=%d slept=%d woken=%d adopted=%llu entries=%llu switches=%llu rejected=%llu nocreate=%llu state_before=%u state_after=%u parked=%08x VERDICT %s\n",
                 created, entered, slept, woken, static_cast<unsigned long long>(after.adopted),
                 static_cast<unsigned long long>(after.entered), static_cast<unsigned long long>(after.switches),
                 static_cast<unsigned long long>(after.rejected), static_cast<unsigned long long>(after.nocreate),
                 state_before, state_after, p32_narrow(thread), !created ? "NOT-CREATED" : entered ? "THREAD-RAN" : "NOT-ENTERED");
    // If the wakes moved any of these counters, the record is set back to waiting and the
    // manager's current thread is worked out again, so that the boot continues without the tested
    // thread being runnable.
    if (after.switches != before.switches || after.entered != before.entered || after.adopted != before.adopted) {
        thread->state = kOsThreadWaiting;
        thread_resync_current();
        std::fprintf(stderr, "[thrc] control: card thread put back to not-runnable, manager current repaired\n");
    }
}
