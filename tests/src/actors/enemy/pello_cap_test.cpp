// The cap in the world through the registry's own CAP row: what a parameter
// makes of it (record, icon, hit cylinder, timers), the character that refuses
// creation, the blink, the touch of a player (powers, the put-on, the life for
// one's own cap), the fall out of the world and the presence bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/seats/level_common_entries.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/pello_cap.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/stage/stage_words.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using enemy_world::cap_files;
using enemy_world::kWhole;
using enemy_world::made_count;

// Builds the player in one static block that is zeroed on each call, so only one can exist at a
// time and nothing carries over from the last. The zeroing also wipes the list node: a player
// still linked must be taken out with leave_player first. The character argument is the player's
// own one (param and hat), current is the one it is at the moment.
Player* world_player(u32 character, u8 current) {
    alignas(16) static u8 block[sizeof(Player)];
    auto* p = reinterpret_cast<Player*>(block);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = kPlayerProfile;
    p->serialId = 0x7000;
    p->param = character;
    p->mCharacter = current;
    p->mHatCharacter = u8(character);
    return p;
}

// Unlike a helper that steps frames on the low stack by itself, spawn here does not switch stacks.
// The tests that spawn or step therefore wrap their whole body in on_low_stack.
struct Cap : enemy_world::World {
    // Every actor behaves whatever area the (absent) stage shows.
    void SetUp() override {
        World::SetUp();
        actor_run_all() = 1;
    }
    void TearDown() override {
        actor_run_all() = 0;
        World::TearDown();
    }
    // A CAP of the registry, its InitResources run by the frame's create pass.
    daObjPelloCap_c* spawn(u32 param, u32* serial = nullptr) {
        // Static, so the address handed to Spawn outlives the call, and set back to the origin
        // each time because the storage is shared by all spawns.
        static Vec3 at;
        at = {0, 0, 0};
        auto* c = static_cast<daObjPelloCap_c*>(
            static_cast<dActor_c*>(Actor::Spawn(kCapProfile, param, &at, nullptr, 0, 0xFFFF)));
        if (!c) return nullptr;
        // Handed out before the frame runs, so a caller can still ask for a cap that refused its
        // creation or has since been destroyed. The pointer returned is looked up again after the
        // frame and is null if the cap is gone.
        if (serial) *serial = c->serialId;
        const u32 id = c->serialId;
        ProcessManager::StepFrame();
        return static_cast<daObjPelloCap_c*>(dActor_c::FindWithUniqueId(id));
    }
    // Counts the icons in one character's list. The limit of 16 ends the walk even if a broken
    // link made the list circular, so the test fails on the count instead of hanging.
    int listed(int character) const {
        int n = 0;
        for (CapIcon* i = stage_words().capIcons[character].head; i && n < 16; i = i->next) ++n;
        return n;
    }
    // The cylinder pass's record of a touch by the player.
    static void touched_by(daObjPelloCap_c* c, const dActor_c* who, u32 kind_flags) {
        // Just records the hit. Nothing happens until TryPickup reads it, and the toucher is found
        // through its serial id, so it must be in the actor list.
        c->cylinder.hitFlags = kind_flags;
        c->cylinder.hitOwnerId = who->serialId;
    }
    // The player in the actor list, so that its unique id finds it.
    Player* enter_player(u32 character, u8 current) {
        // Appends the player by hand at the tail of the actor list; in an empty list its node
        // becomes the head too. The seat, the player count and the closest-player cache are set
        // along with it, because a cap taken by the closest player depends on them. The cache is
        // cleared so that no earlier answer is used again.
        Player* p = world_player(character, current);
        ActorListNode& n = p->actorNode;
        n.owner = p;
        n.next = nullptr;
        n.prev = actor_list_tail();
        if (actor_list_tail()) actor_list_tail()->next = &n;
        else actor_list_head() = &n;
        actor_list_tail() = &n;
        enemy_world::player_seat(0) = p;
        game_player_count_set(1);
        closest_player_cache() = {};
        return p;
    }
    // The reverse of enter_player. Head and tail are moved when the node was at either end, so it
    // works wherever the player stands in the list. It must run before the next enter_player,
    // which zeroes the same block and with it the links.
    void leave_player(Player* p) {
        ActorListNode& n = p->actorNode;
        if (n.prev) n.prev->next = n.next;
        else actor_list_head() = n.next.get();
        if (n.next) n.next->prev = n.prev;
        else actor_list_tail() = n.prev.get();
        n.prev = n.next = nullptr;
        enemy_world::player_seat(0) = nullptr;
        game_player_count_set(0);
        closest_player_cache() = {};
    }
};

// Packs the spawn parameter: the kind in bits 0 to 7, the character from bit 8, the icon from bit
// 12. Kind 4, character 1, icon 2 gives 0x2104. Nothing is masked, so a kind above 255 would run
// into the character.
u32 cap_param(u32 kind, u32 character, u32 icon = 0) { return kind | character << 8 | icon << 12; }

TEST_F(Cap, ACapOfCharacterThreeOrMoreIsNeverCreated) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 character;
            bool created;
        };
        const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {15, false}};
        for (const Case& k : cases) {
            u32 serial = 0;
            // A refused character has no model record of its own, so record 0 stands in for the
            // check that no reference was taken.
            const u8 refs_before = cap_files()[k.character < 3 ? k.character : 0].ref_count;
            daObjPelloCap_c* c = spawn(cap_param(4, k.character), &serial);
            // Two more frames after the one in spawn give a refused cap time to be destroyed
            // before the lookup.
            ProcessManager::StepFrame();
            ProcessManager::StepFrame();
            const bool lives = dActor_c::FindWithUniqueId(serial) != nullptr;
            EXPECT_EQ(lives, k.created) << "character " << k.character;
            if (k.created) {
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->character, s32(k.character));
                EXPECT_EQ(cap_files()[k.character].ref_count, refs_before + 1) << "its character's model";
                EXPECT_NE(c->model.data.file.get(), nullptr);
            } else {
                EXPECT_EQ(cap_files()[0].ref_count, refs_before) << "no model taken";
            }
        }
        // The three created caps are still alive here, since the loop destroys none of them. That
        // is why each character's list holds exactly one icon.
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(listed(ch), 1) << "one icon per created cap";
    });
}

// One row for each kind checked, all for character 1. Radius and height are equal and given in
// whole units. Kinds without an icon must have the unregistered flag, the others an icon view that
// points back to its cap. Kind 255 is outside the numbered kinds above it and behaves as kind 0.
TEST_F(Cap, TheKindChoosesRecordIconAndCylinder) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 kind;
            u8 record;
            u8 icon;
            fx32 radius;
            bool attack_bit;
        };
        const Case cases[] = {
            {0, kCapWaiting, 4, 30, true},      {1, kCapVanishKind1, kCapNoIcon, 30, false},
            {2, kCapWaitPickup, 4, 30, true},   {3, kCapVanish, kCapNoIcon, 30, false},
            {4, kCapLying, 0, 50, true},        {12, kCapDrop, 4, 30, false},
            {13, kCapStill, 4, 30, false},      {16, kCapLying, 3, 50, true},
            {18, kCapLying, 3, 50, true},       {15, kCapFollow, kCapNoIcon, 30, false},
            {22, kCapFollow, kCapNoIcon, 30, false}, {255, kCapWaiting, 4, 30, true},
        };
        for (const Case& k : cases) {
            daObjPelloCap_c* c = spawn(cap_param(k.kind, 1));
            ASSERT_NE(c, nullptr) << k.kind;
            EXPECT_EQ(c->record, k.record) << "kind " << k.kind;
            EXPECT_EQ(c->iconKind, k.icon) << "kind " << k.kind;
            EXPECT_EQ(c->cylinder.radius, k.radius * kWhole) << "kind " << k.kind;
            EXPECT_EQ(c->cylinder.height, k.radius * kWhole) << "kind " << k.kind;
            EXPECT_EQ((c->cylinder.mask & 0x8000) != 0, k.attack_bit) << "kind " << k.kind;
            EXPECT_EQ(c->cylinder.kind, 0x800002u);
            EXPECT_EQ(c->param, cap_param(k.kind, 1) & 0xFFF) << "the parameter keeps its low 12 bits";
            if (k.icon != kCapNoIcon) {
                EXPECT_EQ(c->icon.view.actor.get(), c) << "kind " << k.kind;
                EXPECT_EQ(c->icon.view.kind, 1);
            } else {
                EXPECT_TRUE(c->icon.view.flags & kCapIconUnregistered) << "kind " << k.kind;
            }
            c->MarkForDestruction();
        }
        // Kind 14 becomes kind 4 with icon kind 2 and its parameter less 10.
        daObjPelloCap_c* c = spawn(cap_param(14, 2));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, 4);
        EXPECT_EQ(c->iconKind, 2);
        EXPECT_EQ(c->param, cap_param(14, 2) - 10);
    });
}

// The raw icon value is not taken as it stands: kind 4 accepts 1 and 2 and turns 3 into 0, kind 6
// accepts 1 but not 2, and 7 becomes 0 for kind 9. The fixed flag comes with icon 2 on kind 4,
// while kind 17 has it with either value.
TEST_F(Cap, TheIconKindOfTheParameterByKind) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 kind, raw;
            u8 icon;
            bool creator;
        };
        const Case cases[] = {{4, 0, 0, false}, {4, 1, 1, false}, {4, 2, 2, true}, {4, 3, 0, false},
                              {17, 2, 2, true}, {17, 0, 0, true},  {6, 1, 1, false}, {6, 2, 0, false},
                              {9, 7, 0, false}};
        for (const Case& k : cases) {
            daObjPelloCap_c* c = spawn(cap_param(k.kind, 0, k.raw));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->iconKind, k.icon) << "kind " << k.kind << " icon " << k.raw;
            EXPECT_EQ((c->icon.view.flags & kCapIconFixed) != 0, k.creator) << "kind " << k.kind << " icon " << k.raw;
            c->MarkForDestruction();
        }
    });
}

TEST_F(Cap, LyingCapTimersByKindAndMode) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 kind;
            u8 versus;
            u16 timer;
        };
        const Case cases[] = {{5, 0, 120}, {7, 0, 120}, {9, 1, 210}, {5, 1, 210}, {18, 0, 300},
                              {11, 0, 180}, {11, 1, 180}, {4, 0, 0},  {16, 0, 0}};
        for (const Case& k : cases) {
            // Set before the spawn, because the cap chooses its timer while it is created. Kind 5
            // gets 120 outside versus and 210 in it; kind 11 gets 180 in both.
            game_level_words().versus_mode = k.versus;
            daObjPelloCap_c* c = spawn(cap_param(k.kind, 0));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->timer, k.timer) << "kind " << k.kind << " versus " << int(k.versus);
            // The lifetime keeps the starting value while the timer counts down; the blink is
            // worked out from the two together. A value of 0 means the cap has no time limit.
            EXPECT_EQ(c->lifetime, k.timer);
            if (k.kind == 5 || k.kind == 11 || k.kind == 18) EXPECT_EQ(c->area, -1) << "shown in every area";
            c->MarkForDestruction();
        }
        // The word is shared state, so it is put back for the tests that follow.
        game_level_words().versus_mode = 0;
    });
}

// Walks the timer down as the game does and measures the longest run of equal frames in each part.
// For a life of 120, timers 120 to 61 must never be hidden, 60 to 31 switch every 4 frames and 30
// to 1 every 2.
TEST_F(Cap, TheBlinkEveryFourFramesInTheSecondHalfAndEveryTwoInTheLastQuarter) {
    for (const u16 life : {u16(120), u16(180), u16(300)}) {
        int run = 0, longest_half = 0, longest_quarter = 0, hidden_first_half = 0;
        bool last = false;
        for (int t = life; t >= 1; --t) {
            const bool hidden = daObjPelloCap_c::BlinkSkips(u16(t), life);
            if (t * 2 > life) {
                hidden_first_half += hidden;
                continue;
            }
            // The run grows while the answer stays the same and starts again at 1 when it changes.
            run = hidden == last ? run + 1 : 1;
            last = hidden;
            if (t * 4 > life) {
                // Frames around the change of rhythm are left out, since a run across it would mix
                // both lengths. For 120 the slow part is measured from 60 down to 35 and the fast
                // part from 27 down.
                if (t * 4 > life + 16) longest_half = std::max(longest_half, run);
            } else if (t * 4 < life - 8) {
                longest_quarter = std::max(longest_quarter, run);
            }
        }
        EXPECT_EQ(hidden_first_half, 0) << life;
        EXPECT_EQ(longest_half, 4) << "shown 4, hidden 4 in the second half of " << life;
        EXPECT_EQ(longest_quarter, 2) << "shown 2, hidden 2 in the last quarter of " << life;
    }
    EXPECT_FALSE(daObjPelloCap_c::BlinkSkips(0, 0)) << "no lifetime: no blink";
}

TEST_F(Cap, TheSlideSpeedOfAFloorType) {
    const fx32 expected[] = {7, 5, 5, 8, 10, 10, 7, 7};
    for (u32 type = 0; type < 8; ++type) EXPECT_EQ(daObjPelloCap_c::SlideSpeed(type), expected[type] * kWhole) << type;
}

// TryPickup is called directly after the touch with no frame between, so each row shows the
// decision alone and not what the record's tick does next. Kinds 6 to 9 give a timed form and
// remove the cap at once; kind 4 stays in the world and changes to the put-on record.
TEST_F(Cap, APlayersTouchGivesPowersOrThePutOn) {
    enemy_world::on_low_stack([&] {
        Player* p = enter_player(1, 1);
        struct Case {
            u32 kind;
            u32 hit_kind;
            bool save_bit;
            bool removed;
            u8 record_after;
            bool no_control;  // the player's pick-up pose is refused
            u8 step_after;
            char form;  // the timed form the player has after it: 't' texture, 'e' extra body, 0 none
        };
        const Case cases[] = {
            {6, 0x1, false, true, kCapLying, false, 0, 't'},  {7, 0x1, false, true, kCapLying, false, 0, 't'},
            {8, 0x1, false, true, kCapLying, false, 0, 'e'},  {9, 0x1, false, true, kCapLying, false, 0, 'e'},
            {4, 0x8001, false, false, kCapLying, false, 0, 0},  // the player's hit carries 0x8000: nothing
            {4, 0x1, true, false, kCapPutOn, false, 1, 0},     // the save bit holds: straight to the put-on
            {4, 0x1, false, false, kCapLying, true, 0, 0},     // the pick-up pose is refused: it stays
            {4, 0x1, false, false, kCapPutOn, false, 0, 0},    // the pose is taken: the put-on begins with it
        };
        auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
        for (const Case& k : cases) {
            record->character = 1;
            // Bit 25 is 24 plus the character, here 1: the same presence bit that a cap lost out
            // of the world sets.
            record->fileFlags = k.save_bit ? 1u << 25 : 0;
            p->mIsNoControl = k.no_control ? 1 : 0;
            // One player serves all rows, so the forms and the timer of the row before are
            // cleared; otherwise a row that expects none would see them.
            p->mTextureForm = p->mExtraBodyForm = 0;
            p->mCapTimer = 0;
            daObjPelloCap_c* c = spawn(cap_param(k.kind, 1));
            ASSERT_NE(c, nullptr);
            touched_by(c, p, k.hit_kind);
            c->TryPickup();
            EXPECT_EQ(c->shouldBeKilled != 0, k.removed) << "kind " << k.kind;
            EXPECT_EQ(c->record, k.record_after) << "kind " << k.kind;
            EXPECT_EQ(p->mTextureForm, k.form == 't' ? 1 : 0) << "kind " << k.kind;
            EXPECT_EQ(p->mExtraBodyForm, k.form == 'e' ? 1 : 0) << "kind " << k.kind;
            EXPECT_EQ(p->mCapTimer, k.form ? 600 : 0) << "kind " << k.kind << ": the cap's 600 frames";
            // Of the two forms, only the texture form makes the player untouchable.
            EXPECT_EQ(Player_IsUntouchable(p), k.form == 't') << "kind " << k.kind;
            if (k.record_after == kCapPutOn) {
                // Step 0 means the cap waits for the player's pick-up pose, step 1 that this part
                // is skipped because the save bit was set. Both start with the 150-frame timer.
                EXPECT_EQ(c->collectedStep, k.step_after);
                EXPECT_EQ(c->player.get(), p);
                EXPECT_EQ(c->timer, 150);
            }
            if (k.record_after == kCapPutOn && !k.save_bit)
                EXPECT_TRUE(p->IsInState(ST_SPECIAL) && p->mSpecialKind == 8) << "the pick-up pose, kind 8";
            c->MarkForDestruction();
        }
        p->mIsNoControl = 0;
        // A touch by something that is not a player changes nothing.
        daObjPelloCap_c* c = spawn(cap_param(6, 1));
        // A second cap serves as the toucher: a real actor that the serial id does find, so the
        // refusal rests on what it is and not on a failed lookup.
        daObjPelloCap_c* other = spawn(cap_param(4, 0));
        touched_by(c, other, 0x1);
        c->TryPickup();
        EXPECT_FALSE(c->shouldBeKilled);
        record->fileFlags = 0;
        leave_player(p);
    });
}

// Follows a kind-4 cap through its whole pick-up. TryPickup puts the player in the pose and the
// cap in the put-on record; the cap then waits until the pose reports that it holds it, plays its
// animation and goes, leaving a new cap at the saved place.
TEST_F(Cap, ATakenCapGoesWithItsPickupAnimationOnceThePlayersPoseHasItInHand) {
    enemy_world::on_low_stack([&] {
        Player* p = enter_player(1, 1);
        auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
        record->character = 1;
        record->fileFlags = 0;
        u32 serial = 0;
        daObjPelloCap_c* c = spawn(cap_param(4, 1), &serial);
        ASSERT_NE(c, nullptr);
        // Without this flag the cap counts as hidden and its step does not run on.
        c->icon.view.flags |= kCapIconShown;  // the stage's icon step shows it
        c->savedPosition = {40 * kWhole, 0, 0};
        touched_by(c, p, 0x1);
        c->TryPickup();
        ASSERT_EQ(c->record, kCapPutOn);
        ASSERT_EQ(c->collectedStep, 0);
        ASSERT_TRUE(p->IsInState(ST_SPECIAL) && p->mSpecialKind == 8);
        ASSERT_TRUE(p->IsSpecialStateKind(8) == false) << "the pose has not reached its pick-up mode yet";
        // Twenty frames without a change in the pose show that the cap waits for the pose and not
        // for a number of frames.
        for (int i = 0; i < 20; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(c->model.bca, nullptr) << "no pick-up animation before the pose holds the cap";
        EXPECT_NE(dActor_c::FindWithUniqueId(serial), nullptr);
        // The pose of kind 8 reaches its pick-up mode (9): the cap is in hand.
        p->mStep = 9;
        const int caps_before = made_count(kCapProfile);
        int frames = 0;
        // The limit also keeps this apart from a time-out: 20 frames and fewer than 120 more stay
        // under the put-on's 150, so the cap must have gone through its animation.
        while (dActor_c::FindWithUniqueId(serial) && frames < 120) {
            ProcessManager::StepFrame();
            ++frames;
        }
        EXPECT_LT(frames, 120) << "the cap goes at the end of its pick-up animation";
        EXPECT_EQ(made_count(kCapProfile), caps_before + 1) << "a kind-4 cap leaves a new cap at its saved place";
        leave_player(p);
    });
}

// All three conditions have to hold: the current character is 3, the cap's character 2 is the
// player's own, and versus is off. Each of the last three rows breaks one of them and must give
// neither life nor logo.
TEST_F(Cap, TakingOnesOwnCapInCharacterStateThreeGivesALifeOutsideVersus) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u8 current;
            u32 own;
            u8 versus;
            bool life;
        };
        const Case cases[] = {{3, 2, 0, true}, {3, 2, 1, false}, {2, 2, 0, false}, {3, 1, 0, false}};
        for (const Case& k : cases) {
            Player* p = enter_player(k.own, k.current);
            game_level_words().versus_mode = k.versus;
            // Lives and the list of made actors are set back in each row, so the expected 5 or 4
            // lives and 1 or 0 logos belong to that row alone.
            pending_level().lives = 4;
            enemy_world::made().clear();
            // Kind 19 is taken by the closest player at once.
            daObjPelloCap_c* c = spawn(cap_param(19, 2));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->record, kCapPutOn);
            EXPECT_EQ(c->player.get(), p);
            EXPECT_EQ(pending_level().lives, k.life ? 5 : 4) << "current " << int(k.current) << " own " << k.own;
            EXPECT_EQ(made_count(enemy_world::kOneUpLogoId), k.life ? 1 : 0);
            c->MarkForDestruction();
            // The cap holds a pointer to the player, so it is marked and a frame stepped before
            // the player leaves the list and its block is used again.
            ProcessManager::StepFrame();
            leave_player(p);
        }
        game_level_words().versus_mode = 0;
    });
}

// With the pose refused the cap has no animation to end it, so its timer alone decides. Until then
// it takes over the player's position and heading.
TEST_F(Cap, APutOnCapFollowsItsPlayerAndGoesWhenItsTimeRunsOut) {
    enemy_world::on_low_stack([&] {
        Player* p = enter_player(0, 0);
        p->position = {7 * kWhole, 3 * kWhole, -2 * kWhole};
        p->rotation[1] = 0x4000;
        p->mIsNoControl = 1;  // the player cannot take the pick-up pose
        u32 serial = 0;
        daObjPelloCap_c* c = spawn(cap_param(19, 0), &serial);
        ASSERT_NE(c, nullptr);
        ProcessManager::StepFrame();
        EXPECT_EQ(c->position.x, 7 * kWhole);
        EXPECT_EQ(c->position.y, 3 * kWhole);
        EXPECT_EQ(c->rotation[1], 0x4000);
        // Starts at 1 because one frame was already stepped above; the creation frame inside spawn
        // is not counted. The upper limit of 156 leaves a few frames for the destruction after the
        // 150.
        int frames = 1;
        while (dActor_c::FindWithUniqueId(serial) && frames < 400) {
            ProcessManager::StepFrame();
            ++frames;
        }
        EXPECT_GE(frames, 150) << "the pick-up pose is refused here: the cap waits out its 150 frames";
        EXPECT_LE(frames, 156);
        p->mIsNoControl = 0;
        leave_player(p);
    });
}

// The counterpart to the test before: the zeroed player has control, so it takes the pose of kind
// 15 and the cap ends with the animation, before its 150 frames are over.
TEST_F(Cap, APutOnCapThatThePlayerTakesGoesWithItsHoldAnimation) {
    enemy_world::on_low_stack([&] {
        Player* p = enter_player(0, 0);
        u32 serial = 0;
        daObjPelloCap_c* c = spawn(cap_param(19, 0), &serial);
        ASSERT_NE(c, nullptr);
        int frames = 0;
        while (dActor_c::FindWithUniqueId(serial) && frames < 400) {
            ProcessManager::StepFrame();
            ++frames;
        }
        EXPECT_LT(frames, 150) << "the pose is taken: the cap does not wait out its time";
        EXPECT_TRUE(p->IsInState(ST_SPECIAL) && p->mSpecialKind == 15) << "the put-on pose, kind 15";
        leave_player(p);
    });
}

// The bit comes from the save record's character and not from the cap: the cap is of character 0,
// the record says 2, and bit 24 + 2 = 26 is set.
TEST_F(Cap, ACapFallingOutOfTheWorldSetsItsCharactersPresenceBit) {
    enemy_world::on_low_stack([&] {
        auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
        record->character = 2;
        record->fileFlags = 0;
        // The cap is put one unit below this height, so its next step finds it outside the world.
        // The second step lets the destruction finish before the lookup.
        enemy_world::kill_height() = -500 * kWhole;
        u32 serial = 0;
        daObjPelloCap_c* c = spawn(cap_param(3, 0), &serial);  // the vanishing cap (no icon: never hidden)
        ASSERT_NE(c, nullptr);
        c->position.y = -501 * kWhole;
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        EXPECT_EQ(record->fileFlags, 1u << 26) << "bit 24 + the current character";
        // The put-on clears the bit and the one three above it.
        record->fileFlags |= 1u << 29 | 1u << 3;
        Player_ClearPresenceBits();
        EXPECT_EQ(record->fileFlags, 1u << 3);
        Player_SetPresenceBit();
        EXPECT_EQ(record->fileFlags, 1u << 3 | 1u << 26);
        record->fileFlags = 0;
    });
}

// A cap with a listed icon does nothing until that icon is shown, which the test does by setting
// the flag. Scale and target then move toward each other from 0 and 2.0.
TEST_F(Cap, AListedCapStaysHiddenUntilItsIconIsShownThenGrowsIn) {
    enemy_world::on_low_stack([&] {
        daObjPelloCap_c* c = spawn(cap_param(4, 0));
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->iconKind, kCapNoIcon);
        c->position = {0, 50 * kWhole, 0};
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(c->position.y, 50 * kWhole) << "hidden: it does not even fall";
        EXPECT_EQ(c->classVector.x, kWhole);
        // The stage's icon step shows the icon (flag bit 1).
        c->icon.view.flags |= kCapIconShown;
        ProcessManager::StepFrame();
        EXPECT_EQ(c->growTarget, 2 * kWhole - 512) << "the target from 2.0 toward 1.0 by 512";
        EXPECT_EQ(c->classVector.x, 1024) << "the scale from 0 toward the target by 1024";
        EXPECT_EQ(c->classVector.y, c->classVector.x);
        EXPECT_GT(c->position.y, 50 * kWhole) << "it pops up at 15.0";
        // The target needs eight steps of 512 to come down from 8192 to 4096, which is 1.0, so 20
        // frames are more than enough for both values to settle.
        for (int i = 0; i < 20; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(c->growTarget, kWhole);
        EXPECT_EQ(c->classVector.x, kWhole);
    });
}

// The lifetimes are allowed a few frames either way, for the frame of the count and the
// destruction after it. Caps that must stay are watched for 400 frames, well past the longest
// timer here, 180.
TEST_F(Cap, ATimedCapGoesWhenItsTimeRunsOutUnlessItIsHeld) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 kind;
            u32 flags;
            int lifetime;  // -1: stays
        };
        const Case cases[] = {{5, 0, 120}, {11, 0, 180}, {5, 0x20000, -1}, {4, 0, -1}};
        for (const Case& k : cases) {
            u32 serial = 0;
            daObjPelloCap_c* c = spawn(cap_param(k.kind, 0), &serial);
            ASSERT_NE(c, nullptr);
            // A hidden cap does not run its step, so without the flag the timer would not count.
            c->icon.view.flags |= kCapIconShown;
            // Bit 0x20000 in actorFlags marks the cap as held. With it the kind-5 cap outlives its
            // 120 frames; the row without it does not.
            c->actorFlags |= k.flags;
            int frames = 0;
            while (dActor_c::FindWithUniqueId(serial) && frames < 400) {
                if (frames == 5) c->actorFlags |= k.flags;  // the carrying code keeps its bits
                ProcessManager::StepFrame();
                ++frames;
            }
            if (k.lifetime < 0) {
                EXPECT_EQ(frames, 400) << "kind " << k.kind << " stays";
                // The caps that stay are removed here, with frames for the destruction, so they
                // are not still alive in the next row.
                if (dActor_c::FindWithUniqueId(serial)) c->MarkForDestruction();
                for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
            } else {
                EXPECT_GE(frames, k.lifetime - 1) << "kind " << k.kind;
                EXPECT_LE(frames, k.lifetime + 3) << "kind " << k.kind;
            }
        }
    });
}

// The two parts go at different times: the icon leaves its list in MarkForDestruction itself,
// before a frame is stepped, while the model's reference is back at 0 after the frames that
// destroy the cap.
TEST_F(Cap, TheCleanupGivesBackTheModelAndTheIconGoesWithTheCap) {
    enemy_world::on_low_stack([&] {
        u32 serial = 0;
        daObjPelloCap_c* c = spawn(cap_param(4, 1), &serial);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(cap_files()[1].ref_count, 1);
        EXPECT_EQ(listed(1), 1);
        c->MarkForDestruction();
        EXPECT_EQ(listed(1), 0) << "its pending destroy unlinks the icon";
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        EXPECT_EQ(cap_files()[1].ref_count, 0);
        // The eat answer: 0 for kind 2, 4 for the others.
        daObjPelloCap_c* plain = spawn(cap_param(2, 0));
        daObjPelloCap_c* lying = spawn(cap_param(4, 0));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(lying, nullptr);
        EXPECT_EQ(plain->OnDinnetTryEat(nullptr), 0);
        EXPECT_EQ(lying->OnDinnetTryEat(nullptr), 4);
    });
}


// ---- The nine records and their start-up check ----

// Synthetic image records as the game's initialiser leaves them: cell i (the
// enter, then the tick, of each record) holds the cartridge word 0x02150000 +
// 4i with adjustment 0.
struct CapImage {
    ActorState rows[kCapRecords];
    u32 rom[2 * kCapRecords];
    CapImage() {
        for (u32 i = 0; i < 2 * kCapRecords; ++i) {
            rom[i] = 0x02150000 + 4 * i;
            StateMemberFn& cell = i % 2 ? rows[i / 2].main : rows[i / 2].init;
            cell = {rom[i], 0};
        }
    }
};

// Proven records (the game data's, under their keys) get the host's routines,
// and a cap runs on them: a kind-3 cap enters record 2 (its 200-frame timer)
// through them.
TEST_F(Cap, ProvenImageRecordsCarryTheCapsRoutines) {
    enemy_world::on_low_stack([&] {
        // Static, because the bound data and the cap's stateRecord point into it for as long as
        // they are in use.
        static CapImage image;
        TestGameData data;
        data.bind("cap.states", image.rows).bind("cap.state_words", image.rom);
        // Must come after the binding and before the spawn: it compares the bound cells with their
        // words and then puts the host's routines in them, which the cap runs.
        cap_state_check();
        for (u32 i = 0; i < 2 * kCapRecords; ++i) {
            const StateMemberFn& cell = i % 2 ? image.rows[i / 2].main : image.rows[i / 2].init;
            EXPECT_NE(cell.function, image.rom[i]) << "cell " << i << " holds its host routine";
            EXPECT_NE(cell.function, 0u) << "cell " << i;
            EXPECT_EQ(cell.adjustment, 0) << "cell " << i;
        }
        daObjPelloCap_c* c = spawn(cap_param(3, 0));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->stateRecord.get(), &image.rows[kCapVanish]);
        EXPECT_EQ(c->timer, 199) << "record 2's enter set 200, the first frame's tick counted one";
        const u32 serial = c->serialId;
        ProcessManager::StepFrame();
        EXPECT_EQ(c->timer, 198) << "record 2's tick ran";
        // The cap points into the image's rows, so it has to be gone before the data is cleared
        // and the records are changed back.
        c->MarkForDestruction();
        for (int i = 0; i < 3 && dActor_c::FindWithUniqueId(serial); ++i) ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        data.clear();
        cap_state_check();  // the host's own records again for the next test
    });
}

// Any cell that is not its cartridge word with adjustment 0 stops the
// program with the cell's line.
void seat_with_cell(u32 cell, u32 function, s32 adjustment) {
    static CapImage image;
    StateMemberFn& c = cell % 2 ? image.rows[cell / 2].main : image.rows[cell / 2].init;
    c = {function, adjustment};
    cap_state_seat(image.rows, image.rom);
}

TEST(CapRecords, AWrongCellStopsTheProgram) {
    // The threadsafe style starts the test binary anew for each death statement instead of going
    // on from a fork of the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(seat_with_cell(5, 0x0BADF00D, 0),
                 "FATAL: Cap state pair 5: the sinit left 0badf00d/0, the ROM's own table says 02150014/0 -- "
                 "WRONG BYTES");
    // The word itself is right here and only the adjustment of 4 differs, so the check has to
    // compare both halves of the pair.
    EXPECT_DEATH(seat_with_cell(0, 0x02150000, 4),
                 "FATAL: Cap state pair 0: the sinit left 02150000/4, the ROM's own table says 02150000/0 -- "
                 "WRONG BYTES");
    // Cell 17 is the last of the 18 (nine records of two), the main of record 8, with the word
    // 0x02150000 + 68 = 0x02150044. An empty cell is refused like any other wrong one.
    EXPECT_DEATH(seat_with_cell(17, 0, 0),
                 "FATAL: Cap state pair 17: the sinit left 00000000/0, the ROM's own table says 02150044/0 -- "
                 "WRONG BYTES");
}

}  // namespace
