// What the castle's actors use of services not built yet, and of the game's
// data: the second key word beside the save record, the minigame menu's mode,
// the text box's bytes, the camera's script vectors and its mode choice after
// a door, the camera indicator, the players' one-frame no-damage flag, and
// the cartridge's files and tables of the doors, the camera operator and the
// basement. Their owners' headers take the place of these declarations as
// they land; the stand-ins are in seams/castle_actors.cpp (no table, no files:
// an actor that needs one is not created).
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Camera;
struct Player;
struct SharedFilePtr;
struct ClpsTable;
struct Model;
struct dActor_c;

// ---- Save and scenes ----

// The second key word the game keeps beside the save record (null: none).
u32* game_second_key_word();
// Stores the mode the minigame menu opens in.
void minigame_menu_mode_set(u32 mode);

// ---- The text box ----

// The text box's bytes the actors read: the open flag (set while a message is
// open), the mode byte (7 while a talk's text shows, 9 while its question
// shows, 0 closed) and the answer byte (1-3). Null: no text box.
struct TextBoxBytes {
    u8 open;
    u8 mode;
    u8 answer;
    u8 scriptAdvance;  // set by a cutscene actor: the open message advances by itself
};
TextBoxBytes* text_box_bytes();

// ---- Camera and stage ----

// The camera's two script vectors, which it follows while its flag 0x8 is set.
void camera_set_script_eye(const Vec3* eye);
void camera_set_script_target(const Vec3* target);
// The camera's choice of a mode record for the ground under a player (the
// chosen record's number).
u32 camera_choose_ground_mode(Camera* camera, Player* player);
// cshim_Camera_SetTarget with the camera's default target behaviour.
void camera_default_target(Camera* camera);
// The stage's camera-indicator byte (null: no stage).
u8* stage_camera_indicator();
// Whether the music is idle: the duck timer at 0, the music volume at its
// full 127 and the third sound-state word 0.
namespace Sound {
bool IsMusicIdle();
}  // namespace Sound
// The player's one-frame no-damage flag.
void Player_SetNoDamageFrame(Player* player);
// The current character's voice at a point, and the player's own voice.
void Player_PlayVoice(Player* player, u32 voice);
// The player's waiting state (state 15 with body animation 9).
void Player_EnterWaitState(Player* player);
// The player's cutscene pose byte, its reaction routine, and whether it is
// back in its idle state after a talk.
void Player_SetCutscenePose(Player* player, u8 pose);
void Player_React(Player* player);
bool Player_IsInTalkEndIdle(const Player* player);
// The player's pick-up of an actor that offers itself (Player::TryPickUp).
s32 Player_TryBeginTalk(Player* player, dActor_c* actor);
// Whether the player plays either of its two carry animations.
bool Player_IsPlayingCarryAnim(const Player* player);
// A model's first texture frame, and a texture frame written into every node.
s32 Model_FirstTextureFrame(const Model* model);
void Model_SetTextureFrame(Model* model, s32 frame);

// ---- The doors' data ----

// One row of the door kind table (16 bytes): the model file, an extra model
// file (null: none), the requirement (negative: a key door; else stars), the
// key bit (negative: none), the opened bit, a byte, the message.
struct DoorKindRow {
    P32<SharedFilePtr> model;
    P32<SharedFilePtr> extraModel;
    s8 requirement;
    s8 keyBit;
    s8 openedBit;
    u8 flag;
    s16 message;
    u16 pad;
};
static_assert(sizeof(DoorKindRow) == 16);
struct DoorKindTable {
    const DoorKindRow* rows;
    u32 count;
};
DoorKindTable door_kind_table();
// The doors' shared files: the opening animation, the star sign and the
// common lock; the star door's model.
struct DoorFiles {
    P32<SharedFilePtr> animation;
    P32<SharedFilePtr> starSign;
    P32<SharedFilePtr> commonLock;
    P32<SharedFilePtr> starDoor;
};
const DoorFiles* door_files();
// The star doors' shared leaf vector (its y and z are the game's data).
Vec3* star_door_leaf_vector();

// ---- The camera operator and the basement ----

struct CirropBroFiles {
    P32<SharedFilePtr> model, animation, lens;
};
const CirropBroFiles* cirrop_bro_files();
// The rabbits' files: the body, its five animations (caught, hop, landing,
// crouch, idle) and the key's model.
struct RabbitFiles {
    P32<SharedFilePtr> model, caught, hop, landing, crouch, idle, keyModel;
};
const RabbitFiles* rabbit_files();

// The pillars' and the water's model and collision files with the module's
// attribute table, and the water's texture-animation table.
struct BgActorFiles;
const BgActorFiles* switch_pillar_files();
const BgActorFiles* basement_water_files();
void* basement_water_texture_animation();
// The level's per-level patch routine (the drained basement's map words).
void cshim_PerLevelPatch();

// ---- The talkers: the mushroom people, the princess, the wall sign ----

// The mushroom person's files: the body and its talk-idle and talk animations.
struct SporrFiles {
    P32<SharedFilePtr> model, idle, talk;
};
const SporrFiles* sporr_files();
// The three star thresholds of the mushroom people (null: none), and the
// body's head node (at or past the model's node count: no head turn).
const u8* sporr_star_thresholds();
u32 sporr_head_node();
// The princess's body and her seven animations (1008, 1009, 1010, 1012,
// 1014, 1015, 1017 in that order), and her head node.
struct PrincessFiles {
    P32<SharedFilePtr> model;
    P32<SharedFilePtr> anims[7];
};
const PrincessFiles* princess_files();
u32 princess_head_node();
// The wall sign's model and its hit cylinder's offset.
SharedFilePtr* wall_sign_model_file();
const Vec3* wall_sign_cylinder_offset();

// ---- The castle's fittings ----

// The trapdoor flap's model and mesh with the module's attribute table.
const BgActorFiles* trapdoor_files();
// A class's state records in the image, in record order, each with the word
// the cartridge's own record holds; none in a build without tables.
struct CastleStateRecordRow {
    StateMemberFn* cell;
    u32 rom_word;
};
struct CastleStateRecordRows {
    const CastleStateRecordRow* rows;
    u32 count;
};
// The trapdoor's five and the burrowing mole's six.
CastleStateRecordRows trapdoor_state_records();
CastleStateRecordRows tunno_mole_state_records();

// ---- The course painting's data ----

// The painting module's 14 ripple records and its 7-byte grid-size table
// (null: none); a picture's texture record filled on first use (false when
// the picture cannot be loaded: the painting draws untextured).
struct RippleParams;
struct PaintingTexture;
const RippleParams* painting_ripple_records();
const u8* painting_grid_sizes();
bool painting_load_picture(u32 picture, PaintingTexture* record);

// ---- The burrowing mole ----

// The mole's model and animations (hide, duck, emerge, throw) and its rock's
// model; the cylinder heights per emerge frame and per hide frame (whole
// units; frames past a table's end read 0).
struct TunnoMoleFiles {
    P32<SharedFilePtr> model, hide, duck, emerge, throwAnim, rock;
};
const TunnoMoleFiles* tunno_mole_files();
struct ByteTable {
    const u8* bytes;
    u32 count;
};
ByteTable tunno_mole_emerge_heights();
ByteTable tunno_mole_hide_heights();

// ---- The clock ----

// The clock's model files (long hand, short hand, pendulum) and the hands'
// turn rates (long, short); null when the build has none.
struct ClockFiles {
    P32<SharedFilePtr> longHand, shortHand, pendulum;
};
const ClockFiles* clock_files();
const s16* clock_turn_rates();
