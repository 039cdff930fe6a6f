// The shared routines: a power star is filed in the first free tracked-object
// entry with its icon kind (once; never past the twelfth), and the music
// ducks to 64 before a talk and comes back to 127 after it.
#include <gtest/gtest.h>

#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"

// The star-slot table of the save-side words (src/save/save_data_services.h,
// whose other names clash with the framework's in this program's units).
StarSlot* game_star_slots();

namespace {

struct Star {
    u8 trackSlot = 0xFF, lookMode = 0, starFlags = 0, kind = 0, starId = 0, row = 0;
};
Star g_stars[14];
bool g_is_star = true;

dActor_c* as_actor(Star& s) { return reinterpret_cast<dActor_c*>(&s); }

}  // namespace

bool power_star_track_fields(dActor_c* star, StarTrackFields* out) {
    if (!g_is_star) return false;
    Star* s = reinterpret_cast<Star*>(star);
    *out = {&s->trackSlot, &s->lookMode, s->starFlags, s->kind, s->starId, s->row};
    return true;
}

namespace {

struct TrackedStars : ::testing::Test {
    void SetUp() override {
        for (int i = 0; i < kStarSlotCount; ++i) SlotTable12::Set(i, nullptr, 2);
        for (Star& s : g_stars) s = Star{};
        g_is_star = true;
        tracked_star_words() = {0, 1, 0};
        stage_words().vsCountdownStep = 0;
    }
    void TearDown() override { stage_words().vsCountdownStep = 0; }
    const StarSlot& slot(int i) const { return game_star_slots()[i]; }
};

TEST_F(TrackedStars, AStarTakesTheFirstFreeEntryWithItsIconKind) {
    struct Case {
        u8 lookMode, starFlags;
        u8 icon;
    };
    const Case cases[] = {{0, 0, 2}, {0, 4, 3}, {2, 4, 3}, {2, 0, 2}, {1, 4, 1}, {5, 0, 5}};
    for (const Case& c : cases) {
        SetUp();
        Star& s = g_stars[0];
        s.lookMode = c.lookMode;
        s.starFlags = c.starFlags;
        SlotTable12::Set(0, &g_stars[13], 2);  // entry 0 is taken
        SlotTable12::TakeForStar(as_actor(s));
        EXPECT_EQ(s.trackSlot, 1) << int(c.lookMode) << "/" << int(c.starFlags);
        EXPECT_EQ(slot(1).owner.get(), &s);
        EXPECT_EQ(slot(1).kind, c.icon) << int(c.lookMode) << "/" << int(c.starFlags);
        EXPECT_EQ(tracked_star_words().timer, 180) << "the tracked-star timer";
        EXPECT_EQ(tracked_star_words().paired, 0);
    }
}

TEST_F(TrackedStars, AFiledStarStaysAndAFullTableTakesNoMore) {
    SlotTable12::TakeForStar(as_actor(g_stars[0]));
    SlotTable12::TakeForStar(as_actor(g_stars[0]));
    EXPECT_EQ(g_stars[0].trackSlot, 0);
    EXPECT_EQ(slot(1).owner.get(), nullptr) << "filed once";
    for (int i = 1; i < 12; ++i) SlotTable12::TakeForStar(as_actor(g_stars[i]));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(slot(i).owner.get(), &g_stars[i]) << i;
    SlotTable12::TakeForStar(as_actor(g_stars[12]));
    EXPECT_EQ(g_stars[12].trackSlot, 0xFF) << "no entry: it keeps 0xFF";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(slot(i).owner.get(), &g_stars[i]) << "nothing overwritten " << i;
}

TEST_F(TrackedStars, TheTimerWaitsForAMarkerStarAndTheVersusCountdown) {
    g_stars[0].row = 9;
    SlotTable12::TakeForStar(as_actor(g_stars[0]));
    EXPECT_EQ(tracked_star_words().timer, 0) << "row 9 while no star of row 9 was collected";
    stage_words().vsCountdownStep = 3;
    SlotTable12::TakeForStar(as_actor(g_stars[1]));
    EXPECT_EQ(tracked_star_words().timer, 0) << "the versus countdown runs";
    EXPECT_EQ(g_stars[1].trackSlot, 1) << "filed all the same";
    stage_words().vsCountdownStep = 0;
    tracked_star_words().row9Collected = 1;
    g_stars[3].row = 9;
    SlotTable12::TakeForStar(as_actor(g_stars[3]));
    EXPECT_EQ(tracked_star_words().timer, 180) << "row 9 once a star of row 9 was collected";
    EXPECT_EQ(tracked_star_words().paired, 0);
    g_is_star = false;
    SlotTable12::TakeForStar(as_actor(g_stars[4]));
    EXPECT_EQ(g_stars[4].trackSlot, 0xFF) << "not a power star";
}

TEST(MusicDuck, TheMusicDucksTo64AndComesBackTo127) {
    MusicState& m = sound_entry_state().music_;
    Sound::DuckBgm();
    EXPECT_EQ(m.musicVolumeTarget, 64);
    EXPECT_EQ(m.musicFadeRate, 0xC999);
    EXPECT_TRUE(Sound::BgmDucked());
    m.musicVolume = 127 << 12;
    EXPECT_EQ(Sound::RestoreBgmVolume(), 1u) << "already at 127";
    EXPECT_EQ(m.musicVolumeTarget, 127);
    EXPECT_EQ(m.musicFadeRate, 0x64CC);
    EXPECT_FALSE(Sound::BgmDucked());
    m.musicVolume = 64 << 12;
    EXPECT_EQ(Sound::RestoreBgmVolume(), 0u);
}


// The attribute test reads bit 5 of the low word alone.
TEST(PolygonAttributes, FlagTwentyIsBitFiveOfTheLowWord) {
    struct Case {
        u32 low, high;
        bool set;
    };
    const Case cases[] = {{0x20, 0, true},          {0x1F, 0, false},         {0xFFFFFFDF, 0xFFFFFFFF, false},
                          {0xFFFFFFFF, 0, true},    {0, 0x20, false},         {0x40, 0x20, false},
                          {0x21, 0, true}};
    for (const Case& c : cases) {
        const CLPS a{c.low, c.high};
        EXPECT_EQ(CLPS_TestFlag20(&a), c.set) << std::hex << c.low << " " << c.high;
    }
}

}  // namespace
