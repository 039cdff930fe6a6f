// What the power star asks of its neighbours: its STAR_MARKER's fields, and of
// those not built yet (the versus star order, the stage's set-up flag, the
// shared block files' release, the ice block, the carry state, the model's
// height word, the NUMBER's digit images), whose stand-ins are in seams until
// their owners give the bodies.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/save/save_data.h"

struct dActor_c;
struct Player;

// A STAR_MARKER's fields that the star reads and writes; false for an actor
// that is not a marker.
struct StarMarkerFields {
    P32<Player>* collector;  // cleared by a star that returns to it
    u16* delayTimer;         // the star waits while it is not 0
    u8* mode;                // 3: the star starts in the marker's start state
    u8* starNumber;
    u8* startState;
    u8* flags;               // bit 0 release the star now, bit 1 shown
};
inline constexpr u32 kMarkerKeepsStar = 0x20;  // marker parameter bit: leave its fields alone
inline constexpr u8 kMarkerRelease = 0x1, kMarkerShown = 0x2, kMarkerModeStartState = 3;
bool star_marker_fields(dActor_c* marker, StarMarkerFields* out);

// The star number of the versus star order's current entry (the list indexed
// by the order's index byte); 0xFF when there is none.
u8 vs_star_order_current();

// Whether the stage has finished its own set-up.
bool stage_setup_done();
// An ICE_BLOCK keeps a pointer to the star sitting in it.
void ice_block_hold_star(dActor_c* ice, dActor_c* star);

// Keeps the larger of the course's pending coin record and `coins`; a course
// without a coin record changes nothing (src/actors/common/power_star_collect.cpp).
void RaisePendingCoinRecord(int course, u8 coins);
// The versus star order's index moves to the next star.
void vs_star_order_advance();
// Whether the player stands in its fixed carrying state: the special state a
// pick-up starts, which holds a caught star up until the pick-up's pose.
bool player_in_star_carry_state(const Player* player);
// A SOUND_OBJECT told the tune to play and the music volume meanwhile, and
// told to stop playing.
void sound_object_set_music(dActor_c* object, s32 music, s32 volume);
void sound_object_stop(dActor_c* object);

// The height word of the star's model data (a word of its normal model's file,
// at the place the game data gives; the vanish glow and the number point read
// it); 0 when the data gives no place, the star has no file yet or the place
// lies outside the file (src/actors/common/power_star_number_point.cpp).
struct PowerStar;
s32 star_model_height_word(const PowerStar* star);

