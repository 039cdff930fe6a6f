// The console's idle wait. The main thread ends a frame by sleeping; the idle
// thread then halts, and each halt is one emulated video frame: the online
// pump and the host frame pump run, the vertical blank is delivered, sleepers on
// the vertical-blank queue are woken, and a wait that has lasted long enough
// ends in the starvation wake that starts the next frame.
#include <cstdio>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/boot2_thread_internal.h"
#include "hal/threads/irq.h"
#include "hal/threads/threads_services.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"

namespace {

struct IdleWaitHost {
    HostFramePump frame_pump;
    int pump_suspended;
};
IdleWaitHost g_host = {};

// The wait's counters travel with the game's state, in a band of the console
// memory image.
struct IdleWait {
    u32 halts;         // since the last wake
    u32 owed;          // vertical blanks delivered while the frame-wait flag was raised
    u32 ended_after;   // the halt count of the wait that just ended
};
}  // namespace

VX_IMAGE_BAND_OBJECT(IdleWait, vornax_band_idle_wait, 16);

namespace {

IdleWait& g_wait = vornax_band_idle_wait;

bool sw_vblframe() {
    static const bool on = switch_default_on("VORNAX_DET_VBLFRAME");
    return on;
}
bool sw_framewait() {
    static const bool on = switch_default_on("VORNAX_DET_FRAMEWAIT");
    return on;
}
bool sw_owed1() {
    static const bool on = switch_default_on("VORNAX_DET2_OWED1");
    return on;
}
bool sw_wide_starve() {
    static const bool on = switch_nonempty("VORNAX_R3E_WIDE_STARVE") && switch_zero_off("VORNAX_R3E_WIDE_STARVE");
    return on;
}

bool online_pump_active() { return comms_sleep_pump_get() != nullptr && g_host.pump_suspended == 0; }

u32 divider_or_one() {
    u32 divider = game_frame_divider();
    return divider >= 1 && divider <= 8 ? divider : 1;
}

void deliver_vblank() {
    ThreadCounters& c = thread_counters_mutable();
    if (!irq_handler_installed(0)) return;
    irq_if_raise(kIrqVBlank);
    ++c.vbl_enter;
    if (data_0209d4f0()) ++g_wait.owed;
    irq_in_interrupt_raise();
    irq_dispatch(0);
    irq_in_interrupt_lower();
    irq_if_clear(kIrqVBlank);
    ++c.vbl_dispatch;
    // The switch the handler asked for happens at its return.
    bool det3 = sw_det3();
    if (det3 || sw_det2_irqdefer()) {
        const IrqHooks& hooks = irq_hooks();
        if (hooks.pending && hooks.pending()) {
            if (det3) ++c.deferred;
            data_020a6134().pending = 0;
            func_02057f54();
        }
    }
}

}  // namespace

void idle_wait_boot() { g_wait.halts = 0; }

void thread_set_frame_pump(HostFramePump pump) { g_host.frame_pump = pump; }

void thread_suspend_pump(int flag) { g_host.pump_suspended = flag; }

void halt_counters_reset() {
    g_wait.halts = 0;
    g_wait.owed = 0;
}

u32 halt_counter() { return g_wait.halts; }
u32 owed_vblank_counter() { return g_wait.owed; }

void idle_halt_step() {
    thread_boot();
    ThreadCounters& c = thread_counters_mutable();
    ++c.halts;

    bool end_now = false;
    if (online_pump_active()) {
        ++c.pump;
        if (comms_sleep_pump_get()(g_wait.halts) != 0) end_now = true;
    }
    if (g_host.frame_pump && data_0209d4f0()) {
        ++c.framepump;
        g_host.frame_pump(g_wait.halts);
    }
    if (!sw_vblframe() || data_0209d4f0()) deliver_vblank();

    OsThreadQueue& vblank_queue = data_0209d4fc();
    if (vblank_queue != 0) {
        ++c.vbl_wakes;
        g_wait.halts = 0;
        thread_trace("halt: d4fc=%04x -> OS_WakeupThread", vblank_queue);
        OS_WakeupThread(&vblank_queue);
        return;
    }

    bool ends = false;
    if (data_0209d4f0() && sw_framewait()) {
        if (g_wait.owed >= divider_or_one() + (sw_owed1() ? 1 : 0)) {
            ends = true;
            g_wait.ended_after = g_wait.halts;
            g_wait.halts = 0;
            g_wait.owed = 0;
        }
    } else if (end_now) {
        ends = true;
        g_wait.ended_after = g_wait.halts;
    } else {
        ++g_wait.halts;
        u32 budget = online_pump_active() ? comms_sleep_turn_bound() : divider_or_one();
        if (g_wait.halts >= budget) {
            ends = true;
            g_wait.ended_after = g_wait.halts;
            g_wait.halts = 0;
        }
    }
    if (ends) thread_starve_wake();
}

void thread_starve_wake() {
    thread_boot();
    ++thread_counters_mutable().starved;
    bool woke = false;
    if (sw_wide_starve() || comms_sleep_pump_get() != nullptr) {
        for (OsThreadRecord* t = data_020a6134().list; t; t = t->next) {
            if (t->state == kOsThreadWaiting) {
                t->state = kOsThreadReady;
                woke = true;
            }
        }
    }
    OsThreadRecord* main_thread = thread_main_record();
    if (main_thread->state == kOsThreadWaiting) woke = true;
    main_thread->state = kOsThreadReady;
    thread_trace("starve: woke=%d after %u halts", woke ? 1 : 0, g_wait.ended_after);
    func_02057f54();
}

void func_02057e34(void*) {
    irq_flag_enable();
    for (;;) idle_halt_step();
}

void func_0201a4d0() { OS_SleepThread(&data_0209d4fc()); }
