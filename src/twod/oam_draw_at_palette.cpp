// A definition drawn unscaled on the lower screen's list with its palette and
// priority given; apart from DrawSpriteAt, so that a test's double of that one
// leaves this in place.
#include "src/twod/twod_game.h"

namespace OAM {

void DrawSpriteAtWithPalette(const void* definition, s32 x, s32 y, s32 palette, s32 priority) {
    DrawSprite(1, definition, x, y, palette, priority, 4096, 4096, 0, -1);
}

}  // namespace OAM
