// The scene registry: the factories and seats of the scene classes the host
// creates by profile id, from the scene rows the build lists (hosted_scenes.h,
// cmake/HostedUnits.cmake), and a test program's own minigame.
#include "hosted_scenes.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/minigame_module_seats.h"
#include "src/minigames/framework/mg_games.h"

static_assert(HostedScenes::keyed <= kSceneOwnTables, "the scenes' band holds a table for every keyed scene row");

const SceneEntry* scene_class_row(u16 id) { return HostedScenes::find(id); }

HostedSceneFactory* hosted_scene_factory(u16 id) {
    // A test program's own game takes its id; else the id's scene row.
    if (const MgGameRow* game = mg_game_row(id)) return game->factory;
    const SceneEntry* row = HostedScenes::find(id);
    return row ? row->factory : nullptr;
}

void hosted_scene_seat(u16 id, SpawnInfo*) {
    // A test program's own game seats its own table after the framework's
    // graphics block; every other id is its scene row's.
    if (mg_game_row(id)) {
        mg_seat_graphics_block();
        mg_game_seat(id);
        return;
    }
    if (const SceneEntry* row = scene_class_row(id)) row->seat();
}
