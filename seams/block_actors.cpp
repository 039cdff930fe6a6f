// Stand-ins for what the item blocks, the secrets, the switches, the heart and the flames
// use of services not built yet: no file table and no files (nothing is
// loaded; a block without its files is not built), no attribute table, the
// question block's module pairs as host tables holding the cartridge's
// routines and no tick sound; no files
// for the question switch, the path lift, the sign post or the spawner's
// walking bomb, no hand placement of a carried sign post, no saved flag word
// for the question switch, and no path-lift state rows of the image (the
// lift's own rows stand in).

#include "seams/weak.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/enemy_switch_tag.h"
#include "src/actors/common/path_lift.h"
#include "src/actors/common/question_switch.h"
#include "src/actors/common/sign_post.h"
#include "src/actors/common/question_block.h"

WEAK const QuestionBlockFiles* question_block_files() { return nullptr; }
WEAK const ClpsTable* level_clps_table() { return nullptr; }
WEAK StateMemberFn* image_question_block_state_pairs() {
    static StateMemberFn pairs[kQuestionBlockStateCells];
    static bool filled = false;
    if (!filled) {
        for (u32 i = 0; i < kQuestionBlockStateCells; ++i) pairs[i] = {questionblock_state_cell_address(i), 0};
        filled = true;
    }
    return pairs;
}
WEAK StateMemberFn* image_question_block_content_pairs() {
    static StateMemberFn pairs[kQuestionBlockContentCells];
    static bool filled = false;
    if (!filled) {
        for (u32 i = 0; i < kQuestionBlockContentCells; ++i) pairs[i] = {questionblock_content_cell_address(i), 0};
        filled = true;
    }
    return pairs;
}
WEAK SharedFilePtr* healing_heart_model_file() { return nullptr; }
WEAK SharedFilePtr* healing_heart_anim_file() { return nullptr; }
WEAK void flame_keep_emitter(bool, const Vec3*) {}
WEAK SharedFilePtr* walking_bomb_model_file() { return nullptr; }
WEAK const QuestionSwitchFiles* question_switch_files() { return nullptr; }
WEAK u32* question_switch_flag_word() { return nullptr; }
WEAK const PathLiftFiles* path_lift_files() { return nullptr; }
WEAK ActorStateEx* image_path_lift_states() { return nullptr; }
WEAK const u32* path_lift_state_rom_words() { return nullptr; }
WEAK const BgActorFiles* sign_post_files() { return nullptr; }
WEAK const SignPostHoldTable* sign_post_hold_table() { return nullptr; }
WEAK const BgActorFiles* switch_file_table() { return nullptr; }
WEAK SharedFilePtr* star_switch_file() { return nullptr; }
WEAK P32<SharedFilePtr>* shared_block_files() { return nullptr; }
WEAK void switch_tick_sound(dActor_c*, u32) {}
WEAK void switch_tick_sound_drop(dActor_c*) {}
WEAK const fx32* item_tag_content_heights() { return nullptr; }
WEAK P32<SharedFilePtr>* item_tag_model_files() { return nullptr; }
WEAK const BgActorFiles* cannon_hatch_files() { return nullptr; }
WEAK StaticMeshFiles static_mesh_file_table() { return {nullptr, 0}; }
