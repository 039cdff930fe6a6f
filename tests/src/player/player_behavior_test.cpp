// One frame of the Player: its steps in their order with the helpers of later
// action groups recorded, the counters, the fall tracking and its long-fall
// boundary, the size by form, the invincibility word, the ledge-hang request,
// the end of frame's form blink and stored copies; and the behaviour slot's
// host body with the backdrop hook and the mod hooks around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hosting/seats/player_services.h"
#include "mods/lua/mod_api.h"
#include "mods/lua/mod_host.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/collision/bg_check.h"
#include "src/player/player.h"
#include "src/player/player_hook_state.h"
#include "src/player/player_state_hosting.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_words.h"
#include "src/wireless/wl_session.h"
#include "hal/online/comms_config.h"
#include "platform/env.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "test_wraps.h"

// ---- The helpers of later groups and the neighbours, recorded ----

namespace {

// Every seat of the player table takes part (or none does).
void set_seats_active(bool on) {
    for (int seat = 0; seat < 4; ++seat) player_seat_bytes_set(seat, on ? 1 : 0, static_cast<u8>(seat));
}
std::vector<std::string> g_log;
void log(const char* what) { g_log.push_back(what); }
std::vector<int> g_hook_kinds;
}  // namespace

// The frame's steps are the game's own bodies, each noted on its way there
// (the linker routes the frame's calls here first).
extern "C" {
#define NOTED_STEP(mangled, name)          \
    void __real_##mangled(Player*);        \
    void __wrap_##mangled(Player* p) {     \
        log(name);                         \
        __real_##mangled(p);               \
    }
#define NOTED_ANSWER(type, mangled, name)  \
    type __real_##mangled(Player*);        \
    type __wrap_##mangled(Player* p) {     \
        log(name);                         \
        return __real_##mangled(p);        \
    }
NOTED_ANSWER(s32, _ZN6Player10UpdateHintEv, "UpdateHint")
NOTED_STEP(_ZN6Player9CheckWarpEv, "CheckWarp")
NOTED_STEP(_ZN6Player16UpdateLookToggleEv, "UpdateLookToggle")
NOTED_STEP(_ZN6Player13UpdateSwallowEv, "UpdateSwallow")
NOTED_STEP(_ZN6Player13EndMouthPowerEv, "EndMouthPower")
NOTED_STEP(_ZN6Player13EndFlightFormEv, "EndFlightForm")
NOTED_STEP(_ZN6Player14EndTextureFormEv, "EndTextureForm")
NOTED_STEP(_ZN6Player16EndExtraBodyFormEv, "EndExtraBodyForm")
NOTED_STEP(_ZN6Player12EndGiantFormEv, "EndGiantForm")
NOTED_ANSWER(s32, _ZN6Player18CheckMouthContentsEv, "CheckMouthContents")
NOTED_STEP(_ZN6Player14UpdatePositionEv, "UpdatePosition")
NOTED_STEP(_ZN6Player17UpdateDinnetTrailEv, "UpdateDinnetTrail")
NOTED_STEP(_ZN6Player16UpdateBgResponseEv, "UpdateBgResponse")
NOTED_STEP(_ZN6Player17UpdateScaleBounceEv, "UpdateScaleBounce")
NOTED_ANSWER(s32, _Z23Player_UpdateHeldObjectP6Player, "UpdateHeldObject")
NOTED_STEP(_ZN6Player21UpdateCharacterChangeEv, "UpdateCharacterChange")
NOTED_ANSWER(s32, _ZN6Player17UpdateHandTextureEv, "HandTexture")
NOTED_ANSWER(u8, _Z20Player_LevelModeGateP6Player, "LevelModeGate")
#undef NOTED_STEP
#undef NOTED_ANSWER
void REAL_Player_KeepRipple(Player* p, fx32 speed);
void WRAP_Player_KeepRipple(Player* p, fx32 speed) {
    log("KeepRipple");
    REAL_Player_KeepRipple(p, speed);
}
}
// The current player's index, noted on its way to the game's own word.
extern "C" {
void REAL_game_current_player_index_set(int index);
void WRAP_game_current_player_index_set(int index) {
    log("index");
    REAL_game_current_player_index_set(index);
}
}
ModPlayerRecord g_last_record;
namespace {
// The stick's yaw in every player's input copy, where the game reads the
// current player's.
void stick_yaw_set(u16 angle) {
    for (PlayerInputCopy& copy : stage_words().inputCopies) copy.angle = angle;
}
}  // namespace
// The hooks are the mod API's own, noted with the record they are given on
// their way there; the hooks that apply are a mod's in a mods folder of the
// case's own (hooks_apply).
extern "C" {
bool REAL_mods_call_hooks(int kind, ModPlayerRecord* record);
bool WRAP_mods_call_hooks(int kind, ModPlayerRecord* record) {
    g_hook_kinds.push_back(kind);
    g_last_record = *record;
    log("hook");
    return REAL_mods_call_hooks(kind, record);
}
}
namespace {
// A mod whose hook of event `kind` writes the five fields, or no mod at all
// (kind -1).
void hooks_apply(int kind) {
    static TempDir dir;
    std::string error;
    if (kind < 0) {
        mods_init(dir.file("none").c_str(), 0, &error);
        return;
    }
    dir.write("mods/apply/main.lua", std::string("vornax.hook('") + kModEventNames[kind] +
                                         "', function(p)\n"
                                         "p.horizontal_speed = 2.5 p.vertical_speed = -1.75 p.gravity = -3\n"
                                         "p.terminal_velocity = -50 p.previous_yaw = -16384\nend)\n");
    dir.write("mods/enabled.txt", "apply\n");
    EXPECT_TRUE(mods_init(dir.file("mods").c_str(), 0, &error)) << error;
}
}  // namespace

namespace {

int g_mains;
s32 recorded_main(void*) {
    ++g_mains;
    log("Main");
    return 1;
}
u32 entry_word(StateEntry* e) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(e)); }
PlayerState g_plain{{0, 0}, {entry_word(&recorded_main), 0}, {0, 0}};

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_block;

class Frame : public testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_block, 0, sizeof g_block);
        p = new (&g_block) Player();
        p->mCurrentState = &g_plain;
        p->mBodyCylOn = 0;
        // The wall checker as the Player's set-up seats it: the frame's surface
        // response runs it (over no level mesh here).
        dBgCh_Actr::Setup(&p->mWallCheck, p, 50 * 4096, 50 * 4096, p32_narrow(p->motionAngle), p32_narrow(p->rotation));
        game_mode_set(0);
        set_seats_active(true);
        session_role_byte() = 0;
        REAL_game_current_player_index_set(-1);
        g_mains = 0;
        hooks_apply(-1);
        g_hook_kinds.clear();
        g_log.clear();
        stick_yaw_set(0);
    }
    // The mods answer every suite of the program: a case leaves none loaded,
    // so no later state change takes its gravity and fall.
    void TearDown() override {
        p->~Player();
        hooks_apply(-1);
    }
    Player* p = nullptr;
};

TEST_F(Frame, TheStepsRunInTheirOrder) {
    p->param = kDinnet;
    p->mStoredCapVariant = 0x55;
    EXPECT_EQ(p->Behavior(), 1);
    // The form timers stand at 0, so their ends run (on every frame at 0).
    const std::vector<std::string> want = {
        "index",           "EndMouthPower",     "EndFlightForm",    "EndTextureForm",    "EndExtraBodyForm",
        "EndGiantForm",    "CheckWarp",         "UpdateLookToggle", "UpdateSwallow",     "Main",
        "UpdatePosition",  "UpdateDinnetTrail", "UpdateBgResponse", "UpdateScaleBounce", "UpdateHeldObject",
        // The models are placed after the character-change step: the placing asks
        // the capless test for the body part.
        "index",           "UpdateCharacterChange", "LevelModeGate", "HandTexture",      "LevelModeGate",
    };
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(p->mStoredCapVariant, 0) << "the capless test's answer: Dinnet keeps its cap";
    EXPECT_EQ(p->mBodyChar, kDinnet);
}

TEST_F(Frame, AVersusPlayerWithoutASeatAndARunningHintDoNothingMore) {
    game_mode_set(1);
    set_seats_active(false);
    EXPECT_EQ(p->Behavior(), 1);
    EXPECT_TRUE(g_log.empty());
    set_seats_active(true);
    // A hint past its camera step: it locks the events and waits.
    p->mEntryKind = 3;
    p->mEntryStep = 1;
    p->mTimer = 5;
    EXPECT_EQ(p->Behavior(), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"index", "UpdateHint"}));
    EXPECT_EQ(p->mTimer, 5) << "the counters wait for the hint";
    EXPECT_EQ(p->mEntryStep, 2);
    // Its last step, with the camera free: the hint ends and the frame runs.
    p->mEntryStep = 4;
    g_log.clear();
    p->Behavior();
    EXPECT_EQ(g_log.at(1), "UpdateHint");
    EXPECT_EQ(p->mEntryKind, 0);
    EXPECT_EQ(p->mTimer, 4);
    EXPECT_EQ(g_mains, 1);
}

TEST_F(Frame, TheCountersStopAtZeroAndTheNoticeClearsAtOne) {
    p->mTimer = 1, p->mWait = 0, p->mInvincibleTimer = 3, p->mSandJumpGrace = 2;
    p->mNoticeTimer = 2;
    *game_notice_byte() = 9;
    p->Behavior();
    EXPECT_EQ(p->mTimer, 0);
    EXPECT_EQ(p->mWait, 0);
    EXPECT_EQ(p->mInvincibleTimer, 2);
    EXPECT_EQ(p->mSandJumpGrace, 1);
    EXPECT_EQ(p->mNoticeTimer, 1);
    EXPECT_EQ(*game_notice_byte(), 0) << "cleared when the notice timer is 1 after its step";
}

TEST_F(Frame, TheFormEndsRunAtZeroUnlessTheTimersAreFrozen) {
    struct Case {
        const char* what;
        u16 cap, mega;
        u8 freeze;
        std::vector<std::string> ends;
    };
    const Case cases[] = {
        {"every end at 0, each frame", 0, 0, 0,
         {"EndMouthPower", "EndFlightForm", "EndTextureForm", "EndExtraBodyForm", "EndGiantForm"}},
        {"a cap timer of 1 ends this frame", 1, 5, 0,
         {"EndMouthPower", "EndFlightForm", "EndTextureForm", "EndExtraBodyForm"}},
        {"frozen", 0, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        p->mCapTimer = c.cap, p->mMegaTimer = c.mega, p->mMouthPowerTimer = 2, p->mFreezeTimers = c.freeze;
        if (!c.freeze) p->mMouthPowerTimer = 0;
        p->Behavior();
        std::vector<std::string> ends;
        for (const std::string& s : g_log)
            if (s.rfind("End", 0) == 0) ends.push_back(s);
        EXPECT_EQ(ends, c.ends);
    }
}

TEST_F(Frame, AChangeOfAreaRestartsTheAreaTimerAndTheMouthIsChecked) {
    static u32 carried[64];
    p->mCarriedPlayer = reinterpret_cast<dActor_c*>(carried);
    p->area = 2;
    p->mAreaIdSeen = 1;
    p->mAreaTimer = 30;
    p->Behavior();
    EXPECT_EQ(p->mAreaIdSeen, 2);
    EXPECT_EQ(p->mAreaTimer, 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "CheckMouthContents"), g_log.end());
    p->mCarriedPlayer = nullptr;
}

// The voices the sound layer was asked for, as it reports them: it has no
// archive here and says so once for each voice.
std::vector<u32> voices_in(const std::string& text) {
    std::vector<u32> out;
    const std::string key = "Sound::Play(1, ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        out.push_back(static_cast<u32>(std::stoul(text.substr(at + key.size()))));
    return out;
}

TEST_F(Frame, TheLongFallBoundary) {
    EXPECT_IN_FRESH_PROCESS([](Checks& ck) {
        // The console's ranges, and no sound archive: the sound layer reports
        // each voice it cannot play once.
        ck.expect(io_init(), "the console's ranges");
        setenv("VORNAX_SDAT", "/nonexistent/sound_data.sdat", 1);
        std::memset(&g_block, 0, sizeof g_block);
        Player* p = new (&g_block) Player();
        p->mCurrentState = &g_plain;
        dBgCh_Actr::Setup(&p->mWallCheck, p, 50 * 4096, 50 * 4096, p32_narrow(p->motionAngle), p32_narrow(p->rotation));
        struct Case {
            const char* what;
            fx32 drop;
            u8 voiced;
        };
        const Case cases[] = {
            {"exactly 1150.0", 1150 * 4096, 0},
            {"a short fall", 4096, 0},
            {"1150.0 and one step", 1150 * 4096 + 1, 1},
        };
        for (const Case& c : cases) {
            p->mAirborne = 1;
            p->mLongFallVoiced = 0;
            p->position.y = 0;
            p->mFallTop = c.drop;
            StderrCapture err;
            p->Behavior();
            ck.eq(int(p->mLongFallVoiced), int(c.voiced), c.what);
            ck.eq(voices_in(err.text()).size(), size_t(c.voiced), std::string(c.what) + ": voices");
            if (c.voiced) ck.eq(voices_in(err.text()).at(0), 29u, "the long-fall voice");
            ck.eq(p->mFallTop, c.drop, std::string(c.what) + ": the top is kept while airborne");
        }
        p->mAirborne = 0;
        p->position.y = 77;
        StderrCapture err;
        p->Behavior();
        ck.eq(int(p->mLongFallVoiced), 0, "landing clears it");
        ck.eq(voices_in(err.text()).size(), size_t(1), "landing voices it");
        if (!voices_in(err.text()).empty()) ck.eq(voices_in(err.text())[0], 46u, "the landing voice");
        ck.eq(p->mFallTop, 77, "the top follows on the ground");
        // Under no control the fall is not tracked.
        p->mAirborne = 1, p->mIsNoControl = 1, p->mFallTop = 5000 * 4096, p->position.y = 0;
        p->Behavior();
        ck.eq(p->mFallTop, 0, "no control");
        ck.eq(int(p->mLongFallVoiced), 0, "no control: no voice");
    });
}

TEST_F(Frame, TheSizeFollowsTheForm) {
    struct Case {
        const char* what;
        u8 giant, alt;
        PlayerStateId state;
        fx32 wall, radius, height;
        bool giant_flag;
    };
    const Case cases[] = {
        {"plain", 0, 0, ST_WALK, 50 * 4096, 40 * 4096, 150 * 4096, false},
        {"crouching", 0, 0, ST_CROUCH, 50 * 4096, 40 * 4096, 90 * 4096, false},
        {"giant", 1, 0, ST_WALK, 844800, 120 * 4096, 450 * 4096, true},
        {"alternate, diving", 0, 1, ST_DIVE, 100 * 4096, 50 * 4096, 450 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->mGiantForm = c.giant, p->mAltForm = c.alt;
        p->mCurrentState = player_state_object_by_index(c.state);
        const PlayerState saved = *p->mCurrentState;
        *p->mCurrentState = PlayerState{};  // an empty state: only the frame runs
        p->Behavior();
        *p->mCurrentState = saved;
        EXPECT_EQ(p->mWallCheck.radius, c.wall);
        EXPECT_EQ(p->mWallCheck.height, c.wall);
        EXPECT_EQ(p->mBodyCyl.radius, c.radius);
        EXPECT_EQ(p->mBodyCyl.height, c.height);
        EXPECT_EQ((p->mBodyCyl.kind & 0x10) != 0, c.giant_flag);
    }
}

TEST_F(Frame, TheLastInvincibleFrameOpensTheBodyCylinder) {
    struct Case {
        u16 timer;
        u32 mask_before, mask_after;
    };
    for (const Case c : {Case{3, 0x10000001, 0x1}, Case{2, 0x1, 0x10000001}, Case{1, 0x1, 0x1}, Case{0, 0x1, 0x1}}) {
        SCOPED_TRACE(c.timer);
        p->mInvincibleTimer = c.timer;  // counted down first
        p->mBodyCyl.mask = c.mask_before;
        p->Behavior();
        EXPECT_EQ(p->mBodyCyl.mask, c.mask_after);
    }
}

TEST_F(Frame, TheLedgeHangRequestFallsThenHangs) {
    *game_ledge_hang_request() = 1;
    p->mCurrentState = player_state_object_by_index(ST_INERT);
    const PlayerState saved_fall = *player_state_object_by_index(ST_FALL);
    const PlayerState saved_hang = *player_state_object_by_index(ST_LEDGE_HANG);
    const PlayerState saved_inert = *player_state_object_by_index(ST_INERT);
    *player_state_object_by_index(ST_FALL) = PlayerState{};
    *player_state_object_by_index(ST_LEDGE_HANG) = PlayerState{};
    *player_state_object_by_index(ST_INERT) = PlayerState{};
    p->mStep = 4;
    p->Behavior();
    EXPECT_EQ(*game_ledge_hang_request(), 0u);
    EXPECT_TRUE(p->IsInState(ST_LEDGE_HANG));
    EXPECT_TRUE(p->WasInState(ST_FALL));
    EXPECT_EQ(p->mStep, 0);
    *player_state_object_by_index(ST_FALL) = saved_fall;
    *player_state_object_by_index(ST_LEDGE_HANG) = saved_hang;
    *player_state_object_by_index(ST_INERT) = saved_inert;
}

TEST_F(Frame, TheFormBlinkShowsTheStoredCopiesAndPutsTheFlagsBack) {
    p->mCapTimer = 41;   // 40 after its step: an even value below 63
    p->mAltFormTimer = 11;  // 10: even
    p->mFlightForm = p->mTextureForm = p->mAltForm = 1;
    p->mAlpha = 31;
    p->Behavior();
    EXPECT_EQ(p->mStoredFlightForm, 0);
    EXPECT_EQ(p->mStoredTextureForm, 0);
    EXPECT_EQ(p->mStoredAltForm, 0);
    EXPECT_EQ(p->mAlpha, 0) << "the alpha is not put back";
    EXPECT_EQ(p->mFlightForm + p->mTextureForm + p->mAltForm, 3) << "the flags are put back";
    p->Behavior();  // 39 and 9: odd
    EXPECT_EQ(p->mStoredFlightForm, 1);
    EXPECT_EQ(p->mStoredAltForm, 1);
    EXPECT_EQ(p->mAlpha, 31);
}

TEST_F(Frame, TheCarriedDinnetByteTakesTheMouthsKind) {
    static u32 mouth_words[kPlayerMouthSlots];
    alignas(8) static u8 eaten[sizeof(dActor_c)];
    reinterpret_cast<dActor_c*>(eaten)->kind = 7;
    mouth_words[0] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(eaten));
    p->mMouth = reinterpret_cast<P32<dActor_c>*>(mouth_words);
    *game_carried_dinnet_byte() = 0x55;
    p->param = kGarro;
    p->Behavior();
    EXPECT_EQ(*game_carried_dinnet_byte(), 0);
    p->param = kDinnet;
    p->Behavior();
    EXPECT_EQ(*game_carried_dinnet_byte(), 7);
    p->mMouth = nullptr;
}

TEST_F(Frame, TheDesiredYawIsTheStickPlusTheView) {
    stick_yaw_set(0x1000);
    // Each player's view: the camera angle its input record carries.
    const s16 views[2][2] = {{0, 0x0200}, {2, 0x0400}};
    for (const auto& v : views) std::memcpy(game_player_record(v[0]) + 12, &v[1], 2);
    p->mPlayerNo = 2;
    p->mDesiredYaw = 0x0123;
    p->Behavior();
    EXPECT_EQ(p->mPrevDesiredYaw, 0x0123);
    EXPECT_EQ(p->mDesiredYaw, 0x1200) << "player 0's view outside a session";
    session_role_byte() = 1;  // a parent: a session record is present
    g_log.clear();
    p->Behavior();
    EXPECT_EQ(p->mDesiredYaw, 0x1400);
    EXPECT_EQ(game_current_player_index(), GetLocalPlayerIndex()) << "the index is the local player's at the end of the frame";
    for (const auto& v : views) std::memset(game_player_record(v[0]) + 12, 0, 2);
    // A record whose view is 0 leaves the stick alone; a player past the
    // records has no view.
    p->mPlayerNo = 3;
    p->Behavior();
    EXPECT_EQ(p->mDesiredYaw, 0x1000);
    EXPECT_EQ(player_view_yaw(-1), 0);
    EXPECT_EQ(player_view_yaw(kPlayerRecords), 0);
}

TEST_F(Frame, TheHostBodyRunsTheModHooksAroundTheFrame) {
    p->horzSpeed = 4096;
    EXPECT_EQ(player_behavior_host(p), 1);
    EXPECT_EQ(g_hook_kinds, (std::vector<int>{kHookBeforePlayerUpdate, kHookPlayerUpdate}));
    EXPECT_EQ(g_log.front(), "hook");
    EXPECT_EQ(g_log.back(), "hook");
    EXPECT_EQ(p->horzSpeed, 4096) << "a hook that does not ask leaves every field";
    hooks_apply(kHookPlayerUpdate);
    player_behavior_host(p);
    EXPECT_EQ(p->horzSpeed, 10240);
    EXPECT_EQ(p->velocity.y, -7168);
    EXPECT_EQ(p->gravity, -12288);
    EXPECT_EQ(p->terminalVelocity, -204800);
    EXPECT_EQ(p->motionAngle[1], 0xC000);
}

TEST_F(Frame, TheStateHookSeesTheAction) {
    p->horzSpeed = 3 * 4096;
    p->mJumpStage = 2;
    p->mStateFlags = kStateFlagJump;
    hooks_apply(kHookState);
    testing::internal::CaptureStderr();
    EXPECT_EQ(player_action_dispatch(p, 0x020d2404), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_hook_kinds, std::vector<int>{kHookState});
    EXPECT_EQ(g_last_record.action, 0x020d2404u);
    EXPECT_EQ(g_last_record.launch_speed, 3.0f);
    EXPECT_EQ(g_last_record.jump_stage, 2);
    EXPECT_EQ(g_last_record.jump_flag, 1);
    EXPECT_EQ(g_last_record.x_fixed, 0) << "no position in the movement hooks";
    EXPECT_EQ(p->horzSpeed, 10240) << "applied";
}

// With the online transport installed, as a session's copy of the program has
// it, no hook runs. The transport stays for the process: a fresh one.
TEST_F(Frame, TheOnlineLinkHoldsEveryHookOff) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        const int base = udp_test::free_port_base(17);
        env_set("VORNAX_COMMS_ROLE", "parent");
        env_set("VORNAX_COMMS_PORT", std::to_string(base).c_str());
        StderrCapture err;
        c.expect(base > 0 && loopback_configure(), "the transport is installed");
        c.eq(int{loopback_get_status().installed}, 1, "the link's status");
        hooks_apply(kHookState);
        g_hook_kinds.clear();
        p->horzSpeed = 3 * 4096;
        p->mJumpStage = 2;
        p->mStateFlags = kStateFlagJump;
        c.eq(player_action_dispatch(p, 0x020d2404), 1, "the action");
        c.eq(player_behavior_host(p), 1, "the host body");
        c.eq(player_walk_speed_hook(p, 4096, 0), 0, "the walk hook");
        c.expect(g_hook_kinds.empty(), "no hook runs with the online link up");
        c.eq(p->horzSpeed, 3 * 4096, "the speed is left");
    });
}

TEST_F(Frame, TheWalkHookTakesTheStickAndTheTargetYaw) {
    hooks_apply(kHookWalk);
    EXPECT_EQ(player_walk_speed_hook(p, 2048, 0x1234), 1);
    EXPECT_EQ(g_last_record.stick, 0.5f);
    EXPECT_EQ(g_last_record.previous_yaw, 0x1234);
    EXPECT_EQ(p->horzSpeed, 10240);
    hooks_apply(-1);
    p->horzSpeed = 0;
    EXPECT_EQ(player_walk_speed_hook(p, 2048, 0), 0);
    EXPECT_EQ(p->horzSpeed, 0);
}

TEST_F(Frame, TheHudRecordCarriesThePosition) {
    p->position = Vec3{4096, -8192, 12288};
    ModPlayerRecord r;
    player_hook_state_for_hud(p, &r);
    EXPECT_EQ(r.x_fixed, 4096);
    EXPECT_EQ(r.y_fixed, -8192);
    EXPECT_EQ(r.z_fixed, 12288);
    player_hook_state_fill(&r, p);
    EXPECT_EQ(r.x_fixed, 0);
}

TEST(PlayerHealth, AddingClampsToNothingAndFull) {
    struct Case {
        s16 before;
        s32 add;
        s16 after;
        s32 answer;
    };
    const Case cases[] = {
        {256, 256, 512, 512},  {2000, 500, 2176, 2500}, {2176, 0, 2176, 2176},
        {100, -300, 0, 0},     {0, -1, 0, 0},           {0, 2176, 2176, 2176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.add);
        *game_player_health(1) = c.before;
        EXPECT_EQ(Player_AddHealth(1, c.add), c.answer);
        EXPECT_EQ(*game_player_health(1), c.after);
    }
    EXPECT_EQ(Player_AddHealth(4, 100), 0) << "no fifth player";
    EXPECT_EQ(Player_AddHealth(-1, 100), 0);
}

}  // namespace
