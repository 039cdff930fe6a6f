// The cartridge's own main rung, the loop choice and the frame cross-check.
#pragma once

// 1 when the frame ends in the cartridge's own sleep (default), 0 for the host
// loop; VORNAX_ROM_LOOP, read once.
int rom_loop_enabled();
// 1 unless VORNAX_ROM_MAIN is exactly "0" (read on every call).
int rom_main_enabled();
// Boots the game through the cartridge's main instead of its plain boot.
void rom_main_run();
void frame_crosscheck_begin(const char* name);
