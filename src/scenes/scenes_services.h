// What the scenes need of services built elsewhere: the power requests of the
// screens, the player slots and characters, the players' status words. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/power_manager.cpp and seams/common_actors.cpp.
#pragma once

#include "hosting/types.h"

namespace Power {
// target 0 top, 1 bottom, 2 both screens; switch 1 on, 0 off; 0 when accepted.
s32 Request(u32 target, u32 on);
}  // namespace Power

// One active player per slot below n; the others cleared.
void ResetObjectSlots(int n);
// The player's character byte (the local player's also into record byte +66).
void SetPlayerCharacter(int player, int character);
// The player's 16-bit status word.
u16& player_status_word(int player);

// ---- What the game over scene calls ----

struct dScGameOver_c;
// The two menu texts at their map positions of the sub text layer, and the
// rows' paint: the cursor's row highlighted unless `all_normal`.
void GameOver_DrawMenuText(u16 message, u16 map_position);
void GameOver_PaintMenuRows(dScGameOver_c* scene, bool all_normal);
// The shared window graphics: 8 KiB of BG characters and 96 bytes of palette
// at byte 416 of the main engine.
void load_window_graphics();
// The message system's input byte (1: only the confirm keys advance).
u8& message_input_byte();
void GX_Power3DOff();
void UpdateBottomScreenMode();
void interface_sound(u32 id);
