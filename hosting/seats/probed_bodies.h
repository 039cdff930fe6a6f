// Slot bodies shared by the level-common and course-cast seats: a render slot
// that first tells the actor probe the class's label and model (over the
// class's own render, or over the shared bird render), and a slot that runs a
// method and answers 0 in its place.
#pragma once

#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"

namespace slot_bodies {

// Slot 9: the actor probe with the label and the model member, then the render.
template <const char* Label, auto Render> s32 probed_render(void* self) {
    using receiver = typename seat_detail::Body<decltype(Render)>::receiver;
    auto* object = static_cast<receiver>(self);
    actor_probe_report(Label, model_member(object));
    return Render(object);
}
// The same over Bird::Render for a class that draws through it.
template <const char* Label, class C> s32 probed_bird_render(void* self) {
    actor_probe_report(Label, model_member(static_cast<C*>(self)));
    return cshim_Bird_Render(static_cast<Bird*>(self));
}
// A method whose own result the slot replaces with 0.
template <auto Method> s32 then_zero(void* self, Player* player) {
    using receiver = typename seat_detail::Body<decltype(Method)>::receiver;
    Method(static_cast<receiver>(self), player);
    return 0;
}

}  // namespace slot_bodies
