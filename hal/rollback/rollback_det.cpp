// The determinism checks: hash the world after a span of frames, go back to
// the span's start, run it again and compare, through the live rollback path
// when the transport is in rollback mode and through the savestate slot
// otherwise; and the cost probe of snapshots and restores.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_det_report.h"
#include "hal/rollback/rollback_internal.h"
#include "hal/rollback/rollback_services.h"
#include "hal/savestate/savestate.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

namespace {
struct RadioQueueRecord {
    u32 words[4];
};
}  // namespace

// The radio's queue record (data_020a89b0), a game record in the console
// image; no host code writes it.
VX_IMAGE_BAND_OBJECT(RadioQueueRecord, vx_radio_queue_record, 16);

u32* data_020a89b0() { return vx_radio_queue_record.words; }

namespace {

constexpr int kProbeStages = 15;
// Full copies are timed from this frame on, which keeps the first 30 frames out of their figures.
constexpr int kProbeFrom = 30;
// Indexed by stage number, so the order is fixed: 0 to 4 are the RollbackProbeSpanStage values, 5
// to 10 the frame loop's slots, and 11 to 14 the copies that probe_step times itself.
const char* const kProbeNames[kProbeStages] = {
    "actor_tick (phases 4/2/3)",
    "stage_advance_anims",
    "particle sim+submit",
    "cylinder_clsn_process",
    "actor_scene_pass",
    "PH_INPUT (keys+CheckInput+actor tick)",
    "PH_CAMERA (camera+comms)",
    "PH_SUBMIT (geometry, incl. the four spans above)",
    "PH_RASTER",
    "PH_BLIT",
    "PH_FRAME (whole body)",
    "lk6_savestate_save (malloc+memcpy+free+print)",
    "lk6_savestate_load (memcpy+hw copy_in+audio reset+print)",
    "memcpy arena only (prealloc)",
    "memcpy arena+qvstate+hw (prealloc)",
};

// Both checks walk these states forward and never back, so each runs once in a process. Marked
// means that the start is recorded and the straight run is under way.
enum CheckState { kIdle, kMarked, kRerunning, kDone };

struct Hashes {
    // host is filled on the live path alone and stays 0 on the savestate path.
    u64 arena, image, hw, host;
    bool operator==(const Hashes&) const = default;
};

struct Det {
    bool live_decided;
    // Latched from rollback_mode by the first rollback_det_step, so a later change of mode does
    // not move the check to the other path.
    bool live;
    CheckState ss_state;
    CheckState live_state;
    u32 mark_round;
    // The number of the frame about to run, kept so that rollback_det_closing_frame can recognise
    // the re-run's last frame while it is still running.
    int next_frame;
    // On the savestate path save holds the world at the span's start; on both paths straight holds
    // it at the end, for a byte comparison with the re-run.
    DetCopies save;
    DetCopies straight;
    DetCopies scratch;  // the live hardware as one blob
    Hashes straight_hashes;
    // The cost probe.
    RollbackStat probe[kProbeStages];
    DetCopies probe_copies;
    bool probe_printed;
};
Det g;

// The hardware stores as one blob: the live path's regions in order, the
// savestate path's hardware image.
std::size_t hw_size(bool live) {
    if (!live) return io_hw_image_size();
    std::size_t size = 0;
    for (int i = 0; i < rollback_region_count(); ++i) size += rollback_region(i).size;
    return size;
}

// Writes hw_size(live) bytes at out, which the caller has to have reserved. The regions follow one
// another without gaps, so an offset in two blobs means the same byte as long as the region sizes
// hold.
void hw_copy(bool live, u8* out) {
    if (!live) {
        io_hw_image_save(out);
        return;
    }
    for (int i = 0; i < rollback_region_count(); ++i) {
        const RollbackRegionView r = rollback_region(i);
        std::memcpy(out, r.base, r.size);
        out += r.size;
    }
}

Hashes hash_world(bool live) {
    const SavestateWorld w = savestate_world();
    Hashes h{};
    h.arena = w.arena ? rollback_hash(w.arena, w.arena_size) : 0;
    h.image = rollback_hash(w.image, w.image_size);
    if (live) {
        for (int i = 0; i < rollback_region_count(); ++i) {
            const RollbackRegionView r = rollback_region(i);
            // The factor i + 1 ties each hash to its region's position; with a plain xor two
            // regions of equal content would cancel out and a swap would go unseen.
            h.hw ^= rollback_hash(r.base, r.size) * static_cast<u64>(i + 1);
        }
        h.host = rollback_host_words_hash();
    } else {
        const std::size_t size = hw_size(false);
        if (size && det_copies_reserve(&g.scratch, 0, 0, size)) {
            hw_copy(false, g.scratch.hw);
            h.hw = rollback_hash(g.scratch.hw, size);
        }
    }
    return h;
}

// Copies the live world into `c`; false when the buffers cannot be had.
bool take_world(DetCopies* c, bool live) {
    const SavestateWorld w = savestate_world();
    const std::size_t hw = hw_size(live);
    if (!det_copies_reserve(c, w.arena ? w.arena_size : 0, w.image_size, hw)) return false;
    if (w.arena) std::memcpy(c->arena, w.arena, w.arena_size);
    std::memcpy(c->image, w.image, w.image_size);
    if (hw) hw_copy(live, c->hw);
    return true;
}

using ull = unsigned long long;

void frame_loop_words(const char* label) {
    const u32* wm = data_020a89b0();
    std::fprintf(stderr,
                 "[rb-det] %s frame-loop words: data_0209d500(sleep queue)=%u data_0209d514(vblank count)=%d data_0209d4f0(wait flag)=%u data_0208ee44(divider)=%d data_020a89b0+0xc(WM queue cursor)=%d\n",
                 label, static_cast<unsigned>(data_0209d500()), static_cast<int>(data_0209d514()),
                 static_cast<unsigned>(data_0209d4f0()), static_cast<int>(game_frame_divider()),
                 static_cast<int>(wm[3]));
}

// The three ranges of the live world against a copy, for the range reports.
struct LiveRanges {
    const u8* arena;
    std::size_t arena_size;
    const u8* image;
    std::size_t image_size;
    const u8* hw;
    std::size_t hw_size;
};
// arena and image point into the running world, while hw points into g.scratch, so the next call
// that refills the scratch buffer changes what hw shows. Without that buffer hw is null and its
// size 0, which callers test before using it.
LiveRanges live_ranges(bool live) {
    const SavestateWorld w = savestate_world();
    const std::size_t hw = hw_size(live);
    const u8* hw_bytes = nullptr;
    if (hw && det_copies_reserve(&g.scratch, 0, 0, hw)) {
        hw_copy(live, g.scratch.hw);
        hw_bytes = g.scratch.hw;
    }
    return {w.arena, w.arena ? w.arena_size : 0, w.image, w.image_size, hw_bytes, hw_bytes ? hw : 0};
}

// ---- The savestate path ----

void compare_plain(const DetCopies& c, bool arena, bool image, bool hw) {
    const LiveRanges l = live_ranges(false);
    // The smaller size bounds each comparison, so neither side is read past its end if the two
    // differ in length.
    if (arena) det_range_report("arena", c.arena, l.arena, l.arena_size < c.arena_size ? l.arena_size : c.arena_size);
    if (image) det_range_report("qvstate", c.image, l.image, l.image_size < c.image_size ? l.image_size : c.image_size);
    if (hw && l.hw) det_range_report("hw", c.hw, l.hw, l.hw_size < c.hw_size ? l.hw_size : c.hw_size);
}

// Called once a frame with the frame counter, and its answer becomes the new one. With det_frame
// 100 and det_span 20 it saves at 100, hashes at 120, restores and answers 100, then hashes again
// when the counter is back at 120.
int savestate_path(int frame) {
    const RollbackSwitches& sw = rollback_switches();
    const int d = sw.det_frame, end = sw.det_frame + sw.det_span;
    switch (g.ss_state) {
    case kIdle: {
        if (frame != d) break;
        const Hashes h = hash_world(false);
        std::fprintf(stderr, "[rb-det] f%d save: arena %016llx qvstate %016llx hw %016llx\n", frame, ull{h.arena},
                     ull{h.image}, ull{h.hw});
        // Two copies are made: g.save for the byte comparison after the restore, and the savestate
        // slot, which the restore itself reads. If either fails the state stays kIdle, and the
        // equality test on the frame does not match on later frames.
        if (!take_world(&g.save, false) || !savestate_save_memory()) {
            std::fputs("[rb-det] save FAILED, check off\n", stderr);
            break;
        }
        g.ss_state = kMarked;
        break;
    }
    case kMarked: {
        if (frame != end) break;
        // Hashes and bytes are taken before the load below overwrites the world they describe.
        g.straight_hashes = hash_world(false);
        take_world(&g.straight, false);
        std::fprintf(stderr,
                     "[rb-det] f%d straight run: arena %016llx qvstate %016llx hw %016llx; restoring f%d and re-running %d frames%s\n",
                     frame, ull{g.straight_hashes.arena}, ull{g.straight_hashes.image}, ull{g.straight_hashes.hw}, d,
                     sw.det_span, sw.det_skip ? " with raster+present skipped" : "");
        const double start = rollback_now_ms();
        const bool ok = savestate_load_memory() == 1;
        std::fprintf(stderr, "[rb-det] restore %s in %.3f ms\n", ok ? "ok" : "FAILED", rollback_now_ms() - start);
        const Hashes after = hash_world(false);
        std::fprintf(stderr, "[rb-det] after restore: arena %016llx qvstate %016llx hw %016llx\n", ull{after.arena},
                     ull{after.image}, ull{after.hw});
        std::fputs("[rb-det] restore vs the save-time bytes:\n", stderr);
        // Compares with the save-time bytes before any frame is re-run, which tells a difference
        // in the restore from one that the re-run brings in.
        compare_plain(g.save, true, true, true);
        det_copies_free(&g.save);
        g.ss_state = kRerunning;
        return d;
    }
    case kRerunning: {
        if (frame != end) break;
        const Hashes h = hash_world(false);
        const bool same = h.arena == g.straight_hashes.arena && h.image == g.straight_hashes.image &&
                          h.hw == g.straight_hashes.hw;
        std::fprintf(stderr, "[rb-det] f%d re-run: arena %016llx qvstate %016llx hw %016llx -> %s\n", frame,
                     ull{h.arena}, ull{h.image}, ull{h.hw},
                     same ? "BYTE-IDENTICAL to the straight run" : "DIVERGED from the straight run");
        g.ss_state = kDone;
        if (!same) {
            if (sw.det_dump && g.straight.image) {
                const SavestateWorld w = savestate_world();
                det_dump("rb_qv_straight.bin", g.straight.image, g.straight.image_size);
                det_dump("rb_qv_rerun.bin", w.image, w.image_size);
                std::fprintf(stderr, "[rb-det] dumped both .qvstate images, base %p\n", static_cast<void*>(w.image));
            }
            compare_plain(g.straight, h.arena != g.straight_hashes.arena, h.image != g.straight_hashes.image,
                          h.hw != g.straight_hashes.hw);
        }
        std::printf("rb-det: %s\n", same ? "IDENTICAL" : "DIVERGED");
        std::fflush(stdout);
        break;
    }
    case kDone:
        break;
    }
    return frame;
}

// ---- The cost probe ----

void probe_step(int frame, long limit) {
    const RollbackSwitches& sw = rollback_switches();
    if (sw.probe <= 0) return;
    // Level 1 gathers the stage times and prints the summary; from level 2 on, every frame from
    // kProbeFrom also pays for two sets of plain copies and a full savestate round trip.
    if (sw.probe >= 2 && frame >= kProbeFrom) {
        const SavestateWorld w = savestate_world();
        const std::size_t hw = io_hw_image_size();
        if (w.arena && det_copies_reserve(&g.probe_copies, w.arena_size, w.image_size, hw)) {
            double t = rollback_now_ms();
            std::memcpy(g.probe_copies.arena, w.arena, w.arena_size);
            double now = rollback_now_ms();
            g.probe[13].add(now - t);
            t = now;
            // The arena is copied a second time so that stage 14 covers the complete set and can
            // be read against the arena alone in stage 13.
            std::memcpy(g.probe_copies.arena, w.arena, w.arena_size);
            std::memcpy(g.probe_copies.image, w.image, w.image_size);
            if (hw) io_hw_image_save(g.probe_copies.hw);
            now = rollback_now_ms();
            g.probe[14].add(now - t);
            t = now;
            savestate_save_memory();
            now = rollback_now_ms();
            g.probe[11].add(now - t);
            t = now;
            // The load follows its save with nothing between, so it puts back the state of this
            // same frame.
            savestate_load_memory();
            g.probe[12].add(rollback_now_ms() - t);
        }
    }
    // With a limit of 600 the summary comes at frame 599, the last one; without a limit it is not
    // printed here.
    if (g.probe_printed || limit <= 0 || frame + 1 < limit) return;
    g.probe_printed = true;
    const SavestateWorld w = savestate_world();
    std::fprintf(stderr, "[rb-probe] ===== rollback probe summary, %d frames, arena %zu bytes, qvstate %zu bytes, hw %u bytes =====\n",
                 frame + 1, w.arena ? w.arena_size : 0, w.image_size, static_cast<unsigned>(io_hw_image_size()));
    for (int i = 0; i < kProbeStages; ++i) rollback_stat_print(kProbeLine, kProbeNames[i], g.probe[i]);
}

}  // namespace

// ---- The hash ----

u64 rollback_hash(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const u8*>(bytes);
    // The size goes into the start value, so buffers of zeroes with different lengths start apart.
    u64 h = static_cast<u64>(size) ^ 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    // Whole words first, then the rest byte by byte: 20 bytes are two words and four single bytes.
    // memcpy lets the range start at any alignment.
    for (; i + 8 <= size; i += 8) {
        u64 w;
        std::memcpy(&w, p + i, 8);  // the host is little-endian
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) {
        h = (h ^ p[i]) * 0x94D049BB133111EBull;
        h ^= h >> 31;
    }
    return h;
}

// ---- The frame loop's calls ----

int rollback_det_step(int frame, long frame_limit) {
    g.next_frame = frame + 1;
    probe_step(frame, frame_limit);
    const RollbackSwitches& sw = rollback_switches();
    if (!g.live_decided) {
        g.live_decided = true;
        g.live = rollback_mode();
    }
    // On the live path the work is done by rollback_det_live_step and
    // rollback_det_live_replay_ended, so this one leaves the counter alone.
    if (sw.det_frame < 0 || g.live) return frame;
    frame = savestate_path(frame);
    // Set again because savestate_path may have answered the span's start.
    g.next_frame = frame + 1;
    return frame;
}

int rollback_det_rerun_skips_render() {
    return g.ss_state == kRerunning && rollback_switches().det_skip ? 1 : 0;
}

int rollback_probe_level() { return rollback_switches().probe; }

void rollback_probe_add(int stage, double ms) {
    if (stage >= 0 && stage < kProbeStages) g.probe[stage].add(ms);
}

// ---- The live path ----

bool rollback_det_closing_frame() {
    return g.live_state == kRerunning && g.next_frame == rollback_switches().det_frame + rollback_switches().det_span;
}

// Marks the round at det_frame and rolls back to it at the span's end. Answers true on that second
// frame even when the rewind was refused, and false on all others; on success *frame has gone back
// to the marked snapshot's number.
bool rollback_det_live_step(int* frame, u32 round) {
    const RollbackSwitches& sw = rollback_switches();
    if (sw.det_frame < 0) return false;
    const int end = sw.det_frame + sw.det_span;
    if (g.live_state == kIdle && *frame == sw.det_frame) {
        g.mark_round = round;
        g.live_state = kMarked;
        std::fprintf(stderr,
                     "[rb-det] f%d: round %u marked; %d frames on, the world is hashed and rolled back here through the live rollback path\n",
                     *frame, round, sw.det_span);
        return false;
    }
    if (g.live_state != kMarked || *frame != end) return false;
    g.straight_hashes = hash_world(true);
    take_world(&g.straight, true);
    std::fprintf(stderr,
                 "[rb-det] f%d straight run: arena %016llx qvstate %016llx hw %016llx; rolling back to round %u (%u frames) and replaying with the served blocks\n",
                 *frame, ull{g.straight_hashes.arena}, ull{g.straight_hashes.image}, ull{g.straight_hashes.hw},
                 g.mark_round, round - g.mark_round);
    frame_loop_words("straight run");
    if (rollback_rewind(g.mark_round, true, frame)) {
        g.live_state = kRerunning;
        g.next_frame = *frame + 1;
    } else {
        std::fputs("[rb-det] rollback refused; check off\n", stderr);
        g.live_state = kDone;
    }
    return true;
}

void rollback_det_live_replay_ended(int frame) {
    const RollbackSwitches& sw = rollback_switches();
    // Any other replay's end is ignored: the check has to be in its re-run and the frame has to be
    // the span's end.
    if (g.live_state != kRerunning || frame != sw.det_frame + sw.det_span) return;
    g.live_state = kDone;
    const Hashes h = hash_world(true);
    const bool host_same = h.host == g.straight_hashes.host;
    // Equality takes in host as well, so memory can match in full and still end in the report
    // below with all counts at 0.
    const bool same = h == g.straight_hashes;
    std::fprintf(stderr, "[rb-det] f%d re-run: arena %016llx qvstate %016llx hw %016llx host %016llx -> %s\n", frame,
                 ull{h.arena}, ull{h.image}, ull{h.hw}, ull{h.host},
                 same ? "BYTE-IDENTICAL to the straight run" : "DIVERGED");
    frame_loop_words("re-run");
    const char* host_text = host_same ? "came back identical" : "DID NOT COME BACK";
    if (same) {
        std::fputs("[rb-det] arena 0 bytes, qvstate 0 bytes, hw 0 bytes differ, and the carried host words came back identical\n",
                   stderr);
        std::printf("rb-det: IDENTICAL arena=0 qvstate=0 hw=0 soundqueue=0 radioqueue=0 host=0\n");
        std::fflush(stdout);
        return;
    }
    const LiveRanges l = live_ranges(true);
    DetCounts arena{}, image{}, hw{};
    // A range whose hash matches is not scanned and keeps its zero counts.
    if (h.arena != g.straight_hashes.arena)
        arena = det_classified_report("arena", g.straight.arena, l.arena, l.arena_size, true, false);
    if (h.image != g.straight_hashes.image)
        image = det_classified_report("qvstate", g.straight.image, l.image, l.image_size, false, true);
    if (h.hw != g.straight_hashes.hw && l.hw)
        hw = det_classified_report("hw", g.straight.hw, l.hw, l.hw_size, false, false);
    std::fprintf(stderr,
                 "[rb-det] arena %zu bytes, qvstate %zu bytes (%zu outside the sound command queue and the radio's, %zu in the radio's), hw %zu bytes differ; the carried host words %s\n",
                 arena.bytes, image.bytes, image.outside, image.radio, hw.bytes, host_text);
    // The first matching cause wins: host words, then arena or hardware, then image bytes outside
    // the two queues, then the radio's queue. With 8 image bytes differing, all in the radio's
    // record, the verdict is IDENTICAL-EXCEPT-DEVICE-QUEUES.
    const char* verdict = !host_same                 ? "HOST-STATICS-DIFFER"
                          : arena.bytes || hw.bytes  ? "DIVERGED"
                          : image.outside            ? "QVSTATE-DIFFERS"
                          : image.radio              ? "IDENTICAL-EXCEPT-DEVICE-QUEUES"
                                                     : "IDENTICAL-EXCEPT-SOUNDQUEUE";
    std::printf("rb-det: %s arena=%zu qvstate=%zu hw=%zu soundqueue=%zu radioqueue=%zu host=%d\n", verdict,
                arena.bytes, image.bytes, hw.bytes, image.sound, image.radio, host_same ? 0 : 1);
    std::fflush(stdout);
}
