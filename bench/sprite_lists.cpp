// Filling both sprite lists as a busy frame does: 256 entries through
// OAM::AddObj, 32 of them with affine sets of their own (16 per list), the
// rest plain, culling tested for each; then the lists are emptied for the next
// frame (OAM::HideAll is not counted). Target: at most 20 us per fill.
//
//   BM_FillBothLists        the 256 entries and 32 sets
//   BM_FillBothListsReused  the same with every affine entry reusing one set
#include <benchmark/benchmark.h>

#include "qvo/io/io.h"
#include "src/twod/twod_game.h"

namespace {

struct Tmpl {
    u16 a0, a1, a2, end;
};
constexpr Tmpl kSquare{0, 1u << 14, 0x0005, 0xFFFF};     // 16 x 16
constexpr Tmpl kAffine{0x0100, 1u << 14, 0x0005, 0xFFFF};  // affine mode 1

void empty_lists() {
    for (int l = 0; l < 2; ++l) {
        oam_list(l).count = 0;
        oam_list(l).affineCount = 0;
    }
}

void fill(bool distinct_sets) {
    for (int list = 0; list < 2; ++list) {
        for (int i = 0; i < 128; ++i) {
            const s32 x = (i * 37) % 240, y = (i * 53) % 176;
            if (i % 8 == 0) {
                const s16 m[4] = {static_cast<s16>(4096 - (distinct_sets ? 64 * (i / 8) : 0)), 0, 0, 4096};
                benchmark::DoNotOptimize(OAM::AddObj(list, &kAffine, x, y, -1, -1, m));
            } else {
                benchmark::DoNotOptimize(OAM::AddObj(list, &kSquare, x, y, -1, -1, nullptr));
            }
        }
    }
}

void BM_FillBothLists(benchmark::State& state) {
    io_init();
    oam_single_list_flag() = 0;
    for (auto _ : state) {
        fill(true);
        state.PauseTiming();
        empty_lists();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillBothLists);

void BM_FillBothListsReused(benchmark::State& state) {
    io_init();
    oam_single_list_flag() = 0;
    for (auto _ : state) {
        fill(false);
        state.PauseTiming();
        empty_lists();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillBothListsReused);

}  // namespace
