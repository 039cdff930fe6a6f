// The Player's interactions on a synthetic player: the pick-up entry's control
// guards, a talk asked again while waiting, the special kinds' active modes,
// the stomp between two players, the knock-back table past its end, the
// health cap, the tongue's power flower and mark, invincibility and the
// dropped cap.
#include <cstring>
#include <memory>

#include "hosting/seats/seat.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/message/text_box.h"
#include "hosting/seats/slots.h"
#include "src/files/shared_file.h"
#include "src/player/player_files.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "tests/src/player/ground/ground_world.h"
#include "test_wraps.h"

namespace ground {
namespace interactions {

// The knock-back table of the game's data: exactly `g_knock.size()` words on
// the heap, so that a read past it is an AddressSanitizer report.
std::unique_ptr<u16[]> g_knock;
u32 g_knock_count = 0;
std::vector<u32> g_songs_started, g_songs_stopped;
s32 g_eat_answer = 0;
int g_eggs_made = 0;

s32 eat_answer(dActor_c*, Player*) { return g_eat_answer; }
s32 turn_into_egg(dActor_c*, Player*) {
    ++g_eggs_made;
    return 1;
}

void knock_table(std::initializer_list<u16> words) {
    g_knock_count = u32(words.size());
    g_knock = std::make_unique<u16[]>(g_knock_count);
    std::copy(words.begin(), words.end(), g_knock.get());
    game_data().bind("player.knockback_speeds", g_knock.get(), g_knock_count * sizeof(u16));
}

}  // namespace interactions
}  // namespace ground

using namespace ground::interactions;

// The player's songs reach the sound side's player music: each start is
// noted with its song, each end with the song that was playing, and the real
// body runs.
extern "C" {
void REAL_Sound_SetPlayerMusic(s32 slot, s32 song);
s32 REAL_Sound_RestorePlayerMusic(s32 slot);
void WRAP_Sound_SetPlayerMusic(s32 slot, s32 song) {
    g_songs_started.push_back(u32(song));
    REAL_Sound_SetPlayerMusic(slot, song);
}
s32 WRAP_Sound_RestorePlayerMusic(s32 slot) {
    g_songs_stopped.push_back(u32(sound_entry_state().music_.musicCurrentId));
    return REAL_Sound_RestorePlayerMusic(slot);
}
}  // extern "C"

namespace ground {
namespace {

// An actor of the level on the actor list (found by its unique id) with a
// table whose eat answer the test chooses.
// The table lives in the program's image (a table word holds 32 bits).
ActorSeat g_listed_seat;

struct ListedActor {
    void* block = low_map(sizeof(dActor_c));
    dActor_c* actor = new (block) dActor_c();
    explicit ListedActor(u16 profile, u32 param = 0) {
        g_listed_seat = dactor_seat();
        g_listed_seat.put<slot::OnDinnetTryEat>(entry<slot::OnDinnetTryEat, &eat_answer>);
        g_listed_seat.put<slot::OnTurnIntoEgg>(entry<slot::OnTurnIntoEgg, &turn_into_egg>);
        seat_bind(actor, g_listed_seat);
        actor->profileId = profile;
        actor->param = param;
    }
    ~ListedActor() { actor->~dActor_c(); }
};

class Interactions : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        g_knock.reset();
        g_knock_count = 0;
        g_songs_started.clear();
        g_songs_stopped.clear();
        g_eat_answer = 0;
        g_eggs_made = 0;
        enter(ST_WAIT);
        p->position = p->mPrevPos = {0, 0, 0};
        p->mAirborne = 0;
    }
};

// ---- The pick-up entry ----

TEST_F(Interactions, ThePickUpKindsAgainstControlAndForce) {
    const struct {
        const char* name;
        PlayerStateId from;
        u8 kind;
        bool no_control, force;
        s32 result;
        u8 phase;
    } rows[] = {
        {"a star while under no control", ST_WAIT, 2, true, false, 0, 0},
        {"a star forced while under no control", ST_WAIT, 2, true, true, 0, 0},
        {"a star forced with control", ST_WAIT, 2, false, true, 1, 1},
        {"a star with control", ST_WAIT, 2, false, false, 1, 0},
        {"kind 8 forced under no control", ST_WAIT, 8, true, true, 1, 0},
        {"kind 8 under no control", ST_WAIT, 8, true, false, 0, 0},
        {"kind 8 in the hit death", ST_DEAD_HIT, 8, false, true, 0, 0},
        {"kind 8 in the pit death", ST_DEAD_PIT, 8, false, true, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->mStateFlags |= kStateFlagLeaveSpecial;  // any state may follow the special state here
        p->ClearNoControl();
        enter(r.from);
        p->mSpecialKind = 0;
        p->mEventMessage = 0;
        p->mIsNoControl = r.no_control;
        EXPECT_EQ(p->StartPickupState(r.kind, 0x1234, r.force), r.result);
        EXPECT_EQ(in(ST_SPECIAL), r.result == 1);
        if (r.result) {
            EXPECT_EQ(p->mSpecialKind, r.kind);
            EXPECT_EQ(p->mEventMessage, 0x1234);
            EXPECT_EQ(p->mPhase, r.phase);
        } else {
            EXPECT_TRUE(in(r.from)) << "a refused entry leaves the state";
            EXPECT_EQ(p->mSpecialKind, 0);
        }
        p->mIsNoControl = 0;
    }
}

// ---- The special kinds' active modes ----

TEST_F(Interactions, TheSpecialKindTestByKindAndMode) {
    const struct {
        u8 kind, mode;
        bool active;
    } rows[] = {
        {17, 24, true},  {17, 2, true},  {17, 20, true}, {17, 25, false}, {17, 1, false}, {0, 1, true},
        {3, 1, true},    {0, 2, false},  {1, 2, true},   {2, 21, true},   {2, 22, false}, {4, 3, true},
        {5, 5, true},    {5, 6, false},  {8, 9, true},   {8, 20, true},   {9, 13, true},  {9, 14, false},
        {10, 15, true},  {12, 14, true}, {11, 16, true}, {13, 17, true},  {14, 18, true}, {15, 22, true},
        {16, 25, true},  {16, 26, false},
    };
    p->mStateFlags |= kStateFlagLeaveSpecial;
    ASSERT_EQ(p->StartPickupState(0, 0, false), 1);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << " mode " << int(r.mode));
        p->mSpecialKind = r.kind;
        p->mStep = r.mode;
        EXPECT_EQ(p->IsSpecialStateKind(r.kind), r.active);
        EXPECT_FALSE(p->IsSpecialStateKind(u8(r.kind + 1))) << "another kind is never active";
    }
    for (u8 kind : {18, 19, 40, 255})
        for (u8 mode = 0; mode < 30; ++mode) {
            p->mSpecialKind = kind;
            p->mStep = mode;
            EXPECT_FALSE(p->IsSpecialStateKind(kind)) << int(kind) << " " << int(mode);
        }
    p->mSpecialKind = 17;
    p->mStep = 24;
    enter(ST_WAIT);
    EXPECT_FALSE(p->IsSpecialStateKind(17)) << "only in the special state";
}

// The special state's frame turns a player collecting a star or a key (kinds
// 0 and 1) and one at the level's end (kind 17, but in its mode 24) to its
// record's angle, in any level; the other kinds keep the player's facing.
TEST_F(Interactions, TheCollectAndLevelEndEventsFaceTheRecordsAngle) {
    const struct {
        u8 kind, mode;
        bool faces;
    } rows[] = {{0, 3, true}, {1, 3, true}, {17, 3, true}, {17, 24, false}, {2, 3, false}, {6, 3, false}};
    constexpr u16 kRecordAngle = 0x4321, kOwnFacing = 0x1111;
    p->mStateFlags |= kStateFlagLeaveSpecial;
    ASSERT_EQ(p->StartPickupState(0, -1, false), 1);
    u8* record = game_player_record(p->mPlayerNo);
    ASSERT_NE(record, nullptr);
    for (const s8 number : {5, 33}) {
        level(number);
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << "level " << int(number) << " kind " << int(r.kind) << " mode "
                                            << int(r.mode));
            std::memcpy(record + kPlayerRecordAngle, &kRecordAngle, 2);
            p->mSpecialKind = r.kind;
            p->mStep = r.mode;
            p->rotation[1] = p->motionAngle[1] = kOwnFacing;
            main_once();
            const u16 want = r.faces ? kRecordAngle : kOwnFacing;
            EXPECT_EQ(u16(p->rotation[1]), want);
            EXPECT_EQ(u16(p->motionAngle[1]), want);
        }
    }
    std::memset(record + kPlayerRecordAngle, 0, 2);
    enter(ST_WAIT);
}

// ---- Talk ----

TEST_F(Interactions, ATalkAskedAgainWhileWaitingForThePartner) {
    ListedActor partner(100), other(101);
    ASSERT_EQ(p->StartTalk(partner.actor, 7, nullptr, 0, 1), 1);
    ASSERT_TRUE(in(ST_TALK));
    EXPECT_EQ(p->mEventFlag, (1 << 2) | 0);
    EXPECT_EQ(p->mEventPoint.z, 100 * U) << "the point 100 ahead";
    EXPECT_EQ(p->mEventPoint.y, 100 * U) << "and 100 up";
    p->mStep = 3;  // waiting for the partner
    EXPECT_EQ(p->GetHoldKind(), 2);
    EXPECT_EQ(p->StartTalk(other.actor, 8, nullptr, 1, 0), 0) << "another partner is refused";
    EXPECT_EQ(p->mStep, 3);
    EXPECT_EQ(p->mEventMessage, 7);
    EXPECT_EQ(p->mTalkActor.get(), partner.actor);
    EXPECT_EQ(p->StartTalk(partner.actor, 9, nullptr, 0, 0), 1) << "the own partner goes on";
    EXPECT_TRUE(in(ST_TALK));
    EXPECT_EQ(p->mTalkActor.get(), partner.actor);
    EXPECT_EQ(p->CanGrab(other.actor, false), 0);
    p->mStep = 0;
    EXPECT_EQ(p->CanGrab(partner.actor, false), 1);
    EXPECT_EQ(p->CanGrab(other.actor, false), 0);
}

TEST_F(Interactions, ATalkRunsFromTheMessageToTheWalk) {
    ListedActor partner(100);
    with_camera();
    ASSERT_EQ(p->StartGrab(partner.actor, 12, nullptr, 0, 0), 1);
    EXPECT_EQ(p->mSubStep, 1);
    main_once();  // the flags of the first frame; the head starts to turn
    EXPECT_EQ(partner.actor->actorFlags & 0x800000, 0x800000u);
    // The head turns to the point 100 ahead and 100 up, 512 a frame: the
    // message opens once it faces it.
    int frames = 1;
    while (p->mStep == 0 || p->mStep == 1) {
        if (++frames > 64) break;
        main_once();
    }
    EXPECT_GT(frames, 2) << "the head takes frames to turn";
    EXPECT_EQ(p->mStep, 2) << "the message is open";
    main_once();  // no box open: end mode 0 turns back
    EXPECT_EQ(p->mStep, 4);
    p->mHeadAngles[0] = 1024;
    main_once();
    EXPECT_EQ(p->mHeadAngles[0], 512);
    main_once();
    EXPECT_EQ(p->mStep, 6);
    EXPECT_EQ(p->mHeadLookMode, 4);
    main_once();
    EXPECT_TRUE(in(ST_WALK));
    EXPECT_EQ(partner.actor->actorFlags & 0x800000, 0u) << "the cleanup clears the partner's flag";
    EXPECT_EQ(p->mTalkActor.get(), nullptr);
}

// A talk's partner sees the talk over only once the player stands idle again:
// not while it talks, nor while it walks off.
TEST_F(Interactions, APartnerSeesTheTalkEndOnceThePlayerStandsIdle) {
    ListedActor partner(100);
    with_camera();
    ASSERT_EQ(p->StartTalk(partner.actor, 12, nullptr, 0, 0), 1);
    int frames = 0;
    while (!in(ST_WAIT) && ++frames < 200) {
        EXPECT_FALSE(Player_IsInTalkEndIdle(p)) << "frame " << frames;
        main_once();
    }
    ASSERT_TRUE(in(ST_WAIT)) << "the talk ends in the walk, which comes to rest";
    EXPECT_TRUE(Player_IsInTalkEndIdle(p));
}

// The reading phase waits while a message is open, whichever opener it came
// from: the talk's own (the text box's opening byte) or the message box (its
// first open flag); once it has closed, end mode 0 turns back.
TEST_F(Interactions, TheReadingWaitsWhileAMessageIsOpen) {
    struct Case {
        const char* name;
        u8* flag;
    };
    for (const Case c : {Case{"the text box", &text_state().opening}, Case{"the message box", message_box_open_words().open[0]}}) {
        SCOPED_TRACE(c.name);
        ListedActor partner(100);
        with_camera();
        ASSERT_EQ(p->StartGrab(partner.actor, 12, nullptr, 0, 0), 1);
        for (int frames = 0; p->mStep != 2 && frames < 64; ++frames) main_once();
        ASSERT_EQ(p->mStep, 2);
        *c.flag = 1;
        for (int i = 0; i < 5; ++i) main_once();
        EXPECT_EQ(p->mStep, 2) << "still reading";
        *c.flag = 0;
        main_once();
        EXPECT_EQ(p->mStep, 4) << "closed: the head turns back";
        for (int i = 0; i < 64 && !in(ST_WALK); ++i) main_once();
        ASSERT_TRUE(in(ST_WALK));
    }
}

// ---- Two players ----

class Stomp : public Interactions {
protected:
    void SetUp() override {
        Interactions::SetUp();
        other = new (low_map(sizeof(Player))) Player();
        other->profileId = kPlayerProfileId;
        other->gravity = -0x4000;
        other->mFloorNormal = {0, 4096, 0};
        other->mHarmfulY = other->mWaterY = kNoHeight;
        other->mFloorPath = 255;
        // The other player shows its animations on this one's body models.
        for (int c = 0; c < 5; ++c) other->mBodyModels[c] = p->mBodyModels[c];
        // It stands on row 0 as well, whose files its first change gives back.
        for (u32 c = 0; c < 4; ++c) ++player_anim_file(c)->ref_count;
        p->mBodyCyl.kind = 0x2;
        p->mBodyCyl.hitFlags = 0;
        p->mBodyCyl.hitOwnerId = other->serialId;
    }
    void TearDown() override {
        other->~Player();
        Interactions::TearDown();
    }
    // The other player comes down onto this one after a jump.
    void falling_onto(PlayerStateId state) {
        other->ChangeState(state);
        other->position = {0, 100 * U, 0};
        other->velocity.y = -4 * U;
        other->mAirborne = 1;
        other->mJumped = 1;
        sounds().clear();
        effects().clear();
    }
    Player* other = nullptr;
};

TEST_F(Stomp, AGroundPoundingStompNeitherBouncesNorSquashes) {
    falling_onto(ST_GROUND_POUND);
    EXPECT_EQ(Player_UpdateHeldObject(p), 1);
    EXPECT_TRUE(other->IsInState(ST_GROUND_POUND));
    EXPECT_EQ(p->mSquashStep, 0) << "no squash";
    EXPECT_TRUE(effects().empty());
    EXPECT_FALSE(played(0, 18));
    EXPECT_FALSE(played(1, 25));
}

TEST_F(Stomp, AStompBouncesTheOtherAndSquashesThisOne) {
    falling_onto(ST_FALL);
    EXPECT_EQ(Player_UpdateHeldObject(p), 1);
    EXPECT_TRUE(other->IsInState(ST_JUMP)) << player_state_index_of(other->mCurrentState);
    EXPECT_EQ(p->mSquashStep, 1);
    EXPECT_EQ(p->mSquashKind, 0);
    EXPECT_EQ(effects(), std::vector<u32>{178});
    EXPECT_TRUE(played(0, 18));
    EXPECT_TRUE(played(1, 25));
    EXPECT_TRUE(played(1, 20)) << "the bouncing player's voice";
}

TEST_F(Stomp, NoStompFromBelowOrWithoutAJumpOrUnderNoControl) {
    falling_onto(ST_FALL);
    other->mJumped = 0;
    EXPECT_EQ(Player_UpdateHeldObject(p), 0) << "a fall that did not start with a jump";
    EXPECT_TRUE(other->IsInState(ST_FALL));
    falling_onto(ST_FALL);
    other->position.y = 0;
    EXPECT_EQ(Player_UpdateHeldObject(p), 1) << "the bodies' hit test fails";
    EXPECT_TRUE(other->IsInState(ST_FALL));
    falling_onto(ST_FALL);
    p->mIsNoControl = 1;
    EXPECT_EQ(Player_UpdateHeldObject(p), 0);
    p->mIsNoControl = 0;
    p->mBodyCyl.hitOwnerId = p->serialId;
    EXPECT_EQ(Player_UpdateHeldObject(p), 0) << "the player itself";
    p->mBodyCyl.hitOwnerId = 0;
    EXPECT_EQ(Player_UpdateHeldObject(p), 0) << "nobody";
}

// Brusk's grab meets a dizzy player: it is grabbed and the step answers 0.
TEST_F(Stomp, BrusksGrabTakesADizzyPlayer) {
    other->param = kBrusk;
    enter(ST_DIZZY);
    p->mBodyCyl.hitFlags = 0x1000;
    EXPECT_EQ(Player_UpdateHeldObject(p), 0);
    EXPECT_TRUE(in(ST_GRABBED));
}

// Another player's attack: hurt by its character, knocked back by the table's
// attacker x victim row; the punch and kick attacks lift the victim.
TEST_F(Stomp, AnotherPlayersAttackKnocksBackByBothCharacters) {
    knock_table({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
    const struct {
        u8 attacker, victim;
        u32 flags;
        fx32 forward, vertical;
        u8 airborne;
    } rows[] = {
        {0, 0, 0x20, 10 * 8, 0x18000, 0},
        {2, 1, 0x20, 19 * 8, 0x18000, 0},
        {3, 3, 0x100, 25 * 4, 25 * 8 + 0x20000, 1},
        {1, 2, 0x200, 16 * 4, 16 * 8 + 0x20000, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "attacker " << int(r.attacker) << " victim " << int(r.victim));
        enter(ST_WAIT);
        other->param = r.attacker;
        other->position = {0, 0, 200 * U};
        p->param = p->mCharacter = r.victim;
        p->mHurtReact = 0;
        p->mInvincibleTimer = 0;
        p->mAirborne = 0;
        health(8);
        ASSERT_EQ(p->ReactToPlayerAttack(other, r.flags), 1);
        EXPECT_EQ(p->horzSpeed, r.forward);
        EXPECT_EQ(p->velocity.y, r.vertical);
        EXPECT_EQ(p->mAirborne, r.airborne);
        EXPECT_FALSE(in(ST_WAIT)) << "hurt";
        EXPECT_EQ(p->mSubStep >> 4, r.attacker) << "the hurt state keeps the attacker's character as its kind";
    }
    // The extra-body row lies past a table of 16: the hurt without a knock-back.
    enter(ST_WAIT);
    p->mHurtReact = 0;
    p->mExtraBodyForm = 1;
    p->horzSpeed = 0;
    p->velocity.y = 0;
    EXPECT_EQ(p->ReactToPlayerAttack(other, 0x20), 1);
    EXPECT_EQ(p->horzSpeed, 0);
    EXPECT_EQ(p->velocity.y, 0);
}

// A player that cannot be hurt takes no reaction.
TEST_F(Stomp, AnAttackOnAGuardedPlayerDoesNothing) {
    knock_table({10, 11, 12, 13});
    enter(ST_WAIT);
    p->mInvincibleTimer = 100;
    p->horzSpeed = 0;
    EXPECT_EQ(p->ReactToPlayerAttack(other, 0x20), 0);
    EXPECT_EQ(p->horzSpeed, 0);
    EXPECT_TRUE(in(ST_WAIT));
}

// ---- Contact with actors: the knock-back table ----

TEST_F(Interactions, TheKnockBackByParameterAndCharacter) {
    knock_table({10, 11, 12, 13, 20, 21, 22, 23});
    const struct {
        u32 param;
        u8 character;
        u32 flags;
        fx32 forward, vertical;
    } rows[] = {
        {0, 0, 0, 10 << 3, 0x18000},
        {1, 2, 0, 22 << 3, 0x18000},
        {1, 3, 0x100, 23 * 4, 23 * 8 + 0x20000},
        {2, 1, 0, 11 << 3, 0x18000},  // past the table: the plain hit's entry
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "param " << r.param << " character " << int(r.character));
        ListedActor enemy(120, r.param);
        enemy.actor->position = {0, 0, 200 * U};
        enter(ST_WAIT);
        p->param = p->mCharacter = r.character;
        p->mHurtReact = 0;
        p->mInvincibleTimer = 0;
        health(8);
        ASSERT_EQ(p->OnActorContact(enemy.actor, r.flags), 1);
        EXPECT_EQ(p->horzSpeed, r.forward);
        EXPECT_EQ(p->velocity.y, r.vertical);
    }
}

// Synthetic actors with parameters 0, 0xFFFF, 0xFFFFFFFF and random values
// touch the player through the real hurt and the Player's frame: the table is
// read inside its eight words only (a read past them is an AddressSanitizer
// report), and a parameter past it takes the plain hit's entry.
TEST_F(Interactions, AnyParameterTouchesThePlayerWithoutAReadPastTheTable) {
    knock_table({1, 2, 3, 4, 5, 6, 7, 8});
    u32 seed = 0x2545F491;
    std::vector<u32> params = {0, 1, 2, 0xFFFF, 0xFFFFFFFF, 0x40000000, 0x3FFFFFFF};
    for (int i = 0; i < 40; ++i) params.push_back(RandomStep(&seed));
    for (u32 param : params) {
        for (u8 character = 0; character < 4; ++character) {
            SCOPED_TRACE(testing::Message() << std::hex << "param 0x" << param << " character " << int(character));
            ListedActor enemy(u16(200 + (param & 7)), param);
            enemy.actor->position = {0, 0, 200 * U};
            enter(ST_WAIT);
            p->param = p->mCharacter = character;
            p->mHurtReact = 0;
            health(8);
            ASSERT_EQ(p->OnActorContact(enemy.actor, 0), 1);
            const u64 index = u64(param) * 4 + character;
            const u16 d = index < 8 ? g_knock[index] : g_knock[character];
            EXPECT_EQ(p->horzSpeed, fx32(d) << 3);
            frames(2);
        }
    }
}

// ---- Carrying ----

TEST_F(Interactions, WhatTheHandsOrTheTongueHoldIsReleased) {
    ListedActor thing(150);
    const struct {
        const char* name;
        PlayerStateId from;
        u32 flags;
        s32 result;
        PlayerStateId to;
        u32 flags_after;
        bool still_held;
    } rows[] = {
        // Leaving the carry for the throw keeps the actor in the carry pose.
        {"a thrown carry", ST_CARRY, 0x200 | 0x100, 1, ST_THROW, 0x4000 | 0x200 | 0x100, true},
        {"a carry", ST_CARRY, 0x4000 | 0x100 | 0x400 | 0x2000 | 0x800 | 0x1000 | 0x1, 1, ST_WALK, 0x1, false},
        {"a heavy carry", ST_CARRY_HEAVY, 0x100, 1, ST_WALK, 0, false},
        {"held in another state", ST_WAIT, 0x100, 0, ST_WAIT, 0, false},
        {"on the tongue", ST_WAIT, 0x20000, 1, ST_TONGUE, 0x20000, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(r.from);
        p->mHeldObj = thing.actor;
        thing.actor->actorFlags = r.flags;
        EXPECT_EQ(p->ReleaseHeld(), r.result);
        EXPECT_TRUE(in(r.to));
        EXPECT_EQ(thing.actor->actorFlags, r.flags_after);
        EXPECT_EQ(p->mHeldObj.get() == thing.actor, r.still_held);
        p->mHeldObj = nullptr;
    }
    enter(ST_WAIT);
    EXPECT_EQ(p->ReleaseHeld(), 0) << "nothing held";
    EXPECT_EQ(p->DropCarried(), 0);
    thing.actor->actorFlags = 0x4000 | 0x100 | 0x8;
    p->mHeldObj = thing.actor;
    EXPECT_EQ(p->DropCarried(), 1);
    EXPECT_EQ(thing.actor->actorFlags, 0x8u);
    EXPECT_EQ(p->mHeldObj.get(), nullptr);
}

// ---- Health, powers and the cap ----

TEST_F(Interactions, HealthIsCappedAndNeverNegative) {
    const struct {
        s16 before;
        s32 amount, answer;
        s16 after;
    } rows[] = {
        {kPlayerFullHealth, 1, kPlayerFullHealth + 1, kPlayerFullHealth},
        {256, -512, 0, 0},
        {512, 256, 768, 768},
    };
    for (const auto& r : rows) {
        *game_player_health(0) = r.before;
        EXPECT_EQ(Player_AddHealth(0, r.amount), r.answer);
        EXPECT_EQ(*game_player_health(0), r.after);
    }
}

TEST_F(Interactions, AFlowerOnTheTongueSetsSpitCountAndTimerInOneFrame) {
    ListedActor flower(306);
    p->param = kDinnet;
    enter(ST_WALK);
    p->mHeldObj = flower.actor;
    p->mSpitCount = 0;
    p->mMouthPowerTimer = 0;
    g_eat_answer = 5;
    p->HandleTongueHeld();
    EXPECT_EQ(p->mSpitCount, 1);
    EXPECT_EQ(p->mMouthPowerTimer, 600);
    EXPECT_EQ(p->mMouthPower, 1);
    EXPECT_EQ(g_songs_started, std::vector<u32>{50});
    EXPECT_EQ(g_eggs_made, 1);
    EXPECT_EQ(p->mHeldObj.get(), nullptr) << "the tongue is emptied";
    p->EndPowerFlower();
    EXPECT_EQ(p->mMouthPowerTimer, 0);
    EXPECT_EQ(p->mSpitCount, 0);
    EXPECT_EQ(g_songs_stopped, std::vector<u32>{50});
}

TEST_F(Interactions, ATongueAnswerOf7IsMarkedOncePerHold) {
    ListedActor thing(140);
    p->param = kDinnet;
    enter(ST_WALK);
    p->mHeldObj = thing.actor;
    p->mTongueHold = 0;
    g_eat_answer = 7;
    thing.actor->actorFlags = 0x20000;
    p->HandleTongueHeld();
    EXPECT_EQ(thing.actor->actorFlags, 0x40000u);
    thing.actor->actorFlags = 0x20000;
    p->HandleTongueHeld();
    EXPECT_EQ(thing.actor->actorFlags, 0x20000u) << "the same hold marks once";
    p->mTongueHold = 0;  // a new hold
    p->HandleTongueHeld();
    EXPECT_EQ(thing.actor->actorFlags, 0x40000u);
}

TEST_F(Interactions, InvincibilityOutsideVersusIsPellosAlone) {
    for (bool vs : {false, true})
        for (u8 character = 0; character < 4; ++character) {
            SCOPED_TRACE(testing::Message() << "versus " << vs << " character " << int(character));
            versus(vs);
            p->param = character;
            p->mTextureForm = 0;
            p->mCapTimer = 0;
            g_songs_started.clear();
            const bool allowed = vs || character == kPello;
            EXPECT_EQ(p->StartInvincibility(false), allowed ? 1 : 0);
            EXPECT_EQ(p->mCapTimer, allowed ? 1800 : 0);
            EXPECT_EQ(p->mTextureForm, allowed ? 1 : 0);
            if (allowed) EXPECT_EQ(g_songs_started.back(), vs ? 78u : 51u);
        }
}

TEST_F(Interactions, TheCapIsDroppedOnlyFromABorrowedCharacter) {
    const struct {
        const char* name;
        u8 own, current;
        s32 result;
    } rows[] = {
        {"Dinnet never drops one", kPello, kDinnet, 0},
        {"the own character has none to drop", kGarro, kGarro, 0},
        {"a borrowed Brusk drops Brusk's cap", kPello, kBrusk, 1},
    };
    // The cap's spawn goes on to the framework's, which (with no scene in
    // this world) makes no actor; it runs on the game's stack.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        spawned().clear();
        p->mCharacter = r.own;
        p->param = r.current;
        p->mCapLost = 0;
        s32 dropped = -1;
        on_game_stack([&] { dropped = p->DropCap(); });
        EXPECT_EQ(dropped, r.result);
        EXPECT_EQ(p->mCapLost, r.result);
        if (r.result) {
            ASSERT_EQ(spawned().size(), 1u);
            EXPECT_EQ(spawned()[0].profile, 269);
            EXPECT_EQ(spawned()[0].param, u32(r.current) * 256 + 5);
            EXPECT_EQ(spawned()[0].at.y, 130 * U);
        } else {
            EXPECT_TRUE(spawned().empty());
        }
    }
}

}  // namespace
}  // namespace ground
