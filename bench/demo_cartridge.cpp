// Cost of one run of the build's demo cartridge generator (vornax_synthgen, as
// the build runs it: the synthetic set's tables and the demo cartridge's dump
// and save, written into a folder of their own). The build's target is under
// five seconds a run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The generator's exit status, or -1 when it could not be started.
int run_generator(const std::string& tables, const std::string& dump) {
    const std::string program = VORNAX_SYNTHGEN_PROGRAM;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(tables.c_str()),
                    const_cast<char*>(dump.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void generator_run(benchmark::State& state) {
    char pattern[] = "/tmp/vornax-bench-synthgen-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        state.SkipWithError("no folder for the generator's output");
        return;
    }
    const fs::path folder = made;
    const fs::path tables = folder / "tables";
    fs::create_directories(tables);
    const std::string dump = (folder / "vornax-demo.qvr").string();
    for (auto _ : state) {
        if (run_generator(tables.string(), dump) != 0) {
            state.SkipWithError("the generator failed");
            break;
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(generator_run)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
