// The whole frame of a demo level: the program itself, headless, run from a
// demo folder (scripts/demo-folder) for a short and a long frame budget; the
// difference of the two runs, divided by the difference of their frames, is
// what one level frame costs with start-up and the level's load taken out:
// its wall time and the CPU time of all the program's threads (the raster
// lanes among them), with the cores that CPU time fills. The wall time holds
// the game's own wait for the display's frames, so it shows the frame rate;
// the CPU time per frame is what a frame costs. The long run also keeps the
// program's performance log, whose samples give the frame's own time (the
// frame stage's stopwatch: input to presentation, without the wait for the
// display) and its 95th percentile, its stages' shares (the input and tick
// with the actors' drawing, the raster with the main screen's 2D layers, and
// the sub screen, overlays and hand-off), and the triangles and the live
// actors of the frames they last measured.
//
//   BM_DemoLevelFrame/1   the playable course, level 1
//   BM_DemoLevelFrame/22  the heavy course (tests/support/demo/heavy_level.h)
//
// Pin the benchmark (taskset -c A,B): the program inherits the cores.
//
// Environment:
//   VORNAX_BENCH_DEMO    the demo folder (required)
//   VORNAX_BENCH_FRAMES  frames of the long run (default 300; the short run 30)
//   VORNAX_BENCH_SCALE   render scale of both runs (default 4)
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "tests/support/demo/heavy_level.h"

namespace {

constexpr long kShortFrames = 30;

long env_long(const char* name, long fallback) {
    const char* v = env_get(name);
    const long n = v && *v ? std::strtol(v, nullptr, 10) : fallback;
    return n < 1 ? fallback : n;
}

struct ChildCost {
    bool ok = false;
    double wall_ms = 0, cpu_ms = 0;
    std::vector<double> frame_ms, frame_p95_ms;  // the performance log's samples
    double input_ms = 0, raster_ms = 0, blit_ms = 0;  // their stage times, summed
    double triangles = -1, actors = -1;           // the last sample's
    std::string why;
};

// A number field of a performance-log record ("name":value); false without it.
bool number_field(const std::string& record, const std::string& name, double* out) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = record.find(key);
    if (at == std::string::npos) return false;
    *out = std::strtod(record.c_str() + at + key.size(), nullptr);
    return true;
}

// The samples of the performance logs the run left in `folder`/playlog, which
// are then removed.
void take_frame_samples(const std::string& folder, ChildCost* cost) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder + "/playlog", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("perf-", 0) != 0) continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"type\":\"sample\"") == std::string::npos) continue;
            double ms = 0, p95 = 0;
            if (number_field(line, "frameMs", &ms) && number_field(line, "frameMsP95", &p95)) {
                cost->frame_ms.push_back(ms);
                cost->frame_p95_ms.push_back(p95);
                double stage = 0;
                if (number_field(line, "inputMs", &stage)) cost->input_ms += stage;
                if (number_field(line, "rasterMs", &stage)) cost->raster_ms += stage;
                if (number_field(line, "blitMs", &stage)) cost->blit_ms += stage;
            }
            number_field(line, "tris", &cost->triangles);
            number_field(line, "actors", &cost->actors);
        }
        in.close();
        fs::remove(e.path(), ec);
    }
}

// One headless run of demo level `level` for `frames` frames, its output
// dropped.
ChildCost run_level(const std::string& folder, long level, long frames, long scale) {
    ChildCost cost;
    const std::string program = folder + "/vornax_synthetic";
    if (access(program.c_str(), X_OK) != 0) {
        cost.why = program + " is missing: make the folder with scripts/demo-folder";
        return cost;
    }
    const u64 start = monotonic_ns();
    const pid_t pid = fork();
    if (pid < 0) {
        cost.why = "fork failed";
        return cost;
    }
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        const std::string budget = std::to_string(frames), render_scale = std::to_string(scale),
                          level_number = std::to_string(level);
        setenv("VORNAX_ASSET_ROOT", folder.c_str(), 1);
        setenv("VORNAX_NO_PLAYLOG", "1", 1);
        setenv("VORNAX_PERFLOG_FORCE", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VORNAX_LEVEL", level_number.c_str(), 1);
        setenv("VORNAX_SCENE_FRAMES", budget.c_str(), 1);
        setenv("VORNAX_RENDER_SCALE", render_scale.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        cost.why = "wait4 failed";
        return cost;
    }
    cost.wall_ms = static_cast<double>(monotonic_ns() - start) / 1e6;
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    cost.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        cost.why = "the program ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                   " after " + std::to_string(frames) + " frames";
        return cost;
    }
    take_frame_samples(folder, &cost);
    cost.ok = true;
    return cost;
}

void BM_DemoLevelFrame(benchmark::State& state) {
    const char* folder = env_get("VORNAX_BENCH_DEMO");
    if (!folder || !*folder) {
        state.SkipWithError("no demo folder (VORNAX_BENCH_DEMO)");
        return;
    }
    const long frames = std::max(env_long("VORNAX_BENCH_FRAMES", 300), kShortFrames + 1);
    const long scale = env_long("VORNAX_BENCH_SCALE", 4);
    const long level = state.range(0);
    double wall = 0, cpu = 0, frame_sum = 0, frame_p95 = 0, triangles = -1, actors = -1;
    double input_sum = 0, raster_sum = 0, blit_sum = 0;
    long rounds = 0, samples = 0;
    for (auto _ : state) {
        const ChildCost shorter = run_level(folder, level, kShortFrames, scale);
        const ChildCost longer = shorter.ok ? run_level(folder, level, frames, scale) : shorter;
        if (!longer.ok) {
            state.SkipWithError(longer.why.c_str());
            return;
        }
        wall += longer.wall_ms - shorter.wall_ms;
        cpu += longer.cpu_ms - shorter.cpu_ms;
        for (std::size_t i = 0; i < longer.frame_ms.size(); ++i) {
            frame_sum += longer.frame_ms[i];
            frame_p95 = std::max(frame_p95, longer.frame_p95_ms[i]);
            ++samples;
        }
        input_sum += longer.input_ms;
        raster_sum += longer.raster_ms;
        blit_sum += longer.blit_ms;
        triangles = longer.triangles;
        actors = longer.actors;
        ++rounds;
    }
    const double per = static_cast<double>(rounds) * static_cast<double>(frames - kShortFrames);
    state.counters["frame_ms"] = wall / per;
    state.counters["cpu_ms_per_frame"] = cpu / per;
    state.counters["cores"] = wall > 0 ? cpu / wall : 0;
    // The frame's own time, from the long runs' performance-log samples (5 s
    // each); 0 when a run was too short to leave one.
    state.counters["busy_frame_ms"] = samples ? frame_sum / static_cast<double>(samples) : 0;
    state.counters["busy_frame_ms_p95"] = frame_p95;
    // Its stages: the input and the tick (the actors' drawing among it), the
    // raster with the main screen's 2D layers, the sub screen with the
    // overlays and the hand-off.
    const double per_sample = samples ? 1.0 / static_cast<double>(samples) : 0;
    state.counters["tick_ms"] = input_sum * per_sample;
    state.counters["raster_2d_ms"] = raster_sum * per_sample;
    state.counters["hand_off_ms"] = blit_sum * per_sample;
    state.counters["scale"] = static_cast<double>(scale);
    // The triangles and live actors of the last sample's frame; -1 without one.
    state.counters["tris"] = triangles;
    state.counters["actors"] = actors;
    state.SetLabel(std::to_string(frames) + " against " + std::to_string(kShortFrames) + " frames");
}
BENCHMARK(BM_DemoLevelFrame)->Arg(1)->Arg(kDemoHeavyLevel)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
