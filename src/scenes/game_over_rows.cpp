// The game over menu's two rows repainted: each keeps its tiles and takes
// palette 2 (the highlight) when it is the cursor's row, no blink is running
// and the paint is not an all-normal one; otherwise palette 1. So a row
// chosen again blinks off for the blink's frames and is lit once it ends.
#include <cstdint>
#include <cstdio>

#include "src/scenes/game_over.h"
#include "src/scenes/scenes_services.h"
#include "src/twod/twod_game.h"

namespace {

constexpr u16 kHighlight = 0x2000, kNormal = 0x1000;
constexpr u32 kTileBits = 0x3FF;
constexpr u32 kRows = 4, kRowEntries = 32;
constexpr u32 kMapEntries = 1024;  // the 2 KB screen map

}  // namespace

void GameOver_PaintMenuRows(dScGameOver_c* s, bool all_normal) {
    GameOverData d{};
    if (!gameover_scene_data(&d) || !d.rowOffsets) return;
    auto* map = reinterpret_cast<u16*>(std::uintptr_t{G2S::GetBG1ScrPtr()});
    for (u32 option = 0; option < 2; ++option) {
        const u32 offset = d.rowOffsets[option];
        // The offsets are the game's data: a row past the map is not painted.
        if (offset + (kRows - 1) * kRowEntries + kRowEntries > kMapEntries) {
            std::fprintf(stderr, "[scene] game over: row %u at map entry %u lies past the screen map; not painted\n",
                         option, offset);
            continue;
        }
        const bool lit = !all_normal && option == s->cursor && s->blinkTimer == 0;
        const u16 palette = lit ? kHighlight : kNormal;
        for (u32 r = 0; r < kRows; ++r)
            for (u32 c = 0; c < kRowEntries; ++c) {
                u16& entry = map[offset + r * kRowEntries + c];
                entry = static_cast<u16>((entry & kTileBits) | palette);
            }
    }
}
