// The Stage's boot steps that both its own InitResources and the host's level
// boot run (the host's boot calls them through the Stage's model set-up and its
// initialisation hand-off), and the fader-wipe pool.
#pragma once

#include "hosting/types.h"

struct Stage;

// The steps before the level's objects that the host's boot needs of the Stage:
// the player count and input records, the pause, the area array, the frame's
// words, the entry and cap-icon tables, the level data lists and the level
// model.
void stage_boot_before_objects(Stage* stage);
// Steps 10 and 11: the video banks, the display modes and the texture memory's
// windows.
void stage_boot_display_setup();
// Step 8's Stage part: the area array published, no current area, no water.
void stage_boot_publish_areas(Stage* stage);
// Steps 24 and 25: the HUD background, fog, texture animations (unless the
// host binds them at its first frame), skybox, particle manager, dialog bytes,
// layer masks, collider list and pending level.
void stage_boot_after_objects(Stage* stage, bool bind_anims);
// Binds the areas' texture animations to the level model; the count bound.
int stage_bind_texture_anims(Stage* stage);
// Destroys each area's texture transformer (through slot 1 of its table) and
// frees its node list; destroys the skybox the same way.
void stage_release_areas(Stage* stage);
void stage_release_skybox(Stage* stage);
// The seven fader wipes in one array allocation (an 8-byte header before
// them), each given wipe mesh i of mesh list `list` (0 default, 1 level 5,
// 2 versus maps); the pool word points at the first. Destroy gives them back.
void stage_wipe_pool_create(int list);
void stage_wipe_pool_destroy();

// VORNAX_SLOT0_ROM's value (read once; unset is 0).
int stage_slot0_rom_mode();


// The boot's level sequence (step 17): the sequence (-1: none) and its bank.
struct StageSequence {
    int sequence;
    int bank;
};
StageSequence stage_boot_sequence(int versus_mode, int level, int star);
// The boot's level music (step 22): false when none starts, else the music
// (signed; a negative one stops the music) in *music.
bool stage_boot_music(int versus_mode, int previous, int level, bool entry_event, bool castle_entered, s32* music);
