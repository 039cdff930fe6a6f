// The shared routines: a power star is filed in the first free tracked-object
// entry with its icon kind (once; never past the twelfth), and the music
// ducks to 64 before a talk and comes back to 127 after it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "src/actors/common/power_star.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/save/save_data.h"
#include "src/framework/process_create.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"

// The star-slot table of the save-side words (src/save/save_data_services.h,
// whose other names clash with the framework's in this program's units).
StarSlot* game_star_slots();

namespace {

// Fourteen power stars in the image, read through the class's own view of
// their tracking fields.
alignas(PowerStar) u8 g_star_bytes[14][sizeof(PowerStar)];
PowerStar& star(int i) { return *reinterpret_cast<PowerStar*>(g_star_bytes[i]); }
void reset_star(int i) {
    std::memset(g_star_bytes[i], 0, sizeof g_star_bytes[i]);
    // No parent from a creation before: the same bytes made again must not be
    // linked under one a second time.
    SetCreateGlobals(0, nullptr, 0, 0);
    new (g_star_bytes[i]) dActor_c();
    star(i).profileId = kProfileStar;
    star(i).trackSlot = 0xFF;
}
dActor_c* as_actor(PowerStar& s) { return &s; }

}  // namespace

namespace {

struct TrackedStars : ::testing::Test {
    void SetUp() override {
        for (int i = 0; i < kStarSlotCount; ++i) SlotTable12::Set(i, nullptr, 2);
        for (int i = 0; i < 14; ++i) reset_star(i);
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
        PowerStar& s = star(0);
        s.lookMode = c.lookMode;
        s.starFlags = c.starFlags;
        SlotTable12::Set(0, as_actor(star(13)), 2);  // entry 0 is taken
        SlotTable12::TakeForStar(as_actor(s));
        EXPECT_EQ(s.trackSlot, 1) << int(c.lookMode) << "/" << int(c.starFlags);
        EXPECT_EQ(slot(1).owner.get(), as_actor(s));
        EXPECT_EQ(slot(1).kind, c.icon) << int(c.lookMode) << "/" << int(c.starFlags);
        EXPECT_EQ(tracked_star_words().timer, 180) << "the tracked-star timer";
        EXPECT_EQ(tracked_star_words().paired, 0);
    }
}

TEST_F(TrackedStars, AFiledStarStaysAndAFullTableTakesNoMore) {
    SlotTable12::TakeForStar(as_actor(star(0)));
    SlotTable12::TakeForStar(as_actor(star(0)));
    EXPECT_EQ(star(0).trackSlot, 0);
    EXPECT_EQ(slot(1).owner.get(), nullptr) << "filed once";
    for (int i = 1; i < 12; ++i) SlotTable12::TakeForStar(as_actor(star(i)));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(slot(i).owner.get(), as_actor(star(i))) << i;
    SlotTable12::TakeForStar(as_actor(star(12)));
    EXPECT_EQ(star(12).trackSlot, 0xFF) << "no entry: it keeps 0xFF";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(slot(i).owner.get(), as_actor(star(i))) << "nothing overwritten " << i;
}

TEST_F(TrackedStars, TheTimerWaitsForAMarkerStarAndTheVersusCountdown) {
    star(0).state = 9;
    SlotTable12::TakeForStar(as_actor(star(0)));
    EXPECT_EQ(tracked_star_words().timer, 0) << "row 9 while no star of row 9 was collected";
    stage_words().vsCountdownStep = 3;
    SlotTable12::TakeForStar(as_actor(star(1)));
    EXPECT_EQ(tracked_star_words().timer, 0) << "the versus countdown runs";
    EXPECT_EQ(star(1).trackSlot, 1) << "filed all the same";
    stage_words().vsCountdownStep = 0;
    tracked_star_words().row9Collected = 1;
    star(3).state = 9;
    SlotTable12::TakeForStar(as_actor(star(3)));
    EXPECT_EQ(tracked_star_words().timer, 180) << "row 9 once a star of row 9 was collected";
    EXPECT_EQ(tracked_star_words().paired, 0);
    star(4).profileId = kProfileStarMarker;
    SlotTable12::TakeForStar(as_actor(star(4)));
    EXPECT_EQ(star(4).trackSlot, 0xFF) << "not a power star";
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
