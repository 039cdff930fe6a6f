// The level's code modules: the seven module groups of its row, then the arena
// module (levels 36, 38 and 40) or the two shared modules. Every module's code
// is present in this program, so loading one does nothing; unloading hands it
// to the overlay manager's unload.
#include "hal/boot/crash.h"
#include "hal/cartridge/cart_services.h"
#include "src/game_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr int kModuleGroups = 7;

s32 load_module(void*) { return 0; }

void hand(LevelModuleRoutine* routine, const void* module) {
    if (module) routine(const_cast<void*>(module));
}

}  // namespace

void ForEachLevelModule(LevelModuleRoutine* routine, int level) {
    if (game_level_words().versus_mode == 1) return;
    const u8* rows = game_level_module_rows();
    if (rows && level >= 0 && level < kStageLevels) {
        const u8* row = rows + kModuleGroups * level;
        for (int g = 0; g < kModuleGroups; ++g)
            if (row[g] != 0) hand(routine, game_level_module(row[g], g));
    }
    if (level == 36 || level == 38 || level == 40) {
        hand(routine, game_arena_level_module());
    } else {
        hand(routine, game_shared_level_module(0));
        hand(routine, game_shared_level_module(1));
    }
}

void LoadLevelModules(int level) {
    StageWords& s = stage_words();
    const int extra = level >= 0 && level < kStageLevels ? game_level_extra_module(level) : -1;
    if (s.modulesKept) {
        // The kept modules must be the ones the level needs.
        if (extra + 1 != s.extraModule) Crash();
        s.modulesKept = 0;
        return;
    }
    s.extraModule = static_cast<u8>(extra + 1);
    ForEachLevelModule(&load_module, level);
}

void UnloadLevelModules(int level) {
    StageWords& s = stage_words();
    if (s.extraModule != 0) hand(&UnloadOverlay, game_level_extra_module_record(s.extraModule - 1));
    ForEachLevelModule(&UnloadOverlay, level);
    s.extraModule = 0;
}

// The object overlays a level loads, as the host's cross-overlay report walks
// them.
void stage_object_overlay_walk(void (*callback)(u32, void*), void* user, int level) {
    static void (*s_callback)(u32, void*);
    static void* s_user;
    s_callback = callback;
    s_user = user;
    ForEachLevelModule([](void* module) -> s32 {
        s_callback(p32_narrow(module), s_user);
        return 0;
    }, level);
}
