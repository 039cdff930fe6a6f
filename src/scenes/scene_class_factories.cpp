// The factories of the scene classes the host creates by profile id, other
// than the title's (the minigames' are their hosting rows' create functions) (a unit of its own, so that a program with factory doubles
// of its own does not take this one in).
#include "hosting/seats/hosted_scene_services.h"
#include "src/scenes/boot_scene.h"
#include "src/scenes/debug_level_select.h"
#include "src/scenes/download_play_scene.h"
#include "src/scenes/game_over.h"
#include "src/minigames/framework/mg_games.h"
#include "src/scenes/star_select.h"
#include "src/minigames/hosting/mg_hosting.h"
#include "src/minigames/menu/mg_menu_seat.h"
#include "src/versus/vs_entry_scene.h"

namespace {
// The scene ids of the boot, the debug level select and the download play.
constexpr u16 kBootScene = 0, kDebugLevelSelectScene = 2, kDownloadPlayScene = 360;
}  // namespace

HostedSceneFactory* scene_class_factory(u16 id) {
    switch (id) {
        case kStarSelectScene: return &dScStarSel_c_factory;
        case kGameOverScene: return &dScGameOver_c_factory;
        case kBootScene: return &dScBoot_c_factory;
        case kDebugLevelSelectScene: return &dScDbgLvlSel_c_factory;
        case kDownloadPlayScene: return &dScMB_c_factory;
        case kVsMenuScene: return &dScEntry_c::Factory;
        case 5: return &dScMiniGm_c_factory;
        default: {
            // A test program's own game takes its id; else the id's hosting row.
            if (const MgGameRow* game = mg_game_row(id)) return game->factory;
            return mg_scene_create(id);
        }
    }
}
