// The Player's state machine over the game's 78 state objects, filled as the
// cartridge fills them and seated by the start-up check: the numbering and its
// lookups, ChangeState's order with its refusals, its substitution and its
// resets, and the state cells reaching the dispatcher through their wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "hosting/seats/camera_seat.h"
#include "hosting/states/player_state_cells.h"
#include "qvo/io/io.h"
#include "src/camera/camera.h"
#include "src/level/level_objects.h"
#include "src/actors/castle/castle_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/player/player_state_hosting.h"
#include "tests/src/player/unhosted_states.h"
#include "tests/support/fresh_process.h"
#include "tests/support/player_states.h"

// ---- The level's camera ----

namespace {
// A record on the camera's table in no state, published as the level's own
// camera (or none): a change of the local player's state puts it into its
// player-following state.
alignas(Camera) u8 g_camera_record[sizeof(Camera)];
Camera& camera() { return *reinterpret_cast<Camera*>(g_camera_record); }
void set_camera(bool present) {
    std::memset(g_camera_record, 0, sizeof g_camera_record);
    const u32 table = camera_table().address();
    std::memcpy(g_camera_record, &table, 4);
    level_object_state().camera = present ? g_camera_record : nullptr;
}
bool camera_follows() { return camera().mState.get() == camera_state(7); }
}  // namespace

namespace {

// The image as the cartridge fills it, then the start-up check, once for the
// program.
class SeatedStates : public testing::Environment {
public:
    void SetUp() override {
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

PlayerState* S(PlayerStateId id) { return player_state_object_by_index(id); }

// A Player built in zeroed memory below 4 GiB, as the game heap gives it.
struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_block;

class StateMachine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());  // the console's ranges, which the sound library reads when a voice starts it
        std::memset(&g_block, 0, sizeof g_block);
        p = new (&g_block) Player();
        set_camera(false);
        local_player_index_set(0);
    }
    void TearDown() override {
        p->~Player();
        set_camera(false);
        local_player_index_set(0);
    }
    // Enters a state directly, as the state sync does under owner sync.
    void put(PlayerStateId id) { p->mCurrentState = S(id); }
    Player* p = nullptr;
};

// Host bodies for synthetic states.
int g_cleanups, g_inits;
s32 refusing_cleanup(void*) { ++g_cleanups; return 0; }
s32 counting_cleanup(void*) { ++g_cleanups; return 1; }
s32 init_answering_7(void*) { ++g_inits; return 7; }
u32 entry_word(StateEntry* e) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(e)); }

TEST(PlayerStates, NumberingAndLookups) {
    struct Case {
        u32 index;
        bool present;
    };
    for (const Case c : {Case{0, true}, Case{14, true}, Case{77, true}, Case{78, false}, Case{0xFFFFFFFF, false}}) {
        SCOPED_TRACE(c.index);
        PlayerState* s = player_state_object_by_index(c.index);
        EXPECT_EQ(s != nullptr, c.present);
        if (s) EXPECT_EQ(player_state_index_of(s), c.index);
    }
    EXPECT_EQ(player_state_object_by_index(0), S(ST_LEDGE_HANG));
    EXPECT_EQ(player_state_index_of(nullptr), 0xFFFF);
    PlayerState foreign{};
    EXPECT_EQ(player_state_index_of(&foreign), 0xFFFF);
    EXPECT_STREQ(kPlayerStateNames[ST_SWINGPLAYER], "ST_SWINGPLAYER");
    EXPECT_EQ(ST_SWINGPLAYER, 65);
}

TEST(PlayerStates, EveryFilledCellHoldsItsWrapperAndEmptyCellsStayEmpty) {
    const auto map = player_state_wrapper_map();
    int filled = 0;
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        const StateMemberFn* cells = &S(PlayerStateId(i))->init;
        for (int c = 0; c < 3; ++c) {
            const u32 rom = kPlayerStateRomCells[i][c];
            if (!rom) {
                EXPECT_EQ(cells[c].function, 0u);
                continue;
            }
            ++filled;
            auto it = std::find_if(map.begin(), map.end(), [&](auto& w) { return w.address == rom; });
            ASSERT_NE(it, map.end());
            EXPECT_EQ(cells[c].function, entry_word(it->wrapper)) << kPlayerStateNames[i] << " cell " << c;
        }
    }
    EXPECT_EQ(filled, 185);
    // Shared functions share one wrapper.
    EXPECT_EQ(S(ST_SIDE_FLIP)->main.function, S(ST_POLE_JUMP)->main.function);
    EXPECT_EQ(S(ST_WALL_JUMP)->init.function, S(ST_CLIMB_JUMP)->init.function);
    EXPECT_EQ(S(ST_SWIM)->cleanup.function, S(ST_SURFACE_JUMP)->cleanup.function);
}

TEST_F(StateMachine, AHeldObjectTurnsAWalkIntoACarry) {
    static u32 held[sizeof(dActor_c) / 4];  // only its address is read
    const PlayerStateId from = unhosted_state(StateCells::kAllThree);
    ASSERT_NE(from, PlayerStateId(0xFFFF));
    p->mHeldObj = reinterpret_cast<dActor_c*>(held);
    put(from);
    // What the carry's Init clears shows that it ran.
    p->mTurnRate = 5;
    p->mEventFlag = 1;
    StderrCapture err;
    EXPECT_EQ(p->ChangeState(ST_WALK), 1);
    EXPECT_EQ(p->mCurrentState.get(), S(ST_CARRY));
    EXPECT_EQ(p->mStep, 1);
    EXPECT_EQ(p->mNextState.get(), S(ST_WALK));
    EXPECT_EQ(p->mPrevState.get(), S(from));
    // The old state's Cleanup ran through the dispatcher (it has no host
    // body), and ST_CARRY's Init after it.
    EXPECT_EQ(err.text(), unhosted_line(kPlayerStateRomCells[from][2]));
    EXPECT_EQ(p->mTurnRate, 0);
    EXPECT_EQ(p->mEventFlag, 0);
    p->mHeldObj = nullptr;
}

TEST_F(StateMachine, ThePickUpStateLetsGoOnlyToItsFourStatesUnderNoControl) {
    struct Case {
        const char* what;
        PlayerStateId next;
        u16 flags;
        u8 no_control;
        s32 result;
    };
    // Another state, one whose Init has no host body (so it stays entered).
    const PlayerStateId other = unhosted_state(StateCells::kInitAndMain, {ST_WALK, ST_SWIM, ST_SWIM_SURFACE, ST_SPECIAL});
    const Case cases[] = {
        {"to another under no control", other, 0, 1, 0},
        {"to a swim", ST_SWIM, 0, 1, 1},
        {"to a walk", ST_WALK, 0, 1, 1},
        {"to the surface", ST_SWIM_SURFACE, 0, 1, 1},
        {"to itself", ST_SPECIAL, 0, 1, 1},
        {"with the leave flag", other, kStateFlagLeaveSpecial, 1, 1},
        {"under control", other, 0, 0, 1},
        {"under another no-control value", other, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(ST_SPECIAL);
        p->mPrevState = S(ST_WAIT);
        *game_player_health(p->mPlayerNo) = kPlayerFullHealth;  // a walk needs health
        p->mStateFlags = c.flags;
        p->mIsNoControl = c.no_control;
        p->gravity = 123;
        p->mGiantForm = 0;
        p->classVector = {7, 7, 7};  // ST_SPECIAL's Cleanup puts the scale back to 1.0
        const u32 before = unhosted_slot_calls();
        EXPECT_EQ(p->ChangeState(c.next), c.result);
        EXPECT_EQ(p->classVector.x, 4096) << "ST_SPECIAL's Cleanup runs first";
        EXPECT_EQ(p->mNextState.get(), S(c.next));
        if (c.result == 0) {
            EXPECT_EQ(unhosted_slot_calls(), before);
            EXPECT_EQ(p->mCurrentState.get(), S(ST_SPECIAL));
            EXPECT_EQ(p->mPrevState.get(), S(ST_WAIT));
            EXPECT_EQ(p->gravity, 123) << "a refused change resets nothing";
        } else {
            EXPECT_EQ(unhosted_slot_calls(), before + (cell_unhosted(c.next, 0) ? 1 : 0)) << "the new Init";
            EXPECT_EQ(p->mCurrentState.get(), S(c.next));
            EXPECT_EQ(p->mPrevState.get(), S(ST_SPECIAL));
        }
        *game_player_health(p->mPlayerNo) = 0;
    }
}

TEST_F(StateMachine, ARefusingCleanupKeepsTheStateAndTheRequest) {
    static PlayerState refusing{{0, 0}, {0, 0}, {entry_word(&refusing_cleanup), 0}};
    p->mCurrentState = &refusing;
    p->mTimer = 9;
    g_cleanups = 0;
    EXPECT_EQ(p->ChangeState(ST_JUMP), 0);
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(p->mCurrentState.get(), &refusing);
    EXPECT_EQ(p->mNextState.get(), S(ST_JUMP));
    EXPECT_EQ(p->mTimer, 9);
}

TEST_F(StateMachine, TheNewInitsResultComesBackAndAStateWithoutInitGivesOne) {
    static PlayerState with_init{{entry_word(&init_answering_7), 0}, {0, 0}, {entry_word(&counting_cleanup), 0}};
    static PlayerState bare{};
    g_inits = g_cleanups = 0;
    p->mCurrentState = &bare;
    EXPECT_EQ(p->ChangeState(&with_init), 7);
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(p->ChangeState(&bare), 1);
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(p->mCurrentState.get(), &bare);
    EXPECT_EQ(p->mPrevState.get(), &with_init);
}

TEST_F(StateMachine, AChangeResetsTheMotionAndStateFieldsEvenToTheSameState) {
    static PlayerState bare{};
    p->mCurrentState = &bare;
    p->rotation[0] = 1, p->rotation[1] = 0x4000, p->rotation[2] = 3;
    p->mFreezeTimers = p->mWaterRunDone = p->mHitDone = 1;
    p->mStateFlags = 0xFFFF;
    p->mFootstepHandle = p->mEffectHandle = p->mEffectHandle2 = p->mEffectHandle3 = 5;
    p->mSkipBgResponse = p->mSkipFloorProbe = 1;
    p->mJumped = 1, p->mBodyCylOn = 0;
    p->mBodyShift = p->mBodyLift = p->mTongueLength = 77;
    p->gravity = 1, p->terminalVelocity = 2, p->mTimer = 3, p->mBraking = 1, p->mHurtReact = 1;
    p->mIsNoControl = 1;
    p->mBodyCyl.kind = 0x7;
    p->mHeadLookMode = 4, p->mBodyAngle = p->mLean = p->mLeanPitch = 9;
    p->mHeadAngles[0] = p->mHeadAngles[1] = p->mHeadAngles[2] = 9;
    p->mStep = 5;
    EXPECT_EQ(p->ChangeState(&bare), 1);
    EXPECT_EQ(p->rotation[0], 0);
    EXPECT_EQ(p->rotation[1], 0x4000) << "the facing stays";
    EXPECT_EQ(p->rotation[2], 0);
    EXPECT_EQ(p->mFreezeTimers + p->mWaterRunDone + p->mHitDone, 0);
    EXPECT_EQ(p->mStateFlags, 0xFFFF & ~kStateFlagJump);
    EXPECT_EQ(p->mFootstepHandle | p->mEffectHandle | p->mEffectHandle2 | p->mEffectHandle3, 0u);
    EXPECT_EQ(p->mSkipBgResponse + p->mSkipFloorProbe, 0);
    EXPECT_EQ(p->mJumped, 0);
    EXPECT_EQ(p->mBodyCylOn, 1);
    EXPECT_EQ(p->mBodyShift | p->mBodyLift | p->mTongueLength, 0);
    EXPECT_EQ(p->gravity, -16384);
    EXPECT_EQ(p->terminalVelocity, -307200);
    EXPECT_EQ(p->mTimer, 0);
    EXPECT_EQ(p->mBraking + p->mHurtReact, 0);
    EXPECT_EQ(p->mIsNoControl, 0);
    EXPECT_EQ(p->mBodyCyl.kind, 0x3u) << "the no-control flag of the body cylinder goes with it";
    EXPECT_EQ(p->mHeadLookMode, 0);
    EXPECT_EQ(p->mBodyAngle | p->mLean | p->mLeanPitch | p->mHeadAngles[0] | p->mHeadAngles[1] | p->mHeadAngles[2], 0);
    EXPECT_EQ(p->mStep, 5) << "the state's own steps are its Init's business";
    EXPECT_EQ(p->mPrevState.get(), &bare);
}

TEST_F(StateMachine, OnlyANoControlOfOneIsCleared) {
    static PlayerState bare{};
    p->mCurrentState = &bare;
    p->mIsNoControl = 2;
    p->mBodyCyl.kind = 0x4;
    p->ChangeState(&bare);
    EXPECT_EQ(p->mIsNoControl, 2);
    EXPECT_EQ(p->mBodyCyl.kind, 0x4u);
}

TEST_F(StateMachine, TheCameraFollowsTheLocalPlayerOnAChange) {
    struct Case {
        bool camera;
        int local;
        u8 player;
        int requests;
    };
    static PlayerState bare{};
    for (const Case c : {Case{false, 0, 0, 0}, Case{true, 0, 0, 1}, Case{true, 1, 0, 0}, Case{true, 2, 2, 1}}) {
        set_camera(c.camera);
        local_player_index_set(c.local);
        p->mPlayerNo = c.player;
        p->ChangeState(&bare);
        EXPECT_EQ(camera_follows() ? 1 : 0, c.requests) << c.camera << " " << c.local << " " << int(c.player);
    }
}

TEST_F(StateMachine, TheStateTestsAndAChangeToABareState) {
    put(ST_WAIT);
    static PlayerState bare{};
    EXPECT_TRUE(p->IsInState(S(ST_WAIT)));
    EXPECT_FALSE(p->IsInState(S(ST_WALK)));
    EXPECT_EQ(p->ChangeState(&bare), 1);
    EXPECT_TRUE(p->WasInState(ST_WAIT));
    EXPECT_FALSE(p->IsInState(ST_WAIT));
}

}  // namespace

// A cutscene's wait (the cannon module's helper): the wait state entered at
// its asleep step, with the sleep's mode, whatever the player was doing and
// whatever its sleep fields held. (This program's players have no animation
// files, so the body animation it asks for is not observed here.)
TEST_F(StateMachine, ACutsceneWaitIsTheWaitStateAtItsAsleepStep) {
    for (PlayerStateId from : {ST_WALK, ST_JUMP, ST_WAIT}) {
        SCOPED_TRACE(static_cast<int>(from));
        put(from);
        p->mStep = 9;
        p->mSleepMode = 0;
        p->mSleepModelScale = {0x1000, 0x2000, 0x3000};
        p->mEventFlag = 1;
        Player_EnterWaitState(p);
        EXPECT_TRUE(p->IsInState(ST_WAIT));
        EXPECT_EQ(p->mStep, 4);
        EXPECT_EQ(p->mSleepMode, 2);
        EXPECT_EQ(p->mSleepModelScale.x, 0);
        EXPECT_EQ(p->mSleepModelScale.y, 0);
        EXPECT_EQ(p->mSleepModelScale.z, 0);
        EXPECT_EQ(p->mEventFlag, 0);
    }
    Player_EnterWaitState(nullptr);
}
