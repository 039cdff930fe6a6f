// The cartridge's own main rung, the loop choice and the frame cross-check. The
// host cannot give the game's endless loop the process, so it runs the
// cartridge's main as far as its two calls, runs the game's initialisation
// through a hosted path of refusable rungs, and hands the frame back to the
// host's frame loop.
#pragma once

#include "hosting/types.h"

// 1 when the frame ends in the cartridge's own sleep (default), 0 for the host
// loop; VORNAX_ROM_LOOP, read once.
int rom_loop_enabled();
// 1 unless VORNAX_ROM_MAIN is exactly "0" (read on every call).
int rom_main_enabled();
// Boots the game through the cartridge's main instead of its plain boot.
void rom_main_run();
// The initialisation seam: the rungs of the game's init, each refused when the
// hosted data does not have the cartridge's layout.
void rom_main_seams();
// The seam counters: calls that reached the game's init and its game loop.
u32 rom_main_init_seam_hits();
u32 rom_main_loop_seam_hits();

// ---- The rungs ----

// A field of the game's 0x32C-byte save block: its cartridge symbol, where the
// hosted block keeps it (measured from the block's own start) and where the
// cartridge has it (its symbol's address less the block's, 0x0209CAA0).
struct SaveBlockField {
    const char* name;
    u32 host_offset;
    u32 rom_offset;
};
// The five fields of the hosted save block, measured now; `count` gets 5.
const SaveBlockField* save_block_fields(int* count);
// R2a: measures the fields; true (and the block cleared) when every one sits
// where the cartridge has it, otherwise one line per misplaced field and the
// refusal.
bool r2a_save_block();
// The measure of R2a over `count` fields: one line per field that does not sit
// where the cartridge has it; true when none.
bool save_block_fields_intact(const SaveBlockField* fields, int count);
// R2b: the download-play record, refused when the build's tables are missing or
// do not match.
bool r2b_download_play();
// R2c: the save chip's bring-up and its report lines.
void r2c_save_chip();
// The download-play record (once) and the save chip's bring-up (arm 1).
void func_0201fec8();
// Whether func_0201fec8 has run.
bool download_play_bringup_done();
void func_02060890(u32 device_id, const char* save_tag);
// Clears the 812 bytes of the save block.
void func_02013e64();

// ---- Frame state and the cross-check ----

// The phase id word (data_0209d50c): 5 in the render phase, 6 at a tick's end.
u32& data_0209d50c();
// The host frame number, advanced once per game tick.
s32 host_frame_count();
void frame_crosscheck_begin(const char* name);
// Off: the step count. On: the step count after checking that the host's frame
// agrees with it; a disagreement ends the process with exit code 90.
s32 frame_crosscheck_read(s32 host_frame, const char* reader);
void frame_crosscheck_tick();
void frame_crosscheck_end();
void frame_crosscheck_rewind(s32 frame);

// ---- Render phase and the loop census ----

void render_phase_step();
// The game's render phase: slot 1 of the current graphics block.
void func_02019404();
void soft_reset_latch_report(s32 frame, bool latch_up, u32 held_before, u32 held_after);
void loop_census_sleep();

// ---- Game boot pieces (the game init head and tail call them) ----

void game_init_display_reset();
void vram_control_reset();
void game_init_graphics_clear();
void game_init_3d_defaults();
void thread_create_proof();
// The host's 26-byte mirror of the VRAM bank controls.
inline constexpr unsigned kVramControlMirrorBytes = 26;
u8* vram_control_mirror();
