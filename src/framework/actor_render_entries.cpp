// What the render gate reads of an actor: the flag word,
// the position, the probe's fields and the base BeforeRender. A unit of its own, so that a program
// that brings its own render-gate view of an actor links without the rest.
#include "hosting/seats/seat_services.h"
#include "src/framework/actor.h"

u32& dactor_flag_word(dActor_c* actor) { return actor->actorFlags; }
const fx32* dactor_position(const dActor_c* actor) { return &actor->position.x; }
// The clip radius, the far distance and the camera-space position are kept at
// an eighth of the world's scale (20.12): nine bits off make whole units.
ActorRenderInfo dactor_render_info(const dActor_c* actor) {
    constexpr int kEighthToWhole = 9;
    return {actor->area,
            actor->clipRadius >> kEighthToWhole,
            actor->clipFarDist >> kEighthToWhole,
            {actor->cameraPosition.x >> kEighthToWhole, actor->cameraPosition.y >> kEighthToWhole,
             actor->cameraPosition.z >> kEighthToWhole}};
}
bool dactor_before_render(dActor_c* actor) { return actor->BeforeRender(); }
