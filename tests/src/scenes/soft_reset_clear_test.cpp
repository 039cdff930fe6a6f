// The title's clear of what a soft reset leaves: the latch down (the held byte
// is the check's own), the reset fade forgotten so that the next reset fades
// from its start, the music back at full volume with no fade toward a target.
#include <gtest/gtest.h>

#include "src/fader/fader.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/scenes/scenes_services.h"
#include "src/sound/sound_entries.h"

namespace {

TEST(SoftResetClear, TheLatchTheResetFadeAndTheMusicFadeAreCleared) {
    soft_reset_state() = {1, 1, 0};
    reset_fade_set(reinterpret_cast<Fader*>(reset_fader()));
    MusicState& music = sound_entry_state().music_;
    music.musicVolume = 0x1000;
    music.musicVolumeTarget = 20;
    ClearSoftResetState();
    EXPECT_EQ(soft_reset_state().latch, 0);
    EXPECT_EQ(soft_reset_state().held, 1);
    EXPECT_EQ(reset_fade(), nullptr);
    EXPECT_EQ(music.musicVolume, 0x7F000);
    EXPECT_EQ(music.musicVolumeTarget, 127);
    soft_reset_state() = {};
}

}  // namespace
