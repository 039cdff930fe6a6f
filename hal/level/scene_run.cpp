// The scene runs: the headless loop with a frame budget and the windowed run
// until the window closes, both ending with the end-of-run report; the touch
// and key publication of a scene frame and the seeding of the minigames'
// random numbers.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "diag/perf/perf_trace.h"
#include "hal/boot/cartridge_main.h"
#include "host/frame/stats/stats_services.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/sdat/sound.h"
#include "render/picture/picture_geometry.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/os_thread.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/pacer.h"
#include "host/frame/quit_message.h"
#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/window/window.h"
#include "src/framework/heap.h"
#include "host/startup/session.h"
#include "host/frame/world/world_render.h"

namespace {

u16 g_scene_keys = 0;
// Counts the headless frames that ended in the game's own sleep, for the summary that
// scene_loop_headless prints when its loop is done.
int g_rom_sleep_frames = 0;

// Takes the last pointer by reference and updates it, so a change is reported once, at the first
// checkpoint that sees it. The headless loop checks before and after the sleep, which tells a heap
// switched during the step from one switched while the loop slept.
void heap_change(void*& last, const char* at, int frame) {
    void* now = Memory::defaultHeapPtr().get();
    if (now != last) {
        std::fprintf(stderr, "[r3g] Memory::defaultHeapPtr %p -> %p at %s, frame %d\n", last, now, at, frame);
        last = now;
    }
}

constexpr const char* kWindowTitle =
    "VORNAX   |   stylus = left mouse drag   Space jump   X punch   Ctrl crouch   |   arrows / d-pad   Enter start   |   F3 stats   F5 or Esc menu   F12 fullscreen";

}  // namespace

// Hands out a reference: scene_host_input stores the frame's keys through it, and
// scene_touch_publish reads them from the same word later in that frame.
u16& scene_key_word() { return g_scene_keys; }

// The frame foot is marked by the game's frame-wait flag, raised around the
// sleep as the level path's frame foot raises it.
void frame_foot_mark(bool on) { data_0209d4f0() = on ? 1 : 0; }

// System-clock time since its epoch in units of 100 ns, the fraction dropped: 1 microsecond gives
// 10.
u64 wall_clock_100ns() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

// Opens the frame-timing record of a scene frame: the previous frame's last
// stage is closed, and the first scene frame of the process is a milestone.
// The record's level field holds the complement of the scene number.
void scene_frame_milestone(int) { perf_frame_begin(1, ~scene_index_from_env()); }

// Boots with no window and a scale of 1, then runs exactly the budgeted number of frames. A
// nonzero boot result is returned as it is, before any frame or report; otherwise the report's
// result is returned.
int scene_loop_headless() {
    if (const int r = scene_boot(nullptr, 1)) return r;
    frame_crosscheck_begin("scene loop (headless)");
    const bool rom_sleep = rom_loop_enabled() != 0;
    if (rom_sleep) {
        std::fputs("[r3g] the scene loop honours VORNAX_ROM_LOOP: phase 7 of every frame below is the ROM's own sleep, and IRQ::VBlankHandler's wake is what ends the frame\n",
                   stderr);
        frame_foot_census("the scene loop's first frame foot", 0);
    }
    const long budget = scene_frame_budget();
    // The baseline is read after the boot, so the heap the boot itself installed is not reported
    // as a change.
    void* heap = Memory::defaultHeapPtr().get();
    for (long i = 0; i < budget; ++i) {
        scene_step(static_cast<int>(i), 1);
        editor_channel_pump();
        frame_crosscheck_tick();
        // Without the game's sleep the frame ends here and the next one starts at once; nothing
        // paces this loop.
        if (!rom_sleep) continue;
        frame_foot_mark(true);
        frame_foot_census("the scene frame foot", static_cast<int>(i));
        heap_change(heap, "the scene frame foot", static_cast<int>(i));
        ++g_rom_sleep_frames;
        // The step last set this phase word to 0x17. It has to read 7 while the loop sleeps, and
        // the next full step sets it to 2 again.
        data_0209d50c() = 7;
        scene_loop_count_sleep();
        ProcessManager::WaitForNextFrame();
        heap_change(heap, "the scene frame foot, after the ROM's sleep", static_cast<int>(i));
        frame_foot_mark(false);
    }
    if (rom_sleep) {
        frame_foot_census("the scene loop's last frame foot", static_cast<int>(budget));
        std::fprintf(stderr, "[r3g] G1: phase 7 was the ROM's own sleep on %d of %d scene frames (VORNAX_ROM_LOOP)\n",
                     g_rom_sleep_frames, static_cast<int>(budget));
        u32 phase17 = 0, phase7 = 0;
        int phase6 = 0;
        scene_loop_phase_counts(&phase17, &phase7, &phase6);
        std::fprintf(stderr, "[loopin2] scene loop: phase 0x17 func_02023498 %u call(s), phase 7 func_0201a4bc %u call(s), %d frame(s) of the ROM's phase-6 account\n",
                     phase17, phase7, phase6);
        const SceneRunCounters& c = scene_run_counters();
        std::fprintf(stderr,
                     "[r3g] G2(a): graphics-block face entries by slot 0/1/2/3 = %u/%u/%u/%u, entered with the WRONG block %u time(s). Slots 2 and 3 are what the ROM's own func_02019144 and func_02019100 dispatch from inside IRQ::VBlankHandler; slot 0 is func_02019390's, which this port calls at phase 2 itself.\n",
                     c.face[0], c.face[1], c.face[2], c.face[3], c.face_wrong_block);
    }
    frame_crosscheck_end();
    return scene_run_report(static_cast<int>(budget));
}

void scene_touch_publish() {
    static const bool off = switch_present("VORNAX_SCENE_NO_TOUCH");
    if (off) return;
    u16 x = 255, y = 255;
    const bool pen = scene_touch_read(&x, &y);
    // With the pen up, whatever the read left in the coordinates is dropped and 255, 255 is
    // published.
    if (!pen) x = y = 255;
    u16 keys = g_scene_keys;
    // The online pad word is merged under the same condition that makes scene_host_input store the
    // game's key words itself: no communication fan-out.
    if (!comms_fanout_enabled()) keys |= online_pad_word();
    // The mask clears bits 12, 14 and 15 and keeps the rest: 0x1040 is published as 0x0040.
    scene_input_publish(x, y, pen, static_cast<u16>(keys & 0x2FFF));
    if (!switch_present("VORNAX_SCENE_TOUCH_TRACE")) return;
    SceneTouchTrace t{};
    scene_touch_trace_words(&t);
    std::fprintf(stderr, "[t-comms] de8=%u xy=(%u,%u) idx=%d slot0={%u,%u,%u,%u} key=%04x", pen ? 1u : 0u, x, y, t.index,
                 t.slot0[0], t.slot0[1], t.slot0[2], t.slot0[3], keys & 0x2FFF);
    std::fprintf(stderr, "  trk now=%u prev=%u released=%d", t.tracker_now, t.tracker_prev, t.released);
    std::fprintf(stderr, "  f10=%d f14=%d f20=%d", t.f10, t.f14, t.f20);
    std::fprintf(stderr, "  state=%d st0c=%d anim=%d c1da0=%d", t.state, t.st0c, t.anim, t.c1da0);
    if (t.anim_object)
        std::fprintf(stderr, "  anim{c=%d f=%u n=%u}\n", t.anim_c, t.anim_f, t.anim_n);
    else
        std::fputs("  anim{NO OBJECT}\n", stderr);
}

// Seeds once per process, and only for scenes 361 to 390 inclusive. A call for another scene
// returns before the flag is set, so it does not use up the one seeding: 360 followed by 361 still
// seeds at 361.
void mg_rng_seed(int scene, int windowed) {
    static bool done = false;
    if (done || scene < 361 || scene > 390) return;
    done = true;
    u64 count = 0;
    bool pinned = false;
    // An explicit count wins over the checks below, so it also applies to headless and scripted
    // runs. Base 0 accepts prefixes: 0x10 is 16 and 010 is 8. Text without a number gives 0, which
    // stores the start values 1234 and 1 unstepped.
    if (const char* v = env_get("VORNAX_RNG_MENU_FRAMES")) {
        count = std::strtoull(v, nullptr, 0);
        pinned = true;
    } else if (!windowed || env_present("VORNAX_WINDOW_SELFTEST") || env_present("VORNAX_SCENE_FRAMES") ||
               env_present("VORNAX_SCENE_BMP") || env_present("VORNAX_SCENE_BMP_STACKED") ||
               env_present("VORNAX_TOUCH_PROBE") || env_present("VORNAX_PAD_TEST")) {
        std::fprintf(stderr, "  [rng] seeded-fixed: data_0209d4b8 left at the port's .bss zero, every draw reproducible (windowed=%d)\n",
                     windowed);
        return;
    } else {
        // Both clocks are folded into one value, and the shifts and multiplications spread their
        // bits, so that starts close together still give unrelated remainders below.
        u64 h = wall_clock_100ns() ^ (monotonic_ns() << 17);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        // The count lies between 1 and 3600, so at least one step is taken even when the remainder
        // is 0.
        count = 1 + (h % 3600);
    }
    // Two sequences with the same step and different start values, wrapping at 32 bits. After one
    // step a is 1664525 + 1013904223 = 1015568748.
    u32 a = 1, b = 1234;
    for (u64 i = 0; i < count; ++i) {
        a = a * 1664525u + 1013904223u;
        b = b * 1664525u + 1013904223u;
    }
    // The sequence started at 1234 goes to the first word and the one started at 1 to the second;
    // the two are not interchangeable.
    mg_random_word() = b;
    mg_random_word2() = a;
    std::fprintf(stderr,
                 "  [rng] seeded-varying%s: %u menu frames of _ZN11dScMiniGm_c8BehaviorEv (dScMiniGm_c::Behavior, 0x020c14a0) replayed from the ROM's boot constants -- data_0209d4b8=0x%08x data_0209e650=0x%08x\n",
                 pinned ? " (pinned)" : "", static_cast<unsigned>(count), b, a);
}

int scene_run_windowed() {
    const bool hidden = scene_run_hidden();
    if (!hidden) scene_presentation_propose();
    const int layout = dual_screen_layout();
    void* window = scene_window_slot();
    if (!window) {
        void* surface = nullptr;
        unsigned long error = 0;
        window = window_create(layout, &surface, kWindowTitle, &error);
        if (!window) {
            // The slot stays null on this path, so a later windowed run tries to open the window
            // again.
            std::fprintf(stderr, "[scene] the window did NOT open (win32 %lu); falling back to the headless run\n", error);
            return scene_loop_headless();
        }
        picture_hand_off_context(window, surface);
        scene_window_slot() = window;
    }
    const int p = render_picture_height();
    int h = screen_height_in_layout();
    if (h < 1) h = 1;
    if (const int r = scene_boot(window, picture_scale_factor())) return r;

    const bool has_budget = env_present("VORNAX_SCENE_FRAMES");
    // -1 means no limit. The variable's presence alone sets a budget, so an unusable value still
    // stops the run, after the default 300 frames.
    const long budget = has_budget ? scene_frame_budget() : -1;
    int cw = 0, ch = 0;
    layout_client_size(layout, p, h, &cw, &ch);
    std::fprintf(stderr, "[scene] WINDOWED %dx%d, %s, %s\n", cw, ch,
                 layout ? "STACKED (both QV screens, stylus over the bottom half)" : "corner inset panel",
                 has_budget ? "frame budget set" : "runs until the window closes");
    // -1 matches no frame, so the menu is not opened by itself; a negative setting is raised to 0
    // and opens it on the first frame.
    long menu_at = -1;
    if (env_present("VORNAX_SCENE_MENU")) {
        menu_at = switch_number("VORNAX_SCENE_MENU");
        if (menu_at < 0) menu_at = 0;
        std::fprintf(stderr, "[scene] VORNAX_SCENE_MENU: the debug menu opens at frame %d\n", int(menu_at));
    }
    frame_crosscheck_begin("scene loop");
    int frame = 0;
    double average = 0.0;
    // The counter advances only at the end of a pass. The exits after a finished frame therefore
    // add one by hand, while the exit on a window message does not, since that frame was not
    // stepped. With a budget of 1 the run leaves frame 0 with a count of 1.
    for (;; ++frame) {
        const u64 started = monotonic_ns();
        scene_frame_milestone(frame);
        if (frame == menu_at) debug_menu_open();
        if (scene_window_messages(window, frame)) break;
        // Read after the input, which may open or close the menu, and kept for the whole frame so
        // that the step and the sound drain below agree.
        const bool menu = debug_menu_is_open();
        scene_step(frame, menu ? 0 : 1);
        editor_channel_pump();
        scene_present(window, layout, host_picture());
        // A step with the menu open skips its own sound drain, so it is done here; on other frames
        // scene_step has already drained.
        if (menu) snd_frame_drain();
        frame_crosscheck_tick();
        fault_context_frame(frame);
        std::fflush(stderr);
        if (budget >= 0 && frame + 1 >= budget) {
            ++frame;
            break;
        }
        if (title_entry_stop()) {
            ++frame;
            std::fprintf(stderr, "[title-entry] a save file was picked; leaving the title after %d frame(s)\n", frame);
            break;
        }
        const double ms = static_cast<double>(monotonic_ns() - started) / 1.0e6;
        average = average == 0.0 ? ms : average * 0.9 + ms * 0.1;
        frame_stats_rates();
        frame_stats_cpu();
        frame_stats_gpu();
        perf_log_sample(1);
        frame_fps_report();
        frame_pacer();
    }
    std::fprintf(stderr, "[scene] window closed after %d frame(s)\n", frame);
    frame_crosscheck_end();
    // The result is taken before the save file's hand-off, so the hand-off does not change what
    // the run returns. The hidden state is cleared after both.
    const int result = scene_run_report(frame);
    title_entry_handoff();
    scene_run_hidden_clear();
    return result;
}

// The frame budget of a scene run: VORNAX_SCENE_FRAMES (decimal, read once), 300 when it is unset
// or not a positive number.
long scene_frame_budget() {
    static const long frames = [] {
        const char* v = env_get("VORNAX_SCENE_FRAMES");
        if (!v) return 300L;
        // Leading digits are enough: 120x gives 120, while 0, -5 and plain text give 300.
        const long n = std::strtol(v, nullptr, 10);
        return n > 0 ? n : 300L;
    }();
    return frames;
}

// The hidden scene run: when the front end handed a chosen save file to the game (a local boot),
// the title's run that opens the file shows a line of text instead of the title, from the hand-off
// to the end of that windowed run.
namespace {
bool g_over = false;
}  // namespace

bool scene_run_hidden() { return !g_over && session_boot_kind() == 1; }

void scene_run_hidden_clear() { g_over = true; }

// The window of the scene runs: opened by the first windowed run and kept for the process, so that
// a later run and the level path reuse it.
void*& scene_window_slot() {
    // Null means no window is open yet. Callers store through the returned reference, which is how
    // scene_run_windowed keeps its new window.
    static void* window = nullptr;
    return window;
}
