// The level's code modules: the seven module groups of its row, then the arena
// module (levels 36, 38 and 40) or the two shared modules. A module is handed
// on as its overlay number (the game data's module tables), the arena and
// shared ones as the identity tokens of overlays 60, 98 and 102. Every module's
// code is present in this program, so loading one does nothing; unloading
// hands it to the overlay manager's unload.
#include "hal/boot/crash.h"
#include "hal/cartridge/cart_services.h"
#include "hosting/romdata/game_data.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr u32 kModuleGroups = 7;

s32 load_module(void*) { return 0; }

void hand(LevelModuleRoutine* routine, const void* module) {
    if (module) routine(const_cast<void*>(module));
}

// A module as the routines take it: its overlay number in the word.
const void* overlay_module(u32 overlay) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(overlay)); }

// Module choice c (1..6) of group g: entry c + 7 g of the overlay-number
// table; none past the table.
const void* group_module(u32 choice, u32 group) {
    const DataTable<const u32> overlays = data_table<const u32>("level.module_overlays");
    const u32 entry = choice + kModuleGroups * group;
    return entry < overlays.count ? overlay_module(overlays[entry]) : nullptr;
}

}  // namespace

void ForEachLevelModule(LevelModuleRoutine* routine, int level) {
    if (game_level_words().versus_mode == 1) return;
    using ModuleRow = const u8[kModuleGroups];
    const DataTable<ModuleRow> rows = data_table<ModuleRow>("level.module_rows");
    if (level >= 0 && static_cast<u32>(level) < rows.count) {
        const u8* row = rows[static_cast<u32>(level)];
        for (u32 g = 0; g < kModuleGroups; ++g)
            if (row[g] != 0) hand(routine, group_module(row[g], g));
    }
    if (level == 36 || level == 38 || level == 40) {
        hand(routine, xl_seat_identity_token(0));
    } else {
        hand(routine, xl_seat_identity_token(1));
        hand(routine, xl_seat_identity_token(2));
    }
}

void LoadLevelModules(int level) {
    StageWords& s = stage_words();
    const int extra = level_extra_module(level);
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
    if (s.extraModule != 0) hand(&UnloadOverlay, overlay_module(s.extraModule - 1u));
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
