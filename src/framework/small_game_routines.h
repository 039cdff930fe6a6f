// Small routines of the game's image that many of its places call: string
// compare and length, two virtual-call thunks, the character-and-mode check,
// lookups by index and by level, and the motion step of a cutscene object's
// four screen records.
//
// Start and stop: nothing. No registers are hooked. State: the latch byte of
// vcall_slot5_latch and the tables these read are words of the game's image
// (hal/boot/small_game_routines_services.h).
#pragma once

#include "hosting/types.h"

// 0 for equal texts, else the difference of the first differing bytes, or +1
// / -1 when two whole words differ (compared as unsigned little-endian words).
int string_compare(const char* a, const char* b);
u32 text_length(const char* text);

// Sets the polygon mode (bits 4-5 of the polygon attribute word) of every
// material of a model to `mode`; the count is the model file's material count
// (word 9 of its header). The step sets one material.
struct Model;
struct MaterialRecord;
void model_entry_mode_set(Model* model, u32 mode);
void model_entry_mode_step(MaterialRecord* entry, u32 mode);

// Calls the receiver's seventh seat slot.
void vcall_slot6(void* receiver);
// Calls the sixth slot; a non-zero byte answer is returned, on 0 the game's
// latch byte is raised (when it was 0) and 0 returned.
u8 vcall_slot5_latch(void* receiver);

// True unless the current-character byte is 3 or the session byte is 1.
bool CheckCharAndModeBytes();
// index < 392: the index-th word of the table; else the default record.
u32 table392_lookup(u32 index);
// The current level's word of the level table (levels 0 to 51), else the
// default level record.
u32 level_record();
u32 table_word_at(u32 index);

// The body of the Player state function at 0x020C6F3C: in the modes that hand
// the camera to the player, the camera's player-request word is set; the step
// byte's entry of the Player step table runs; the animation advances unless
// the flag byte is set. Returns 1.
s32 player_step_state_main(void* player);

// One screen-motion record of a cutscene object (four lie one after another).
struct ScreenMotionRecord {
    s32 x, y;          // 20.12 screen coordinates; the orbit centre is (128, 96)
    s32 speed;         // 20.12
    s32 radius;        // 20.12
    s32 target_x, target_y;
    u32 turned;        // orbit angle covered
    u16 angle;
    u16 delay;
    u16 frame_counter;
    u16 angular_speed;
    u8 active;
    u8 state;
    u8 phase;          // 0 homing, else orbiting
    u8 pad;
};
static_assert(sizeof(ScreenMotionRecord) == 40);

// The motion step of record `index` (0-3) of the set: home towards the target,
// then orbit the centre; the set restarts after one full turn.
void motion_set_home_then_orbit(ScreenMotionRecord* set, int index);
