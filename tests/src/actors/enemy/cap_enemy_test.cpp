// The cap enemy base: the cap chosen from a number (3-5 alternate, 6 and more
// none), whose cap it is, the icon in its character's list, dropping the cap
// as a CAP actor (nothing when it is dropped or taken already), handing it to
// the holder, and a failed model load that gives back only what it took.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;

using enemy_world::cap_files;
using enemy_world::made;
using enemy_world::made_count;


// The player is raw static storage cleared to zero: no constructor runs, and only the profile and
// the character in param are filled in. Each call wipes and returns the same block, so a test can
// have one such player at a time, and a second call resets the first.
Player* cap_player(u32 character) {
    alignas(16) static u8 block[sizeof(Player)];
    auto* p = reinterpret_cast<Player*>(block);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = kPlayerProfile;
    p->param = character;
    return p;
}

// Clearing made() after the spawn means made_count and made()[0] speak only of actors created by
// the test body, not of the enemy itself.
struct CapEnemy : enemy_world::World {
    dCapEnemy_c* e = nullptr;
    void SetUp() override {
        World::SetUp();
        e = spawn_cap_enemy({0, 0, 0});
        ASSERT_NE(e, nullptr);
        made().clear();
    }
    // Walks the character's icon list from its head. The limit of 16 ends the walk even if a bad
    // link makes the list circular, so a broken list fails a count instead of hanging the test.
    int listed(int character) const {
        int n = 0;
        for (CapIcon* i = stage_words().capIcons[character].head; i && n < 16; i = i->next) ++n;
        return n;
    }
};

TEST_F(CapEnemy, TheCapComesFromItsNumber) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 n;
            u8 character;
            u8 alternate;
            bool icon;
        };
        // Numbers 3 to 5 wrap back by three and set alternate: 4 becomes character 1, 5 becomes
        // character 2. Both 6 and 9 give kNoCap, which also fits the three character bits, so the
        // masked comparison below works for them too.
        const Case cases[] = {{0, 0, 0, true}, {2, 2, 0, true}, {4, 1, 1, true},
                              {5, 2, 1, true}, {6, kNoCap, 0, false}, {9, kNoCap, 0, false}};
        for (const Case& c : cases) {
            dCapEnemy_c* x = spawn_cap_enemy({0, 0, 0});
            ASSERT_NE(x, nullptr);
            const u8 cap = x->SetCap(c.n);
            EXPECT_EQ(cap & 7, c.character) << c.n;
            EXPECT_EQ(x->cap, cap);
            EXPECT_EQ(x->alternate, c.alternate) << c.n;
            if (c.icon) {
                EXPECT_EQ(cap & kCapOfPlayer, kCapOfPlayer) << "with no player in the level the cap is a player's";
                EXPECT_EQ(x->capIcon.view.kind, c.character);
                EXPECT_EQ(x->capIcon.view.priority, c.alternate) << "the icon flag";
                EXPECT_EQ(x->capIcon.view.actor.get(), x);
                // The masked flag is compared directly with 0 or 1, which relies on kCapIconFixed
                // being the lowest bit.
                EXPECT_EQ(x->capIcon.view.flags & kCapIconFixed, c.alternate);
            } else {
                EXPECT_EQ(cap, kNoCap);
                EXPECT_TRUE(x->capIcon.view.flags & kCapIconUnregistered);
            }
        }
    });
}

TEST_F(CapEnemy, TheCapIsAPlayersWhenTheClosestPlaysItOrAnyDoesInVersus) {
    enemy_world::on_low_stack([&] {
        Player* p = cap_player(1);
        enemy_world::player_seat(0) = p;
        game_player_count_set(1);
        // The closest player is remembered between lookups, so the cache is emptied after each
        // change of seat or character; otherwise SetCap could decide on an old answer.
        closest_player_cache() = {};
        EXPECT_EQ(e->SetCap(0) & kCapOfPlayer, 0) << "the closest player plays character 1";
        EXPECT_EQ(listed(0), 1);
        dCapEnemy_c* other = spawn_cap_enemy({0, 0, 0});
        closest_player_cache() = {};
        EXPECT_EQ(other->SetCap(1) & kCapOfPlayer, kCapOfPlayer);
        game_level_words().versus_mode = 1;
        // The cap is written directly here, so IsCapOfPlayer is tested without SetCap. The one
        // seated player has character 1, so in versus mode cap 0 belongs to nobody and cap 1 to
        // that player.
        other->cap = 0;
        EXPECT_FALSE(other->IsCapOfPlayer());
        other->cap = 1;
        EXPECT_TRUE(other->IsCapOfPlayer());
        game_level_words().versus_mode = 0;
        game_player_count_set(0);
    });
}

// The closest player comes to play the cap's character: the icon goes, unless
// bit 2 of the enemy's extra flag byte keeps it.
TEST_F(CapEnemy, TheExtraFlagBytesBitTwoKeepsTheIconOfAPlayedCap) {
    enemy_world::on_low_stack([&] {
        Player* p = cap_player(1);
        enemy_world::player_seat(0) = p;
        game_player_count_set(1);
        // The value 4 is bit 2 alone, so the two passes differ in nothing but that bit.
        for (const u8 extra : {u8(0), u8(4)}) {
            SCOPED_TRACE(int(extra));
            dCapEnemy_c* x = spawn_cap_enemy({0, 0, 0});
            ASSERT_NE(x, nullptr);
            closest_player_cache() = {};
            // The player still has character 1 at this point, so cap 2 is not a player's and gets
            // its icon. The change of character must come after this, or there would be no icon to
            // lose.
            x->SetCap(2);
            ASSERT_EQ(listed(2), 1);
            x->extraFlags = extra;
            p->param = 2;  // the player takes on the cap's character
            closest_player_cache() = {};
            // The result is 0 in both passes; only the list shows whether the icon was kept.
            EXPECT_EQ(x->CheckCapIcon(), 0);
            EXPECT_EQ(listed(2), extra ? 1 : 0) << "the icon stays only with bit 2";
            // With bit 2 set the icon is still linked, so it is taken out by hand before its enemy
            // goes. Restoring param to 1 gives the next pass the same start.
            x->capIcon.Unlink();
            x->MarkForDestruction();
            p->param = 1;
        }
        enemy_world::player_seat(0) = nullptr;
        game_player_count_set(0);
        closest_player_cache() = {};
    });
}

TEST_F(CapEnemy, AFailedCapLoadLeavesEveryFileReferenceAsItWas) {
    enemy_world::on_low_stack([&] {
        cap_files()[1].file_id = enemy_world::cart_file_id("obj/broken.bmd");  // refused by the load
        // Unequal starting counts, 2 and 0, make a wrong give-back visible in either entry. The
        // snapshot is taken after these writes, so it holds the state just before the load.
        cap_files()[6].ref_count = 2;
        cap_files()[0].ref_count = 0;
        u8 before[7];
        for (int i = 0; i < 7; ++i) before[i] = cap_files()[i].ref_count;
        // Whatever the refused load prints is captured and dropped; the text itself is not
        // checked.
        testing::internal::CaptureStderr();
        EXPECT_EQ(e->SetCap(4), kNoCap);
        testing::internal::GetCapturedStderr();
        for (int i = 0; i < 7; ++i) EXPECT_EQ(cap_files()[i].ref_count, before[i]) << "entry " << i;
        EXPECT_EQ(listed(1), 0) << "no icon for a cap that did not load";
        // A good load takes one reference, and releasing the cap gives it back.
        dCapEnemy_c* good = spawn_cap_enemy({0, 0, 0});
        good->SetCap(2);
        EXPECT_EQ(cap_files()[2].ref_count, 1);
        good->ReleaseCapFile();
        EXPECT_EQ(cap_files()[2].ref_count, 0);
    });
}

TEST_F(CapEnemy, DroppingTheCapSpawnsACapActorOnceAndNothingWhenItIsTaken) {
    enemy_world::on_low_stack([&] {
        enemy_world::player_seat(0) = cap_player(0);
        game_player_count_set(1);
        closest_player_cache() = {};
        e->position = {5 * kWhole, 0, 0};
        // Character 0 is playing, so cap 1 comes back without kCapOfPlayer. That matters because
        // DropCap treats a cap with this bit as already gone.
        e->SetCap(1);
        ASSERT_EQ(e->cap, 1) << "character 0 plays: not its cap";
        ASSERT_EQ(listed(1), 1);
        const Vec3 offset{0, 10 * kWhole, 0};
        dActor_c* dropped = e->DropCap(&offset);
        ASSERT_NE(dropped, nullptr);
        ASSERT_NE(dropped, static_cast<dActor_c*>(e));
        EXPECT_EQ(made_count(kCapProfile), 1);
        // The CAP took its spawn parameter (cap << 8 | 0x1012): a lying cap of
        // kind 18 and character 1 with an icon of kind 3 (bits 12-15 dropped).
        auto* lying = static_cast<daObjPelloCap_c*>(dropped);
        EXPECT_EQ(lying->kind, 0x12);
        EXPECT_EQ(lying->character, 1);
        // The worked value is 0x100 | 0x1012 = 0x1112, cut to 0x112: the low byte 0x12 is the kind
        // and the next digit is character 1.
        EXPECT_EQ(dropped->param, ((1u << 8) | 0x1012) & 0xFFF);
        EXPECT_EQ(dropped->position.x, 5 * kWhole);
        EXPECT_EQ(dropped->position.y, 10 * kWhole);
        EXPECT_EQ(listed(1), 1) << "the enemy's icon went; the cap's own came";
        // The count of one is the same before and after the drop, so the head of the list is
        // compared to prove that the icon changed owner.
        EXPECT_EQ(stage_words().capIcons[1].head.get(), &lying->icon.view);
        EXPECT_EQ(e->cap, 1 | kCapOfPlayer);
        EXPECT_EQ(e->DropCap(&offset), e) << "bit 7 set: the enemy itself";
        EXPECT_EQ(made_count(kCapProfile), 1) << "and no second cap";
        e->cap = 1 | kCapDroppedAlternate;
        EXPECT_EQ(e->DropCap(&offset), e);
        // The third outcome: a new actor for a cap that is there, the enemy itself for one already
        // dropped or taken, and null for an enemy that has none.
        e->cap = kNoCap;
        EXPECT_EQ(e->DropCap(&offset), nullptr);
        EXPECT_EQ(made_count(kCapProfile), 1);
        game_player_count_set(0);
    });
}

TEST_F(CapEnemy, AHeldEnemyHandsItsCapToTheHolder) {
    enemy_world::on_low_stack([&] {
        Player* p = cap_player(0);
        enemy_world::player_seat(0) = p;
        game_player_count_set(1);
        closest_player_cache() = {};
        e->SetCap(2);
        // Being held is recorded in three places: the enemy's holder, the player's held object and
        // the grabbed flag. All three are set here, and the checks after the call follow each of
        // them over to the cap.
        e->holder = p;
        p->mHeldObj = e;
        e->actorFlags |= kEnemyGrabbed;
        EXPECT_EQ(e->HandCapToHolder(nullptr), 1);
        ASSERT_EQ(made_count(kCapProfile), 1);
        auto* cap = static_cast<dEnemyBase_c*>(made()[0].actor);
        EXPECT_EQ(cap->holder.get(), p);
        EXPECT_EQ(p->mHeldObj.get(), cap);
        EXPECT_TRUE(cap->actorFlags & kEnemyGrabbed);
        EXPECT_FALSE(e->actorFlags & kEnemyGrabbed);
        EXPECT_EQ(e->holder.get(), nullptr);
        EXPECT_EQ(listed(2), 2) << "not alternate: a new icon for its cap, beside the cap's own";
        EXPECT_EQ(e->HandCapToHolder(nullptr), 0) << "the cap is gone";
        game_player_count_set(0);
    });
}

}  // namespace
