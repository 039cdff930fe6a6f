// The launch rows and the host's glue of the current launch row.
#include "src/minigames/framework/launch_row.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"

namespace {

constexpr int kMenuModule = 5;
constexpr std::ptrdiff_t kTableBytes = kMgLaunchRows * static_cast<std::ptrdiff_t>(sizeof(MgLaunchRow));

VX_IMAGE_BAND_OBJECT(MgLaunchRow, vx_mg_current_launch_row, 64);

bool is_minigame_scene(int scene) { return scene >= kFirstMinigameScene && scene <= kLastMinigameScene; }

}  // namespace

// The table as the module's data holds it (its two pieces must run on into
// the symbol after them, 36 whole rows); else the table the build tables
// bind where no module data holds it; else none.
const MgLaunchRow* mg_launch_table() {
    const u8* start = module_symbol_home(kMenuModule, "data_ov005_020c24d8");
    const u8* after = module_symbol_home(kMenuModule, "data_ov005_020c2c28");
    if (start && after && after - start == kTableBytes) return reinterpret_cast<const MgLaunchRow*>(start);
    return data_binding<const MgLaunchRow>("minigame.menu.launch_rows");
}

// The game's own row where the build tables bind it; the image's otherwise.
MgLaunchRow& mg_current_launch_row() {
    MgLaunchRow* bound = data_binding<MgLaunchRow>("minigame.current_launch_row");
    return bound ? *bound : vx_mg_current_launch_row;
}

const MgLaunchRow* mg_launch_row_of(const MgLaunchRow* table, int scene, int* row_number) {
    if (!is_minigame_scene(scene) || !table) return nullptr;
    for (int i = 0; i < kMgLaunchRows; ++i) {
        if (static_cast<int>(table[i].word[0] & 0xFFFF) != scene) continue;
        if (row_number) *row_number = i;
        return &table[i];
    }
    return nullptr;
}

u32 mg_snd_launch_row_word(int scene, const MgLaunchRow* table) {
    const MgLaunchRow* row = mg_launch_row_of(table, scene);
    return row ? row->word[1] : 0;
}

void mg_snd_apply_scene(int scene, const MgLaunchRow* table) {
    if (!is_minigame_scene(scene)) return;
    int number = 0;
    const MgLaunchRow* row = mg_launch_row_of(table, scene, &number);
    if (!row) {
        std::fprintf(stderr, "[mg-snd] scene 0x%x: no ov005 row, record left zeroed\n", static_cast<unsigned>(scene));
        return;
    }
    MgLaunchRow& current = mg_current_launch_row();
    std::memcpy(&current, row, sizeof(MgLaunchRow));
    const u32 music = current.word[10], enable = current.word[11];
    std::fprintf(stderr, "[mg-snd] scene 0x%x ov005 row %d: music=%d enable=%d (%s)\n", static_cast<unsigned>(scene),
                 number, static_cast<int>(music), static_cast<int>(enable), enable ? "start" : "silent");
}

// The scene run's launch parameter and music row of a scene.
u32 mg_launch_param(int scene) { return mg_snd_launch_row_word(scene); }
void mg_music_apply(int scene) { mg_snd_apply_scene(scene); }
