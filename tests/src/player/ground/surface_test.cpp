// The frame's surface response on synthetic collision meshes: floor kinds and
// their boundaries, water entry, falling out of the level, displacement
// floors and the steep test; and the same through the Player's whole frame.
#include <cstring>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "qvo/backup/backup_services.h"
#include "src/collision/bg_check.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

// A floor polygon's attribute pair.
struct Floor {
    u32 kind = 0, slope = 0, sound = 0;
    bool water = false, harmful = false;
    u32 path = 255;
};
CLPS attribute(const Floor& f) {
    return {f.sound | (f.water ? 0x20u : 0u) | (f.slope << 12) | (f.kind << 19) | (f.harmful ? 0x2000000u : 0u), f.path};
}

// A level of one square floor at height y (attribute index `index`).
void floor_at(std::vector<kcl_fixture::Tri>* t, double y, u16 index, double half = 512) {
    const double a[3] = {-half, y, -half}, b[3] = {-half, y, half}, c[3] = {half, y, half}, d[3] = {half, y, -half};
    kcl_fixture::quad(t, a, b, c, d, index);
}

// A floor of `kind` at 0, and water at `water_y` when it is not 0.
void level_of(const Floor& floor, double water_y = 0) {
    std::vector<kcl_fixture::Tri> t;
    floor_at(&t, 0, 0);
    std::vector<CLPS> attributes{attribute(floor)};
    if (water_y != 0) {
        floor_at(&t, water_y, 1);
        Floor w;
        w.water = true;
        attributes.push_back(attribute(w));
    }
    use_mesh(t, attributes);
}

void stars(int n) {
    auto* save = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    std::memset(save->stars, 0, sizeof save->stars);
    for (int i = 0; i < n; ++i) save->stars[i / 8] |= u8(1u << (i % 8));
}

class SurfaceTest : public GroundTest {
protected:
    // The player stands (or hangs) at height y over the middle of the level.
    void place(fx32 y, PlayerStateId s = ST_SKID) {
        enter(s);
        p->mInWater = 0;
        p->mSunk = 0;
        p->position = {0, y, 0};
        p->prevPosition = p->mPrevPos = p->position;
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
    }
    // The surface response once; n times, stopping when the player dies.
    void respond() { p->UpdateBgResponse(); }
    int respond_until_dead(int limit) {
        for (int n = 1; n <= limit; ++n) {
            respond();
            if (in(ST_DEAD_PIT)) return n;
        }
        return 0;
    }
};

// Sinking sand, death planes and lava floors: after how many responses the
// player dies, and of which kind (0 frames: it lives through the limit).
struct DeathRow {
    std::string name;
    Floor floor;
    fx32 height;  // of the feet above the floor
    PlayerStateId state;
    int limit;
    int dies_on;
    u8 kind;
};

TEST_F(SurfaceTest, FloorKindsKillOnTheirFrame) {
    const DeathRow rows[] = {
        {"kind 9 at once", {.kind = 9}, 0, ST_SKID, 5, 1, kDeathSand},
        {"kind 8 walking", {.kind = 8}, 0, ST_SKID, 700, 636, kDeathSand},
        {"kind 8 waiting", {.kind = 8}, 0, ST_WAIT, 700, 318, kDeathSand},
        {"kind 8 in quicksand", {.kind = 8}, 0, ST_QUICKSAND, 700, 318, kDeathSand},
        {"kind 7 stops", {.kind = 7}, 0, ST_SKID, 800, 0, 0},
        {"kind 6 stops", {.kind = 6}, 0, ST_SKID, 800, 0, 0},
        {"death plane under 256.0", {.kind = 4}, 256 * U - 1, ST_FALL, 1, 1, kDeathFell},
        {"death plane at 256.0", {.kind = 4}, 256 * U, ST_FALL, 3, 0, 0},
        {"kind 5 plane", {.kind = 5}, 0, ST_SKID, 1, 1, kDeathFell},
        {"ordinary floor", {.kind = 0}, 0, ST_SKID, 50, 0, 0},
    };
    for (const DeathRow& r : rows) {
        SCOPED_TRACE(r.name);
        level_of(r.floor);
        place(r.height, r.state);
        p->mSinkDepth = 0;
        EXPECT_EQ(respond_until_dead(r.limit), r.dies_on);
        if (r.dies_on) EXPECT_EQ(p->mStep, r.kind);
    }
}

// The wind floor (kind 19) lifts an airborne player into the wind lift; one
// it does not take (on the ground, or in the giant form) meets it as a death
// plane.
TEST_F(SurfaceTest, TheWindFloorLiftsAFallingPlayer) {
    const struct {
        const char* name;
        fx32 height;
        bool airborne, giant;
        PlayerStateId after;
    } rows[] = {
        {"falling", 100 * U, true, false, ST_WIND_LIFT},
        {"falling from high up", 2000 * U, true, false, ST_WIND_LIFT},
        {"standing on it", 0, false, false, ST_DEAD_PIT},
        {"giant, falling", 100 * U, true, true, ST_DEAD_PIT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        level_of({.kind = 19});
        place(r.height, ST_FALL);
        p->mGiantForm = r.giant ? 1 : 0;
        p->mAirborne = r.airborne ? 1 : 0;
        p->velocity.y = -20 * U;
        respond();
        EXPECT_TRUE(in(r.after));
        p->mGiantForm = 0;
    }
}

TEST_F(SurfaceTest, SinkingSandDepthStopsByKind) {
    const struct {
        u32 kind;
        fx32 depth;
    } rows[] = {{6, 10 * U}, {7, 60 * U}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        level_of({.kind = r.kind});
        place(0);
        for (int i = 0; i < 400; ++i) respond();
        EXPECT_EQ(p->mSinkDepth, r.depth);
        EXPECT_FALSE(in(ST_DEAD_PIT));
    }
    // Off the sand the depth goes.
    level_of({.kind = 0});
    respond();
    EXPECT_EQ(p->mSinkDepth, 0);
}

// Water at 200.0 over a floor at 0: entry from 100.0 below the surface
// falling, not from 99.9 below, not while rising.
TEST_F(SurfaceTest, WaterEntryNeedsADepthOf100AndAFall) {
    const struct {
        const char* name;
        fx32 feet;
        fx32 vy;
        bool enters;
    } rows[] = {
        {"100.0 below, falling", 100 * U, -U, true},
        {"99.9 below, falling", 100 * U + 410, -U, false},
        {"100.0 below, still", 100 * U, 0, true},
        {"150.0 below, rising", 50 * U, U, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        level_of({}, 200);
        place(r.feet, ST_FALL);
        p->velocity.y = r.vy;
        respond();
        EXPECT_EQ(p->mWaterY, 200 * U);
        EXPECT_EQ(in(ST_SWIM), r.enters);
        EXPECT_TRUE(in(ST_SWIM) || in(ST_FALL));
        EXPECT_EQ(p->mSunk, 1);
        if (r.enters) {
            EXPECT_EQ(p->mMoveTimer, 15);
        }
    }
}

// Crossing 10.0 under the surface in the air splashes there (the giant form's
// splash and ripple); on the ground, or without crossing, nothing splashes.
TEST_F(SurfaceTest, CrossingTheSurfaceInTheAirSplashes) {
    const struct {
        const char* name;
        u8 sunk_before, airborne, giant;
        fx32 feet;  // the surface is at 200.0
        std::vector<u32> effects;
        u32 sound;
    } rows[] = {
        {"falling in", 0, 1, 0, 150 * U, {206, 207, kKeptSplash}, 22},
        {"jumping out", 1, 1, 0, 195 * U, {206, 207, kKeptSplash}, 22},
        {"giant falling in", 0, 1, 1, 150 * U, {84, 85, 86}, 212},
        {"already under", 1, 1, 0, 150 * U, {}, 0},
        {"walking in", 0, 0, 0, 150 * U, {}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        level_of({}, 200);
        place(r.feet, ST_FALL);
        p->velocity.y = -U;
        p->mWaterY = 200 * U;
        p->mSunk = r.sunk_before;
        p->mAirborne = r.airborne;
        p->mGiantForm = r.giant;
        effects().clear();
        sounds().clear();
        EXPECT_EQ(p->CheckWaterEntry(p->mWaterY), 0) << "not deep enough to swim";
        EXPECT_EQ(effects(), r.effects);
        EXPECT_EQ(r.sound != 0, played(0, r.sound ? r.sound : 22));
        p->mGiantForm = 0;
    }
}

TEST_F(SurfaceTest, NoWaterNoHarmfulVolumeReadAsNone) {
    level_of({});
    place(0);
    respond();
    EXPECT_EQ(p->mWaterY, kNoHeight);
    EXPECT_EQ(p->mHarmfulY, kNoHeight);
    EXPECT_EQ(p->mProbeFloorY, 0);
    EXPECT_EQ(p->mGroundY, 0);
    EXPECT_TRUE(p->mBgContacts & kBgGround);
    EXPECT_EQ(p->mAirborne, 0);
}

TEST_F(SurfaceTest, FallingOutOfTheLevelKillsOnce) {
    use_mesh({});
    place(-30000 * U, ST_FALL);
    respond();
    EXPECT_TRUE(in(ST_FALL)) << "at -30000.0 the player still lives";
    place(-30000 * U - 1, ST_FALL);
    respond();
    ASSERT_TRUE(in(ST_DEAD_PIT));
    EXPECT_EQ(p->mStep, kDeathFell);
    EXPECT_TRUE(p->mStateFlags & kStateFlagLeaveSpecial);
    // Already in that death: no second entry (the state before stays ST_FALL).
    for (int i = 0; i < 5; ++i) respond();
    EXPECT_TRUE(p->WasInState(ST_FALL));
}

// The displacement floor moves every character but Pello with 80 stars.
TEST_F(SurfaceTest, DisplacementFloorSparesPelloWith80Stars) {
    const struct {
        u8 character;
        int stars;
        bool moved;
    } rows[] = {
        {kPello, 80, false}, {kPello, 79, true}, {kGarro, 80, true}, {kBrusk, 80, true}, {kDinnet, 120, true},
    };
    use_displacement();
    world().displacement = {100 * U, 0, -40 * U};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "character " << int(r.character) << " stars " << r.stars);
        level_of({.kind = 18});
        stars(r.stars);
        place(0);
        p->param = r.character;
        respond();
        EXPECT_EQ(p->position.x, r.moved ? 100 * U : 0);
        EXPECT_EQ(p->position.z, r.moved ? -40 * U : 0);
    }
}

// The timed floors: a kind-15 floor starts the level's timer once; while it
// shows less than 21.0 seconds every frame on a kind-16 floor spawns a
// POWER_STAR (178, parameter 66) 520.0 above the player; without the timer or
// after its window nothing comes.
TEST_F(SurfaceTest, TheTimerFloorsGiveAStarInTheirWindow) {
    const struct {
        const char* name;
        u32 kind;
        bool timer_on;
        u32 started_ago_ms;
        bool star;
        bool timer_after;
    } rows[] = {
        {"the star floor without the timer", 16, false, 0, false, false},
        {"the timer floor starts it", 15, false, 0, false, true},
        {"the star floor in the window", 16, true, 0, true, true},
        {"the star floor late in the window", 16, true, 20000, true, true},
        {"the star floor past the window", 16, true, 30000, false, true},
        {"a plain floor", 0, true, 0, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        level_of({.kind = r.kind});
        place(0);
        p->mFloorTimerOn = r.timer_on ? 1 : 0;
        // The clock is read per row: the level set-up of the rows before must
        // not eat into the one-second margin of the late row.
        p->mFloorTimerStartMs = u32(monotonic_ns() / 1000000u) - r.started_ago_ms;
        spawned().clear();
        on_game_stack([&] { respond(); });
        EXPECT_EQ(p->mFloorTimerOn != 0, r.timer_after);
        if (r.star) {
            ASSERT_EQ(spawned().size(), 1u);
            EXPECT_EQ(spawned()[0].profile, 178);
            EXPECT_EQ(spawned()[0].param, 66u);
            EXPECT_EQ(spawned()[0].at.y, p->position.y + 520 * U);
        } else {
            EXPECT_TRUE(spawned().empty());
        }
    }
    // A second frame on the timer floor keeps the first start.
    level_of({.kind = 15});
    place(0);
    p->mFloorTimerOn = 1;
    const u32 now = u32(monotonic_ns() / 1000000u);
    p->mFloorTimerStartMs = now - 30000;
    respond();
    EXPECT_EQ(p->mFloorTimerStartMs, now - 30000);
}

// The floor music of levels 12 and 46: sound class 10 fades song 53 to 45/40
// (slowly while the event volume is under 41.0), class 11 to 0/127; off them
// the song fades back to 127/0 until the music's fade has arrived there.
TEST_F(SurfaceTest, TheFloorMusicBySoundClass) {
    const struct {
        const char* name;
        s8 level;
        s32 sound_class;
        u8 fading;
        s32 event_volume;
        s32 music_at;  // where the level music's volume stands
        bool fades;
        s32 music, event;
        fx32 rate;
        u8 fading_after;
    } rows[] = {
        {"class 10, quiet events", 12, 10, 0, 41 * U - 1, 127, true, 45, 40, 3358, 1},
        {"class 10, loud events", 12, 10, 0, 41 * U, 127, true, 45, 40, 35635, 1},
        {"class 11", 46, 11, 0, 0, 127, true, 0, 127, 35635, 1},
        {"off them while fading", 12, 3, 1, 0, 45, true, 127, 0, 5201, 1},
        {"off them, arrived", 46, 3, 1, 0, 127, true, 127, 0, 5201, 0},
        {"off them, not fading", 12, 3, 0, 0, 45, false, 0, 0, 0, 0},
        {"another level", 11, 10, 0, 0, 127, false, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        level(r.level);
        p->mFloorSound = r.sound_class;
        p->mFloorMusicFade = r.fading;
        // The music as a level leaves it: no event tune, the level music at
        // `music_at`, the events at their volume.
        ::Sound::ResetMusicVolume();
        sound_entry_state().music_.musicVolume = r.music_at << 12;
        sound_entry_state().music_.eventVolume = r.event_volume;
        fades().clear();
        p->UpdateFloorMusic();
        if (r.fades) {
            ASSERT_EQ(fades().size(), 1u);
            EXPECT_EQ(fades()[0].song, 53);
            EXPECT_EQ(fades()[0].music, r.music);
            EXPECT_EQ(fades()[0].event, r.event);
            EXPECT_EQ(fades()[0].rate, r.rate);
            EXPECT_EQ(sound_entry_state().music_.musicVolumeTarget, r.music) << "the fade's own target";
        } else {
            EXPECT_TRUE(fades().empty());
        }
        EXPECT_EQ(p->mFloorMusicFade, r.fading_after);
    }
    ::Sound::ResetMusicVolume();
}

// The steep flag: within 80.0 of a steep floor, by the floor's slope class.
TEST_F(SurfaceTest, SteepFloorWithin80) {
    const struct {
        const char* name;
        u32 slope;
        double rise;   // the slope's rise over 100 units of x
        fx32 height;   // above the floor
        bool steep;
    } rows[] = {
        {"class 0 at 79.99", 0, 100, 80 * U - 41, true},
        {"class 0 at 80.0", 0, 100, 80 * U, false},
        {"class 0 gentle", 0, 40, 0, false},
        {"class 1 never", 1, 100, 0, false},
        {"class 3 gentle still steep", 3, 40, 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {-512, -5.12 * r.rise, -512}, b[3] = {-512, -5.12 * r.rise, 512},
                     c[3] = {512, 5.12 * r.rise, 512}, d[3] = {512, 5.12 * r.rise, -512};
        kcl_fixture::quad(&t, a, b, c, d, 0);
        use_mesh(t, {attribute({.slope = r.slope})});
        place(200 * U);
        p->ProbeSurfaces();
        ASSERT_NE(p->mGroundY, kNoHeight);
        p->position.y = p->mGroundY + r.height;
        p->ProbeSurfaces();
        p->mAirborne = 0;
        EXPECT_EQ(p->IsOnTooSteepFloor(), r.steep) << "normal y " << p->mFloorNormal.y;
        EXPECT_EQ((p->mStateFlags & 1) != 0, r.steep);
    }
}

TEST_F(SurfaceTest, FloorFieldsComeFromThePolygon) {
    level_of({.kind = 12, .slope = 3, .sound = 7, .path = 4});
    place(0);
    respond();
    EXPECT_EQ(p->mFloorKind, 12);
    EXPECT_EQ(p->mProbeFloorKind, 12);
    EXPECT_EQ(p->mSlopeClass, 3);
    EXPECT_EQ(p->mFloorSound, 7);
    EXPECT_EQ(p->mFloorPath, 4);
    EXPECT_EQ(p->mFloorNormal.y, U);
}

// The whole frame: a player on kind 9 sand dies in its first frame; one over
// the void falls and, past -30000.0, dies of a fall.
// A giant standing on the bottom with its feet in water stands on floor kind
// 3 after its frame, whatever the floor's own kind; swimming, in the air, not
// giant or with dry feet it keeps the floor's kind.
TEST_F(SurfaceTest, AGiantOnTheWaterBottomStandsOnFloorKindThree) {
    const struct {
        const char* what;
        u8 giant;
        double water_y;  // 0: no water
        fx32 feet;
        PlayerStateId state;
        u8 kind;
    } rows[] = {
        {"giant, feet 50.0 under the surface", 1, 50, 0, ST_WAIT, 3},
        {"not giant", 0, 50, 0, ST_WAIT, 0},
        {"dry feet", 1, 0, 0, ST_WAIT, 0},
        {"taken into deep water: swimming", 1, 400, 0, ST_FALL, 0},
        {"in the air over the water", 1, 50, 30 * U, ST_FALL, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        level_of({.kind = 0}, r.water_y);
        if (r.giant) p->BecomeGiant();
        else p->EndAllForms();
        place(r.feet, r.state);
        frame();
        EXPECT_EQ(p->mGiantForm, r.giant);
        EXPECT_EQ(p->mFloorKind, r.kind);
    }
    p->EndAllForms();
}

TEST_F(SurfaceTest, PlayerFrameRunsTheSurfaceResponse) {
    level_of({.kind = 9});
    place(0);
    frame();
    EXPECT_TRUE(in(ST_DEAD_PIT));
    EXPECT_EQ(p->mStep, kDeathSand);

    use_mesh({});
    place(-30000 * U + 10 * U, ST_FALL);
    p->velocity.y = -20 * U;
    for (int i = 0; i < 3 && !in(ST_DEAD_PIT); ++i) frame();
    EXPECT_TRUE(in(ST_DEAD_PIT));
    EXPECT_EQ(p->mStep, kDeathFell);
}

}  // namespace
}  // namespace ground
