/*
 * Prepares demo cartridges, saves and installs on disk, builds the options for running the program
 * on them, and reads figures back out of its output. The option builders leave the starting to
 * run_vornax, which run_demo_course calls itself; demo_level_window_options places the cartridge
 * and save first. A caller's variables are laid over the defaults last, so a test can replace them
 * by name. The two HUD readers share one parser.
 */
#include "tests/support/demo_road.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "frontend/first_run/extract.h"
#include "platform/env.h"
#include "tests/support/build_paths.h"
#include "tests/support/shell_command.h"
#include "tests/support/synthetic_set.h"

void use_demo_folder_in_process(const TempDir& dir) {
    env_set("VORNAX_ASSET_ROOT", dir.path().c_str());
    env_set("VORNAX_SAVE_PATH", (dir.path() + "/save/vornax.sav").c_str());
}

// The recipe and manifest stand in the folder just for the extraction and are removed whether or
// not it succeeded. The narration is held in a temporary file and copied to stderr when the
// extraction fails.
void place_demo_cartridge(const TempDir& dir) {
    const SyntheticSet& set = synthetic_set();
    dir.write("romdata.recipe.tsv", set.recipe);
    dir.write("romdata.manifest", set.manifest);
    std::FILE* narration = std::tmpfile();
    ExtractRequest request;
    request.rom = build_paths::demo_cartridge;
    request.destination = dir.path();
    // Without a temporary file the narration goes straight to stdout, and there is nothing to
    // replay or close below.
    request.out = narration ? narration : stdout;
    const int code = extract_run(request);
    std::filesystem::remove(dir.file("romdata.recipe.tsv"));
    std::filesystem::remove(dir.file("romdata.manifest"));
    if (code != 0 && narration) {
        std::rewind(narration);
        char line[512];
        while (std::fgets(line, sizeof line, narration)) std::fputs(line, stderr);
    }
    if (narration) std::fclose(narration);
    if (code != 0) {
        std::fprintf(stderr, "FATAL: the demo cartridge %s did not extract\n", build_paths::demo_cartridge);
        std::abort();
    }
}

VornaxRunOptions demo_run_options(const TempDir& dir, const std::map<std::string, std::string>& env) {
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()}, {"VORNAX_NO_PLAYLOG", "1"}, {"SDL_AUDIODRIVER", "dummy"}};
    for (const auto& [name, value] : env) o.env[name] = value;
    o.timeout_seconds = 120;
    return o;
}

VornaxRun run_demo_course(int frames, const std::map<std::string, std::string>& env, int timeout_seconds) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", std::to_string(frames)}});
    // Laid over the level and frame settings too, so `env` may replace either.
    for (const auto& [name, value] : env) o.env[name] = value;
    o.timeout_seconds = timeout_seconds;
    return run_vornax(o);
}

int occurrences(const std::string& text, const std::string& part) {
    // find() matches an empty part at each position, so that case is answered here with 0.
    if (part.empty()) return 0;
    int n = 0;
    // The search resumes one character after each match, so overlapping ones count: "aa" stands
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void place_demo_save(const TempDir& dir) {
    std::ifstream in(build_paths::demo_save, std::ios::binary);
    dir.write("save/vornax.sav", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool make_demo_install(const std::string& folder) {
    const std::string build = std::filesystem::path(build_paths::synthetic_program).parent_path().string();
    return run_command("bash " + build_paths::source("scripts/demo-folder") + " " + build + " " + folder);
}

VornaxRunOptions demo_install_options(const std::string& folder, const std::string& display, int timeout_seconds,
                                      const std::map<std::string, std::string>& env) {
    VornaxRunOptions o;
    o.program = folder + "/vornax_synthetic";
    // The program already stands in the install folder and is started from there.
    o.copy_binary = false;
    o.folder = folder;
    o.env = {{"SDL_AUDIODRIVER", "dummy"}, {"HOME", folder}, {"DISPLAY", display}};
    for (const auto& [name, value] : env) o.env[name] = value;
    o.unset = {"WAYLAND_DISPLAY"};
    o.timeout_seconds = timeout_seconds;
    return o;
}

VornaxRunOptions demo_level_window_options(const TempDir& dir, int timeout_seconds,
                                           const std::map<std::string, std::string>& env) {
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"}});
    // demo_run_options turns the play log off; it is kept here unless `env` sets the variable
    // again below.
    o.env.erase("VORNAX_NO_PLAYLOG");
    const char* display = std::getenv("DISPLAY");
    o.env["DISPLAY"] = display ? display : "";
    o.unset = {"WAYLAND_DISPLAY"};
    for (const auto& [name, value] : env) o.env[name] = value;
    o.timeout_seconds = timeout_seconds;
    return o;
}

namespace {

// The coins and lives of each of the HUD's "[hud]" lines, in order.
std::vector<std::pair<int, int>> hud_counters(const std::string& err) {
    std::vector<std::pair<int, int>> out;
    const std::string tag = "[hud] f";
    for (std::size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
        int frame = 0, coins = 0, lives = 0;
        // A line counts when all three numbers parse; text that merely begins with the tag is
        // passed over.
        if (std::sscanf(err.c_str() + at, "[hud] f%d the counters show coins %d lives %d", &frame, &coins, &lives) == 3)
            out.emplace_back(coins, lives);
    }
    return out;
}

}  // namespace

std::vector<int> hud_coin_counts(const std::string& err) {
    std::vector<int> out;
    for (const auto& [coins, lives] : hud_counters(err)) out.push_back(coins);
    return out;
}

std::vector<int> hud_lives(const std::string& err) {
    std::vector<int> out;
    // Readings 3, -1, 3, 2 give 3, 2: a hidden reading is not stored, so the same count after it
    // is no change.
    for (const auto& [coins, lives] : hud_counters(err))
        if (lives >= 0 && (out.empty() || out.back() != lives)) out.push_back(lives);
    return out;
}
