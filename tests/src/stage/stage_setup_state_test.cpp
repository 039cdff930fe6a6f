// Whether the Stage has finished its own set-up, as the power star asks it:
// not while the Stage's process is still pending (the level's boot runs in its
// InitResources), and always outside a level.
#include <gtest/gtest.h>

#include "src/actors/common/star_services.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/stage/stage.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u32 kHeapBytes = 1 << 18;

TEST(StageSetupState, OnlyAPendingStageIsStillSettingUp) {
    ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    EXPECT_TRUE(stage_setup_done()) << "no scene at all";
    const struct {
        const char* what;
        u16 profile;
        u8 state;
        bool done;
    } cases[] = {
        {"the Stage during its boot", kStageProfileId, kProcessPending, false},
        {"the Stage once created", kStageProfileId, kProcessCreated, true},
        {"the Stage going down", kStageProfileId, kProcessDying, true},
        {"another scene, pending", 4, kProcessPending, true},
    };
    actor_world::on_low_stack([&] {
        fBase_c* scene = actor_world::make_scene();
        ASSERT_NE(scene, nullptr);
        static_cast<dScene_c*>(scene)->BeforeInitResources();  // the scene becomes the current one
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            scene->profileId = c.profile;
            scene->state = c.state;
            EXPECT_EQ(stage_setup_done(), c.done);
        }
    });
}

}  // namespace
