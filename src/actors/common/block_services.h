// What the item blocks, the secrets, the item tags and the switches use of
// services not built here: the switch's tick sound, and the records of the
// classes they spawn or meet (the power star's, the shell's timer, the walking
// bomb's fuse, the star marker's star, the pushable block's link). The owners
// provide the bodies; until then the stand-ins in seams do.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct Player;
struct SharedFilePtr;
struct ClpsTable;

// ---- The switches ----
// The switch's looping tick sound (interface sounds of kind 2) kept going
// with the id, and its handle dropped.
void switch_tick_sound(dActor_c* sw, u32 id);
void switch_tick_sound_drop(dActor_c* sw);

// ---- The power star (src/actors/common/power_star.h) ----
// A silver star's link to its marker (the marker's serial id).
void silver_star_link_marker(dActor_c* star, u32 marker_id);
// The power star's flag word (bit 0x100 shown), its timer, its star number,
// its state row (5 collected) and its slot-table entry byte; false for an
// actor that is not a star.
struct PowerStarRecord {
    u16* flags;
    u16* timer;
    u8* starNumber;
    u32* state;
    u8* slotEntry;
};
bool power_star_record(dActor_c* star, PowerStarRecord* out);

// ---- Classes not built yet ----
// The shell's timer word (TARRAK_SHELL).
void shell_timer_set(dActor_c* shell, u16 frames);
// The walking bomb's fuse: armed at 150 frames when unset or above 150 with
// the target, then capped at the frames given (FIZ_ZOT).
void walking_bomb_light(dActor_c* bomb, Player* target, u16 cap);
// A STAR_MARKER's star number (0xFF: not a marker).
u8 star_marker_star_number(dActor_c* marker);
// A PUSHABLE_BLOCK takes a secret to credit when it opens.
void pushable_block_link_secret(dActor_c* block, dActor_c* secret);
