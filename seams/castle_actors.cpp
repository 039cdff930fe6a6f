// Stand-ins for what the castle's actors use of services not built yet and of
// the game's data: no second key word, no minigame menu mode, no text box, no
// camera script vectors (the camera keeps its own view), the ground's mode
// record 0, no stage indicator, no no-damage flag or voice, the music taken as
// idle, and no tables or files (a door, star door, camera operator, pillar or
// basement water without them is not created).

#include "seams/weak.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/castle/star_door.h"
#include "src/actors/enemy/enemy_services.h"

WEAK u32* game_second_key_word() { return nullptr; }
WEAK void minigame_menu_mode_set(u32) {}
WEAK TextBoxBytes* text_box_bytes() { return nullptr; }
WEAK void camera_set_script_eye(const Vec3*) {}
WEAK void camera_set_script_target(const Vec3*) {}
WEAK u32 camera_choose_ground_mode(Camera*, Player*) { return 0; }
WEAK void camera_default_target(Camera*) {}
WEAK u8* stage_camera_indicator() { return nullptr; }
WEAK void Player_SetNoDamageFrame(Player*) {}
WEAK void Player_PlayVoice(Player*, u32) {}
WEAK void Player_SetCutscenePose(Player*, u8) {}
WEAK void Player_React(Player*) {}
WEAK bool Player_IsInTalkEndIdle(const Player*) { return true; }
WEAK bool Player_IsPlayingCarryAnim(const Player*) { return false; }
WEAK bool Player_HandMatrix(const Player*, Matrix4x3*) { return false; }
WEAK s32 Model_FirstTextureFrame(const Model*) { return 0; }
WEAK void Model_SetTextureFrame(Model*, s32) {}
WEAK DoorKindTable door_kind_table() { return {nullptr, 0}; }
WEAK StarDoorKindTable star_door_kind_table() { return {nullptr, 0}; }
WEAK const DoorFiles* door_files() { return nullptr; }
WEAK Vec3* star_door_leaf_vector() { return nullptr; }
WEAK const CirropBroFiles* cirrop_bro_files() { return nullptr; }
WEAK const RabbitFiles* rabbit_files() { return nullptr; }
WEAK const BgActorFiles* switch_pillar_files() { return nullptr; }
WEAK const BgActorFiles* basement_water_files() { return nullptr; }
WEAK void* basement_water_texture_animation() { return nullptr; }
WEAK void cshim_PerLevelPatch() {}
WEAK const SporrFiles* sporr_files() { return nullptr; }
WEAK const u8* sporr_star_thresholds() { return nullptr; }
WEAK u32 sporr_head_node() { return 0xFFFF; }
WEAK const PrincessFiles* princess_files() { return nullptr; }
WEAK u32 princess_head_node() { return 0xFFFF; }
WEAK SharedFilePtr* wall_sign_model_file() { return nullptr; }
WEAK const Vec3* wall_sign_cylinder_offset() { return nullptr; }
WEAK const BgActorFiles* trapdoor_files() { return nullptr; }
WEAK CastleStateRecordRows trapdoor_state_records() { return {nullptr, 0}; }
WEAK CastleStateRecordRows tunno_mole_state_records() { return {nullptr, 0}; }
WEAK const RippleParams* painting_ripple_records() { return nullptr; }
WEAK const u8* painting_grid_sizes() { return nullptr; }
WEAK bool painting_load_picture(u32, PaintingTexture*) { return false; }
WEAK const TunnoMoleFiles* tunno_mole_files() { return nullptr; }
WEAK ByteTable tunno_mole_emerge_heights() { return {nullptr, 0}; }
WEAK ByteTable tunno_mole_hide_heights() { return {nullptr, 0}; }
WEAK const ClockFiles* clock_files() { return nullptr; }
WEAK const s16* clock_turn_rates() { return nullptr; }
