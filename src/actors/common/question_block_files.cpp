// The item blocks' files: the block module's own file references, which its
// static initialiser builds from the numbers the module names (made on first
// use, kept in the console image so that a savestate carries their
// references), the models of what a block may let out (the content classes'
// own records), and the level's collision-attribute table.
#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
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

// The module's numbers: handles of the file table below 0x8000, file ids from
// there on.
enum : u32 { kModel20, kModel21And22, kModel23, kModel24, kModel25, kInactiveModel, kInactiveAnim, kCollision, kOwn };
constexpr u16 kOwnFiles[kOwn] = {1123, 32782, 1127, 1128, 1126, 1125, 1124, 32781};
// The block model of each id, 20 to 25.
constexpr u32 kModelOf[6] = {kModel20, kModel21And22, kModel21And22, kModel23, kModel24, kModel25};

struct QuestionBlockModuleFiles {
    SharedFilePtr refs[kOwn];
    u8 made;
};
VX_IMAGE_BAND_OBJECT(QuestionBlockModuleFiles, vornax_band_question_block_files, 80);

SharedFilePtr* own(u32 which) {
    QuestionBlockModuleFiles& m = vornax_band_question_block_files;
    if (!m.made) {
        for (u32 i = 0; i < kOwn; ++i) SharedFilePtr::Construct(&m.refs[i], kOwnFiles[i]);
        m.made = 1;
    }
    return &m.refs[which];
}

}  // namespace

QuestionBlockFiles question_block_files() {
    QuestionBlockFiles f{};
    for (u32 i = 0; i < 6; ++i) f.blockModel[i] = own(kModelOf[i]);
    f.inactiveModel = own(kInactiveModel);
    f.inactiveAnim = own(kInactiveAnim);
    f.collision = own(kCollision);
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
