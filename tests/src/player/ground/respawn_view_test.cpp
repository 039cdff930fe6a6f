// The versus respawn as the local player sees it: the view fades in on the
// current fader when the player starts to drop in, and is shown whole when the
// respawn ends.
#include "src/fader/fader.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class RespawnView : public GroundTest {};

TEST_F(RespawnView, TheLocalViewFadesInAndIsWholeWhenTheRespawnEnds) {
    // The level's current fader.
    static FaderColor fader;
    FaderColor_Construct(&fader, true);
    FaderColor* f = &fader;
    fader_words().current = p32_narrow(static_cast<Fader*>(f));
    f->value = 0;
    f->speed = 0;
    enter(ST_RESPAWN);
    bool faded_in = false;
    for (int i = 0; i < 40 && !faded_in; ++i) {
        frame();
        faded_in = f->speed < 0;
    }
    ASSERT_TRUE(faded_in) << "the fade-in started";
    EXPECT_EQ(f->value, kFadeEnd) << "from a covered view";
    // The frame's fader pass (the game's, not the Player's) moves it on.
    for (int i = 0; i < 10; ++i) fader_move(f);
    EXPECT_GT(f->value, 0);
    EXPECT_LT(f->value, kFadeEnd);
    // The respawn's last step, once its wait has run out: the view is whole.
    p->mStep = 2;
    p->mWait = 0;
    main_once();
    EXPECT_TRUE(in(ST_WAIT));
    EXPECT_EQ(f->value, 0) << "the view is whole";
    fader_words().current = 0;
}

}  // namespace
}  // namespace ground
