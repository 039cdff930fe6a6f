// The versus entry scene's shared small steps (between its scene unit and its
// states): layers, maps, messages, sounds and the scene's data.
#pragma once

#include "src/twod/g2_blend.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"

namespace vs_entry {

inline constexpr u8 kBg0 = 0x01, kBg1 = 0x02, kBg2 = 0x04, kBg3 = 0x08, kObj = 0x10;
inline constexpr u16 kConfirmKeys = 0x0C, kKeyA = 0x01;
inline constexpr u32 kTextWidth = 176;
// The sub engine's blend level register, beside its blend control.
inline constexpr u32 kSubBlendLevel = kSubBlend + 4;

// The match's player count, bounded to the four slots.
inline int player_count() {
    const int n = *vs_globals().playerCount;
    return n < 0 ? 0 : n > kVsSlots ? kVsSlots : n;
}

VsEntrySceneData data();
int local();
bool host();
bool is_results(const dScEntry_c* self);
int joined_count();
// The layer bytes of the engines (0 main, 1 sub): bits added and taken.
void layers(int engine, u8 gain, u8 lose);
// A compressed file decoded into the sub BG2 / sub BG3 map.
void sub_bg3_map(u32 file);
void sub_bg2_map(u32 file);
// A map file queued for the vertical blank.
void queue_map(dScEntry_c* self, u32 file);
void print(u32 message, u32 offset);
void sound(u32 id);
void looping_sound(dScEntry_c* self, u32 id);
void darken_main(u32 planes, s32 value);
void clear_main_blend();
// The scene data's sprite (console address) on the lower screen.
void draw(u32 sprite, s32 x, s32 y);
u16 keys(int player);
// The title sprite's parts at (128, y): still while the timer runs, then
// bouncing in turn, then still again.
void draw_bouncing_title(dScEntry_c* self, s32 y);

}  // namespace vs_entry
