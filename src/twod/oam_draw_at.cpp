// A definition drawn unscaled on the lower screen's list; in a file of its own,
// so that a test's double of it leaves the sprite drawing in place.
#include "src/twod/twod_game.h"

namespace OAM {

void DrawSpriteAt(const void* definition, s32 x, s32 y) { DrawSprite(1, definition, x, y, -1, -1, 4096, 4096, 0, -1); }

}  // namespace OAM
