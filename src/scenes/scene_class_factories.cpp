// The factories of the scene classes the host creates by profile id, other
// than the title's (a unit of its own, so that a program with factory doubles
// of its own does not take this one in).
#include "hosting/seats/hosted_scene_services.h"
#include "src/scenes/game_over.h"
#include "src/scenes/star_select.h"

HostedSceneFactory* scene_class_factory(u16 id) {
    switch (id) {
        case kStarSelectScene: return &dScStarSel_c_factory;
        case kGameOverScene: return &dScGameOver_c_factory;
        default: return nullptr;
    }
}
