// What a movement event costs the Player: the hook call with no enabled mod
// (a walk over the mods list) and with the built-in movement mod loaded (one
// protected call, one player table of 27 keys, the read-back).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>

#include "mods/lua/mod_api.h"
#include "mods/lua/mod_host.h"

namespace {

std::string scratch_folder(const char* name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vornax-bench-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(folder);
    return folder.string();
}

ModPlayerRecord walking_pello() {
    ModPlayerRecord r{};
    r.horizontal_speed = 12.0f;
    r.stick = 1.0f;
    r.floor_normal = 1.0f;
    r.desired_yaw = 4000;
    r.gravity = -2.0f;
    r.terminal_velocity = -40.0f;
    return r;
}

void run_walk(benchmark::State& state) {
    const ModPlayerRecord start = walking_pello();
    for (auto _ : state) {
        ModPlayerRecord r = start;
        benchmark::DoNotOptimize(mods_call_hooks(kHookWalk, &r));
        benchmark::DoNotOptimize(r);
    }
}

// The built-in mods are there but off: no hook runs.
void BM_MovementEventNoEnabledMod(benchmark::State& state) {
    std::string error;
    mods_init(scratch_folder("off").c_str(), 0, &error);
    run_walk(state);
}
BENCHMARK(BM_MovementEventNoEnabledMod);

void BM_MovementEventWithTheMovementMod(benchmark::State& state) {
    std::string error;
    mods_init(scratch_folder("on").c_str(), 1, &error);
    if (mods_count() < 2 || !mods_get_info(1).enabled || mods_get_info(1).failed) {
        state.SkipWithError("the movement mod did not load");
        return;
    }
    run_walk(state);
}
BENCHMARK(BM_MovementEventWithTheMovementMod);

}  // namespace
