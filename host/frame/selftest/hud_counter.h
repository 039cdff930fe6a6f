// The HUD's coin and lives counters as the top screen shows them: read back
// from engine A's sprite memory (OAM at 0x07000000), where the frame's sprite
// list was copied. A counter's digits are the sprites whose tiles are the
// HUD's digit definitions', in its icon's row, right of it (up to the next
// icon). Main thread; nothing to start or stop.
#pragma once

enum class HudCounter { coins, lives };

// The number the counter shows, or -1 when its icon is not on the screen or no
// digit stands beside it (or the console memory is not up).
int hud_counter_shown(HudCounter counter);
