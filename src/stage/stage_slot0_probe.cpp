// The boot probe of VORNAX_SLOT0_ROM: the game's own Stage::InitResources run
// after the host's level boot, with lines that say what it found and changed.
#include <cstdio>
#include <cstdlib>

#include "src/game_services.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "hosting/seats/stage_services.h"
#include "src/fader/fader.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

// Compares the wipe pool after InitResources with what was noted before it. before_table is the
// first old wipe's seat word, or 0 if there was no pool, in which case the count is of wipes whose
// seat is zero. The installed fader is called unmoved only when it equals the old pool's base
// address.
void wipes_line(u32 before_pool, u32 before_table) {
    const u32 pool = game_fader_wipe_pool_word();
    if (!pool) {
        std::fputs("[slot0] WIPES is null after InitResources\n", stderr);
        return;
    }
    auto* wipes = p32_widen<FaderWipe>(pool);
    int same_table = 0, with_file = 0;
    for (int i = 0; i < kStageWipes; ++i) {
        if (wipes[i].seat == before_table) ++same_table;
        if (reinterpret_cast<const Model*>(wipes[i].model)->private_file) ++with_file;
    }
    const u32 installed = fader_words().current;
    std::fprintf(stderr, "[slot0] WIPES %p -> %p, %d/7 carry the frame-zero vtable, %d/7 have a model file; installed fader %p %s\n",
                p32_widen<void>(before_pool), static_cast<void*>(wipes), same_table, with_file,
                p32_widen<void>(installed), installed == before_pool ? "(unmoved, still valid)" : "(moved)");
}

}  // namespace

// Read once. An unset variable or text without a leading number gives 0, which turns the probe
// off; "3x" gives 3.
int stage_slot0_rom_mode() {
    static const int mode = [] {
        const char* v = env_get("VORNAX_SLOT0_ROM");
        return v ? static_cast<int>(std::strtol(v, nullptr, 10)) : 0;
    }();
    return mode;
}

// The modes add up: 1 only runs InitResources and reports, 2 also replaces the level's header
// entry, 3 also sets the pending level. At 0 or below it returns -2 with nothing run or changed.
s32 stage_slot0_rom_probe(Stage* stage) {
    const int mode = stage_slot0_rom_mode();
    if (mode <= 0) return -2;
    LevelWords& w = game_level_words();
    if (mode >= 3) {
        std::fprintf(stderr, "[slot0] data_02092110: %d (consumed by the handoff) -> %d (the level the boot mounted)\n",
                    int(w.pending_level), int(w.current_level));
        w.pending_level = w.current_level;
    }
    if (mode >= 2) {
        const int level = w.current_level;
        const DataTable<u32> table = data_table<u32>("level.headers");
        void* mount = level_boot_result();
        // A negative level, one at or past the table's count, or a missing boot result leaves the
        // table as it is.
        if (level >= 0 && static_cast<u32>(level) < table.count && mount) {
            std::fprintf(stderr, "[slot0] data_02092208[%d]: %08x (ROM, a QV address) -> %08x (the host mount)\n", level,
                        table[level], p32_narrow(mount));
            // Must happen before InitResources is called, and it outlasts the probe, since the old
            // entry is not put back.
            table[level] = p32_narrow(mount);
        }
    }
    std::fprintf(stderr, "[slot0] mode %d: calling the ROM's Stage::InitResources on %p (level %d, LVL_Overlay %p)\n", mode,
                static_cast<void*>(stage), int(w.current_level), static_cast<const void*>(stage_words().levelHeader.get()));
    // The pool address and seat word are noted now because the call may replace the pool;
    // wipes_line then compares plain values without reading the old pool.
    const u32 before_pool = game_fader_wipe_pool_word();
    const auto* first = p32_widen<FaderWipe>(before_pool);
    const u32 before_table = first ? first->seat : 0;
    const s32 r = stage->InitResources();
    std::fprintf(stderr, "[slot0] InitResources returned %d; LVL_Overlay is now %p\n", r,
                static_cast<const void*>(stage_words().levelHeader.get()));
    wipes_line(before_pool, before_table);
    std::fflush(stderr);
    return r;
}
