// What the sub screen's set-up calls of the Stage: the level's 2D screen
// set-up. Apart from twod_services.h because game code that includes the
// Stage's own header (where it is a member of the Stage) also includes that
// one.
#pragma once

namespace Stage {
// The level's 2D screen set-up (BG controls, HUD graphics, the message font).
void LoadGraphics2D(int flag, int number);
}  // namespace Stage
