// The item blocks' files: the block module's own file references (its row's
// module data), the models of what a block may let out (the content classes'
// own records), and the level's collision-attribute table.
#include "hosting/romdata/game_data.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/enemy_switch_tag.h"
#include "src/actors/common/power_flower.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/actors/common/wing_feather.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/stage/stage.h"

namespace {

// The block model of each id, 20 to 25.
constexpr u32 kModelOf[6] = {kQbModel20, kQbModel21And22, kQbModel21And22, kQbModel23, kQbModel24, kQbModel25};

}  // namespace

QuestionBlockFiles question_block_files() {
    using Own = UnitModule<QuestionBlock_row>;
    Own::set_up();
    QuestionBlockFiles f{};
    for (u32 i = 0; i < 6; ++i) f.blockModel[i] = Own::file(kModelOf[i]);
    f.inactiveModel = Own::file(kQbInactiveModel);
    f.inactiveAnim = Own::file(kQbInactiveAnim);
    f.collision = Own::file(kQbCollision);
    f.walkingBomb = walking_bomb_model_file();
    const DataTable<SharedFilePtr> caps = data_table<SharedFilePtr>("enemy.cap_model_files");
    for (u32 k = 0; k < 3; ++k) f.caps[k] = k < caps.count ? &caps.rows[k] : nullptr;
    f.oneUp = mushroom_model_file(kProfileOneUp, false);
    f.shell = tarrak_shell_model_file(0);
    f.giantMushroom = mushroom_model_file(kProfileMegaMushroom, false);
    f.wingFeather = wing_feather_model_file();
    f.flowerA = power_flower_model_file(0);
    f.flowerB = power_flower_model_file(1);
    return f;
}

const ClpsTable* level_clps_table() {
    const LevelHeader* header = stage_level_header();
    return header && header->collisionParams ? p32_widen<const ClpsTable>(header->collisionParams) : nullptr;
}
