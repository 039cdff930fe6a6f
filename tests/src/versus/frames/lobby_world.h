// The versus lobby of three players as the frame tests see it: a fixture
// cartridge with the lobby's files and the scene's and the lineup's cartridge
// data, all synthetic and chosen so that both screens can be worked out from
// them without the program's rules.
//
// Lower screen: the menu's and the lobby's maps, characters and palettes (a
// texel and a map entry are functions of their place). Upper screen: the
// lineup's 3D files are flat, untextured, uniformly coloured quads facing the
// camera (the runners' bodies and heads, the marker) or lying on the ground
// (the stage), and a picture whose every texel is one colour; each slot's idle
// animation lifts its runner's body by its own height, the wave by another,
// the head's animation the head, every other animation holds the bind pose;
// the link-strength sprite is a 16 x 16 sprite of the main engine's
// characters.
#pragma once

#include <cstdint>

#include "hosting/types.h"

namespace lobby_world {

// Each screen's size in console pixels.
inline constexpr int kW = 256, kH = 192;

// ---- The lower screen ----

inline constexpr u32 kTiles = 8;  // in each character file
inline constexpr u32 kBg3FirstTile = 0x6000 / 32;

// The colours of every palette file: colour i of the whole palette space.
inline u16 colour(u32 i) { return static_cast<u16>((i * 5 % 32) | (i * 3 % 32) << 5 | (i * 11 % 32) << 10); }
// 4 bpp characters: texel (c, r) of tile t; tile 0 of BG2 is clear.
inline u8 bg2_texel(u32 t, u32 c, u32 r) { return t ? static_cast<u8>((c * r + t) % 16) : 0; }
inline u8 bg3_texel(u32 t, u32 c, u32 r) { return static_cast<u8>((c + 2 * r + t) % 16); }
// The lobby's maps (32 x 32 entries): tile, flips and palette by place.
inline u16 bg2_entry(u32 col, u32 row) {
    const u32 tile = (col * 3 + row) % kTiles, flips = (col % 5 == 0 ? 0x400 : 0) | (row % 4 == 1 ? 0x800 : 0);
    return static_cast<u16>(tile | flips | ((row % 3) + 4) << 12);
}
inline u16 bg3_entry(u32 col, u32 row) {
    return static_cast<u16>((kBg3FirstTile + (col + row) % kTiles) | (col % 7 == 2 ? 0x400 : 0) | (row % 4) << 12);
}
// The menu's sub BG3 map and the stage select's queued sub BG2 map.
inline u16 menu_bg3_entry(u32 col, u32 row) {
    return static_cast<u16>((kBg3FirstTile + (2 * col + row) % kTiles) | (row % 5 == 3 ? 0x800 : 0) | (col % 4) << 12);
}
inline u16 queued_entry(u32 col, u32 row) { return static_cast<u16>((col * 7 + row * 13) % 1024 | (row % 16) << 12); }

// ---- The upper screen ----

// Colours (RGB555) of the main engine's backdrop (colour 0 of its BG palette,
// hidden behind the 3D layer) and of the lineup's models.
inline constexpr u16 kBackdrop = 0x1084, kFloor = 0x0210, kPicture = 0x6318, kBody = 0x001F, kHead = 0x03E0,
                     kMarker = 0x7C1F;

// The lineup's world in world units (a runner's position is eight times its
// place). The camera looks from (0, 20, 80) towards (0, 20, -8); the game's
// field of view is given by the sine and cosine of its half angle.
inline constexpr s32 kFovSin = 2048, kFovCos = 3547;  // 30 degrees
inline constexpr double kAspect = 5461 / 4096.0;
inline constexpr double kEye[3] = {0, 20, 80}, kTarget[3] = {0, 20, -8};

// The stage: a floor at y 0, in model units, drawn 125 times as large.
inline constexpr double kStageScale = 125;
inline constexpr double kFloorX = 0.625, kFloorNearZ = 0.5, kFloorFarZ = -0.25;
// A runner: its body and its head (the second model) stand on its place. The
// head takes the runner's place, not the body's animated joint, and has an
// animation of its own; it stays clear of the body at every lift.
inline constexpr double kBodyHalfWidth = 3, kBodyHeight = 10;
inline constexpr double kHeadHalfWidth = 2, kHeadBottom = 18, kHeadTop = 21, kHeadLift = 1;
// The marker: a square 4 units wide centred 50 units above the local runner.
inline constexpr double kMarkerHalf = 2, kMarkerAbove = 50;
// The picture: its grid is 62.5 units square; the lineup's data puts its
// centre at (0, 26.25) and its plane at z -40.
inline constexpr double kPictureHalf = 31.25, kPictureCentreY = 26.25, kPictureZ = -40;

// The start x of a runner (its place) by player count x 4 + ordinal, 3 for
// an absent slot; and the per-slot table of fewer than two players.
double start_x(int count, int ordinal);
double start_x_few(int slot);
// How high each slot's idle animation lifts its runner, and the wave's lift.
inline constexpr double kIdleLift[4] = {0, 2, 4, 6};
inline constexpr double kWaveLift = 3;

// The link-strength sprite: its template (16 x 16, 4 bpp, offset (4, -10)
// from the place the scene draws it at, (8, 184)), its tile and palette, and
// its characters' texels (index 0 clear).
inline constexpr int kLinkX = 8 + 4, kLinkY = 184 - 10, kLinkSize = 16;
inline constexpr u32 kLinkTile = 4, kLinkPalette = 3;
inline u8 obj_texel(u32 t, u32 c, u32 r) { return static_cast<u8>((c * 3 + r + t) % 5 == 0 ? 0 : (c + r * 2 + t) % 16); }
// The main engine's OBJ palette (the menu's file: six palettes).
inline u16 obj_colour(u32 i) { return static_cast<u16>((i * 7 % 32) << 10 | (i * 13 % 32) << 5 | (31 - i % 32)); }

// ---- Set-up ----

// In a child: the console cleared, the fixture cartridge mounted, the game
// heap, start-up's static-initialiser stage and the fader globals, the shared
// cylinder shadow file, three players joined (slots 0-2) in a lobby of a link
// session, `local` the console's own player.
void set_up(int local);

}  // namespace lobby_world
