// The game's boot pieces, run by start-up and the level bring-up.
#pragma once

#include "hosting/types.h"

// Pre-main OS initialisation: host arena, inter-processor and save layers, alarms.
void func_02019780();
// The head of the game's main: tick, alarms and the main thread's record.
void rom_main_head();
void port_boot_rom_game_init_head();
void port_boot_rom_game_init_tail();

namespace IRQ {
void SetIRQHandler(u32 mask, void (*handler)());
void VBlankHandler();
}  // namespace IRQ
