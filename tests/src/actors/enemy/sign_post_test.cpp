// The sign post, created through the registry's row and stepped by the frame:
// the two-step sink by ground pounds (the strong character's at once), the
// regrowth only out of sight and with every player far away, and the break
// by the exploding walking bomb with its reset; the reader walked to its spot
// (farther out before a post sunk by one step) and the question's answer
// following the box.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/message/message_services.h"
#include "hosting/actors/actor_registry.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/sign_post.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/message/text_box.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/registered_class.h"

namespace sign_test {

using enemy_world::kWhole;

// A zero-filled static block viewed as a Player, with no constructor run here. The tests share it,
// so one that changes the character in param sets it back to 0 at its end.
alignas(16) u8 g_player_block[sizeof(Player)];
Player* player() { return reinterpret_cast<Player*>(g_player_block); }

// Built once and shared by each test. The bytes are copied out of the vector, which dies with the
// lambda, into a block that is kept, and the relocation is then done in place on that copy, once
// only.
const KclFile* post_kcl() {
    static const KclFile* f = [] {
        const std::vector<uint8_t> bytes = kcl_fixture::build(kcl_fixture::test_scene());
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}

SharedFilePtr g_model, g_kcl;
BgActorFiles g_files;

SpawnInfo g_info[2];
const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {kProfileSignPost, "SIGN_POST", &g_info[0], unit_factory<SignPost_row>(), &unit_seat<SignPost_row>},
        {0, "", nullptr, nullptr, nullptr},
    };
    // Cleared on each call, so every SetUp installs the row from the same starting state whatever
    // the previous install left in it.
    g_info[0].factory = nullptr;
    g_info[0].behaviorPriority = kProfileSignPost;
    return table;
}

struct SignPosts : enemy_world::World {
    TestGameData data;
    void SetUp() override {
        enemy_world::World::SetUp();
        // What the install prints is captured and thrown away. Both captures must be ended before
        // a test begins, since gtest allows only one capturer per stream at a time.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        actor_registry_install_rows(rows());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        collision_world_reset_for_tests();
        collider_list_head() = nullptr;
        actor_run_all() = 1;
        g_model = {enemy_world::cart_file_id("obj/other.bmd"), 0, 0, nullptr};
        // The collision record starts with one reference and its data already in place. A post's
        // own reference comes on top of that, so a count of 1 after the post is gone means it gave
        // its reference back.
        g_kcl = {1, 1, 0, const_cast<KclFile*>(post_kcl())};
        g_files = {&g_model, &g_kcl, nullptr};
        data.bind("sign_post.files", &g_files, sizeof g_files);
        enemy_world::list_player(player(), 0x7300);
        enemy_world::player_seat(0) = player();
        game_player_count_set(1);
        player()->position = {0, 0, 100 * kWhole};
    }
    void TearDown() override {
        // Only the model record is released. The collision record points at the block post_kcl
        // keeps for the whole run, and SetUp writes that record anew.
        actor_world::release_all(&g_model);
        collision_world_reset_for_tests();
        collider_list_head() = nullptr;
        closest_player_cache() = {};
        game_player_count_set(0);
        actor_run_all() = 0;
        enemy_world::World::TearDown();
    }
    // A post of the registry in an area (area 0 is shown, area 1 is not: a
    // post there is out of sight).
    static SignPost* post(s8 area = 0) {
        static Vec3 at;
        static u16 angles[3];
        at = {0, 0, 0};
        auto* a = static_cast<dActor_c*>(Actor::Spawn(kProfileSignPost, 12, &at, angles, area, 0xFFFF));
        if (!a) return nullptr;
        // The post is looked up again by its serial after its first frame instead of through the
        // spawned pointer, so one that did not survive creation comes back as null for the
        // caller's ASSERT_NE.
        const u32 serial = a->serialId;
        ProcessManager::StepFrame();
        dCc_c::CheckAll();
        return static_cast<SignPost*>(static_cast<dBgActor_c*>(dActor_c::FindWithUniqueId(serial)));
    }
    // The hit pass follows the step, so a touch written by hand before frames(1) is there for the
    // post's step before the next pass runs.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ProcessManager::StepFrame();
            dCc_c::CheckAll();
        }
    }
    // Calls the handler directly, outside any frame, so the new depth can be read as soon as this
    // returns. The player passed in is the pounder, and its param decides which character pounds.
    static void pound(SignPost* s) { slot_call<slot::OnGroundPounded>(static_cast<dActor_c*>(s), player()); }
    // The player answering the post's call: in its talk state with the post
    // as partner, at the talk's start (what pressing the button leaves), and
    // the hit pass's report of its touch.
    static void call_and_touch(SignPost* s) {
        Player* p = player();
        p->mCurrentState = reinterpret_cast<decltype(p->mCurrentState.get())>(player_state_object_by_index(ST_TALK));
        p->mTalkActor = s;
        p->mTalkActorId = Player::LinkId(s);
        p->mStep = 0;
        s->cylinder.hitFlags = 0x8000000;
        s->cylinder.hitOwnerId = p->serialId;
    }
    // The message system as it stands after opening a message and stepping
    // the box to a mode.
    static void box_shows(u16 message, u8 mode) {
        // Writes the message id and the box mode straight into the shared state without opening a
        // message, so a test can put the box in any mode between two frames.
        text_state().id = message;
        message_box_state().state = mode;
    }
};

TEST_F(SignPosts, TwoPoundsSinkItNinetyOverAtLeastFifteenFramesTheStrongCharacterAtOnce) {
    struct Case {
        const char* name;
        u32 character;
        // Both lists run in step, one entry per pound. In the second case the pound after 14
        // frames leaves the depth at 45; one frame later, 15 after the first pound, the next one
        // takes it to 90.
        std::vector<int> gaps;  // frames before each pound
        std::vector<fx32> sunk; // depth after each pound (whole units)
    };
    const Case cases[] = {
        {"normal, pounds 15 frames apart", 0, {0, 15}, {45, 90}},
        {"normal, the second pound too soon", 0, {0, 14, 1}, {45, 45, 90}},
        {"the strong character", 2, {0, 20}, {90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            player()->param = c.character;
            SignPost* s = post();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->steps, 2);
            const fx32 top = s->position.y;
            for (std::size_t i = 0; i < c.gaps.size(); ++i) {
                frames(c.gaps[i]);
                pound(s);
                EXPECT_EQ(top - s->position.y, c.sunk[i] * kWhole) << "pound " << i;
            }
            EXPECT_EQ(s->steps, 0);
            s->MarkForDestruction();
            frames(3);
        });
    }
    // A failed ASSERT inside the lambda returns from the lambda only, so this reset is still
    // reached and the next test gets the normal character.
    player()->param = 0;
}

TEST_F(SignPosts, ASunkPostRegrowsOnlyOutOfSightWithEveryPlayerFar) {
    struct Case {
        const char* name;
        s8 area;
        fx32 player_z;
        bool regrows;
    };
    // Only the last row meets both conditions. The distance must be more than 2000: a player at
    // exactly 2000 still holds the post down, one at 2001 lets it grow.
    const Case cases[] = {
        {"in sight, player far", 0, 3000 * kWhole, false},
        {"out of sight, player near", 1, 1500 * kWhole, false},
        {"out of sight, player just at 2000", 1, 2000 * kWhole, false},
        {"out of sight, player far", 1, 2001 * kWhole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            player()->param = 2;
            SignPost* s = post(c.area);
            ASSERT_NE(s, nullptr);
            const fx32 top = s->position.y;
            pound(s);
            ASSERT_EQ(s->steps, 0);
            // Set at the sunk post's own height and at x 0, so the distance between the two is
            // player_z alone.
            player()->position = {0, s->position.y, c.player_z};
            // The timer is still running after 29 frames; by 49 it has run out, and only sight and
            // distance then decide whether the post is back at full height.
            frames(29);
            EXPECT_EQ(s->steps, 0) << "the regrow timer first";
            frames(20);
            EXPECT_EQ(s->steps, c.regrows ? 2 : 0);
            EXPECT_EQ(s->position.y, c.regrows ? top : top - 90 * kWhole);
            s->MarkForDestruction();
            frames(3);
        });
    }
    player()->param = 0;
}

TEST_F(SignPosts, TheExplodingBombBreaksItAndItComesBackWhenOutOfSight) {
    enemy_world::on_low_stack([&] {
        SignPost* s = post(1);
        ASSERT_NE(s, nullptr);
        player()->position = {0, 0, 3000 * kWhole};
        // One pound first, so that the count going from 1 back to 2 shows that the break resets
        // the post.
        pound(s);
        ASSERT_EQ(s->steps, 1);
        // Any other attacker leaves it standing.
        player()->profileId = 191;
        slot_call<slot::OnAttacked1>(static_cast<dActor_c*>(s), player());
        EXPECT_EQ(s->hidden, 0);
        // A zeroed block with only its profile id set stands in for the bomb. It is cast to Player
        // just to fit the handler's parameter and must not be used as one.
        static u8 bomb_block[sizeof(dActor_c)];
        auto* bomb = reinterpret_cast<dActor_c*>(bomb_block);
        bomb->profileId = 206;
        slot_call<slot::OnAttacked1>(static_cast<dActor_c*>(s), reinterpret_cast<Player*>(bomb));
        EXPECT_EQ(s->hidden, 1);
        EXPECT_EQ(s->steps, 2) << "reset to its start";
        EXPECT_FALSE(dBgW::IsRegistered(&s->mesh));
        frames(29);
        EXPECT_EQ(s->hidden, 1);
        frames(2);
        EXPECT_EQ(s->hidden, 0) << "out of sight, every player away, its timer run out";
        s->MarkForDestruction();
        frames(3);
        EXPECT_EQ(g_kcl.ref_count, 1) << "its collision file given back";
    });
}

TEST_F(SignPosts, TheReaderIsWalkedToItsSpotFartherOutBeforeAPostSunkByOne) {
    struct Case {
        const char* name;
        int pounds;
        Vec3 from;          // whole units
        fx32 spot_z;        // the reading spot, whole units in front (+z)
        bool walks;         // turned toward the spot first: the walk starts
    };
    // The first player stands 10 units off the spot and still ends at exactly 90, but without the
    // walk animation. One step of sinking moves the spot out by 30, from 90 to 120.
    const Case cases[] = {
        {"standing, already at the spot", 0, {0, 0, 100}, 90, false},
        {"standing, from the side", 0, {150, 0, 200}, 90, true},
        {"sunk by one", 1, {150, 0, 200}, 120, true},
    };
    // The sign animations of the Player's tables, bound as a cartridge binds
    // them (a synthetic walking animation).
    constexpr s32 kWalkAnim = 42;
    const s32 sign_anims[4] = {0, kWalkAnim, 0, 0};
    TestGameData data;
    data.bind("player.sign_anims", sign_anims);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            player()->param = 0;
            SignPost* s = post();
            ASSERT_NE(s, nullptr);
            for (int i = 0; i < c.pounds; ++i) pound(s);
            Player* p = player();
            p->position = {c.from.x * kWhole, s->position.y, c.from.z * kWhole};
            // Facing the post is not facing the spot. From (150, 200) the post lies along (-150,
            // -200) but the spot at 90 along (-150, -110), so the player must turn before it
            // walks. From (0, 100) both lie straight ahead.
            p->rotation[1] = u16(Vec3_HorzAngle(&p->position, &s->position));
            // Marks that no animation was chosen: it stays -1 without a walk, while a walk sets
            // row 42 * 4 = 168.
            p->mAnimRow = -1;
            call_and_touch(s);
            frames(1);
            ASSERT_EQ(s->state, kSignRead);
            EXPECT_EQ(s->reader.get(), p);
            frames(60);
            EXPECT_EQ(p->mAnimRow, c.walks ? kWalkAnim * 4 : -1) << "the walk once facing the spot";
            EXPECT_EQ(s->readStep, 3) << "walked, turned and the message started";
            EXPECT_EQ(p->position.x, 0);
            EXPECT_EQ(p->position.z, c.spot_z * kWhole);
            EXPECT_EQ(p->rotation[1], 0x8000) << "facing the post";
            EXPECT_EQ(p->GetHoldKind(), 1) << "the talk runs";
            // Leaving the talk state is all that ends the reading; the post notices it on its next
            // frame.
            p->mCurrentState = reinterpret_cast<decltype(p->mCurrentState.get())>(player_state_object_by_index(ST_WAIT));
            frames(1);
            EXPECT_EQ(s->state, kSignStanding) << "the talk over, the post stands again";
            s->MarkForDestruction();
            frames(3);
        });
    }
}

TEST_F(SignPosts, TheQuestionsAnswerFollowsTheBoxAndEachChangeSoundsTheNotice) {
    enemy_world::on_low_stack([&] {
        SignPost* s = post();
        ASSERT_NE(s, nullptr);
        Player* p = player();
        p->position = {0, s->position.y, 100 * kWhole};
        // Straight in front and facing the post, as in the case already at the spot above, so no
        // walk starts and no sign animations are bound here.
        p->rotation[1] = 0x8000;
        call_and_touch(s);
        frames(40);
        ASSERT_EQ(s->readStep, 3);
        u8& notice = *game_notice_byte();
        struct Step {
            const char* name;
            u16 message;
            u8 mode;
            u8 answer;     // the box's answer byte after the frame
            bool sounds;   // the notice marked
        };
        // The rows run in order on one post and build on each other: the answer goes 0, 1, 1, 1,
        // 0, and the notice sounds only on the two changes.
        const Step steps[] = {
            {"another message scrolling: untouched", 12, 3, 77, false},
            {"the question drawing a line: stays 0", 1866, 1, 0, false},
            {"the question scrolling on: 1", 1866, 3, 1, true},
            {"still scrolling: no second notice", 1866, 3, 1, false},
            {"waiting at a page end: kept", 1866, 7, 1, false},
            {"closed: 0", 1866, 9, 0, true},
        };
        for (const Step& st : steps) {
            SCOPED_TRACE(st.name);
            notice = 0;
            // 77 is neither answer, so a byte the post left alone can be told from one it wrote.
            // It is put back before each frame, yet the second scrolling row sounds no notice, so
            // a change is not judged by the box's old byte.
            message_box_state().answer = 77;
            box_shows(st.message, st.mode);
            frames(1);
            EXPECT_EQ(message_box_state().answer, st.answer);
            EXPECT_EQ(notice, st.sounds ? 1 : 0);
        }
        // The message id lives outside MessageBoxState, so it is cleared separately from the box.
        box_shows(0, 0);
        message_box_state() = MessageBoxState{};
        notice = 0;
        // The talk is ended and given a frame before the post is removed, so the post is not
        // destroyed in the middle of a reading.
        p->mCurrentState = reinterpret_cast<decltype(p->mCurrentState.get())>(player_state_object_by_index(ST_WAIT));
        frames(1);
        s->MarkForDestruction();
        frames(3);
    });
}

}  // namespace sign_test
