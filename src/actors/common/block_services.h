// What the item blocks, the secrets, the item tags, the hatch, the static mesh
// objects, the switches, the heart and the flames use of services
// not built here: the shared file handles and tables of the game's data
// (build inputs: none in a build without them), the module pairs of the
// question block in the game's image, and the records of the classes they
// spawn or meet whose classes are not built yet (the shell's timer, the
// walking bomb's fuse, the star marker's star, the pushable block's link). The owners provide the bodies; until then the stand-ins
// in seams/block_actors.cpp do (no files, no tables: nothing is loaded).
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

// ---- The question block's files (the shared file table) ----
struct QuestionBlockFiles {
    P32<SharedFilePtr> blockModel[6];  // by id - 20
    P32<SharedFilePtr> inactiveModel;  // id 20's inactive look and its texture animation
    P32<SharedFilePtr> inactiveAnim;
    P32<SharedFilePtr> collision;
    P32<SharedFilePtr> walkingBomb;
    P32<SharedFilePtr> caps[3];         // by character kind 0-2
    P32<SharedFilePtr> oneUp, shell, giantMushroom, wingFeather, flowerA, flowerB;
};
// Null when this build carries no file table.
const QuestionBlockFiles* question_block_files();
// The level's collision-attribute table (null: the mesh's defaults).
const ClpsTable* level_clps_table();

// The module's static pairs in the game's image: the state table's six
// (enter and tick of rows 0-2) and the content table's 36.
StateMemberFn* image_question_block_state_pairs();
StateMemberFn* image_question_block_content_pairs();

// ---- The secrets, the heart and the flames ----
// The heart's model and its texture animation.
SharedFilePtr* healing_heart_model_file();
SharedFilePtr* healing_heart_anim_file();
// The flame's emitter kept at a point this frame (red or blue).
void flame_keep_emitter(bool blue, const Vec3* at);

// ---- The switches (game data) ----
// The two switch sets' model and collision files and attribute tables (0
// the exclamation switch, 1 the star switch), the star switch's own file
// and the two shared block files.
const BgActorFiles* switch_file_table();
SharedFilePtr* star_switch_file();
P32<SharedFilePtr>* shared_block_files();
// The switch's looping tick sound (interface sounds of kind 2) kept going
// with the id, and its handle dropped.
void switch_tick_sound(dActor_c* sw, u32 id);
void switch_tick_sound_drop(dActor_c* sw);

// ---- The item tags, the hatch and the static mesh objects (game data) ----
// The four tag kinds' content heights above the tag (null: none carried) and
// the content models of kinds 0-2.
const fx32* item_tag_content_heights();
P32<SharedFilePtr>* item_tag_model_files();
// The cannon hatch's model, collision file and attribute table.
const BgActorFiles* cannon_hatch_files();
// The static mesh objects' three-word records by model index.
struct StaticMeshFiles {
    const BgActorFiles* rows;
    u32 count;
};
StaticMeshFiles static_mesh_file_table();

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
