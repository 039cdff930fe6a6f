// What the character change, the entrances and events, the flight and scripted
// states and the looking and climbing helpers use beside the Player: the
// camera's views and flags, messages and talks, interface sounds, the level
// change and the game words they read. Their owners provide the bodies; until
// then the stand-ins in seams/ do (seams/camera.cpp, seams/messages.cpp and the
// others that include this header). The game words are the Player's own
// (src/player/player_game_words.cpp); the sequences' tables are the game's
// data by key (src/player/player_data.h).
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Player;
struct SharedFilePtr;
struct dActor_c;

// ---- The game's static tables ----

// (The character change's, the entrances', the events', the ending's and the
// level's tables are the game's data by key: src/player/player_data.h.)

// ---- Game words (in the console image: src/player/player_game_words.cpp) ----

// The entry reason of the level (1 a normal arrival, 2 back after a lost
// life), the level left for it, the versus countdown digit, the star-message
// flag, the shared event byte, the game's second flag word, the shared screen
// flag, the teleport lock byte and the post-teleport timer.
u8 game_entry_reason();
s8 game_level_left();
u8 game_versus_countdown_digit();
// What the level change (the reason and the level left) and the versus
// countdown (its digit) write.
void game_entry_reason_set(u8 reason);
void game_level_left_set(s8 level);
void game_versus_countdown_digit_set(u8 digit);
bool game_star_message_flag();
void game_star_message_flag_set(bool on);
u8 game_shared_event_byte();
// The second flag word to write (null when the game has none); read as 0 then.
s32* game_second_flag_word_ref();
inline s32 game_second_flag_word() {
    const s32* w = game_second_flag_word_ref();
    return w ? *w : 0;
}
void game_shared_screen_flag_set();
void game_teleport_lock_set(u8 value);
void game_post_teleport_timer_set(u16 frames);
// The game's shared event flag word's event lock (actor flag 0x800000).
void game_event_lock_set(bool on);
// Whether a level request is active (a pending level change).
bool game_level_request_active();
// The player's last character change went from Dinnet to Pello; unlock bit 0.
bool game_last_change_dinnet_to_pello(const Player* player);
bool game_unlock_bit0();
// The per-player record's warp byte (null when none).
u8* game_player_warp_byte(int player_no);
// The record's 16-bit word the look-up warp sets.
void game_level_change_word_set(u16 value);
// The screen darkness of engine A's brightness register (all layers), 0..16.
void screen_darkness_set(u32 level);
// The look bytes of the game: 0 the look-mode byte (bit 7 on), 1 the
// look-entry byte (null when none).
u8* game_look_byte(int which);
// The hand model's animation back to frame 0.
void player_hand_frame_reset(Player* player);

// ---- The camera ----

// The views the Player asks the local camera for.
enum class PlayerCameraView : u8 {
    Flight,
    Float,
    Whirl,
    Teleport,
    Respawn,
    Look,
    PointLook,       // look at the player, no external point
    StarView,        // its star view, the argument the distance (0 default)
    EventMode,       // its event mode
    SecondEventMode, // its second event mode
    EndEventView,
    // The carrying, hanging, swimming and pole states' views (the pole top
    // also points the camera at mode row 8).
    Water,
    DeepWater,
    Swing,
    Hang,
    Hint,
    PoleTop,
};
void camera_enter_player_view(void* camera, Player* player, PlayerCameraView view, u32 argument);
// The camera's look flag on (false when it refuses) or off.
bool camera_look_flag(void* camera, bool on);
// Tells the camera the ceiling attribute under a hanging player.
void camera_ceiling_attribute(void* camera, u32 attribute);
// The camera's pitch (0x4000 level).
s16 camera_pitch(void* camera);
// Releases the camera's screen blend.
void camera_release_blend();
// The local player's respawn fade: started, finished.
void respawn_fade(bool start);

// ---- Messages, talks and sounds ----


// ---- Other actors and the ending ----

// A star handed to the player as collected (marked in the save for the level).
void star_hand_to_player(dActor_c* star, Player* player);
// An actor's whirl height.
fx32 actor_whirl_height(dActor_c* actor);
