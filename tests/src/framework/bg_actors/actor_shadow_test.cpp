// An actor's shadow goes into the frame's shadow list with its values, size a
// standing also for the third; the bg actor's form takes all four; neither adds
// a shadow for an actor beyond the near distance (flag 0x10).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fixed_memory.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"

namespace {

template <class T> T* low_zeroed() {
    void* p = low_map(sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

TEST(ActorShadow, TheShadowListTakesTheActorsShadowUnlessItIsFar) {
    List_UnlinkAll();
    shadow_list_locked() = false;
    auto* actor = low_zeroed<dBgActor_c>();
    auto* shadow = low_zeroed<ShadowModel>();
    shadow->Construct();
    const Matrix4x3* matrix = &actor->ModelMatrix();

    dActor_c::UpdateShadow(actor, shadow, matrix, 0x30000, 0x20000, 9);
    ASSERT_EQ(shadow_list_head(), shadow);
    EXPECT_EQ(shadow->matrix.get(), matrix);
    EXPECT_EQ(shadow->params[0], 0x30000u);
    EXPECT_EQ(shadow->params[1], 0x20000u);
    EXPECT_EQ(shadow->params[2], 0x30000u) << "size a stands for the third value";
    EXPECT_EQ(shadow->params[3], 9u);

    List_UnlinkAll();
    dBgActor_c::UpdateShadow(actor, shadow, matrix, 0x10E000, 0x64000, 0x46000, 15);
    ASSERT_EQ(shadow_list_head(), shadow);
    EXPECT_EQ(shadow->params[2], 0x46000u);
    EXPECT_EQ(shadow->params[3], 15u);

    List_UnlinkAll();
    actor->actorFlags = 0x10;
    dActor_c::UpdateShadow(actor, shadow, matrix, 0x30000, 0x20000, 9);
    dBgActor_c::UpdateShadow(actor, shadow, matrix, 0x30000, 0x20000, 9);
    dBgActor_c::UpdateShadow(actor, shadow, matrix, 0x10E000, 0x64000, 0x46000, 15);
    EXPECT_EQ(shadow_list_head(), nullptr);
}

}  // namespace
