// Refusing a damaged picture file: the time from the file to the refusal for a
// header that claims more pixels a side than the reader takes, a data chunk
// that claims 2 GB, and a header that claims a picture its data cannot hold,
// in memory and from a file on disk, with the decoder's largest allocation
// (which stays at the file's own size). The target is under 1 ms each.

#include <benchmark/benchmark.h>

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/picture/picture_file.h"

namespace {

using Bytes = std::vector<u8>;

Bytes png(int w, int h) {
    std::vector<u8> rgba(static_cast<std::size_t>(w) * h * 4, 0x80);
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* o = static_cast<Bytes*>(context);
            o->insert(o->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

void be32(Bytes& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (24 - 8 * i));
}

// 0: 5000 x 5000 claimed by a 16 x 16 file; 1: a 1 x 64 file whose data chunk
// claims 2 GB; 2: 4096 x 4096 claimed by a 16 x 16 file (the side is allowed,
// the data cannot hold it).
Bytes damaged(int kind) {
    Bytes b = png(kind == 1 ? 1 : 16, kind == 1 ? 64 : 16);
    if (kind == 1) {
        be32(b, 33, 0x7FFFFFF0u);  // the first chunk after IHDR: IDAT
    } else {
        const u32 side = kind == 0 ? 5000 : 4096;
        be32(b, 16, side);
        be32(b, 20, side);
    }
    return b;
}

const char* kKinds[] = {"5000 a side", "a 2 GB chunk", "4096 a side from 16x16 data"};

void BM_RefuseInMemory(benchmark::State& state) {
    const Bytes b = damaged(static_cast<int>(state.range(0)));
    std::vector<u32> out;
    picture_reset_largest_allocation();
    int refused = 0;
    for (auto _ : state) {
        int w = 0, h = 0;
        refused += image_decode_memory(b.data(), b.size(), &out, &w, &h) ? 0 : 1;
        benchmark::DoNotOptimize(out.data());
    }
    if (refused != static_cast<int>(state.iterations())) state.SkipWithError("a damaged picture was decoded");
    state.SetLabel(kKinds[state.range(0)]);
    state.counters["file_bytes"] = static_cast<double>(b.size());
    state.counters["largest_allocation"] = static_cast<double>(picture_largest_allocation());
}
BENCHMARK(BM_RefuseInMemory)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same files read from disk by the file loader (custom backgrounds; its
// picture sides may be 8192, so the first kind claims 9000).
void BM_RefuseFromFile(benchmark::State& state) {
    Bytes b = damaged(static_cast<int>(state.range(0)));
    if (state.range(0) == 0) {
        be32(b, 16, 9000);
        be32(b, 20, 9000);
    }
    char path[] = "/tmp/vornax-bench-picture-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    std::vector<u32> out;
    picture_reset_largest_allocation();
    int refused = 0;
    for (auto _ : state) {
        refused += image_load_file(path, &out, 512, 384) ? 0 : 1;
        benchmark::DoNotOptimize(out.data());
    }
    std::remove(path);
    if (refused != static_cast<int>(state.iterations())) state.SkipWithError("a damaged picture was decoded");
    state.SetLabel(state.range(0) == 0 ? "9000 a side" : kKinds[state.range(0)]);
    state.counters["largest_allocation"] = static_cast<double>(picture_largest_allocation());
}
BENCHMARK(BM_RefuseFromFile)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// For scale: decoding a good 512 x 384 picture.
void BM_DecodeGood(benchmark::State& state) {
    const Bytes b = png(512, 384);
    std::vector<u32> out;
    for (auto _ : state) {
        int w = 0, h = 0;
        benchmark::DoNotOptimize(image_decode_memory(b.data(), b.size(), &out, &w, &h));
    }
}
BENCHMARK(BM_DecodeGood)->Unit(benchmark::kMicrosecond);

}  // namespace
