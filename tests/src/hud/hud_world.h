// The synthetic level the HUD and minimap tests run on: the game's words the
// HUD reads (the level's camera, the Stage's words), sprite definitions whose
// tile numbers name the sprite (bound by the reset), a minimap record built
// from a small description and bound as the game data's, and the objects the
// map marks: players in the game's player table and actors in its
// tracked-object table, which the HUD's own bodies read.
#pragma once

#include <vector>

#include "hosting/types.h"
#include "src/hud/hud_services.h"
#include "tests/support/hud_sprite_data.h"

// Everything back to a fresh level: no players, no tracked objects and no
// level camera, the Stage's words and the lives as a level starts, the
// minimap record, the 2D side's layer masks and the players' held keys and
// touch records (the game's own, which the HUD reads through
// hud_input_record and hud_touch_record).
void hud_world_reset();
// A player of slot `slot` of the game's player table (a zeroed Player record)
// at a point of an area. The map follows the local player's (slot 0 here).
void hud_world_player(int slot, fx32 x = 0, fx32 y = 0, fx32 z = 0, s8 area = 0);
// Entry i of the game's tracked-object table: an actor at a point of an area,
// with the entry's kind.
void hud_world_star(int i, fx32 x, fx32 y, fx32 z, u8 kind, s8 area = 0);
// The level's camera (a zeroed camera record) with its flags and Y angle.
void hud_world_camera(u32 flags, u16 y_angle);
// The highest entry of the tracked-object table the map asked for, plus one
// (each ask is noted on its way to the table's own reader).
int hud_world_star_asks();
// A player's touch record as the game keeps it (touching, new, x, y).
u8* hud_world_touch(int player);

// The entries of a sprite list with a given tile: their (x, y).
struct SpriteAt {
    s32 x, y;
};
std::vector<SpriteAt> sprites_with_tile(int list, u16 tile);

// A minimap record: per area a default layer and an optional switch list of
// {threshold, layer}; layer file ids; zooms; the size constant.
struct MapSwitch {
    fx32 threshold;
    s32 layer;
};
struct MapArea {
    s32 defaultLayer;
    std::vector<MapSwitch> switches;
};
std::vector<u8> build_minimap_record(const std::vector<MapArea>& areas, const std::vector<u16>& layer_files,
                                     const std::vector<u16>& zooms, s32 size_constant);
// Makes `record` every level's minimap record, as the game data gives it: its
// bytes at a console address of main memory inside an object of the game data,
// and that address in every level's word of the table (empty: no record).
void use_minimap_record(const std::vector<u8>& record);
// The local save record's stars set to `n` (at most 240) and its HUD bit.
void set_save_stars(u32 n);
void set_save_bit(bool on);
