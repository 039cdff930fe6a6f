// Screens drawn with the menu's tools outside the menu loop: the waiting
// screen of an online start, the notice at the bottom of the game picture and
// the mods' HUD lines; and the front end's small text helpers.
//
// Start: the waiting screen's picture is allocated on its first call and
// freed when the wait ends. Stop: none. State: the waiting picture, its timer
// and the notice, process statics, main thread only. No registers are hooked.
#pragma once

#include <string>

#include "hosting/types.h"

// The session's start-up wait: phase 0 while waiting, 1 when it ended, 2 when
// it timed out.
void wait_for_player_pump(int phase);
// Posts the notice for a number of game frames; draws it at the foot of a
// picture (rows `stride` apart) and counts it down.
void notice_post(const char* text, int frames);
void notice_draw(u32* picture, int stride);
// The mods' HUD lines over the game picture (rows `stride` apart).
void mods_hud_draw(u32* picture, void* player, int stride);

std::string int_to_string(long long n);
std::string string_trim(const std::string& text);
std::string wide_to_utf8(const std::u16string& text);

// Test hooks: the notice's text and remaining frames; the waiting screen's
// redraw count.
const char* notice_text(int* frames);
unsigned waiting_screen_draws();
