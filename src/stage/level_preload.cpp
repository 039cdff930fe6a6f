// A level's extra module, and the preload of a level's modules ahead of its
// boot (the versus entry's), which the boot then keeps (LoadLevelModules). A
// unit apart from the module walk, which loads nothing in this program: every
// module's code is present.
#include "hal/boot/crash.h"
#include "hosting/romdata/game_data.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

int level_extra_module(int level) {
    const DataTable<const s8> extras = data_table<const s8>("level.extra_modules");
    if (level < 0 || static_cast<u32>(level) >= extras.count) return -1;
    const s8 overlay = extras[static_cast<u32>(level)];
    return overlay < 0 ? -1 : overlay;
}

void Level_PreloadOverlay(int level) {
    StageWords& s = stage_words();
    const int extra = level_extra_module(level);
    if (s.modulesKept) {
        if (extra + 1 != s.extraModule) Crash();
        return;
    }
    s.extraModule = static_cast<u8>(extra + 1);
    s.modulesKept = 1;
}
