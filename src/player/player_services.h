// What the Player uses of services above it or not built yet: the camera's
// follow request, the game's words and other groups' code, the mod hooks.
// Their owners provide the bodies; until then the stand-ins in seams/ do
// (seams/player_methods.cpp, seams/camera.cpp); the mod hooks are the mod
// API's (mods/lua/mod_api.h). The Player's tables are the game's data by key
// (src/player/player_data.h).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/save/save_data.h"

struct PlayerState;
struct ModPlayerRecord;

// The game's current camera (null when there is none) and its request to enter
// the player-following state (refused while its lock flag is set, nothing when
// it is already there).
void* game_current_camera();
void camera_follow_player(void* camera);

// This console's player number.
int GetLocalPlayerIndex();

// Runs every enabled mod's hooks of an event (0 "before_player_update", 1
// "player_update", 2 "walk", 3 "state") with the record; true when a hook asked
// for the record to be applied (the values read back are clamped by the mods).
bool mods_call_hooks(int kind, ModPlayerRecord* record);

// The game's mode byte (1 versus, 2 minigame, anything else the adventure).
int game_mode();
// The cutscene script that is running, or null.
void* cutscene_script_running();
// The entrance logic's global byte that the entry trace prints.
u8 player_entry_logic_byte();

// ---- What the frame reads and writes beside the Player ----

struct dActor_c;
struct Model;
struct Matrix4x3;

// The game's notice byte (set by the teleport, the cap icons and the sign posts
// when they play interface sound 36, so that it plays once).
u8* game_notice_byte();
// The ledge-hang request word of the game's data.
u32* game_ledge_hang_request();
// The carried Dinnet byte: the kind of the actor in Dinnet's mouth, carried into
// the next level's InitResources.
u8* game_carried_dinnet_byte();
// Whether a multiplayer session record is present (src/wireless/wl_session.cpp:
// the session role byte seats a parent or a child).
bool game_session_record_present();
// The current-player index by which the game's per-player tables are read.
void game_current_player_index_set(int index);
int game_current_player_index();
int& game_current_player_index_word();
// The stick yaw of the current player's input record; the view yaw of a player.
s16 player_input_stick_yaw();
s16 player_view_yaw(int player);
// Whether a session seat is taken (a versus player whose seat is not does
// nothing).
bool player_seat_active(int seat);
// The current level.
s8 game_current_level();
// Points an actor's carried-matrix pointer at a matrix (null: none).
void actor_carried_matrix_set(dActor_c* actor, const Matrix4x3* matrix);
// A model's stretch parameter (Dinnet's head part while his tongue is out).
void model_stretch_set(Model* model, s32 stretch);

// The menu backdrop's player hook (null when none is installed), called with 1
// before and 0 after the Player's frame; whether this is the backdrop child
// with the native staff roll.
using BackdropPreviewHook = void (*)(void* player, int before);
BackdropPreviewHook backdrop_preview_hook_get();
bool backdrop_native_staff_roll();

// The health word of a player number 0..3 in the game's per-player table (8.8
// fixed point); null for any other number.
s16* game_player_health(int player_no);

// ---- What resource loading reads and calls beside the Player ----

struct SharedFilePtr;
struct TextureSequence;
struct dBgCh_Actr;

// The queued character swap (negative: none) and a player's entry of the
// per-player character table; null when there are none.
s8* game_queued_swap();
u8* game_player_character_entry(int player_no);
// The stage's entry mode.
u8 game_entry_mode();
// The save's unlock bookkeeping (entry mode 1 with the character's bit set).
void save_unlock_bookkeeping();
// The level loader's remembered previous level and option byte.
void level_loader_remember(s8 level, u8 option);
// Whether a player slot's flag asks for the shared block models.
bool player_slot_block_models_flag(int player_no);
// Selects the sound bank of a character's voice; selects the bank row of a
// character.
void player_voice_bank_select(u8 character);
void player_bank_row_select(u8 character);

// The framework's spawn under the current scene (kind 2), the save's test of
// the character's bit and its course of a level.
struct fBase_c;
struct Vec3;
namespace Actor {
fBase_c* Spawn(u16 id, u32 param, const Vec3* position, const u16* rotation, s8 area, u16 spawn_slot);
}  // namespace Actor
namespace SaveData {
u32 IsCharacterBitSet();
}  // namespace SaveData
// GetCourseOfLevel: src/save/save_data.h.

// ---- What the cutscene start reads ----

struct Model;
// The cutscene script of an index of the game's table (null past its end or
// for a hole).
const void* cutscene_script_by_index(int index);

// ---- What the animation and the per-character factors read ----

// (The per-character tables are the game's data by key: src/player/player_data.h.)

// One player's 24-byte controller record.
struct ControllerRecord {
    s16 dragX, dragY;
    u16 held, pressed;
    s16 stickMagnitude;  // 0..4096
    s16 stickX, stickY;  // -4096..4096
    u16 stickAngle;
    u8 anchorX, anchorY, settle, retouch, touchActive, byte21, controlMode, byte23;
};
static_assert(sizeof(ControllerRecord) == 24);
// The record of the pad that drives the game's current player.
const ControllerRecord* player_controller_record();

// ---- What the drawing reads and calls ----

struct Player;

// Whether a session slot's player is in the local player's party.
bool sync_is_party_member(int slot);
// The player of a session slot (null when none).
void* game_player_actor(int slot);
// The head probe (VORNAX_YHD_PROBE): one line per head-part draw, before the
// head part is put on the body's head bone (`bone`, null when the body has
// none); and the material lines of the versus colour probe.
void player_head_probe(Player* player, const Model* head, const Matrix4x3* bone);
bool player_head_probe_on();
void player_material_lines(Player* player, const char* which, Model* model);

// ---- What the action helpers read and call ----

// The level's published point table (8-byte records) and its count.
const u8* level_point_table();
u32 level_point_count();
// The player number of the player an actor holds (0xFF for none).
u8 actor_held_player_no(dActor_c* actor);
// The sound number and second word a SOUND_OBJECT plays.
void sound_object_set(dActor_c* object, u32 sound, u32 value);
// A SOUND_OBJECT told to stop playing (its cue gives the music back); any
// other actor is left alone.
void sound_object_stop(dActor_c* object);
// The ground effect of the enemy base at an actor's feet.
void spawn_ground_effect(dActor_c* actor, u32 kind);

// ---- What the ground, climbing and tongue code reads and calls beside the Player ----

struct ClimbNode;
struct Player;
struct StateMemberFn;
// A climbing node's point (its slot 2), its length word and its flag word.
void climb_node_point(ClimbNode* node, Vec3* out);
fx32 climb_node_length(const ClimbNode* node);
u32 climb_node_flags(const ClimbNode* node);
// The climbing node a climbable hit cylinder offers (null for none).
struct dCc_c;
ClimbNode* climb_node_of(dCc_c* cylinder);
// The matrix an actor is carried by (its holder's hand), null when none.
const Matrix4x3* actor_carried_matrix(const dActor_c* actor);
// The camera's climbing view of a player.
void camera_climb_view(void* camera, Player* player);
// Bytes of the player's record that other game code sets: the fine stick
// (the steering's gentle turns, the giant walk's speed); which byte holds it
// is the game's. The wall push (the push animation, the run dust) is the
// background check's wall contact (src/player/player_move_anims.cpp).
bool player_stick_fine(const Player* player);
bool player_wall_push(const Player* player);
// The game's restart latch (set once a death has asked for the level's exit).
u8* game_restart_latch();
// The actor whose mesh the checker's head hit is told so (1), else 0.
s32 BgCh_Actr_GetHitActor(dBgCh_Actr* checker, Player* player);

// ---- What the surface probe reads beside the Player ----

// The level's shared water height word (the Player's words).
s32* game_shared_water_height();

// ---- What health, damage and the hurt and held states read and call ----

// The camera shake by the listener's distance from a point within a radius;
// the local camera's hurt zoom counter started at `frames`.
void camera_shake_by_proximity(const Vec3* at, fx32 radius);
void camera_hurt_zoom(u16 frames);
// The local camera's landing bias (a fast landing after a third jump sets it)
// and its view of the spin descent.
void camera_landing_bias(void* camera, u16 bias);
void camera_spin_view(void* camera);
// The level's exit after a fall is ExitLevelAfterFall() of
// src/framework/scene.h. The local player's view fading out over `frames`.
void FadeOutPlayerView(u32 frames);
// What the dropped things are told: the ONE_UP_LOGO starts its first state,
// a SOUND_OBJECT lives `frames`, a star follows the player that dropped it.
void one_up_logo_start(dActor_c* logo);
void sound_object_life_set(dActor_c* object, u16 frames);
void star_link_player(dActor_c* star, Player* player);
// A crushing SMORV or SMORV_KING is told that its crush hit.
void crusher_hit_set(dActor_c* crusher);

// ---- What the ground actions and attacks read and call ----

// The game's slide-jump word (a slide off a floor jumps when it is set) and the
// local camera's slide mode.
const s32* game_slide_jump_word();
void camera_slide_mode(void* camera);

// ---- What the interactions, powers and carrying read and call ----

// An actor's contact latch (set once the player's hit on it counted; null
// when its class keeps none) and whether it takes the player's hit.
u8* actor_contact_latch(dActor_c* actor);
bool actor_accepts_hit(dActor_c* actor, Player* player);
// The online combat hook claims a contact between two players.
bool online_combat_claims_contact(Player* player, Player* other);
// Tag mode of the host hooks: whether it is on, whether a player is a
// tagger, and a touched player made one.
bool player_tag_mode();
bool player_is_tagger(const Player* player);
void player_make_tagger(Player* player);
// The powers' and forms' songs started and stopped for a player; the game's
// power-state routine of a kind; the game's mode byte (bit 7 read).
void player_music_start(Player* player, u32 song);
void player_music_stop(Player* player, u32 song);
void game_power_state(Player* player, u32 kind);
u8 game_mode_byte();
// The talk's camera: aimed at a point, or at the partner; the screen blend
// released; the game's global talk bit.
void camera_talk_view(Player* player, const Vec3* point);
void camera_partner_view(Player* player, dActor_c* partner);
void camera_release_blend();
void game_talk_bit_set(bool on);
bool game_talk_bit();
// The level's test that keeps the collecting player's own facing.
bool level_skips_record_angle();

// ---- What the per-player flag records use ----

// The narrow-return hook of the audited queries (null when none is
// installed): the full value, the byte returned, the kind, the query's name
// and its caller's return address.
using NarrowReturnHook = void (*)(u32 full, u8 byte, u32 kind, const char* name, const void* caller);
NarrowReturnHook narrow_return_hook();
// The flag-byte table at the start of the game's globals and its length; the
// done byte of entry n (1-based) of the area table (null past it); the host's
// halfword and one-shot latch; the record the setting pointer names (null:
// none).
u8* game_flag_bytes(u32* count);
u8* area_record_done_byte(int n);
u16* game_host_halfword();
u8* game_host_latch();
// A DINNET_EGG's owner (the player that laid it).
void egg_owner_set(dActor_c* egg, void* player);

// ---- What carrying, swimming, the ledges and the forms use ----

// The game's spin-test word: while set the swing never idles.
const u32* game_spin_test_word();
// Whether the current level is one whose spat actors lay the second egg kind.
bool level_egg_rule();
// The flight phase word of an actor the player hangs on to (Fix12).
fx32 actor_flight_phase(const dActor_c* actor);
