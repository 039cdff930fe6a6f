// The synthetic level the HUD and minimap tests run on: the words the HUD
// reads (a HudView the test sets), sprite
// definitions whose tile numbers name the sprite (bound by the reset), a
// minimap record built from a small description and bound as the game
// data's, and the objects the map marks.
#pragma once

#include <vector>

#include "hosting/types.h"
#include "src/hud/hud_services.h"
#include "tests/support/hud_sprite_data.h"

struct HudWorld {
    HudView view{};
    MapObject followed{};
    bool hasFollowed = false;
    std::vector<MapObject> players, stars;
    int starAsks = 0;  // the highest index asked + 1
};
HudWorld& hud_world();
// Everything back to a fresh level: the world, the minimap record, the 2D
// side's layer masks and the players' held keys and touch records (the game's
// own, which the HUD reads through hud_input_record and hud_touch_record).
void hud_world_reset();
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
