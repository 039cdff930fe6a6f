// The small per-frame routines of the Player's states: Brusk's stick-spin
// detection inside and outside its window, the lean from the speed and its
// limits, the tilt from the stick, the body pose (look modes, rest
// translations, root motion), Dinnet's breathing, the punch combo in the air
// and the slowing of a punch, the flight step's bounds, the hazard contacts,
// the bumps between players and the launch speeds, each from the numbers of
// the routines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "hosting/seats/seat.h"
#include "hosting/states/player_state_cells.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "src/collision/bg_check.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/actor.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/player_tables.h"
#include "tests/support/player_states.h"
#include "test_wraps.h"

// ---- The game's data and the neighbours not built yet ----

namespace {
// The current player's controller record, where the game reads it: its game
// record in the player table.
ControllerRecord& pad() {
    return *reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(game_current_player_index()));
}
// The Player's tables of the game's data, bound under their keys as a
// cartridge binds them: the character factors always, the launch and combo
// tables unless a test takes them away.
u16 g_char_factors[4];
TestMoveTables g_moves;
TestGameData g_data;
void bind_tables(bool launch_and_combo) {
    g_data.clear();
    g_data.bind("player.char_factors", g_char_factors);
    if (launch_and_combo) g_moves.bind(g_data);
}

int g_ground_effects;
}  // namespace

// The enemy base's ground effect is the game's own, counted (with its ground
// snap) on its way there.
extern "C" {
void REAL_spawn_ground_effect(dActor_c* actor, u32 snap);
void WRAP_spawn_ground_effect(dActor_c* actor, u32 snap) {
    if (snap == 1) ++g_ground_effects;
    REAL_spawn_ground_effect(actor, snap);
}
}

namespace {

// The state objects filled as the game's image fill does; the sounds the
// routines play go to a sound service without an archive (silent) over the
// console's ranges.
class SeatedStates : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        setenv("VORNAX_SDAT", "/nonexistent/sound_data.sdat", 1);
        for (u32 i = 0; i < kPlayerStateObjects; ++i) {
            PlayerState* s = player_state_object_by_index(i);
            s->init = {kPlayerStateRomCells[i][0], 0};
            s->main = {kPlayerStateRomCells[i][1], 0};
            s->cleanup = {kPlayerStateRomCells[i][2], 0};
        }
        player_state_cells_check();
    }
};
const auto* const g_env = testing::AddGlobalTestEnvironment(new SeatedStates);

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_blocks[2];

// An actor record of a given profile with only what the routines read.
dActor_c* actor_of(u16 profile, Vec3 pos) {
    auto* a = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
    std::memset(static_cast<void*>(a), 0, sizeof(dActor_c));
    seat_bind(a, dactor_seat());
    a->profileId = profile;
    a->position = pos;
    return a;
}

class Actions : public testing::Test {
protected:
    void SetUp() override {
        game_current_player_index_set(0);
        std::memset(&pad(), 0, sizeof(ControllerRecord));
        for (auto& f : g_char_factors) f = 4096;
        g_moves = {};
        bind_tables(true);
        game_mode_set(0);
        if (s16* health = game_player_health(0)) *health = kPlayerFullHealth;
        g_ground_effects = 0;
        for (int i = 0; i < 2; ++i) {
            std::memset(&g_blocks[i], 0, sizeof g_blocks[i]);
            players[i] = new (&g_blocks[i]) Player();
            players[i]->profileId = kPlayerProfileId;
        }
        p = players[0];
    }
    void TearDown() override {
        for (Player* q : players) q->~Player();
        g_data.clear();
    }
    // A fresh pair of players for the next row of a table.
    void fresh() {
        TearDown();
        SetUp();
    }
    Player* players[2] = {};
    Player* p = nullptr;
};

// ---- Stick-spin detection ----

// Brusk holding another player, the stick held: one frame of the spin with
// the facing turned to `yaw` (the previous frame's facing as the frame left it).
s32 spin_frame(Player* p, u16 yaw) {
    p->mPrevFacingYaw = s16(p->rotation[1]);
    p->rotation[1] = yaw;
    return p->DetectStickSpin();
}

class StickSpin : public Actions {
protected:
    void SetUp() override {
        Actions::SetUp();
        p->param = kBrusk;
        p->mHeldObj = players[1];
        pad().stickMagnitude = 4096;
    }
};

TEST_F(StickSpin, FiveQuarterTurnsOneWayEnterTheSwingOnTheFrameOfTheFifth) {
    // Outside the window the first frame opens it: 60 frames, the counter at
    // 0 and the facing as the reference.
    p->rotation[1] = 0x1000;
    EXPECT_EQ(p->DetectStickSpin(), 0);
    EXPECT_EQ(p->mTimer, 60);
    EXPECT_EQ(s8(p->mSubStep), 0);
    EXPECT_EQ(u16(p->mTurnRate), 0x1000);
    // 0x800 a frame: a quarter turn every eighth frame.
    u16 yaw = 0x1000;
    int quarters = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        yaw = u16(yaw + 0x800);
        const s32 r = spin_frame(p, yaw);
        if (frame % 8 == 0) ++quarters;
        if (quarters < 5) {
            ASSERT_EQ(r, 0) << frame;
            ASSERT_EQ(s8(p->mSubStep), quarters) << frame;
            ASSERT_EQ(u16(p->mTurnRate), u16(0x1000 + quarters * 0x4000)) << frame;
        } else {
            EXPECT_EQ(frame, 40);
            EXPECT_EQ(r, 1);
            EXPECT_TRUE(p->IsInState(ST_SWINGPLAYER));
        }
        // The window's count-down belongs to the state: the detection leaves it.
        if (!r) {
            ASSERT_EQ(p->mTimer, 60) << frame;
        }
    }
}

TEST_F(StickSpin, TheOtherWayCountsDownToMinusFive) {
    p->rotation[1] = 0;
    p->DetectStickSpin();
    u16 yaw = 0;
    s32 r = 0;
    int frames = 0;
    while (!r && frames < 100) {
        yaw = u16(yaw - 0x1000);
        r = spin_frame(p, yaw);
        ++frames;
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(s8(p->mSubStep), -5);
}

TEST_F(StickSpin, OneFrameOfTurningBackClosesTheWindow) {
    struct Case {
        const char* what;
        int forward_frames;  // 0x1000 a frame before the turn back
        s16 back;
    } cases[] = {
        {"back at once", 1, -0x10},
        {"back after two quarters", 9, -0x100},
        {"a still frame keeps it open", 9, 0},
    };
    for (const Case& c : cases) {
        fresh();
        p->rotation[1] = 0;
        p->DetectStickSpin();
        u16 yaw = 0;
        for (int i = 0; i < c.forward_frames; ++i) spin_frame(p, yaw = u16(yaw + 0x1000));
        EXPECT_EQ(spin_frame(p, u16(yaw + c.back)), 0) << c.what;
        EXPECT_EQ(p->mTimer, c.back ? 0 : 60) << c.what;
        EXPECT_FALSE(p->IsInState(ST_SWINGPLAYER)) << c.what;
    }
    fresh();
}

TEST_F(StickSpin, NoStickOrAirborneClosesTheWindowAndOthersAreNotLookedAt) {
    struct Case {
        const char* what;
        u8 character;
        bool hold_player;
        s16 stick;
        u8 airborne;
        u16 expect_window;
    } cases[] = {
        {"the stick let go", kBrusk, true, 0, 0, 0},
        {"airborne", kBrusk, true, 4096, 1, 0},
        {"Pello", kPello, true, 4096, 0, 33},
        {"Dinnet", kDinnet, true, 4096, 0, 33},
        {"holding no player", kBrusk, false, 4096, 0, 33},
    };
    for (const Case& c : cases) {
        fresh();
        p->param = c.character;
        p->mHeldObj = c.hold_player ? static_cast<dActor_c*>(players[1]) : actor_of(206, {});
        pad().stickMagnitude = c.stick;
        p->mAirborne = c.airborne;
        p->mTimer = 33;
        EXPECT_EQ(p->DetectStickSpin(), 0) << c.what;
        EXPECT_EQ(p->mTimer, c.expect_window) << c.what;
    }
    fresh();
}

// ---- Lean and tilt ----

TEST_F(Actions, TheLeanFromTheSpeedStepsAndHoldsItsLimits) {
    struct Case {
        const char* what;
        s32 factor;
        fx32 speed;
        s16 turn;  // target yaw - move yaw
        s16 lean, pitch;  // before
        s16 expect_lean, expect_pitch;  // after one frame
    } cases[] = {
        // Below the threshold (28.0 scaled) both words clear in one step.
        {"slow", 4096, 0x1BFFF, 0x100, 3000, -4000, 0, 0},
        {"slow Garro", 2048, 0xDFFF, 0x100, 3000, 4000, 0, 0},
        // At the threshold: d = 0, e = 0x600; tilt A moves an eighth of it.
        {"at the threshold", 4096, 0x1C000, 0x100, 0, 0, 192, 0},
        // Fast: d = (0xC000 / 12 x 7281 + 2048) >> 12 = 7281; a quarter of it.
        {"fast", 4096, 0x28000, 0, 0, 0, 0, 1820},
        // d = 12134 is capped at 8192; e = 0x800 x 6 is capped at 5461, a
        // step at most 256.
        {"very fast", 4096, 0x30000, 0x800, 0, 0, 256, 2048},
        {"turning the other way", 4096, 0x30000, -0x800, 0, 0, -256, 2048},
        // d = 138338 is taken as a halfword: 7266, a quarter of it.
        {"faster still wraps", 4096, 0x100000, 0, 0, 0, 0, 1816},
        // 0x2000 x 6 wraps to -0x4000 as a halfword, capped at -5461.
        {"a wide turn wraps", 4096, 0x1C000, 0x2000, 0, 0, -256, 0},
    };
    for (const Case& c : cases) {
        fresh();
        g_char_factors[kPello] = c.factor;
        g_char_factors[kGarro] = c.factor;
        p->param = c.factor == 4096 ? kPello : kGarro;
        p->horzSpeed = c.speed;
        p->motionAngle[1] = 0x3000;
        p->mLean = c.lean;
        p->mLeanPitch = c.pitch;
        p->LeanFromSpeed(u16(0x3000 + c.turn));
        EXPECT_EQ(p->mLean, c.expect_lean) << c.what;
        EXPECT_EQ(p->mLeanPitch, c.expect_pitch) << c.what;
    }
    fresh();
    // Held long enough the words reach their limits and stay there.
    p->horzSpeed = 0x30000;
    p->motionAngle[1] = 0;
    for (int i = 0; i < 100; ++i) p->LeanFromSpeed(0x800);
    EXPECT_EQ(p->mLean, 5461);
    EXPECT_EQ(p->mLeanPitch, 8192);
    // The giant does not lean.
    p->mGiantForm = 1;
    p->horzSpeed = 0;
    p->LeanFromSpeed(0);
    EXPECT_EQ(p->mLean, 5461);
}

TEST_F(Actions, TheTiltFromTheStickTurnsOverWhenFacingAwayFromTheMotion) {
    struct Case {
        const char* what;
        fx32 speed;
        u16 yaw;
        s16 expect_lean, expect_pitch;
    } cases[] = {
        // a = 4096 x 2731 >> 12 = 2731, b = 2048 x 5461 >> 12 = 2731 (stick y -2048);
        // a step of an eighth, at most 512.
        {"moving forward", 0x8000, 0x1000, 341, 341},
        {"moving away from the facing", 0x8000, 0x5000, -341, -341},
        // Standing, both targets are 0: the words stay.
        {"standing", 0, 0x1000, 0, 0},
    };
    for (const Case& c : cases) {
        fresh();
        pad().stickX = 4096;
        pad().stickY = -2048;
        p->horzSpeed = c.speed;
        p->rotation[1] = c.yaw;
        p->motionAngle[1] = 0x1000;
        p->TiltFromStick();
        EXPECT_EQ(p->mLean, c.expect_lean) << c.what;
        EXPECT_EQ(p->mLeanPitch, c.expect_pitch) << c.what;
    }
    fresh();
}

// ---- The punch combo in the air and the slowing of a punch ----

TEST_F(Actions, TheComboStartsOnlyInTheAirWithAnIndexOfOneOrLess) {
    struct Case {
        const char* what;
        u8 airborne, index;
        u8 expect_index, expect_flag;
    } cases[] = {
        {"first", 1, 0, 2, 1},
        {"second", 1, 1, 3, 1},
        {"already started", 1, 2, 2, 0},
        {"on the ground", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fresh();
        p->mAirborne = c.airborne;
        p->mComboStep = c.index;
        p->ComboStart();
        EXPECT_EQ(p->mComboStep, c.expect_index) << c.what;
        EXPECT_EQ(p->mSubStep & 1, c.expect_flag) << c.what;
    }
    fresh();
    // Without the game's tables nothing starts.
    bind_tables(false);
    p->mAirborne = 1;
    p->ComboStart();
    EXPECT_EQ(p->mComboStep, 0);
}

TEST_F(Actions, TheSlowingOfAPunchFollowsTheComboIndexAndTheStoredSpeed) {
    struct Case {
        const char* what;
        u8 index;
        fx32 speed, stored, vert;
        fx32 expect_speed, expect_vert;
        bool arrived;
    } cases[] = {
        {"capped at 18.0, then less 0.5", 0, 0x20000, 0, 7, 0x11800, 7, false},
        {"less 0.5", 1, 0x8000, 0, 7, 0x7800, 7, false},
        {"arrives", 1, 0x800, 0, 7, 0, 7, true},
        {"a fall: a quarter of it up, speed capped at 10.0, less 1.5", 2, 0x20000, -0x10000, 7, 0x8800, 0x4000, false},
        {"a small fall gives no lift", 2, 0x4000, -0x4000, 7, 0x2800, 0, false},
        {"a long fall lifts 10.0 at most", 2, 0x4000, -0x80000, 7, 0x2800, 0xA000, false},
        {"no fall: the speed is not capped", 3, 0x20000, 0x10000, 7, 0x1E800, 7, false},
        {"index 10 is index 2", 10, 0x1000, 0, 7, 0, 7, true},
    };
    for (const Case& c : cases) {
        fresh();
        p->mComboStep = c.index;
        p->horzSpeed = c.speed;
        p->mFlightSpeed = c.stored;
        p->velocity.y = c.vert;
        EXPECT_EQ(p->ComboSpeedStep(), c.arrived) << c.what;
        EXPECT_EQ(p->horzSpeed, c.expect_speed) << c.what;
        EXPECT_EQ(p->velocity.y, c.expect_vert) << c.what;
    }
    fresh();
}

// ---- Flight ----

TEST_F(Actions, TheFlightKeepsItsPitchAndItsBodyAngleInBounds) {
    const s16 sticks[] = {-4096, -1000, 0, 1000, 4096};
    const fx32 speeds[] = {0, 0x1000, 0x8000, 0x20000, 0x60000};
    for (s16 sx : sticks)
        for (s16 sy : sticks)
            for (fx32 speed : speeds) {
                fresh();
                pad().stickX = sx;
                pad().stickY = sy;
                p->horzSpeed = speed;
                for (int frame = 0; frame < 90; ++frame) {
                    p->FlightStep();
                    const s16 pitch = s16(p->motionAngle[0]);
                    const fx32 f = p->mFlightSpeed;
                    ASSERT_GE(f, 0);
                    ASSERT_LE(pitch, 10922);
                    ASSERT_GE(pitch, -10922);
                    const s32 bound = s32((s64(f >> 5 < 4096 ? f >> 5 : 4096) * 10922 + 2048) >> 12);
                    const s16 body = s16(p->rotation[0]);
                    ASSERT_LE(body, bound) << sx << " " << sy << " " << speed << " " << frame;
                    ASSERT_GE(body, -bound) << sx << " " << sy << " " << speed << " " << frame;
                    ASSERT_EQ(p->rotation[1], p->motionAngle[1]);
                }
            }
    fresh();
    // At 32.0 and more the body may tip by the whole 10922.
    p->horzSpeed = 0x40000;
    p->motionAngle[0] = u16(-8000);
    p->FlightStep();
    EXPECT_GE(p->mFlightSpeed, 0x20000);
    EXPECT_EQ(s16(p->rotation[0]), -s16(p->motionAngle[0]));
}

// ---- The body pose after the animation ----

// A body model of 17 bones in low memory: the file's records carry the rest
// translations (bone i at (i, 2i, 3i) units), the runtime records what the
// animation wrote (here every translation (100, 100, 100) units, every
// rotation 0x100 x bone).
struct FakeBody {
    ModelAnim model;
    BmdHeader header;
    BmdBone file_bones[17];
    ModelBone bones[17];
};
constexpr u32 kFakeBones = 17;
constexpr fx32 kAnimated = 100 * 4096;

FakeBody* fake_body() {
    auto* b = static_cast<FakeBody*>(low_map(sizeof(FakeBody)));
    std::memset(static_cast<void*>(b), 0, sizeof(FakeBody));
    b->header.bone_count = kFakeBones;
    b->header.bones = u32(reinterpret_cast<std::uintptr_t>(b->file_bones));
    for (u32 i = 0; i < kFakeBones; ++i) {
        for (int k = 0; k < 3; ++k) {
            b->file_bones[i].translation[k] = fx32(i * (k + 1) * 4096);
            b->bones[i].translation[k] = kAnimated;
            b->bones[i].rotation[k] = u16(0x100 * i);
        }
    }
    b->model.data.file = reinterpret_cast<u8*>(&b->header);
    b->model.data.bones = b->bones;
    return b;
}

class Pose : public Actions {
protected:
    void SetUp() override {
        Actions::SetUp();
        body = fake_body();
        for (int c = 0; c < 5; ++c) p->mBodyModels[c] = &body->model;
    }
    void TearDown() override {
        for (int c = 0; c < 5; ++c) p->mBodyModels[c] = nullptr;
        Actions::TearDown();
    }
    u16 rot(int bone, int k) const { return body->bones[bone].rotation[k]; }
    FakeBody* body = nullptr;
};

TEST_F(Pose, TheLookModesDriveTheHeadAndTheLeanTheBody) {
    struct Case {
        const char* what;
        u8 mode;
        u16 head[3];  // bone 15's x, y, z after the pose
        u16 body[3];  // bone 8's
        s16 look_after[3];
    } cases[] = {
        // Bone 15 animated at 0xF00, bone 8 at 0x800; look (0x10, 0x20, 0x30);
        // lean 0x40, lean pitch 0x50, body angle 0x60.
        {"none", 0, {0xF00, 0xF00, 0xF00}, {0x800, 0x840, 0x850}, {0x10, 0x20, 0x30}},
        {"added", 1, {0xF10, 0xF20, 0xF30}, {0x800, 0x840, 0x850}, {0x10, 0x20, 0x30}},
        {"set", 2, {0x10, 0x20, 0x30}, {0x800, 0x840, 0x850}, {0x10, 0x20, 0x30}},
        {"set with the quarter turn", 3, {0x30, 0x20, 0x4010}, {0x40, 0x50, 0x60}, {0x10, 0x20, 0x30}},
        // The look eases toward the animated head by 1024 at most: look0
        // toward 0xF00 - 0x4000 = -0x3100, look1 and look2 toward 0xF00.
        {"following", 4, {0x430, 0x420, 0x3C10}, {0x800, 0x840, 0x850}, {0x10 - 0x400, 0x420, 0x430}},
    };
    for (const Case& c : cases) {
        fresh();
        p->mHeadLookMode = c.mode;
        p->mHeadAngles[0] = 0x10;
        p->mHeadAngles[1] = 0x20;
        p->mHeadAngles[2] = 0x30;
        p->mLean = 0x40;
        p->mLeanPitch = 0x50;
        p->mBodyAngle = 0x60;
        p->ApplyBodyPose();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rot(15, k), c.head[k]) << c.what << " head " << k;
            EXPECT_EQ(rot(8, k), c.body[k]) << c.what << " body " << k;
            EXPECT_EQ(p->mHeadAngles[k], c.look_after[k]) << c.what << " look " << k;
            EXPECT_EQ(u16(p->mSavedHeadAngles[k]), c.head[k]) << c.what << " saved " << k;
        }
    }
    fresh();
}

TEST_F(Pose, EveryBoneButTheRootMotionGetsItsRestTranslationBack) {
    p->ApplyBodyPose();
    for (u32 i = 0; i < kFakeBones; ++i)
        for (int k = 0; k < 3; ++k) {
            const fx32 expect = i == 1 ? kAnimated : fx32(i * (k + 1) * 4096);
            EXPECT_EQ(body->bones[i].translation[k], expect) << i << " " << k;
        }
    // A body of fewer bones than the head bone is left as it is.
    body->header.bone_count = 15;
    body->bones[2].translation[0] = 7;
    p->ApplyBodyPose();
    EXPECT_EQ(body->bones[2].translation[0], 7);
}

TEST_F(Pose, TheRootMotionMovesThePlayerAlongItsFacing) {
    struct Case {
        const char* what;
        u8 mode;
        u16 yaw;
        Vec3 expect_move;  // after the second frame
        fx32 expect_root_y;
    } cases[] = {
        // Bone 1 moves (1, 2, 3) units between the frames: x 8 in the world.
        {"level, facing +z", 1, 0, {8 * 4096, 0, 24 * 4096}, kAnimated + 2 * 4096},
        {"with height, facing +z", 3, 0, {8 * 4096, 16 * 4096, 24 * 4096}, 0},
        // Turned a half: x and z change sign.
        {"level, facing -z", 1, 0x8000, {-8 * 4096, 0, -24 * 4096}, kAnimated + 2 * 4096},
    };
    for (const Case& c : cases) {
        fresh();
        p->mPoseFlag = c.mode;
        p->rotation[1] = c.yaw;
        p->position = {0x10000, 0x20000, 0x30000};
        p->ApplyBodyPose();
        EXPECT_EQ(p->mPoseFlag, c.mode + 1) << c.what;
        EXPECT_EQ(p->position.x, 0x10000) << c.what << ": the first frame stores the point";
        EXPECT_EQ(body->bones[1].translation[0], 0) << c.what;
        EXPECT_EQ(body->bones[1].translation[2], 0) << c.what;
        // The animation's next frame moves bone 1.
        body->bones[1].translation[0] = kAnimated + 4096;
        body->bones[1].translation[1] = kAnimated + 2 * 4096;
        body->bones[1].translation[2] = kAnimated + 3 * 4096;
        p->ApplyBodyPose();
        EXPECT_EQ(p->mPoseFlag, c.mode + 1) << c.what;
        EXPECT_NEAR(p->position.x, 0x10000 + c.expect_move.x, 2) << c.what;
        EXPECT_NEAR(p->position.y, 0x20000 + c.expect_move.y, 2) << c.what;
        EXPECT_NEAR(p->position.z, 0x30000 + c.expect_move.z, 2) << c.what;
        EXPECT_EQ(body->bones[1].translation[1], c.expect_root_y) << c.what;
    }
    fresh();
}

// Dinnet's sleep model breathes with his body animation's frame.
TEST_F(Pose, TheBreathingScaleStaysWithinItsBounds) {
    p->param = kDinnet;
    struct Case {
        const char* what;
        s32 frame;
        fx32 before;
        u8 cooldown;
        fx32 after;
    } cases[] = {
        {"breathing out", 6, 0x2000, 0, 0x2000 - 384},
        {"out at its floor", 28, 1100, 0, 1024},
        {"breathing in", 36, 0x2000, 0, 0x2000 + 384},
        {"in faster when large", 58, 10240, 0, 10240 + 768},
        {"in at its ceiling", 40, 0x3F00, 0, 0x4000},
        {"the last frame with the cooldown", 59, 0x2000, 1, 0x2010},
        {"the last frame without", 59, 0x2000, 0, 0x2000},
        {"between", 30, 0x2000, 0, 0x2000},
    };
    for (const Case& c : cases) {
        body->model.anim.frame = c.frame * 4096 + 2048;
        p->mSleepModelScale = {c.before, c.before, c.before};
        p->mSoundCooldown = c.cooldown;
        p->Char3ScaleStep();
        EXPECT_EQ(p->mSleepModelScale.x, c.after) << c.what;
        EXPECT_EQ(p->mSleepModelScale.y, c.after) << c.what;
        EXPECT_EQ(p->mSleepModelScale.z, c.after) << c.what;
    }
    // Only Dinnet breathes so.
    p->param = kPello;
    body->model.anim.frame = 6 * 4096;
    p->mSleepModelScale = {0x2000, 0x2000, 0x2000};
    p->Char3ScaleStep();
    EXPECT_EQ(p->mSleepModelScale.x, 0x2000);
}

// ---- The idle input check and the star ----

TEST_F(Actions, TheIdleStatesWakeOnButtonsOrTheStickAndFallWhenAirborne) {
    struct Case {
        const char* what;
        u16 pressed;
        s16 stick;
        u8 airborne;
        s32 expect;
    } cases[] = {
        {"attack", 0x001, 0, 0, 1},
        {"jump", 0x002, 0, 0, 1},
        {"crouch", 0x400, 0, 0, 1},
        {"run", 0x800, 0, 0, 1},
        {"another button", 0x004, 0, 0, 0},
        {"the stick at 512", 0, 512, 0, 1},
        {"the stick below it", 0, 511, 0, 0},
        {"a button in the air", 0x001, 0, 1, 1},
        {"nothing in the air", 0x004, 100, 1, 2},
        {"nothing", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fresh();
        pad().pressed = c.pressed;
        pad().stickMagnitude = c.stick;
        p->mAirborne = c.airborne;
        EXPECT_EQ(p->WaitForInput(), c.expect) << c.what;
        EXPECT_EQ(p->IsInState(ST_FALL), c.expect == 2) << c.what;
    }
    fresh();
}

TEST_F(Actions, CollectingAStarHoldsItAndStopsThePlayer) {
    dActor_c* star = actor_of(178, {});
    const u32 activity = game_activity_word();
    p->horzSpeed = 0x8000;
    p->velocity.y = 0x4000;
    p->gravity = -0x1000;
    p->terminalVelocity = -0x20000;
    p->CollectStar(star);
    EXPECT_EQ(p->mHeldObj.get(), star);
    EXPECT_TRUE(p->actorFlags & 0x4000000);
    EXPECT_TRUE(star->actorFlags & 0x4000000);
    EXPECT_TRUE(game_activity_word() & 0x4000000);
    EXPECT_EQ(p->mCollecting, 1);
    EXPECT_EQ(p->horzSpeed, 0);
    EXPECT_EQ(p->velocity.y, 0);
    EXPECT_EQ(p->gravity, 0);
    EXPECT_EQ(p->terminalVelocity, 0);
    game_activity_word() = activity;
}

// ---- The tongue's aim ----

// An actor in the actor list that the tongue may take (its slot answers 1).
// Its record is in low memory, as the game heap gives it.
struct Edible {
    void* bytes = low_map(sizeof(dActor_c));
    dActor_c* actor = nullptr;
    explicit Edible(Vec3 at) {
        static const ActorSeat seat = [] {
            ActorSeat s = dactor_seat();
            s.put<slot::OnDinnetTryEat>(returns<slot::OnDinnetTryEat, 1>);
            return s;
        }();
        std::memset(bytes, 0, sizeof(dActor_c));
        actor = new (bytes) dActor_c();
        seat_bind(actor, seat);
        actor->position = at;
    }
    ~Edible() { actor->~dActor_c(); }
};

TEST_F(Actions, TheTongueAimsAtTheEdibleActorNearestTheFacing) {
    players[1]->position = {0, 0, 1000 * 4096};  // the other player, far away
    p->param = kDinnet;
    struct Case {
        const char* what;
        u16 yaw;
        fx32 ahead;  // the edible actor straight along +z
        bool expect;
    } cases[] = {
        {"straight ahead", 0, 100 * 4096, true},
        {"50 degrees aside", 9102, 100 * 4096, true},
        {"past 50 degrees", 9103, 100 * 4096, false},
        {"the other side", u16(-9102), 100 * 4096, true},
        {"just within 350.0", 0, 350 * 4096 - 1, true},
        {"at 350.0", 0, 350 * 4096, false},
    };
    for (const Case& c : cases) {
        Edible e({0, 0, c.ahead});
        p->rotation[1] = c.yaw;
        p->mHeadLookMode = 0;
        p->mHeadAngles[0] = p->mHeadAngles[1] = p->mHeadAngles[2] = 0x77;
        dActor_c* target = p->FindTongueTarget();
        EXPECT_EQ(target, c.expect ? e.actor : nullptr) << c.what;
        if (c.expect) {
            EXPECT_EQ(p->mHeadLookMode, 1) << c.what;
            EXPECT_EQ(p->mHeadAngles[0], 0) << c.what;
            EXPECT_EQ(p->mHeadAngles[1], s16(c.yaw)) << c.what;
            EXPECT_EQ(p->mHeadAngles[2], 0) << c.what << ": level with the player";
        } else {
            EXPECT_EQ(p->mHeadLookMode, 0) << c.what;
            EXPECT_EQ(p->mHeadAngles[1], 0x77) << c.what;
        }
    }
    // Of several, the one closest to the facing, not the nearest.
    p->rotation[1] = 0;
    Edible near_aside({30 * 4096, 0, 40 * 4096});
    Edible far_ahead({0, 0, 300 * 4096});
    Edible behind({0, 0, -50 * 4096});
    EXPECT_EQ(p->FindTongueTarget(), far_ahead.actor);
}

// ---- Hazards, bumps and launches ----

TEST_F(Actions, ARockPillarCeilingOrASlidingBoxWallHurtsThePlayer) {
    struct Case {
        const char* what;
        u16 ceiling_owner, wall_owner;  // 0: no contact
        s32 expect;
        u32 expect_damage;
    } cases[] = {
        {"the pillar's ceiling", 58, 0, 1, 3},
        {"the box's wall", 0, 313, 1, 1},
        {"both: the ceiling first", 58, 313, 1, 3},
        {"another ceiling, the box's wall", 12, 313, 1, 1},
        {"another wall", 0, 12, 0, 0},
        {"no contact", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fresh();
        static dBgCh_Actr checker;
        checker.sphere.query = 0;
        dActor_c* ceiling = actor_of(c.ceiling_owner, {0x1000, 0x2000, 0x3000});
        dActor_c* wall = actor_of(c.wall_owner, {0x4000, 0x5000, 0x6000});
        if (c.ceiling_owner) checker.sphere.query |= kSphCeiling;
        if (c.wall_owner) checker.sphere.query |= kSphWall;
        checker.sphere.ceiling.owner = ceiling;
        checker.sphere.wall.owner = wall;
        EXPECT_EQ(Player::HazardContacts(&checker, p), c.expect) << c.what;
        // The hurt entry's own answer: the knock-back state, the cost, the
        // push away from the hazard (unscaled without the share table).
        EXPECT_EQ(p->IsInState(ST_HURT), c.expect != 0) << c.what;
        EXPECT_EQ(*game_player_health(0), kPlayerFullHealth - s32(c.expect_damage) * 256) << c.what;
        if (c.expect) {
            const dActor_c* from = c.expect_damage == 3 ? ceiling : wall;
            EXPECT_EQ(p->mLastDamage, s32(c.expect_damage)) << c.what;
            EXPECT_EQ(p->horzSpeed, 0xC000) << c.what;
            EXPECT_EQ(p->motionAngle[1], u16(Vec3_HorzAngle(&p->position, &from->position) - 0x8000)) << c.what;
        }
    }
    fresh();
    // Only a player is hurt so.
    static dBgCh_Actr checker;
    checker.sphere.query = kSphCeiling;
    checker.sphere.ceiling.owner = actor_of(58, {});
    p->profileId = 206;
    EXPECT_EQ(Player::HazardContacts(&checker, p), 0);
    EXPECT_FALSE(p->IsInState(ST_HURT));
    EXPECT_EQ(*game_player_health(0), kPlayerFullHealth);
}

TEST_F(Actions, TwoPlayersFacingIntoEachOtherBounceApart) {
    Player* q = players[1];
    p->position = {0, 0, 0};
    q->position = {0, 0, 0x10000};  // straight ahead along +z
    struct Case {
        const char* what;
        u16 yaw;
        s32 expect;
    } cases[] = {
        {"facing it", 0, 1},
        {"a little aside", 0x3FFF, 1},
        {"a quarter aside", 0x4000, 0},
        {"behind", 0x8000, 0},
    };
    for (const Case& c : cases) {
        p->rotation[1] = c.yaw;
        p->horzSpeed = q->horzSpeed = 0x3000;
        p->mBumped = q->mBumped = 0;
        p->motionAngle[1] = q->motionAngle[1] = 0x1234;
        EXPECT_EQ(p->BumpPlayer(q), c.expect) << c.what;
        if (c.expect) {
            EXPECT_EQ(p->horzSpeed, 0xA000);
            EXPECT_EQ(q->horzSpeed, 0xA000);
            EXPECT_EQ(p->motionAngle[1], 0x8000);  // back along -z
            EXPECT_EQ(q->motionAngle[1], 0);
            EXPECT_EQ(p->mBumped, 1);
            EXPECT_EQ(q->mBumped, 1);
        } else {
            EXPECT_EQ(p->horzSpeed, 0x3000) << c.what;
            EXPECT_EQ(q->motionAngle[1], 0x1234) << c.what;
            EXPECT_EQ(q->mBumped, 0) << c.what;
        }
    }
    // Only a player is bumped.
    EXPECT_EQ(p->BumpPlayer(actor_of(206, {0, 0, 0x10000})), 0);
}

TEST_F(Actions, TheLaunchSpeedsComeFromTheGamesTables) {
    for (int i = 0; i < 3; ++i) {
        g_moves.launchVert[i] = 0x10000 * (i + 1);
        g_moves.launchHorz[i] = 0x1000 * (i + 1);
    }
    for (u32 i = 0; i < 3; ++i) {
        g_ground_effects = 0;
        p->SetLaunchSpeeds(i);
        EXPECT_EQ(p->velocity.y, fx32(0x10000 * (i + 1))) << i;
        EXPECT_EQ(p->horzSpeed, fx32(0x1000 * (i + 1))) << i;
        EXPECT_EQ(g_ground_effects, i ? 1 : 0) << i;
    }
    // A number past the table changes nothing.
    p->SetLaunchSpeeds(3);
    EXPECT_EQ(p->velocity.y, 0x30000);
}

}  // namespace
