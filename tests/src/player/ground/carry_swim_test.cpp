// Carrying, swimming, hanging and the song slots on a synthetic player: the
// carry's crouch and attack, the swing's idle throw, Brusk's light lift of a
// FIZ_ZOT, a held player let go above its carrier; the stroke that becomes a
// kick, the hold under water, the surface's hand-over, the under-water line
// with its healing, the deep camera's hysteresis and drowning; the ledge let
// go of and the ceiling hang; the two song slots.
#include <new>
#include <tuple>

#include "src/actors/common/star_services.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/camera/camera.h"
#include "src/level/level_objects.h"
#include "src/player/player_event_services.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground::interactions {
// Song ids in the order of the calls, so that a test can compare a whole sequence. They are
// globals that outlive a test, which is why SetUp empties them.
extern std::vector<u32> g_songs_started, g_songs_stopped;
}  // namespace ground::interactions

namespace ground {
namespace {

using interactions::g_songs_started;
using interactions::g_songs_stopped;

// The carrying tables of the game's data while a test gives them.
TestCarryTables g_carry{};

// Button bits of the pad. A test puts them into held, pressed or both, depending on which of the
// two the state under test reacts to.
constexpr u16 kJump = 0x2, kAttack = 0x1, kCrouch = 0x400;
// Bits of actorFlags as a carried thing goes through them: kHeldFlag is there from the start,
// kPose joins it while it is carried, and a throw replaces both with kThrownFlag. kHeavyFlag picks
// the heavy lift and stand animations.
constexpr u32 kHeldFlag = 0x100, kPose = 0x4000, kThrownFlag = 0x400, kHeavyFlag = 0x8000;

// An actor of the level (found by its unique id), in low memory.
struct Thing {
    // Built by placement new in the block that low_map returns, so there is no matching delete and
    // the destructor has to be called by hand.
    dActor_c* actor = new (low_map(sizeof(dActor_c))) dActor_c();
    explicit Thing(u16 profile, u32 flags = 0) {
        actor->profileId = profile;
        actor->actorFlags = flags;
    }
    // The tests see to it that no field of the player, such as mHeldObj, still points at the actor
    // when a Thing leaves its scope.
    ~Thing() { actor->~dActor_c(); }
};

// A square of attribute `index` at height y (facing up, or down).
void square(std::vector<kcl_fixture::Tri>* t, double y, u16 index, bool down = false, double half = 1024) {
    // The corners go round so that (b - a) x (c - a) points to +y: with b - a = (0, 0, 2h) and c -
    // a = (2h, 0, 2h) the product is (0, 4h², 0). The order therefore decides which side of the
    // square is solid ground.
    const double a[3] = {-half, y, -half}, b[3] = {-half, y, half}, c[3] = {half, y, half}, d[3] = {half, y, -half};
    // Taking the corners backwards turns the normal to -y, which makes the square a ceiling
    // instead of a floor.
    if (down) kcl_fixture::quad(t, a, d, c, b, index);
    else kcl_fixture::quad(t, a, b, c, d, index);
}

// Adds to the ground fixture what these states need: a camera, neutral swim factors, empty song
// lists, and helpers that bring the player into the water or into a finished lift. The helpers go
// through enter() and real frames, so the state's own entry code has run when a test starts to
// check.
class CarrySwimTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        // 4096 is 1.0 in this fixed-point format, so the table scales nothing.
        for (u16& f : world().tables.swimFactor) f = 4096;
        g_songs_started.clear();
        g_songs_stopped.clear();
        with_camera();
    }
    // The pad this frame (main_once reads pressed as given).
    void keys(u16 held, u16 pressed) {
        // The press is given in two ways. Tests that step with main_once pass the same mask as
        // held and pressed; those that step with frame() set held and, where it matters,
        // previous_held.
        world().pad->held = held;
        world().pad->pressed = pressed;
    }
    // A pool: the floor at -400 under water whose surface is at 0.
    void pool() {
        std::vector<kcl_fixture::Tri> t;
        square(&t, -400, 0);
        square(&t, 0, 1);
        // The index handed to square() selects the entry of this list: the floor at -400 takes
        // entry 0, the surface at 0 takes entry 1, whose 0x20 marks it as water.
        use_mesh(t, {CLPS{0, 255}, CLPS{0x20, 255}});
    }
    // Falls into the pool's water at height y: the frame's water entry
    // starts the swim.
    void swim_at(fx32 y) {
        // All three positions are set together, so that the frame sees no long move from wherever
        // the last row left the player. The height has to lie between the floor at -400 and the
        // surface at 0.
        p->position = p->prevPosition = p->mPrevPos = {0, y, 0};
        p->velocity = {0, -U, 0};
        p->mAirborne = 1;
        p->mInWater = 0;
        enter(ST_FALL);
        keys(0, 0);
        world().previous_held = 0;
        frame();
        // A failed ASSERT ends only this helper and not the test that called it, so the callers
        // check the swim state or step again themselves.
        ASSERT_TRUE(in(ST_SWIM));
        ASSERT_EQ(p->mWaterY, 0);
    }
    // Carrying after the lift: the lift animation runs out, the next frame carries.
    void carrying(dActor_c* a) {
        // The object must be in hand before the state is entered, because the entry already
        // chooses the lift animation by what is held.
        p->mHeldObj = a;
        p->mStep = 0;
        enter(ST_CARRY);
        until_anim_ends();
        main_once();
    }
};

}  // namespace
}  // namespace ground


namespace ground {
namespace {

// ---- Carrying ----

TEST_F(CarrySwimTest, CrouchPutsALightObjectDownAndAttackThrowsIt) {
    // flags_after is read on the frame of the key press. Putting down clears the flags at once,
    // while a throw only begins there, so the object still has its carried flags until the release
    // frame.
    const struct {
        const char* name;
        u16 key;
        PlayerStateId to;
        u32 flags_after;
    } rows[] = {
        {"crouch puts it down", kCrouch, ST_WALK, 0},
        {"attack throws it", kAttack, ST_THROW, kPose | kHeldFlag},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Thing thing(150, kHeldFlag);
        carrying(thing.actor);
        main_once();
        ASSERT_TRUE(in(ST_CARRY));
        ASSERT_EQ(p->mStep, 1);
        EXPECT_EQ(anim(), 51) << "standing with the object";
        // Given as held and as pressed, since main_once does not work out the press from the frame
        // before.
        keys(r.key, r.key);
        main_once();
        keys(0, 0);
        EXPECT_TRUE(in(r.to));
        EXPECT_EQ(thing.actor->actorFlags, r.flags_after);
        if (r.to == ST_THROW) {
            EXPECT_EQ(anim(), 48);
            EXPECT_TRUE(played(1, 19)) << "the throw's voice";
            s32 at = -1;
            // The animation frame is noted before each step, so the loop ends with the frame on
            // which the release happened: the step begun on frame 5 empties the hands and leaves
            // at = 5. The limit of 20 turns a missing release into a failed check rather than an
            // endless loop.
            for (int i = 0; i < 20 && p->mHeldObj; ++i) {
                at = anim_frame();
                main_once();
            }
            EXPECT_EQ(p->mHeldObj.get(), nullptr);
            EXPECT_EQ(at, 5) << "released on frame 5";
            EXPECT_EQ(thing.actor->actorFlags, kThrownFlag);
            until_anim_ends();
            main_once();
            EXPECT_TRUE(in(ST_WALK));
        } else {
            EXPECT_EQ(p->mHeldObj.get(), nullptr);
        }
        // The Thing ends with this row, so the player must not keep a pointer to it, even after a
        // failed check.
        p->mHeldObj = nullptr;
    }
}

// The power star waits over a collector in the special state its pick-up
// starts (still landing, say) and falls from one in any other state: walking,
// carrying a thing, swinging one.
TEST_F(CarrySwimTest, ThePowerStarsCarryTestHoldsInThePickUpsSpecialState) {
    // The test accepts a null player and answers false.
    EXPECT_FALSE(player_in_star_carry_state(nullptr));
    ASSERT_EQ(p->StartPickupState(0, -1, false), 1);
    EXPECT_TRUE(player_in_star_carry_state(p)) << "landing in its pick-up state";
    enter(ST_WALK);
    EXPECT_FALSE(player_in_star_carry_state(p)) << "walking";
    Thing thing(150, kHeldFlag);
    carrying(thing.actor);
    main_once();
    ASSERT_TRUE(in(ST_CARRY));
    EXPECT_FALSE(player_in_star_carry_state(p)) << "carrying a thing";
    Thing swung(150, kHeldFlag);
    // Replaces the first thing without letting go of it; both live to the end of the test, so
    // neither pointer goes stale in between.
    p->mHeldObj = swung.actor;
    enter(ST_SWING);
    EXPECT_FALSE(player_in_star_carry_state(p)) << "swung by the tail";
    p->mHeldObj = nullptr;
    enter(ST_WAIT);
    EXPECT_FALSE(player_in_star_carry_state(p));
}

TEST_F(CarrySwimTest, TheSwingThrowsAfter121FramesWithoutInput) {
    // The second pass shows that the idle count starts when the stick is released and not when the
    // swing starts.
    for (const bool stick_first : {false, true}) {
        SCOPED_TRACE(stick_first ? "after a held stick" : "no input at all");
        Thing thing(150, kHeldFlag);
        p->mHeldObj = thing.actor;
        enter(ST_SWING);
        EXPECT_EQ(anim(), 129);
        until_anim_ends();
        main_once();
        ASSERT_EQ(p->mStep, 1);
        EXPECT_EQ(anim(), 128);
        if (stick_first) {
            stick(4096, 0x1000);
            // 200 frames are well past the limit of 121, so a count that ran on under a held stick
            // would have thrown by now.
            for (int i = 0; i < 200; ++i) main_once();
            EXPECT_EQ(p->mHeldObj.get(), thing.actor) << "a held stick never idles";
            stick(0, 0);
        }
        // Frames 1 to 120 must keep the object and the single step after them must throw it, which
        // pins the limit from both sides.
        for (int i = 0; i < 120; ++i) main_once();
        EXPECT_EQ(p->mHeldObj.get(), thing.actor) << "120 idle frames";
        // Emptied just before the deciding frame, so that the voice found below can only come from
        // the throw.
        sounds().clear();
        main_once();
        EXPECT_EQ(p->mHeldObj.get(), nullptr) << "the 121st throws";
        EXPECT_EQ(p->mStep, 2);
        EXPECT_EQ(anim(), 127);
        EXPECT_TRUE(played(1, 51)) << "a slow spin's voice";
        // The mask checks two things at once: the thrown bit is set and the held bit is gone.
        // Other bits are left out of the comparison.
        EXPECT_EQ(thing.actor->actorFlags & (kThrownFlag | kHeldFlag), kThrownFlag);
        until_anim_ends();
        main_once();
        EXPECT_TRUE(in(ST_WAIT));
    }
}

// One character a test: the fixture's animation files follow the character.
class LiftTest : public CarrySwimTest {
public:
    // Each row gives the animation right after the entry (lift) and the one after the lift has run
    // out (stand). The held flag is added to every actor, so the rows name only the flags that
    // make a difference.
    void rows(u8 character, std::initializer_list<std::tuple<const char*, u16, u32, s32, s32>> rows) {
        p->param = p->mCharacter = character;
        for (const auto& [name, profile, flags, lift, stand] : rows) {
            SCOPED_TRACE(name);
            Thing thing(profile, flags | kHeldFlag);
            p->mHeldObj = thing.actor;
            p->mStep = 0;
            enter(ST_CARRY);
            EXPECT_EQ(anim(), lift);
            EXPECT_TRUE(played(1, 18));
            until_anim_ends();
            // Two frames: the first leaves the finished lift, and after the second the standing
            // animation is checked.
            main_once();
            main_once();
            EXPECT_EQ(anim(), stand);
            p->mHeldObj = nullptr;
            enter(ST_WAIT);
        }
    }
};

TEST_F(LiftTest, BruskLiftsAFizZotAsALightObject) {
    // The first two rows share the heavy flag and differ only in the profile, so the light
    // animations 47 and 51 come from profile 206 and not from the flag.
    rows(kBrusk, {{"a FIZ_ZOT", 206, kHeavyFlag, 47, 51},
                  {"another heavy actor", 150, kHeavyFlag, 134, 135},
                  {"a light actor", 150, 0, 47, 51}});
}

TEST_F(LiftTest, OthersLiftAFizZotAsAHeavyObject) {
    // With another character the same profile 206 gets the heavy pair 134 and 135, so the
    // exception needs both the character and the profile.
    rows(kPello, {{"a FIZ_ZOT", 206, kHeavyFlag, 134, 135}, {"a light actor", 150, 0, 47, 51}});
}

TEST_F(CarrySwimTest, AHeldPlayerIsLetGoFromAboveItsCarrier) {
    const struct {
        const char* name;
        bool thrown;
        fx32 speed;
    } rows[] = {{"thrown", true, 48 * U}, {"dropped", false, 16 * U}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* held = new (low_map(kPlayerBlockBytes)) Player();
        held->profileId = kPlayerProfileId;
        held->serialId = 7002;
        p->serialId = 7001;
        p->profileId = kPlayerProfileId;
        dBgCh_Actr::Setup(&held->mWallCheck, held, 50 * U, 50 * U, p32_narrow(held->motionAngle),
                          p32_narrow(held->rotation));
        held->position = {0, 0, 0};
        p->position = {100 * U, 20 * U, 0};
        p->rotation[1] = 0x4000;
        // The link has two ends, the held player's mGrabber and the carrier's mHeldObj. Both are
        // set here, and letting go must clear both.
        held->LinkGrabber(p);
        p->mHeldObj = held;
        held->actorFlags = kHeldFlag | kPose;
        EXPECT_EQ(r.thrown ? p->ThrowHeldActor() : p->DropHeldActor(), 1);
        EXPECT_EQ(p->mHeldObj.get(), nullptr);
        EXPECT_TRUE(held->IsInState(ST_THROWN));
        EXPECT_EQ(held->mGrabber.get(), nullptr);
        EXPECT_EQ(held->position.x, 100 * U);
        // 20.0 of the carrier plus 100.0 gives 120.0. The held player started at the origin, so x
        // = 100.0 also shows that it was moved to the carrier.
        EXPECT_EQ(held->position.y, 120 * U) << "100 units above the carrier";
        // The released player takes over the carrier's facing; 0x4000 is a quarter turn.
        EXPECT_EQ(held->motionAngle[1], 0x4000);
        EXPECT_EQ(held->actorFlags & (kHeldFlag | kPose), 0u);
        EXPECT_EQ(p->ThrowHeldActor(), 0) << "nothing held any more";
        held->~Player();
    }
}

// ---- Swimming ----

TEST_F(CarrySwimTest, AStrokeReleasedAfterItsTenthFrameBecomesAKick) {
    const struct {
        const char* name;
        int held_frames;  // frames of the stroke with the button held (-1: all)
        u8 after;
    } rows[] = {
        {"held through the stroke glides", -1, 3},
        {"released after the tenth frame kicks", 11, 4},
        {"released on the second frame kicks", 2, 4},
    };
    // A stroke of 20 frames leaves room for a release after the tenth frame and before the
    // animation's end.
    anim_frames(169, 20);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        pool();
        swim_at(-250 * U);
        for (int i = 0; i < 10 && p->mStep != 1; ++i) frame();
        ASSERT_TRUE(in(ST_SWIM));
        ASSERT_EQ(p->mStep, 1) << "idle";
        // The button was up on the frame before, so this frame sees a new press and begins the
        // stroke.
        world().pad->held = kJump;
        frame();
        ASSERT_EQ(p->mStep, 2) << "the stroke";
        EXPECT_TRUE(played(0, 20));
        int n = 1;
        while (p->mStep == 2 && n < 40) {
            // One held frame has already run before the loop, so n < held_frames gives held_frames
            // of them in all: for 11 that is the first frame plus n = 1 to 10, and the button is
            // up from n = 11 on.
            world().pad->held = (r.held_frames < 0 || n < r.held_frames) ? kJump : 0;
            frame();
            ++n;
        }
        EXPECT_EQ(p->mStep, r.after);
        if (r.after == 3) frame();  // the glide's animation starts on its first frame
        EXPECT_EQ(anim(), r.after == 4 ? 170 : 166);
        world().pad->held = 0;
    }
}

TEST_F(CarrySwimTest, AHeldActorIsDroppedAfter240FramesUnderWater) {
    anim_frames(174, 12);
    pool();
    swim_at(-280 * U);
    for (int i = 0; i < 10 && p->mStep != 1; ++i) frame();
    ASSERT_EQ(p->mStep, 1);
    // A single frame of the button is enough; the wind-up and the grab then run on with the button
    // up.
    world().pad->held = kAttack;
    frame();
    world().pad->held = 0;
    EXPECT_EQ(p->mStep, 5) << "the attack's wind-up";
    frames(3);
    ASSERT_EQ(p->mStep, 6) << "the grab";
    EXPECT_EQ(anim(), 174);
    // The grabbed actor takes the player's hands (its own answer to the grab).
    Thing fish(150, kHeldFlag);
    p->mHeldObj = fish.actor;
    for (int i = 0; i < 40 && p->mStep == 6; ++i) frame();
    ASSERT_EQ(p->mStep, 8) << "swimming with the actor";
    EXPECT_EQ(anim(), 176);
    EXPECT_EQ(fish.actor->actorFlags, kHeldFlag | kPose);
    // The count starts with step 8, so 239 frames here and one more below make up the 240.
    frames(239);
    EXPECT_EQ(p->mHeldObj.get(), fish.actor) << "held for 239 frames";
    frame();
    EXPECT_EQ(p->mHeldObj.get(), nullptr) << "dropped on the 240th";
    EXPECT_EQ(fish.actor->actorFlags & (kHeldFlag | kPose), 0u);
    EXPECT_EQ(p->mStep, 1) << "idle swimming again";
    EXPECT_EQ(anim(), 171);
    EXPECT_TRUE(in(ST_SWIM));
}

TEST_F(CarrySwimTest, WithoutTheBigFormsTheSurfaceHandsOverToSwimmingAtOnce) {
    const struct {
        const char* name;
        u8 extra, giant;
        PlayerStateId after;
    } rows[] = {
        {"no form", 0, 0, ST_SWIM},
        {"the extra body form", 1, 0, ST_SWIM_SURFACE},
        {"the giant form", 0, 1, ST_SWIM_SURFACE},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->mExtraBodyForm = r.extra;
        p->mGiantForm = r.giant;
        p->mIsNoControl = 1;  // no air count
        p->mWaterY = 1000 * U;
        // 80.0 below the surface, which is short of the 140.0 from which the player counts as
        // under water.
        p->position = {0, 920 * U, 0};
        p->mAirborne = 0;
        enter(ST_SWIM_SURFACE);
        keys(0, 0);
        main_once();
        EXPECT_TRUE(in(r.after));
        // The same player serves every row, so a form left on would decide the next one.
        p->mExtraBodyForm = p->mGiantForm = p->mIsNoControl = 0;
        enter(ST_WAIT);
    }
}

TEST_F(CarrySwimTest, UnderWaterFrom140BelowTheSurfaceAndHealingEvery15FramesAbove) {
    p->mWaterY = 1000 * U;
    p->position = {0, 860 * U, 0};
    EXPECT_TRUE(p->IsUnderWater()) << "140.0 under";
    // 0.01 x 4096 is about 41, the smallest step worth testing above the line. Together with the
    // check before it, this shows that exactly 140.0 still counts as under water.
    p->position.y = 860 * U + 41;  // 139.99 under
    EXPECT_FALSE(p->IsUnderWater());
    p->mWaterY = kNoHeight;
    EXPECT_FALSE(p->IsUnderWater()) << "no water";

    const struct {
        const char* name;
        fx32 y;
        // An empty list means that no frame of the 50 heals.
        std::vector<int> heals;  // the frames (0-based) that gain a unit
    } rows[] = {
        {"139.99 under heals", 860 * U + 41, {0, 15, 30, 45}},
        {"140.0 under does not", 860 * U, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->mWaterY = 1000 * U;
        p->position.y = r.y;
        // With the timer at 0 the very first frame heals. The next heal comes after 15 decrements,
        // on frame 15, and the same again gives 30 and 45; frame 60 would lie past the end of the
        // loop.
        p->mMoveTimer = 0;
        p->mAirTimer = 0;
        health(2);
        std::vector<int> heals;
        for (int f = 0; f < 50; ++f) {
            // UpdateAir is called on its own here, without the frame that would count this timer
            // down, so the test does it, and before the call.
            DecIfAbove0_Short(&p->mMoveTimer);  // the frame's timers
            const s32 before = p->GetHealth();
            EXPECT_EQ(p->UpdateAir(), 0);
            if (p->GetHealth() > before) heals.push_back(f);
        }
        EXPECT_EQ(heals, r.heals);
    }
}

TEST_F(CarrySwimTest, TheDeepCameraKeepsItsStateBetween180And380) {
    // The camera's state after each depth: the water mode's (1), the deep
    // water's (2), or none when the depth asked for no view.
    constexpr int kNoView = -1, kWaterState = 1, kDeepState = 2;
    // The rows are one continuous dive and their order matters, because bit 2 of mSubStep is
    // carried from row to row. Past 380 the bit goes on and below 180 it goes off; in between it
    // keeps its value. That is why 300 gives on after 381 but off after 179.5, and why exactly 180
    // and 380 change nothing.
    const struct {
        double depth;
        bool on;
        int state;
    } rows[] = {
        {100, false, kNoView}, {381, true, kDeepState},   {300, true, kNoView},  {180, true, kNoView},
        {179.5, false, kWaterState}, {300, false, kNoView}, {380, false, kNoView}, {380.5, true, kDeepState},
    };
    Camera* camera = as_game_camera(level_object_state().camera);
    ASSERT_NE(camera, nullptr);
    p->mWaterY = 1000 * U;
    p->mSubStep = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.depth);
        // Cleared before each call, so that a state found afterwards was asked for by this call
        // and is not left from an earlier row.
        camera->mState = nullptr;
        p->position.y = p->mWaterY - fx32(r.depth * U);
        p->UpdateDepthCamera();
        EXPECT_EQ((p->mSubStep & 2) != 0, r.on);
        EXPECT_EQ(camera->mState.get(), r.state == kNoView ? nullptr : camera_state(u32(r.state)));
    }
    p->mPlayerNo = 1;
    camera->mState = nullptr;
    p->mSubStep = 0;
    // 400.0 deep would switch the view on for player 0, so the empty state below is due to the
    // player number alone.
    p->position.y = p->mWaterY - 400 * U;
    p->UpdateDepthCamera();
    EXPECT_EQ(camera->mState.get(), nullptr) << "another player's depth moves no camera";
}

TEST_F(CarrySwimTest, DrowningAtHealthOneOnThe240thFrameAndThe80thInLevel19) {
    const struct {
        s8 level;
        // Level 19 uses up the air three times as fast: 240 / 3 = 80.
        int frames;
    } rows[] = {{5, 240}, {19, 80}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.level);
        level(r.level);
        enter(ST_SWIM);
        p->mWaterY = 1000 * U;
        p->position.y = 500 * U;
        p->mAirTimer = 0;
        // With one unit left, the first loss of health is also the death, so the test measures a
        // single air period.
        health(1);
        loops().clear();
        // Starts at 1 and so makes one call fewer than r.frames: 239 calls return 0, and the call
        // after the loop is the 240th.
        for (int i = 1; i < r.frames; ++i) ASSERT_EQ(p->UpdateAir(), 0) << i;
        EXPECT_EQ(p->GetHealth(), 1);
        EXPECT_TRUE(in(ST_SWIM));
        ASSERT_FALSE(loops().empty());
        EXPECT_EQ(loops().back().id, 39u) << "the warning";
        EXPECT_EQ(p->UpdateAir(), 1);
        EXPECT_EQ(p->GetHealth(), 0);
        EXPECT_TRUE(in(ST_DEAD_PIT));
        // The state is shared with other deaths, so the step is what tells drowning apart.
        EXPECT_EQ(p->mStep, 7) << "drowned";
        health(8);
        enter(ST_WAIT);
    }
}

// ---- Ledges and ceilings ----

TEST_F(CarrySwimTest, OnALedgeTheStickAwayFromTheWallLetsGoWithMinus8) {
    const struct {
        const char* name;
        u16 stick_yaw;
        u16 key;
        PlayerStateId to;
        s32 anim;
    } rows[] = {
        {"the stick away from the wall", 0x0000, 0, ST_FALL, -1},
        {"the stick toward the wall climbs slowly", 0x8000, 0, ST_LEDGE_CLIMB, 35},
        {"jump climbs quickly", 0, kJump, ST_LEDGE_CLIMB, 32},
        {"crouch lets go", 0, kCrouch, ST_FALL, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Hanging on the edge at z = 1536 of the floor at 0, facing the wall.
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 1535 * U};
        // 0x8000 is half a turn, so the player looks toward -z. A stick yaw of 0x8000 therefore
        // pushes into the wall and 0x0000 pulls away from it.
        p->rotation[1] = 0x8000;
        p->mStep = 1;
        enter(ST_LEDGE_HANG);
        EXPECT_EQ(anim(), 33);
        stick(0, 0);
        keys(0, 0);
        world().previous_held = 0;
        frames(3);
        ASSERT_TRUE(in(ST_LEDGE_HANG)) << "hanging still";
        EXPECT_EQ(p->position.y, 0);
        // A row uses either the button or the stick. In the button rows the stick stays centred
        // and their stick_yaw is not read.
        if (r.key) world().pad->held = r.key;
        else stick(4096, r.stick_yaw);
        frame();
        EXPECT_TRUE(in(r.to));
        if (r.to == ST_FALL) {
            // The speed is along the facing, so a negative value moves the player backwards, away
            // from the wall.
            EXPECT_EQ(p->horzSpeed, -8 * U);
            EXPECT_EQ(p->mBodyCyl.height, 150 * U);
        } else {
            EXPECT_EQ(anim(), r.anim);
        }
        stick(0, 0);
        world().pad->held = 0;
        enter(ST_WAIT);
    }
}

TEST_F(CarrySwimTest, OnACeilingGridReleasingJumpEndsTheHang) {
    std::vector<kcl_fixture::Tri> t;
    square(&t, 0, 0);
    square(&t, 300, 1, true);
    // Entry 1 belongs to the square at 300 that faces down; its bits 19 and 20 make it a ceiling
    // one can hang from. The hang keeps the player 144.0 below it: 300 - 144 = 156.
    use_mesh(t, {CLPS{0, 255}, CLPS{3u << 19, 255}});
    p->position = p->prevPosition = p->mPrevPos = {0, 156 * U, 0};
    enter(ST_CEILING_HANG);
    world().pad->held = kJump;
    // Down on the previous frame as well, so the button counts as held on and not as newly
    // pressed.
    world().previous_held = kJump;
    for (int i = 0; i < 30; ++i) {
        frame();
        ASSERT_TRUE(in(ST_CEILING_HANG)) << i;
        EXPECT_EQ(p->position.y, 156 * U) << "144 below the ceiling";
    }
    world().pad->held = 0;
    frame();
    EXPECT_TRUE(in(ST_WALK));
}

// ---- Songs ----

TEST_F(CarrySwimTest, TheTwoSongSlots) {
    // Two forms at once: the second's song takes over; ending either with no
    // state song empties slot A and returns to the base song.
    p->StartFormSong(49);
    // Starting the second form stops 49 before 52 begins, so the music never has two overrides at
    // once.
    p->StartFormSong(52);
    EXPECT_EQ(g_songs_started, (std::vector<u32>{49, 52}));
    EXPECT_EQ(g_songs_stopped, (std::vector<u32>{49}));
    EXPECT_EQ(p->mPlayingSong, 52);
    // The id ended here is not the one that plays: slot A is emptied all the same, and it is 52
    // that gets stopped.
    p->EndFormSong(49);
    EXPECT_EQ(p->mFormSong, 0);
    EXPECT_EQ(p->mPlayingSong, 0);
    EXPECT_EQ(g_songs_stopped, (std::vector<u32>{49, 52})) << "the override that plays ends";

    // A state song equal to the form song is not restarted.
    g_songs_started.clear();
    g_songs_stopped.clear();
    p->StartStateSong(51);
    p->StartFormSong(51);
    EXPECT_EQ(g_songs_started, std::vector<u32>{51});
    EXPECT_TRUE(g_songs_stopped.empty());
    EXPECT_EQ(p->mFormSong, 51);
    EXPECT_EQ(p->mStateSong, 51);
    // Empties only the form's slot. Song 51 is still wanted by the state slot, so it stops at the
    // EndStateSong below, when nobody asks for it any more.
    p->EndFormSong(51);
    EXPECT_TRUE(g_songs_stopped.empty()) << "the state song plays on";
    p->EndStateSong(51);
    EXPECT_EQ(g_songs_stopped, std::vector<u32>{51});

    // The state song gives way back to the form song it interrupted.
    g_songs_started.clear();
    g_songs_stopped.clear();
    p->StartFormSong(49);
    p->StartStateSong(47);
    // Ending 47 stops it and starts 49 again from the form slot, which is why 49 appears twice
    // among the started songs and only once among the stopped ones.
    p->EndStateSong(47);
    EXPECT_EQ(g_songs_started, (std::vector<u32>{49, 47, 49}));
    EXPECT_EQ(g_songs_stopped, (std::vector<u32>{49, 47}));
    EXPECT_EQ(p->mPlayingSong, 49);
    p->EndFormSong(49);

    // Another player's calls change its slots, not the music.
    g_songs_started.clear();
    g_songs_stopped.clear();
    // For a player other than 0 the slots and mPlayingSong follow the same rules, but no song is
    // really started or stopped.
    p->mPlayerNo = 1;
    p->StartFormSong(49);
    p->StartStateSong(47);
    EXPECT_EQ(p->mFormSong, 49);
    EXPECT_EQ(p->mStateSong, 47);
    EXPECT_EQ(p->mPlayingSong, 47);
    p->EndStateSong(47);
    p->EndFormSong(49);
    EXPECT_TRUE(g_songs_started.empty());
    EXPECT_TRUE(g_songs_stopped.empty());
    p->mPlayerNo = 0;
}

TEST_F(CarrySwimTest, EndingAllFormsWithoutFormsOnlyZeroesTheTimers) {
    enter(ST_WALK);
    // Timers are running while no form flag is set. EndAllForms must clear them without the songs,
    // sounds, effects or camera changes that the end of a real form brings.
    p->mCapTimer = 100;
    p->mAltFormTimer = 50;
    p->mMegaTimer = 0;
    const u32 camera_before = camera_flags();
    sounds().clear();
    effects().clear();
    p->EndAllForms();
    EXPECT_EQ(p->mCapTimer, 0);
    EXPECT_EQ(p->mAltFormTimer, 0);
    EXPECT_TRUE(g_songs_started.empty());
    EXPECT_TRUE(g_songs_stopped.empty());
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(camera_flags(), camera_before);
    EXPECT_TRUE(in(ST_WALK));

    // With the giant form on, its end shrinks it back and gives way.
    p->mGiantForm = 1;
    p->StartFormSong(49);
    p->EndAllForms();
    EXPECT_EQ(p->mGiantForm, 0);
    EXPECT_EQ(p->mSquashKind, 3);
    EXPECT_EQ(g_songs_stopped, std::vector<u32>{49});
}

TEST_F(CarrySwimTest, TheMushroomsEntryMakesThePlayerGiant) {
    enter(ST_WALK);
    p->mCapTimer = 100;
    const u32 camera_before = camera_flags();
    Player_BecomeGiant(p);
    EXPECT_EQ(p->mGiantForm, 1);
    EXPECT_EQ(p->mMegaTimer, 600);
    EXPECT_EQ(p->mCapTimer, 0) << "the other forms ended first";
    EXPECT_EQ(camera_flags(), camera_before | 0x80u) << "the camera's giant flag";
    EXPECT_TRUE(in(ST_SPECIAL));
    EXPECT_EQ(p->mSpecialKind, 13) << "the pickup of kind 13";
    EXPECT_EQ(p->mFormSong, 49);
    EXPECT_EQ(g_songs_started, std::vector<u32>{49});

    // A second mushroom while giant: the forms' end has ended the giant form
    // first, so it grows again with its song from the start and the full timer.
    enter(ST_WALK);
    // A value far from 600, so that the check shows the timer is set afresh and not left as it
    // was.
    p->mMegaTimer = 10;
    g_songs_started.clear();
    g_songs_stopped.clear();
    Player_BecomeGiant(p);
    EXPECT_TRUE(in(ST_SPECIAL));
    EXPECT_EQ(p->mMegaTimer, 600);
    EXPECT_EQ(p->mGiantForm, 1);
    EXPECT_EQ(p->mSquashStep, 0) << "the shrink-back the end started is stopped";
    EXPECT_EQ(p->mSquashPhase, 0);
    EXPECT_EQ(g_songs_stopped, std::vector<u32>{49});
    EXPECT_EQ(g_songs_started, std::vector<u32>{49});
    EXPECT_EQ(camera_flags(), camera_before | 0x80u);
    // A null player is accepted and changes nothing that the checks below look at.
    Player_BecomeGiant(nullptr);

    // Its end gives the camera flag and the song back.
    p->EndGiantForm();
    EXPECT_EQ(p->mGiantForm, 0);
    EXPECT_EQ(camera_flags(), camera_before);
    EXPECT_EQ(p->mFormSong, 0);
}

TEST_F(CarrySwimTest, TheCarrySpeedByStickAndRunButton) {
    g_carry = {};
    g_carry.bind(game_data());
    // Every entry gets a value of its own, so a speed tells which entry was read: light Pello 0
    // (10.0), light Brusk 2 (12.0), heavy Pello 4 (14.0), heavy Brusk 6 (16.0). The heavy half
    // thus starts 4 entries after the light one.
    for (int i = 0; i < 8; ++i) g_carry.carrySpeeds[i] = (10 + i) * U;
    const struct {
        const char* name;
        u8 character;
        bool heavy, analog, run;
        u16 magnitude;
        fx32 speed;
    } rows[] = {
        {"light, d-pad: 0.625 of the table", kPello, false, false, false, 4096, 25600},
        {"light, d-pad with run: the table", kPello, false, false, true, 4096, 10 * U},
        {"heavy, d-pad: half of the table", kPello, true, false, false, 4096, 7 * U},
        {"heavy, d-pad with run", kPello, true, false, true, 4096, 14 * U},
        {"light, touch stick at half", kPello, false, true, false, 2048, 5 * U},
        {"Brusk's light column", kBrusk, false, true, false, 4096, 12 * U},
        {"Brusk's heavy column", kBrusk, true, false, true, 4096, 16 * U},
        {"no stick", kPello, false, true, false, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = r.character;
        stick(r.magnitude, 0, r.analog);
        world().pad->held = r.run ? 0x800 : 0;
        EXPECT_EQ(p->CarrySpeed(r.heavy), r.speed);
    }
    p->param = kPello;
    reset_game_data();
    EXPECT_EQ(p->CarrySpeed(false), 0) << "no tables";
}

TEST_F(CarrySwimTest, TheCrateBounceByCount) {
    g_carry = {};
    g_carry.bind(game_data());
    for (int i = 0; i < 3; ++i) {
        g_carry.crateVertical[i] = (30 + i) * U;
        g_carry.crateHorizontal[i] = (5 + i) * U;
    }
    for (u32 n : {0u, 1u, 2u}) {
        SCOPED_TRACE(n);
        sounds().clear();
        p->CrateBounce(n);
        EXPECT_EQ(p->velocity.y, fx32(30 + n) * U);
        EXPECT_EQ(p->horzSpeed, fx32(5 + n) * U);
        // The last of the three bounces has a sound of its own.
        EXPECT_TRUE(played(3, n == 2 ? 109 : 108));
    }
    // Both speeds start from zero, so that an index past the three entries can be seen to write
    // nothing.
    p->velocity.y = p->horzSpeed = 0;
    sounds().clear();
    p->CrateBounce(3);
    EXPECT_EQ(p->velocity.y, 0) << "past the table";
    EXPECT_TRUE(sounds().empty());
}

TEST_F(CarrySwimTest, TheSmallStateTests) {
    const struct {
        PlayerStateId state;
        s32 look;
        bool entrance;
    } rows[] = {
        {ST_WALK, 0, false}, {ST_LOOK, 1, false}, {ST_INERT, 2, false},
        {ST_ENTRANCE, 0, true}, {ST_FREE_MOVE, 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(kPlayerStateNames[r.state]);
        // The state object is put in place directly instead of through enter(), so the queries are
        // tested without the side effects of entering states such as the entrance.
        p->mCurrentState = player_state_object_by_index(r.state);
        EXPECT_EQ(p->GetLookState(), r.look);
        EXPECT_EQ(p->IsInEntranceState(), r.entrance);
        EXPECT_FALSE(p->IsTalkOrSpecialKind());
    }
}

TEST_F(CarrySwimTest, ThePoleTopTurnsStandsOnItsHandsAndJumps) {
    static ClimbPole pole;
    pole.set({0, 0, 0}, 0);
    p->mPoleNode = pole.node();
    // The player climbs first, because the pole top is reached from the climb and leaving that
    // state is what sets the cooldown checked below.
    enter(ST_CLIMB);
    enter(ST_POLE_TOP);
    EXPECT_EQ(p->mHoldTimer, 3) << "the grab's cooldown: moving to the top keeps the pole";
    EXPECT_EQ(p->mPoleNode.get(), pole.node());
    EXPECT_EQ(anim(), 30);
    until_anim_ends();
    main_once();
    EXPECT_EQ(p->mStep, 3);
    EXPECT_EQ(anim(), 29);
    // The stick's x turns the facing, at most 9/32 of it a frame.
    world().pad->stickX = 320;
    const u16 facing = p->rotation[1];
    for (int i = 0; i < 20; ++i) main_once();
    // 320 x 9 / 32 = 90, the limit for this deflection; after 20 frames the turn rate has settled
    // on it.
    EXPECT_EQ(p->mTurnRate, 90);
    EXPECT_NE(p->rotation[1], facing);
    world().pad->stickX = 0;
    keys(kJump, kJump);
    main_once();
    keys(0, 0);
    EXPECT_TRUE(in(ST_POLE_JUMP));
    EXPECT_EQ(p->motionAngle[1], p->rotation[1]);
    EXPECT_EQ(p->mPoleNode.get(), nullptr) << "the jump lets go of the pole";
    EXPECT_EQ(p->mHoldTimer, 8) << "no pole for 8 frames";
    EXPECT_EQ(p->mBodyCyl.height, 150 * U);
}

TEST_F(CarrySwimTest, TheSpitLaysAnEggOfTheSpatActorsKind) {
    const struct {
        const char* name;
        u16 profile;
        u16 state_flags;
        bool egg;
        // The egg's kind sits above the low four bits: 1 << 4 is the first kind, 2 << 4 the
        // second. Profile 194 gives the second in any case shown here, and an ordinary actor only
        // in a listed level, so 12 gives it and 13 does not. Flag 0x1000 suppresses the egg even
        // in level 12.
        u32 param;
        s8 level;
    } rows[] = {
        {"an actor", 150, 0, true, 1u << 4, 5},
        {"a crate", 194, 0, true, 2u << 4, 5},
        {"an actor in a level of the egg rule", 150, 0, true, 2u << 4, 12},
        {"an actor in the level after the listed one", 150, 0, true, 1u << 4, 13},
        {"no eggs asked", 150, 0x1000, false, 0, 12},
    };
    // The game's list of the levels whose spat actors lay the second kind.
    static const u8 kEggRuleLevels[] = {3, 12};
    game_data().bind("player.egg_rule_levels", kEggRuleLevels);
    // The egg's spawn goes on to the framework's, which (with no scene in
    // this world) makes no actor; the spit runs on the game's stack.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        level(r.level);
        p->param = p->mCharacter = kDinnet;
        Thing thing(r.profile);
        p->LinkCarried(thing.actor);
        p->mStateFlags = r.state_flags;
        // Begins with the mouth full, so the 0 checked later shows that the spit closed it.
        p->mDinnetVariant = 1;
        p->mEggKind = 0;
        spawned().clear();
        on_game_stack([&] {
            enter(ST_SPIT);
            EXPECT_EQ(anim(), 112);
            until_anim_ends();
        });
        EXPECT_EQ(p->mCarriedPlayer.get(), nullptr);
        EXPECT_EQ(p->mDinnetVariant, 0) << "the mouth closed";
        EXPECT_EQ(!spawned().empty(), r.egg);
        if (r.egg) {
            EXPECT_EQ(spawned().back().profile, 9);
            EXPECT_EQ(spawned().back().param, r.param);
            EXPECT_EQ(p->mEggKind, 0);
        }
        main_once();
        EXPECT_TRUE(in(ST_WALK));
        p->mStateFlags = 0;
    }
}

TEST_F(CarrySwimTest, HangingOnRisesToItsHeightAndLetsGoWithTheJumpButton) {
    Thing flier(150);
    p->mHeldObj = flier.actor;
    p->position = {0, 0, 0};
    // The height for the rise: step 0 lasts while the player is at 0 and ends once it stands at
    // 30.0.
    p->mEventMessage = 30 * U;
    p->mAirborne = 1;
    p->velocity.y = 0;
    enter(ST_HANG_ON);
    EXPECT_EQ(g_songs_started, std::vector<u32>{47});
    EXPECT_EQ(p->gravity, 0);
    // Only held is set, without a new press: hanging on depends on the button staying down.
    keys(kJump, 0);
    main_once();
    EXPECT_EQ(p->mStep, 0);
    EXPECT_EQ(p->velocity.y, 2 * U) << "rising toward 60.0 by 2.0";
    // Put at the height by hand, which saves the 15 frames that 2.0 a frame would need.
    p->position.y = 30 * U;
    main_once();
    EXPECT_EQ(p->mStep, 1) << "at its height it flies";
    // -11264 / 4096 = -2.75: gravity is off during the rise and comes back for the flight.
    EXPECT_EQ(p->gravity, -11264);
    main_once();
    EXPECT_EQ(p->horzSpeed, 20 * U);
    keys(0, 0);
    main_once();
    EXPECT_TRUE(in(ST_FALL)) << "the jump button let go";
    EXPECT_EQ(p->mHeldObj.get(), nullptr);
    EXPECT_EQ(g_songs_stopped, std::vector<u32>{47});
}

TEST_F(CarrySwimTest, TheShellRideGetsOffWithCrouchAndEndsItsSong) {
    Thing shell(150);
    // The shell is kept in mTarget and not in mHeldObj, and has to be set before the ride is
    // entered.
    p->mTarget = shell.actor;
    p->position = {0, 0, 0};
    p->mAirborne = 0;
    enter(ST_SHELL_RIDE);
    EXPECT_EQ(g_songs_started, std::vector<u32>{51});
    EXPECT_EQ(anim(), 53);
    keys(0, 0);
    main_once();
    // 1.0625 x 4096 = 4352 for the first frame. The second adds 0.375 x 4096 = 1536, which makes
    // 5888, or 1.4375.
    EXPECT_EQ(p->horzSpeed, 4352) << "toward 24.0 without the stick: 1.0625 from a standstill";
    main_once();
    EXPECT_EQ(p->horzSpeed, 4352 + 1536) << "0.375 a frame moving forward";
    keys(kCrouch, kCrouch);
    main_once();
    keys(0, 0);
    EXPECT_TRUE(in(ST_CROUCH));
    EXPECT_EQ(p->mTarget.get(), nullptr);
    // The ride was at height 0, so getting off adds the whole 70.0.
    EXPECT_EQ(p->position.y, 70 * U) << "lifted off the shell";
    EXPECT_EQ(g_songs_stopped, std::vector<u32>{51});
}

}  // namespace
}  // namespace ground
