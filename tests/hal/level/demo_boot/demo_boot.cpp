/*
 * Runs the demo level or title in a child and lets a test watch the program's own boot steps from
 * inside. The play functions store the caller's hooks and the child's record in file-level
 * pointers, then start the program. Wrappers at the bottom stand in front of the real steps, write
 * a note or call a hook, and pass control on with the arguments unchanged. The pointers must
 * therefore be set before the program starts, since the wrappers find hooks and record only
 * through them.
 */
#include "tests/hal/level/demo_boot/demo_boot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/fader/fader.h"
#include "host/startup/startup.h"
#include "hosting/seats/hosted_scene_services.h"
#include "platform/low_stack.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/demo_road.h"
#include "tests/support/thread_child.h"
#include "test_wraps.h"

namespace {

void note(const char* what) { std::fprintf(stderr, "<note> %s\n", what); }

int g_entrance = -1;
// Nothing here resets the counters, so numbering from 1 relies on each run having its own process.
int g_boots = 0;
const BootHooks* g_hooks = nullptr;
const TitleHook* g_title = nullptr;
Record* g_record = nullptr;
int g_title_runs = 0;

}  // namespace

ChildRun play_demo_boots(const ChildEnv& env, Record& record, int frames, const BootHooks& hooks) {
    record = Record{};
    return run_in_child(
        env, record,
        [&](Record& rec) {
            g_hooks = &hooks;
            g_record = &rec;
            // Set before play starts, so it shows only that the child's body was entered; the
            // result is in value 63.
            rec.ok = true;
            TempDir dir;
            rec.values[63] = static_cast<u64>(play_demo_level_in_process(dir, frames));
        },
        120);
}

ChildRun play_demo_title(const ChildEnv& env, Record& record, int frames, const TitleHook& title,
                         const BootHooks& hooks) {
    record = Record{};
    return run_in_child(
        env, record,
        [&](Record& rec) {
            g_hooks = &hooks;
            g_title = &title;
            g_record = &rec;
            rec.ok = true;
            TempDir dir;
            place_demo_cartridge(dir);
            if (chdir(dir.path().c_str()) != 0) return;
            use_demo_folder_in_process(dir);
            env_set("VORNAX_NO_PLAYLOG", "1");
            env_set("VORNAX_SCENE_FRAMES", std::to_string(frames).c_str());
            // Cleared so that values inherited from the caller's environment can't pick a level or
            // a display.
            env_unset("VORNAX_LEVEL");
            env_unset("DISPLAY");
            env_unset("WAYLAND_DISPLAY");
            // 64ul << 20 is 67,108,864, or 64 MiB.
            rec.values[63] =
                static_cast<u64>(run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr));
        },
        120);
}

int demo_loaded_entrance() { return g_entrance; }

void demo_fader_set(int value) {
    // Any negative value only clears the current word; the fader built earlier is kept for later
    // calls.
    if (value < 0) {
        fader_words().current = 0;
        return;
    }
    // Built once, on the first non-negative call, and then reused with a new value. It comes from
    // low_alloc because its address is narrowed to 32 bits below.
    static Fader* fader = [] {
        auto* f = static_cast<Fader*>(low_alloc(sizeof(FaderBrightness), 16, "test fader"));
        FaderBrightness_Construct(static_cast<FaderBrightness*>(f));
        return f;
    }();
    fader->value = value;
    fader_words().current = p32_narrow(fader);
}

u16 demo_file_id(const char* path) {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (!root) return 0;
    std::ifstream files(std::string(root) + "/build/assets/files.tsv");
    std::string line;
    // Drops the first line, so the search begins at the second.
    std::getline(files, line);
    while (std::getline(files, line)) {
        std::istringstream row(line);
        unsigned id = 0;
        std::string hex, name;
        // Columns split on whitespace, and the second is read only to reach the name: "12 ab
        // demo/x.bmd" gives 12 for "demo/x.bmd". Rows that don't parse are passed over, and an
        // unopened file ends in 0.
        if (row >> id >> hex >> name && name == path) return static_cast<u16>(id);
    }
    return 0;
}

// ---- The level boot's steps, noted on their way to their own bodies ----

extern "C" {
void* REAL_level_boot_run(void* collider, int spawn);
void* WRAP_level_boot_run(void* collider, int spawn) {
    // Counted before the real boot, and held in a local so both hooks get the same number.
    const int boot = ++g_boots;
    // Both tests are needed: the pointer is null outside the play functions, and calling an empty
    // std::function throws.
    if (g_hooks && g_hooks->before) g_hooks->before(boot, *g_record);
    void* level = REAL_level_boot_run(collider, spawn);
    if (g_hooks && g_hooks->after) g_hooks->after(boot, *g_record);
    return level;
}
s32 REAL_dScQVNT_c_Behavior(dScQVNT_c* self);
s32 WRAP_dScQVNT_c_Behavior(dScQVNT_c* self) {
    const s32 r = REAL_dScQVNT_c_Behavior(self);
    // Counted after the real behaviour, so the hook sees the state that run left, starting with 1.
    ++g_title_runs;
    if (g_title && *g_title) (*g_title)(g_title_runs, *g_record);
    return r;
}
// Fits only steps without arguments or result. The linker's wrap option routes calls to __wrap_
// and keeps the original as __real_; the names are already mangled, so they must stay inside
// extern "C".
#define NOTED_STEP(mangled, what)  \
    void __real_##mangled();       \
    void __wrap_##mangled() {      \
        note(what);                \
        __real_##mangled();        \
    }
NOTED_STEP(_Z20LoadLanguageArchivesv, "LoadLanguageArchives")
NOTED_STEP(_Z21subscreen_level_setupv, "subscreen_level_setup")
NOTED_STEP(_Z19stage_display_setupv, "stage_display_setup")
NOTED_STEP(_Z11GX_Enable3Dv, "GX_Enable3D")
NOTED_STEP(_Z18cannons_open_probev, "cannons_open_probe")
NOTED_STEP(_Z22particle_tracker_checkv, "particle_tracker_check")
#undef NOTED_STEP
void REAL_stage_model_setup(void* stage);
void WRAP_stage_model_setup(void* stage) {
    note("stage_model_setup");
    REAL_stage_model_setup(stage);
}
void REAL_LoadClsnAndObjects(void* stage, int entrance, void* collider);
void WRAP_LoadClsnAndObjects(void* stage, int entrance, void* collider) {
    // Stored before the real load, so the value is already there during loading and in the after
    // hook.
    g_entrance = entrance;
    std::fprintf(stderr, "<note> LoadClsnAndObjects entrance %d\n", entrance);
    REAL_LoadClsnAndObjects(stage, entrance, collider);
}
void REAL_G3_InitDefaultState(int id);
void WRAP_G3_InitDefaultState(int id) {
    std::fprintf(stderr, "<note> G3_InitDefaultState %d\n", id);
    REAL_G3_InitDefaultState(id);
}
void REAL_game_display_layer_mask_set(int engine, u8 mask);
void WRAP_game_display_layer_mask_set(int engine, u8 mask) {
    // Engine 0 with mask 0x11 prints "layer mask 0 = 0x11", text the boot-order test searches for.
    std::fprintf(stderr, "<note> layer mask %d = 0x%02x\n", engine, mask);
    REAL_game_display_layer_mask_set(engine, mask);
}
void REAL_painting_texture_cache_clear(int reason);
void WRAP_painting_texture_cache_clear(int reason) {
    std::fprintf(stderr, "<note> painting_texture_cache_clear %d\n", reason);
    REAL_painting_texture_cache_clear(reason);
}
void REAL_current_level_record_set(void* record);
void WRAP_current_level_record_set(void* record) {
    note("current_level_record_set");
    REAL_current_level_record_set(record);
}
}
