// What the render gate reads of an actor through its C entries: the flag word,
// the position and the base BeforeRender. A unit of its own, so that a program
// that brings its own render-gate view of an actor links without the rest.
#include "hosting/seats/seat_services.h"
#include "src/framework/actor.h"

u32& dactor_flag_word(dActor_c* actor) { return actor->actorFlags; }
const fx32* dactor_position(const dActor_c* actor) { return &actor->position.x; }
bool cshim_dActor_c_BeforeRender(dActor_c* actor) { return actor->BeforeRender(); }
