// Cost of the game's halfword and word block copies with the 2D register audit
// off (as every run without VORNAX_PPU_AUDIT has it) against the same copies
// without the audit's hooks, on a 64 KiB copy. The two should be level.
#include <benchmark/benchmark.h>

#include <vector>

#include "hal/memory/memory_helpers.h"
#include "hosting/entries/entries_services.h"
#include "hosting/entries/special_entries.h"
#include "platform/env.h"

namespace {

constexpr int kBytes = 64 * 1024;

struct Buffers {
    std::vector<u32> source = std::vector<u32>(kBytes / 4, 0x12345678u);
    std::vector<u32> destination = std::vector<u32>(kBytes / 4);
};

Buffers& buffers() {
    static Buffers b;
    env_unset("VORNAX_PPU_AUDIT");
    return b;
}

void BM_HalfwordCopyAudited(benchmark::State& state) {
    Buffers& b = buffers();
    for (auto _ : state) {
        copy_halfwords_audited(b.source.data(), b.destination.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_HalfwordCopyAudited);

void BM_HalfwordCopyBare(benchmark::State& state) {
    Buffers& b = buffers();
    for (auto _ : state) {
        Memory::Copy16(b.source.data(), b.destination.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_HalfwordCopyBare);

void BM_WordCopyAudited(benchmark::State& state) {
    Buffers& b = buffers();
    for (auto _ : state) {
        Memory::CopyWords(b.source.data(), b.destination.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_WordCopyAudited);

// The word copy's own body: a block move of the whole words.
void BM_WordCopyBare(benchmark::State& state) {
    Buffers& b = buffers();
    for (auto _ : state) {
        Memory::Copy(b.source.data(), b.destination.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_WordCopyBare);

}  // namespace
