// dBgActor_c's destructor in C form, as the generic dBgActor_c seat words and
// census wrappers call it. The host keeps the seat in the object's first word
// for its whole life, so the destructor has no table of its own to put back:
// it destroys the members (the moving mesh, the model) and then the actor
// base.
#include <memory>

#include "hosting/seats/seat_services.h"
#include "src/framework/bg_actor.h"

void dbgactor_destroy(dBgActor_c* actor) { std::destroy_at(actor); }
