// The self-test end: the run's summary lines, the picture beside the program,
// and exit code 0 from inside the frame. Alone in its unit, so that a test of
// the frame loop can stand in for it.
#include "host/frame/selftest/selftest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hal/boot/boot_services.h"
#include "hal/boot/cartridge_main.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/world/world_render.h"
#include "host/frame/selftest/selftest_services.h"
#include "host/settings/env_switch.h"
#include "host/startup/startup_services.h"
#include "host/frame/stats/frame_stats.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/capture/bitmap_writer.h"
#include "render/gx/gx_engine.h"
#include "src/framework/heap.h"

// Finishes a self-test run from inside the frame: it prints the reports, writes the picture and
// exits the process with code 0. selftest_end drives the sequence, taking the frame number, player
// and agreed comms round from the pass's StartupState; run_summary adds the counters kept in the
// FramePass and those the engines report, and cover_dump writes the optional coverage mask. The
// wait for linked peers comes first, so the link is still polled before the reports and the exit.
// A picture that cannot be written is reported on stderr and leaves the exit code unchanged.
extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

namespace {

constexpr const char* kCoverPicture = "ambrel_selftest_cover.pgm";

// The 3D coverage mask of the last frame as a binary grey map beside the
// selftest picture: 255 where the 3D stage wrote the pixel, 0 elsewhere.
void cover_dump() {
    const u8* coverage = raster_coverage_buffer();
    const int width = picture_width, height = picture_height;
    // Mask rows lie PICTURE_STRIDE bytes apart, so a wider picture would read into the following
    // row. In that case, or with no mask or an empty picture, no file is written.
    if (!coverage || width <= 0 || height <= 0 || width > PICTURE_STRIDE) {
        std::fprintf(stderr, "[cover] no 3D coverage mask to write\n");
        return;
    }
    char header[64];
    // snprintf's result leaves out the terminating zero, so the pixels follow the last newline
    // directly. A 256x192 picture has a 15-byte header and 49152 pixels, 49167 bytes in all.
    const int header_bytes = std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", width, height);
    std::vector<u8> bytes(std::size_t(header_bytes) + std::size_t(width) * std::size_t(height));
    std::memcpy(bytes.data(), header, std::size_t(header_bytes));
    u8* out = bytes.data() + header_bytes;
    // The output rows are packed: row 2 starts at 2 * PICTURE_STRIDE in the mask but at 2 * width
    // behind the header. Any nonzero mask byte becomes 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *out++ = coverage[std::size_t(y) * PICTURE_STRIDE + std::size_t(x)] ? 255 : 0;
    std::string error;
    if (!atomic_replace(kCoverPicture, bytes.data(), bytes.size(), &error)) {
        std::fprintf(stderr, "[cover] could not write %s: %s\n", kCoverPicture, error.c_str());
        return;
    }
    std::fprintf(stderr, "[cover] wrote the %dx%d 3D coverage mask beside the selftest picture\n", width, height);
}

// The 3D engine's counters and the loop's own: buffer swaps, the frame-wait
// flag, the thread switches, the interrupt dispatches, the pacer's turns, the
// frame-foot probes, and how the frame feet slept and where the sound ran.
void run_summary(const FramePass& pass, int frames) {
    gx_run_counters(stderr);
    u32 executed = 0, applied = 0, retired = 0, pending = 0;
    gx_swap_counts(&executed, &applied, &retired, &pending, nullptr);
    std::fprintf(stderr, "[r3b] BSWAP: %u buffer swap(s) executed, %u applied at a frame foot, %u retired%s, over %d frames\n",
                 executed, applied, retired, pending ? ", one still pending" : "", frames);
    const ThreadCounters& t = thread_counter_values();
    std::fprintf(stderr, "[r3b] B1: the frame-wait flag was raised on %llu pass(es); %llu vertical blank(s) woke the frame's sleep\n",
                 static_cast<unsigned long long>(pass.wait_flag_raises), static_cast<unsigned long long>(t.vbl_wakes));
    thread_switch_report("r3b-b1");
    u64 hblank_dispatches = 0, hblank_modeask = 0;
    hblank_counters(&hblank_dispatches, nullptr);
    hblank_pending_counter(&hblank_modeask);
    std::fprintf(stderr, "[det4] pump_vblank dispatches=%llu modeask=%llu | hblank dispatches=%llu modeask=%llu -- over %d frames\n",
                 static_cast<unsigned long long>(t.vbl_dispatch), static_cast<unsigned long long>(t.deferred),
                 static_cast<unsigned long long>(hblank_dispatches), static_cast<unsigned long long>(hblank_modeask), frames);
    std::fprintf(stderr, "[r3b] B2: the frame pump's pacer took %llu idle turn(s) over %d frames\n",
                 static_cast<unsigned long long>(frame_idle_turns()), frames);
    // Either probe alone brings out both lines, so the one that did not run shows 0.
    if (pass.wait_probe_feet > 0 || pass.sleep_probe_feet > 0) {
        std::fprintf(stderr, "[r3d] D1/D2 probe: %ld frame feet went through the console's idle wait directly (VORNAX_R3D_WAIT_PROBE)\n",
                     pass.wait_probe_feet);
        std::fprintf(stderr, "[r3d] SLEEP probe: %ld frame feet went through the game's own sleep (VORNAX_R3D_SLEEP_PROBE)\n",
                     pass.sleep_probe_feet);
    }
    perf_mark("exit");
    std::fprintf(stderr, "[r3e] E1: phase 7 was the ROM's own sleep on %d of %d frames (VORNAX_ROM_LOOP)\n", pass.rom_sleep_feet,
                 pass.feet);
    std::fprintf(stderr,
                 "[r3e] E2 duty 1: the sound frame ran at phase 9's position (after the wait) on %d of %d frames (VORNAX_R3E_SOUND_PHASE9)\n",
                 pass.sound_after_wait, pass.feet);
}

}  // namespace

void selftest_end(FramePass& pass) {
    StartupState& state = pass.state;
    int frames = static_cast<int>(state.frame);
    int linked = 0, players = 0;
    u64 completed = 0;
    comms_link_state(&linked, &players, &completed);
    // A stop round of 0 means none was agreed. The test is >= because the link may already be past
    // the stop: with stop 600 and 601 rounds completed, the wait still happens.
    if (state.comms_stop_round != 0 && completed >= state.comms_stop_round) {
        std::fprintf(stderr,
                     "[comms:level] VORNAX_COMMS_STOP_ROUND: completed round %llu (agreed stop %llu) at frame %d; ending the selftest at the agreed round rather than this window's own frame budget\n",
                     static_cast<unsigned long long>(completed), static_cast<unsigned long long>(state.comms_stop_round),
                     frames);
        // Milliseconds; 0 or a negative value skips the wait.
        long grace = switch_number("VORNAX_COMMS_STOP_GRACE_MS", 3000);
        CommsTransport* transport = comms_get_transport();
        if (transport && grace > 0) {
            // Every peer hashes the same last frame before this end says BYE.
            const std::uint64_t start = monotonic_ns();
            // Milliseconds to nanoseconds, widened to 64 bits before the multiplication: 5000 ms
            // is 5,000,000,000 ns, more than 32 bits hold.
            const std::uint64_t end = start + std::uint64_t(grace) * 1000000u;
            // Runs for the whole grace time, with no early way out. Polling keeps the transport
            // serviced meanwhile, and the short sleep keeps the loop from spinning.
            while (monotonic_ns() < end) {
                comms_transport_poll(transport);
                sleep_ms(2);
            }
            std::fprintf(stderr,
                         "[comms:level] VORNAX_COMMS_STOP_ROUND: held the seat %d ms after the agreed round so every peer could hash the same last frame before this end's BYE\n",
                         int((monotonic_ns() - start) / 1000000u));
        }
    }
    ambient_min_report();
    if (state.spawn) {
        spawn_census_print();
        debug_spawn_report();
    }
    std::fprintf(stderr, "[layout] qvstate=%p..%p\n", static_cast<void*>(vornax_qvstate_begin),
                 static_cast<void*>(vornax_qvstate_end));

    u32* picture = host_picture();
    // A null picture takes the same failure message without reaching the writer, and the run goes
    // on to its remaining reports.
    if (!picture || !ppu_write_bmp(kSelftestPicture, picture))
        std::fprintf(stderr, "[selftest] could not write %s\n", kSelftestPicture);
    if (switch_present("VORNAX_COVER_DUMP")) cover_dump();

    if (picture) present_bench(picture);
    std::fprintf(stderr, "[heap] %u free after %d frames\n", game_heap_free(), frames);
    if (void* root = Memory::root_heap())
        std::fprintf(stderr, "[heap] root heap %u free at the end of the run\n", heap_total_free(root));

    PlayerFrameView view{};
    // Cleared again after a failed call, so that a partly filled view is not printed. A position
    // of (0, 0, 0) can therefore also mean that there was no player view.
    if (!state.player || !player_frame_view(state.player, &view)) view = PlayerFrameView{};
    // The shift drops the 12 fraction bits and rounds down: 6144 (1.5) prints as 1, and -6144 as
    // -2.
    std::fprintf(stdout, "selftest: %d frames, pos=(%d, %d, %d)\n", frames, view.x >> 12, view.y >> 12, view.z >> 12);

    frame_crosscheck_end();
    run_summary(pass, frames);
    std::fprintf(stderr,
                 "[r3b] B8: the run ends with exit(0) from inside the frame, not a return out of main -- func_020197b8 is a do-while(1) and cannot return, so this is the only exit shape rung R3d can reach; %d frames ran\n",
                 frames);
    // Flushed by hand because exit runs the atexit handlers and static destructors before it
    // flushes the streams; the summary is out even if one of those hangs.
    std::fflush(stdout);
    std::fflush(stderr);
    // Static objects are destroyed here, but locals of the functions still on the stack are not:
    // no cleanup that relies on their destructors runs.
    std::exit(0);
}
