// The host words the run's report prints beside the counting seats of the game
// over (8) and the debug level select (2): the scene's own table in the image,
// the base tables it is built from (the actor-derived base, the process base
// whose destructor slots trap, the scene base) and word 0 of the object after
// its complete destructor ran.
//
// Both seats record word 0 after their complete destructor.
#include "hal/level/level_services.h"
#include "hosting/p32.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "src/framework/actor.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/scenes/debug_level_select.h"
#include "src/scenes/game_over.h"

namespace {
void* table_of(u32 address) { return p32_widen<void>(address); }
}  // namespace

void scene_host_words(int scene, SceneHostWords* out) {
    if (!out) return;
    *out = {};
    if (scene != 2 && scene != 8) return;
    out->table = table_of(image_scene_table(static_cast<u16>(scene)).address());
    out->actor_derived = table_of(dactor_seat().address());
    out->dbase = table_of(dbase_seat().address());
    out->scene = table_of(dscene_seat().address());
    out->object_after_d2 =
        table_of(scene == 8 ? SceneUnit<dScGameOver_c_scene_row>::table_after_destruction()
                            : SceneUnit<dScDbgLvlSel_c_scene_row>::table_after_destruction());
}
