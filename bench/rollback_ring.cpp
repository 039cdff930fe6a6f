// Cost of the rollback ring's snapshot and of a one-round restore, over the
// default arena filled with data and a console image whose every page has been
// stored to, against a plain copy of the whole world (arena, image and
// hardware stores) out and back in the same run.
//
// A frame writes `arena_pages` pages of the arena (a 64-byte record in each),
// a quarter as many pages of the image (each word stored back as it was) and
// 64 pages of video memory. With `spread` 0 a frame writes the same pages
// every frame, as a game's heaps and statics are written; with 1 it writes
// other pages each frame (no page stays written from one frame to the next).
//
// Each iteration is two steps of the ring: the frame's writes, the snapshot
// (timed), a restore of the round before (timed) and the step's last work,
// which leaves the pages the frames keep storing to writable (timed with the
// restore); then the replay: the frame's writes again, its snapshot and the
// step's last work (timed apart, as the cost of a step without a rewind),
// then the whole-world copy out and back (timed apart).
// Counters: save and restore in ms; open_ms, the last work of a step without
// a rewind; the frame's writes in ms (what the tracking of written pages
// costs the frame itself: a fault on the first store to each page the step
// left protected); the copy of everything (arena, image and hardware stores)
// and of the arena and image alone, in ms, and the ratio of save plus restore
// to each; the arena and image pages in which the snapshot found changed
// lines and into which the restore put lines back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "hal/savestate/savestate.h"
#include "qvo/io/io.h"

namespace {

constexpr int kVideoPages = 64;
constexpr std::size_t kPage = 4096;

u8* vram() {
    void* base = nullptr;
    std::size_t size = 0;
    return io_watched_region(1, &base, &size) ? static_cast<u8*>(base) : nullptr;
}

u32 mix(u32 x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

u32 g_round = 0;

// The page of the arena a frame's k-th write goes to: distinct pages for
// distinct k (1031 is prime to the 2047 pages after the first), moved on by
// the round when spread.
std::size_t arena_page(u32 k, u32 round, bool spread, std::size_t pages) {
    return 1 + (std::size_t{k} * 1031u + (spread ? std::size_t{round} * 613u : 0u)) % (pages - 1);
}

void frame_writes(u32 round, int arena_pages, bool spread) {
    const SavestateWorld w = savestate_world();
    const std::size_t pages = w.arena_size / kPage;
    for (int k = 0; k < arena_pages; ++k) {
        u8* at = w.arena + arena_page(static_cast<u32>(k), round, spread, pages) * kPage + (mix(round + k) % 63) * 64;
        for (int b = 0; b < 64; ++b) at[b] = static_cast<u8>(round + k + b);
    }
    const std::size_t image_pages = w.image_size / kPage;
    for (int k = 0; k < arena_pages / 4 && image_pages > 0; ++k) {
        volatile u32* word = reinterpret_cast<volatile u32*>(
            w.image + (mix(k * 31u + (spread ? round : 0u)) % image_pages) * kPage + (mix(k) % 1024) * 4);
        *word = *word;
    }
    u8* v = vram();
    for (int i = 0; i < kVideoPages; ++i) v[(static_cast<std::size_t>(i) * 4 + round % 4) * kPage + 17] ^= 0x5A;
}

// The console ranges held, the arena written whole, every page of the image
// stored to, video memory filled, the ring built and two laps of it taken.
bool ready(int arena_pages, bool spread) {
    static const bool built = [] {
        if (!io_init() || !vram()) return false;
        const SavestateWorld w = savestate_world();
        if (!w.arena || !w.image) return false;
        for (std::size_t i = 0; i < w.arena_size; ++i) w.arena[i] = static_cast<u8>(mix(static_cast<u32>(i)));
        for (std::size_t i = 0; i < w.image_size; i += 4) {
            volatile u8* b = w.image + i;
            *b = *b;
        }
        // Video memory as a level fills it: the backgrounds and sprites of
        // both engines and the texture banks.
        const u32 views[][2] = {{0x06000000, 0x80000}, {0x06200000, 0x20000}, {0x06400000, 0x40000},
                                {0x06600000, 0x20000}, {0x06800000, 0xA4000}};
        for (const auto& view : views) {
            u8* at = reinterpret_cast<u8*>(std::uintptr_t{view[0]});
            for (u32 i = 0; i < view[1]; ++i) at[i] = static_cast<u8>(mix(i ^ view[0]));
        }
        return rollback_ring_build();
    }();
    if (!built) return false;
    for (u32 i = 0; i < 2 * kRollbackSlots; ++i) {
        frame_writes(++g_round, arena_pages, spread);
        rollback_snapshot(g_round, 0);
        rollback_world_open();
    }
    return true;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveRestoreAgainstWholeCopy(benchmark::State& state) {
    const int arena_pages = static_cast<int>(state.range(0));
    const bool spread = state.range(1) != 0;
    if (!ready(arena_pages, spread)) {
        state.SkipWithError("no ring (the console ranges or the arena are missing)");
        return;
    }
    const SavestateWorld w = savestate_world();
    const std::size_t hw = io_hw_image_size();
    // The whole-copy floor: the world out into one set of buffers and from
    // them into another, as a full snapshot and a full restore would move it
    // (the live ranges are only read, so that the ring's next look is not
    // handed every page).
    std::vector<u8> out_arena(w.arena_size), out_image(w.image_size), out_hw(hw);
    std::vector<u8> back_arena(w.arena_size), back_image(w.image_size), back_hw(hw);
    for (std::vector<u8>* b : {&out_arena, &out_image, &out_hw, &back_arena, &back_image, &back_hw})
        std::memset(b->data(), 1, b->size());

    u32& round = g_round;
    double save = 0, restore = 0, open = 0, copy = 0, copy_world = 0;
    u64 taken = 0, put = 0;
    double writes = 0;
    for (auto _ : state) {
        ++round;
        auto t = std::chrono::steady_clock::now();
        frame_writes(round, arena_pages, spread);
        writes += ms_since(t);
        const RollbackRingCounters before = rollback_ring_counters();
        t = std::chrono::steady_clock::now();
        rollback_snapshot(round, 0);
        const double s = ms_since(t);
        t = std::chrono::steady_clock::now();
        rollback_restore(round - 1);
        rollback_world_open();
        const double r = ms_since(t);
        const RollbackRingCounters after = rollback_ring_counters();
        taken += after.world_pages_taken - before.world_pages_taken;
        put += after.world_pages_put - before.world_pages_put;
        // The replay of the round.
        frame_writes(round, arena_pages, spread);
        rollback_snapshot(round, 0);
        t = std::chrono::steady_clock::now();
        rollback_world_open();
        open += ms_since(t);
        t = std::chrono::steady_clock::now();
        std::memcpy(out_arena.data(), w.arena, w.arena_size);
        std::memcpy(out_image.data(), w.image, w.image_size);
        std::memcpy(back_arena.data(), out_arena.data(), w.arena_size);
        std::memcpy(back_image.data(), out_image.data(), w.image_size);
        const double cw = ms_since(t);
        t = std::chrono::steady_clock::now();
        io_hw_image_save(out_hw.data());
        std::memcpy(back_hw.data(), out_hw.data(), hw);
        const double ch = ms_since(t);
        benchmark::DoNotOptimize(back_arena.data());
        benchmark::DoNotOptimize(back_hw.data());
        save += s;
        restore += r;
        copy += cw + ch;
        copy_world += cw;
        state.SetIterationTime((s + r) / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = save / n;
    state.counters["restore_ms"] = restore / n;
    state.counters["open_ms"] = open / n;
    state.counters["copy_all_ms"] = copy / n;
    state.counters["ratio_all"] = (save + restore) / copy;
    state.counters["copy_arena_image_ms"] = copy_world / n;
    state.counters["ratio_arena_image"] = (save + restore) / copy_world;
    state.counters["frame_writes_ms"] = writes / n;
    state.counters["pages_saved"] = static_cast<double>(taken) / n;
    state.counters["pages_restored"] = static_cast<double>(put) / n;
    state.counters["by_pages"] = rollback_ring_counters().world_by_pages ? 1 : 0;
    state.counters["all_MiB"] = static_cast<double>(w.arena_size + w.image_size + hw) / (1024.0 * 1024.0);
}

}  // namespace

// Arena pages written per frame (of the 2047 after the first) and whether they move.
BENCHMARK(BM_SaveRestoreAgainstWholeCopy)
    ->ArgNames({"arena_pages", "spread"})
    ->Args({16, 0})
    ->Args({128, 0})
    ->Args({512, 0})
    ->Args({128, 1})
    ->Args({512, 1})
    ->Args({2047, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
