// The name tags over the other players' heads in multiplayer, drawn by the host
// after the composition straight into the presented picture: in versus and the
// adventure in the cartridge's own message font decoded once from engine A's
// VRAM, in a party (VORNAX_PARTY with the UDP link up) with the front end's
// overlay painter.
//
// Start and stop: nothing to start; the font is decoded on the first frame the
// message font is in VRAM and kept for the process. State: process-wide
// statics of name_tags.cpp, main thread only. No registers are hooked.
#pragma once

#include "hosting/types.h"

struct TagTarget {
    u32* pixels;
    int stride;
    int width, height;  // every write is clipped to this from the origin
};

bool tag_font_decode();
// Draws the players' name tags over the picture (`stride` pixels a row).
void name_tags_draw(u32* picture, int stride);
// A world point (20.12) to picture x, y and the clip w; false when the frame has
// no matrices, the point is behind the camera or far off the screen.
bool world_to_picture(const s32 world[3], float* x, float* y, float* depth);
int tag_text_pass(const TagTarget& t, int x, int y, const char* text, int size, u32 colour, int mode, bool measure_only,
                  int alpha);
void tag_text_draw(const TagTarget& t, int x, int y, const char* text, int size, u32 colour, int alpha);
// The adventure's fade of a tag with the distance (world units): 0 for none.
int tag_adventure_alpha(double distance);
// Test hook: forgets the decoded font.
void tag_font_reset_for_tests();
