// What the render probe's line reads of an actor: its area as a signed byte,
// and its clip radius, far distance and camera-space position, kept at an
// eighth of the world's scale, in whole units.
#include <gtest/gtest.h>

#include "hosting/seats/seat_services.h"
#include "src/framework/actor.h"

namespace {

TEST(ActorRenderInfo, GivesTheProbesFieldsInWholeUnits) {
    alignas(dActor_c) unsigned char storage[sizeof(dActor_c)] = {};
    auto* actor = reinterpret_cast<dActor_c*>(storage);
    actor->area = -1;
    dActor_c::SetClipRanges(actor, 0, 150 << 12, 4000 << 12, 1000 << 12);
    actor->cameraPosition = {(12 << 12) >> 3, (-40 << 12) >> 3, (-2000 << 12) >> 3};
    const ActorRenderInfo info = dactor_render_info(actor);
    EXPECT_EQ(info.area, -1);
    EXPECT_EQ(info.radius, 150);
    EXPECT_EQ(info.cull, 4000);
    EXPECT_EQ(info.view[0], 12);
    EXPECT_EQ(info.view[1], -40);
    EXPECT_EQ(info.view[2], -2000);
    actor->area = 5;
    EXPECT_EQ(dactor_render_info(actor).area, 5);
}

}  // namespace
