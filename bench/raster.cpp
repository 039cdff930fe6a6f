// The software rasteriser on the synthetic scene: N textured, depth-tested
// triangles (default 2048, the console's per-frame polygon limit) per frame,
// at render scales 1 to 4 and on 1, 2, 4 and 8 lanes, opaque and translucent;
// and on the program's own recorded frames (bench/record-frames). Ours alone,
// without a peer: run it under callgrind for instruction counts
// (--toggle-collect='raster_clear_and_render_triangles*', one lane).
//
// Environment:
//   VORNAX_BENCH_TRIANGLES  triangles per frame (default 2048)
//   VORNAX_BENCH_RECORDING  recordings of the program's frames, separated by
//                           colons (title.vxr:level.vxr)
//   VORNAX_BENCH_SCENE_OUT  write the scale-4 scene to this text file, for
//                           drawing the same triangles with another renderer
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_record.h"
#include "render/texture/texture_cache.h"
#include "tests/support/raster_scene.h"

namespace {

int triangle_count() {
    const char* v = env_get("VORNAX_BENCH_TRIANGLES");
    const long n = v ? std::strtol(v, nullptr, 10) : 2048;
    return n < 1 ? 1 : static_cast<int>(n);
}

std::vector<u32>& picture() {
    static std::vector<u32> p(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    return p;
}

// args: scale, lanes, texture filter
void BM_RasterFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const int lanes = static_cast<int>(state.range(1));
    const int filter = static_cast<int>(state.range(2));
    render_set_scale_and_aspect(0.0, scale);
    raster_set_texture_filter(filter);
    raster_set_edge_smoothing(0);
    raster_override_threads(lanes);
    raster_scene::Scene scene;
    raster_scene::make(scene, triangle_count(), scale, 2048);
    if (const char* path = env_get("VORNAX_BENCH_SCENE_OUT"); path && scale == 4 && lanes == 1 && filter == 0) {
        if (!raster_scene::write(scene, path)) std::fprintf(stderr, "[bench] could not write the scene to %s\n", path);
    }
    std::vector<u32>& p = picture();
    s64 pixels = 0;
    for (auto _ : state) {
        raster_clear_and_render_triangles(p.data(), scene.triangles.data(), static_cast<int>(scene.triangles.size()));
        benchmark::DoNotOptimize(p.data());
        pixels = raster_frame_stats().work;
    }
    state.counters["lanes"] = raster_frame_stats().lanes;
    state.counters["box_Mpx"] = static_cast<double>(pixels) / 1e6;
    raster_override_threads(0);
}

void frame_args(benchmark::internal::Benchmark* b) {
    for (int scale = 1; scale <= 4; ++scale)
        for (int lanes : {1, 2, 4, 8}) b->Args({scale, lanes, 0});
    for (int filter : {1, 2}) b->Args({4, 2, filter});
}
BENCHMARK(BM_RasterFrame)->Apply(frame_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scale-4 scene with every triangle translucent (alpha 16 of 31); args:
// lanes.
void BM_RasterFrameTranslucent(benchmark::State& state) {
    render_set_scale_and_aspect(0.0, 4);
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(0);
    raster_override_threads(static_cast<int>(state.range(0)));
    raster_scene::Scene scene;
    raster_scene::make(scene, triangle_count(), 4, 2048);
    for (FrameTriangle& t : scene.triangles) {
        t.translucent = 1;
        t.alpha = 16;
    }
    std::vector<u32>& p = picture();
    for (auto _ : state) {
        raster_clear_and_render_triangles(p.data(), scene.triangles.data(), static_cast<int>(scene.triangles.size()));
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["lanes"] = raster_frame_stats().lanes;
    raster_override_threads(0);
}
BENCHMARK(BM_RasterFrameTranslucent)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every frame of a recording per iteration, on `lanes` lanes.
void recording(benchmark::State& state, const std::string& path, int lanes) {
    static std::vector<std::pair<std::string, std::unique_ptr<RasterRecording>>> loaded;
    RasterRecording* r = nullptr;
    for (auto& [p, rec] : loaded)
        if (p == path) r = rec.get();
    if (!r) {
        auto made = std::make_unique<RasterRecording>();
        std::string error;
        if (!raster_recording_load(path.c_str(), *made, &error)) {
            state.SkipWithError(("the recording " + path + ": " + error).c_str());
            return;
        }
        r = made.get();
        loaded.emplace_back(path, std::move(made));
    }
    io_init();
    raster_set_edge_smoothing(0);
    raster_override_threads(lanes);
    std::vector<u32>& p = picture();
    std::string error;
    long long triangles = 0;
    for (auto _ : state) {
        for (const RasterRecordedFrame& f : r->frames) {
            if (!raster_recorded_frame_apply(f, &error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            raster_clear_and_render_triangles(p.data(), f.triangles.data(), static_cast<int>(f.triangles.size()));
            benchmark::DoNotOptimize(p.data());
        }
    }
    for (const RasterRecordedFrame& f : r->frames) triangles += static_cast<long long>(f.triangles.size());
    state.counters["frames"] = static_cast<double>(r->frames.size());
    state.counters["triangles"] = static_cast<double>(triangles);
    raster_override_threads(0);
}

// BM_RasterRecording/<file>/<lanes> for each recording of VORNAX_BENCH_RECORDING.
const bool g_recordings_registered = [] {
    const char* list = env_get("VORNAX_BENCH_RECORDING");
    for (std::string rest = list ? list : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const std::string path = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (path.empty()) continue;
        const std::size_t slash = path.rfind('/');
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        name = name.substr(0, name.find('.'));
        for (int lanes : {1, 2})
            benchmark::RegisterBenchmark(("BM_RasterRecording/" + name + "/" + std::to_string(lanes)).c_str(),
                                         [path, lanes](benchmark::State& state) { recording(state, path, lanes); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();

// Edge smoothing of a whole scale-4 frame on two lanes.
void BM_RasterFrameSmoothed(benchmark::State& state) {
    render_set_scale_and_aspect(0.0, 4);
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(1);
    raster_override_threads(2);
    raster_scene::Scene scene;
    raster_scene::make(scene, triangle_count(), 4, 2048);
    std::vector<u32>& p = picture();
    for (auto _ : state) {
        raster_clear_and_render_triangles(p.data(), scene.triangles.data(), static_cast<int>(scene.triangles.size()));
        benchmark::DoNotOptimize(p.data());
    }
    raster_set_edge_smoothing(0);
    raster_override_threads(0);
}
BENCHMARK(BM_RasterFrameSmoothed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
