// The doors through the registry's rows and the frame: the kinds of the door
// kind table (a plain door, a star door, a key door with and without its
// key), the kinds refused (past the table, a bit past the save word), a
// door's opening to the far side, and the star doors of 12 and 80 stars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/actors/castle/door.h"
#include "src/actors/castle/star_door.h"
#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"
#include "tests/src/actors/castle/castle_world.h"
#include "test_wraps.h"

// The character voices the doors play, noted on their way to the game's own
// (the linker routes them here first).
struct Voice {
    u32 character, id;
    const fx32* at;
};
std::vector<Voice> g_voices;
extern "C" {
void REAL_Sound_PlayCharVoice(u32 character, u32 id, const fx32* at);
void WRAP_Sound_PlayCharVoice(u32 character, u32 id, const fx32* at) {
    g_voices.push_back({character, id, at});
    REAL_Sound_PlayCharVoice(character, id, at);
}
}

namespace {

using castle_world::kWhole;
using castle_world::player;
using castle_world::save_word;

constexpr u16 kFacingFromBehind = 0x8000;

struct Doors : castle_world::World {
    void SetUp() override {
        World::SetUp();
        castle_world::door_rows({
            row(-1, -1, 0, 50),  // 0: a plain door
            row(3, -1, 2, 51),   // 1: three stars, opened bit 2
            row(-1, 1, 3, 52),   // 2: a key door: key bit 1, opened bit 3
            row(5, -1, 17, 53),  // 3: a star door whose opened bit is past word 1
            row(-1, 31, 0, 54),  // 4: a key door whose key bit is past word 1
        });
    }
    static DoorKindRow row(s8 requirement, s8 key, s8 opened, s16 message) {
        return DoorKindRow{castle_world::model_file(), nullptr, requirement, key, opened, 0, message, 0};
    }
    // A door at the origin (it moves 75.0 sideways) joining areas 2 (pitch,
    // behind) and 3 (roll, in front), made while the player is far away.
    static Door* door(u32 kind) {
        player()->position = {0, 0, -3000 * kWhole};
        static const u16 rotation[3] = {2, 0, 3};
        return static_cast<Door*>(castle_world::spawn(kProfileDoor, kind << 16, {}, rotation));
    }
    // The player at the door from behind, facing through it, standing still.
    static void at_door(Player* p, fx32 x = 75 * kWhole) {
        p->position = {x, 0, -100 * kWhole};
        p->rotation[1] = kFacingFromBehind;
        castle_world::player_state(p, ST_WAIT);
        p->mStep = 0;
    }
};

TEST_F(Doors, TheKindTableDecidesWhatADoorAsks) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            u32 kind;
            int stars;
            u32 word1;
            DoorStateId state;       // after one frame at the door
            int player_state;
            int special_kind;        // when the player is in ST_SPECIAL
            s32 message;             // when the player talks
        };
        const Case cases[] = {
            {"a plain door opens", 0, 0, 0, kDoorOpening, ST_SPECIAL, 7, 0},
            {"too few stars: the message", 1, 2, 0, kDoorMessage, ST_TALK, 0, 51},
            {"enough stars: the star action", 1, 3, 0, kDoorStarUnlock, ST_SPECIAL, 14, 0},
            {"an opened star door opens", 1, 0, 0x8000u << 2, kDoorOpening, ST_SPECIAL, 7, 0},
            {"no key, no key found yet: message 23", 2, 0, 0, kDoorMessage, ST_TALK, 0, 23},
            {"no key, another key found: the row's message", 2, 0, 0x2, kDoorMessage, ST_TALK, 0, 52},
            {"the key: the key action", 2, 0, 0x2u << 1, kDoorKeyUnlock, ST_SPECIAL, 11, 0},
            {"unlocked: it opens", 2, 0, 0x100u << 3, kDoorOpening, ST_SPECIAL, 7, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts with the music idle: a talk of the case before
            // ducks it for a while.
            sound_entry_state().music_.duckTimer = 0;
            castle_world::give_stars(c.stars);
            save_word(1) = c.word1;
            Door* d = door(c.kind);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->StateId(), kDoorClosed);
            Player* p = player();
            at_door(p);
            castle_world::frames(1);
            EXPECT_EQ(d->StateId(), c.state);
            EXPECT_TRUE(p->IsInState(PlayerStateId(c.player_state)));
            if (c.player_state == ST_SPECIAL) EXPECT_EQ(p->mSpecialKind, c.special_kind);
            if (c.player_state == ST_TALK) EXPECT_EQ(p->mEventMessage, c.message);
            d->MarkForDestruction();
            castle_world::frames(1);
        }
    });
}

TEST_F(Doors, KindsPastTheTableOrWithBitsPastTheirWordAreRefused) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            u32 kind;
            const char* line;
        };
        const Case cases[] = {
            {5, "[door] kind 5 is past the door kind table (5 rows); not created\n"},
            {0xFFFF, "[door] kind 65535 is past the door kind table (5 rows); not created\n"},
            {3, "[door] kind 3: key bit -1 or opened bit 17 names no bit of its save word; not created\n"},
            {4, "[door] kind 4: key bit 31 or opened bit 0 names no bit of its save word; not created\n"},
        };
        for (const Case& c : cases) {
            testing::internal::CaptureStderr();
            Door* d = door(c.kind);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(d, nullptr) << c.kind;
            EXPECT_NE(err.find(c.line), std::string::npos) << err;
        }
        EXPECT_TRUE(castle_world::all(kProfileDoor).empty());
    });
}

TEST_F(Doors, TheKeyActionSpawnsTheKeyThenUnlocksOnce) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        save_word(1) = 0x2u << 1;
        Door* d = door(2);
        ASSERT_NE(d, nullptr);
        Player* p = player();
        at_door(p);
        castle_world::frames(1);
        ASSERT_EQ(d->StateId(), kDoorKeyUnlock);
        EXPECT_EQ(castle_world::made_count(282), 1) << "the KEY";
        p->mStep = 16;  // the key action runs
        castle_world::frames(3);
        EXPECT_EQ(d->StateId(), kDoorKeyUnlock);
        EXPECT_EQ(save_word(1) & (0x100u << 3), 0u);
        p->mStep = 0;  // the action is over
        castle_world::frames(1);
        EXPECT_EQ(d->StateId(), kDoorClosed);
        EXPECT_NE(save_word(1) & (0x100u << 3), 0u) << "unlocked";
        at_door(p);
        castle_world::frames(1);
        EXPECT_EQ(d->StateId(), kDoorOpening);
        EXPECT_EQ(castle_world::made_count(282), 1) << "no second key";
    });
}

TEST_F(Doors, ACharacterDoorFreesItsCharacterAfterItsOpening) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        // Kind 9: the first character door (key variant 1), its key bit 4.
        for (u32 k = castle_world::door_row_count(); k < 9; ++k) castle_world::door_row(k, row(-1, -1, 0, 60));
        castle_world::door_row(9, row(-1, 4, 5, 61));
        save_word(1) = 0x100u << 5;  // unlocked
        Door* d = door(9);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->keyVariant, 1);
        Player* p = player();
        p->mCharacter = 2;
        at_door(p);
        g_voices.clear();
        castle_world::frames(1);
        ASSERT_EQ(d->StateId(), kDoorCharacterOpening);
        int n = 0;
        while (d->StateId() != kDoorFinishing && n < 300) {
            castle_world::frames(1);
            ++n;
            // The door action again once the character-key sequence is over.
            if (d->StateId() == kDoorCharacterOpening) castle_world::player_state(p, ST_WAIT);
        }
        ASSERT_EQ(d->StateId(), kDoorFinishing) << "the opening of a character door ends in its finish";
        // The key door's voice near the opening's end: the current
        // character's voice 33, at the door.
        int door_voices = 0;
        for (const Voice& v : g_voices) {
            if (v.id != 33) continue;
            ++door_voices;
            EXPECT_EQ(v.character, p->CurrentCharacter());
            EXPECT_EQ(v.at, &d->cameraPosition.x);
        }
        EXPECT_EQ(door_voices, 1);
        EXPECT_EQ(save_word(2) & 1u, 0u) << "not yet";
        castle_world::player_state(p, ST_WAIT);
        n = 0;
        while (d->StateId() == kDoorFinishing && n < 300) {
            castle_world::frames(1);
            ++n;
        }
        EXPECT_EQ(d->StateId(), kDoorClosed);
        EXPECT_GE(n, 120) << "the jingle's 120 frames";
        EXPECT_NE(save_word(2) & 1u, 0u) << "the freed character's bit (key variant - 1)";
    });
}

TEST_F(Doors, TheOpeningPlaysItsAnimationAndSwitchesToTheFarSide) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        Door* d = door(0);
        ASSERT_NE(d, nullptr);
        castle_world::camera();
        for (bool behind : {true, false}) {
            SCOPED_TRACE(behind ? "from behind" : "from the front");
            Player* p = player();
            p->position = {75 * kWhole, 0, (behind ? -100 : 100) * kWhole};
            p->rotation[1] = behind ? kFacingFromBehind : 0;
            castle_world::player_state(p, ST_WAIT);
            p->area = 0;
            castle_world::camera()->mState = camera_state(7);
            castle_world::frames(1);
            ASSERT_EQ(d->StateId(), kDoorOpening);
            EXPECT_EQ(p->rotation[1], behind ? kFacingFromBehind : 0) << "facing through";
            EXPECT_EQ(castle_world::camera()->mFlags & 0xC00, 0xC00u) << "the camera's door bits";
            int n = 0;
            while (d->StateId() == kDoorOpening && n < 100) {
                castle_world::frames(1);
                ++n;
            }
            EXPECT_EQ(d->StateId(), kDoorClosed);
            EXPECT_GE(n, int(castle_world::kDoorFrames) - 2);
            EXPECT_LE(n, int(castle_world::kDoorFrames) + 1);
            EXPECT_EQ(p->area, behind ? 2 : 3) << "the far side";
            EXPECT_EQ(castle_world::camera()->mFlags & 0xC00, 0u);
            EXPECT_NE(castle_world::camera()->mFlags & 0x4, 0u) << "the camera's step after the door";
            EXPECT_EQ(castle_world::camera()->mState.get(), camera_state(0)) << "the camera's default target";
        }
    });
}

// The star doors: a table of 12, 30, 50 and 80 stars.
struct StarDoors : castle_world::World {
    static daStarGate_c* star_door(u32 kind) {
        player()->position = {0, 0, -3000 * kWhole};
        static const u16 rotation[3] = {2, 0, 3};
        return static_cast<daStarGate_c*>(castle_world::spawn(kProfileStarDoor, kind << 16, {}, rotation));
    }
    static void at_door(Player* p, u8 character, bool behind = true) {
        p->position = {0, 0, (behind ? -100 : 100) * kWhole};
        p->rotation[1] = behind ? kFacingFromBehind : 0;
        p->mCharacter = character;
        castle_world::player_state(p, ST_WAIT);
        p->mStep = 0;
    }
    static int frames_until(daStarGate_c* d, StarDoorStateId id, int most) {
        int n = 0;
        while (d->StateId() != id && n < most) {
            castle_world::frames(1);
            ++n;
        }
        return n;
    }
};

TEST_F(StarDoors, TwelveStarsFromElevenShowTheMessageFromTwelvePlayTheActionOnceAndOpen) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        daStarGate_c* d = star_door(0);
        ASSERT_NE(d, nullptr);
        Player* p = player();
        castle_world::give_stars(11);
        at_door(p, 0);
        castle_world::frames(1);
        EXPECT_EQ(d->StateId(), kStarDoorTalking);
        EXPECT_TRUE(p->IsInState(ST_TALK));
        EXPECT_EQ(p->mEventMessage, 28) << "the main character's message";

        // The talk ends and the player walks off: closed until the music is back.
        castle_world::player_state(p, ST_WAIT);
        p->position.z = -1000 * kWhole;
        frames_until(d, kStarDoorWait, 400);
        ASSERT_EQ(d->StateId(), kStarDoorWait);

        castle_world::give_stars(12);
        at_door(p, 0);
        castle_world::frames(1);
        ASSERT_EQ(d->StateId(), kStarDoorUnlocking);
        EXPECT_EQ(p->mSpecialKind, 14) << "the star action";
        p->mStep = 18;  // the action runs
        castle_world::frames(2);
        EXPECT_EQ(d->StateId(), kStarDoorUnlocking);
        EXPECT_EQ(save_word(1) & (0x8000u << 5), 0u);
        p->mStep = 0;
        castle_world::frames(1);
        EXPECT_NE(save_word(1) & (0x8000u << 5), 0u) << "unlocked";
        EXPECT_EQ(d->StateId(), kStarDoorOpenClose);
        EXPECT_EQ(p->mSpecialKind, 7) << "the door action";
        p->area = 0;
        frames_until(d, kStarDoorWait, 200);
        ASSERT_EQ(d->StateId(), kStarDoorWait);
        EXPECT_EQ(p->area, 2) << "the far side of a player from behind";

        // Unlocked: it opens without the action, for another character too.
        at_door(p, 2);
        castle_world::frames(1);
        EXPECT_EQ(d->StateId(), kStarDoorOpenClose);
        EXPECT_EQ(p->mSpecialKind, 7);
    });
}

TEST_F(StarDoors, OtherCharactersGetTheirMessageAndTheEightyStarDoorOpensFromBehind) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        castle_world::give_stars(90);
        daStarGate_c* d = star_door(1);
        ASSERT_NE(d, nullptr);
        Player* p = player();
        at_door(p, 1);
        castle_world::frames(1);
        EXPECT_EQ(d->StateId(), kStarDoorTalking);
        EXPECT_EQ(p->mEventMessage, 38) << "the others' message, stars or not";
        d->MarkForDestruction();
        castle_world::frames(1);

        daStarGate_c* last = star_door(3);
        ASSERT_NE(last, nullptr);
        castle_world::give_stars(0);
        at_door(p, 2, true);
        castle_world::frames(1);
        EXPECT_EQ(last->StateId(), kStarDoorOpenClose) << "from behind, for anyone";
    });
}

TEST_F(StarDoors, AKindPastTheTableIsRefused) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        testing::internal::CaptureStderr();
        daStarGate_c* d = star_door(4);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d, nullptr);
        EXPECT_NE(err.find("[star door] kind 4 is past the star door table (4 rows); not created\n"), std::string::npos)
            << err;
    });
}

}  // namespace
