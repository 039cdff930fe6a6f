// The Player's small host helpers: the standing-still test at its edges and
// the height a bone gives under a model matrix; the published flag bytes take
// a whole flag record and nothing past it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_event_services.h"
#include "src/player/player_files.h"
#include "src/player/player_host_helpers.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "src/save/save_data_services.h"

namespace {

struct HelperPlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
HelperPlayerBlock g_helper_block;

TEST(PublishedFlagBytes, EveryByteOfAFlagRecordAndNoneBeyond) {
    u32 count = 0;
    u8* bytes = game_flag_bytes(&count);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(count, kPlayerRecordBytes) << "what a console publishes becomes a whole record on the others";
    u8 saved[kPlayerRecordBytes];
    std::memcpy(saved, bytes, sizeof saved);
    std::memset(bytes, 0, count);
    // The control mode (byte 4), the flight forms (byte 16) and the last byte.
    for (int index : {0, 4, 16, 35}) {
        EXPECT_EQ(SetGlobalFlagByte(index, u8(0xA0 + index)), index);
        EXPECT_EQ(bytes[index], u8(0xA0 + index)) << index;
    }
    u8 before[kPlayerRecordBytes];
    std::memcpy(before, bytes, sizeof before);
    for (int index : {-1, 36, 1000}) {
        EXPECT_EQ(SetGlobalFlagByte(index, 0xEE), index);
        EXPECT_EQ(std::memcmp(bytes, before, sizeof before), 0) << "index " << index << " writes nothing";
    }
    std::memcpy(bytes, saved, sizeof saved);
}

TEST(StandingStill, OnTheGroundUnderControlAndSlowerThanOne) {
    struct Case {
        const char* what;
        fx32 speed;
        u8 airborne, no_control, giant;
        bool still;
    };
    const Case cases[] = {
        {"at rest", 0, 0, 0, 0, true},
        {"just below 1.0", 4095, 0, 0, 0, true},
        {"just below 1.0 backwards", -4095, 0, 0, 0, true},
        {"exactly 1.0", 4096, 0, 0, 0, false},
        {"exactly -1.0", -4096, 0, 0, 0, false},
        {"in the air", 0, 1, 0, 0, false},
        {"under no control", 0, 0, 1, 0, false},
        {"in the giant form", 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&g_helper_block, 0, sizeof g_helper_block);
        auto* p = reinterpret_cast<Player*>(&g_helper_block);
        p->horzSpeed = c.speed;
        p->mAirborne = c.airborne;
        p->mIsNoControl = c.no_control;
        p->mGiantForm = c.giant;
        EXPECT_EQ(player_is_standing_still(p), c.still);
    }
    EXPECT_FALSE(player_is_standing_still(nullptr));
}

TEST(MatrixRowHeight, TheBonesYUnderTheMatrixAndTheScale) {
    struct Case {
        const char* what;
        Matrix4x3 m;
        fx32 bone[3];
        fx32 scale;
        s32 y;
    };
    const Case cases[] = {
        {"identity, twice the size, raised by 5.0",
         {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 5 * 4096, 0}}},
         {3 * 4096, 10 * 4096, 7 * 4096},
         2 * 4096,
         25 * 4096},
        {"a quarter turn about x: z goes up",
         {{{4096, 0, 0}, {0, 0, 4096}, {0, -4096, 0}, {0, 0, 0}}},
         {0, 10 * 4096, 3 * 4096},
         4096,
         -3 * 4096},
        {"half size, a bone of x only under a tilt",
         {{{2048, 2048, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 4096, 0}}},
         {8 * 4096, 0, 0},
         2048,
         2 * 4096 + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(matrix_row_height(&c.m, c.bone, c.scale), c.y);
    }
}

}  // namespace

// A file reference made over a used one starts fresh: no reference, no data,
// the file id given (ids above 0x7FFF pass as they are).
TEST(FileRefMake, BuildsAFreshReferenceToTheFile) {
    static u8 data[4];
    for (u32 id : {0x8000u, 0x9A0Fu, 0xFFFFu}) {
        SCOPED_TRACE(id);
        SharedFilePtr ref{};
        ref.data = data;
        ref.ref_count = 3;
        ref.file_id = 0x1234;
        EXPECT_EQ(FileRef::Make(&ref, id), &ref);
        EXPECT_EQ(ref.data.get(), nullptr);
        EXPECT_EQ(ref.ref_count, 0);
        EXPECT_EQ(ref.file_id, u16(id));
    }
}

// The character byte is the player table's own; the session byte is the game
// mode's.

// The player slot's bit of the second flag word: 0x8000000 shifted by the
// current slot, only when the character and session bytes allow it; a slot
// past 4 marks nothing; the word's other bits stay.
TEST(MarkPlayerBit, MarksTheSlotsBitWhenTheCharacterAndSessionAllow) {
    const struct {
        const char* name;
        u8 character, session;
        int slot;
        u32 before, after;
    } rows[] = {
        {"slot 0", 0, 0, 0, 0, 0x8000000},
        {"slot 3", 2, 0, 3, 0, 0x40000000},
        {"slot 4, the top bit", 0, 2, 4, 0, 0x80000000},
        {"slot 5 is past the word", 0, 0, 5, 0x11, 0x11},
        {"other bits stay", 1, 0, 1, 0x8000001, 0x18000001},
        {"character byte 3", 3, 0, 0, 0x5, 0x5},
        {"session byte 1", 0, 1, 0, 0x5, 0x5},
    };
    const int saved_slot = game_current_player_index();
    s32* word = game_second_flag_word_ref();
    ASSERT_NE(word, nullptr);
    std::memset(&g_helper_block, 0, sizeof g_helper_block);
    auto* p = reinterpret_cast<Player*>(&g_helper_block);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        game_current_character_byte_set(r.character);
        game_mode_set(r.session);
        game_current_player_index_set(r.slot);
        *word = s32(r.before);
        p->MarkPlayerBit();
        EXPECT_EQ(u32(*word), r.after);
        EXPECT_EQ(u32(game_second_flag_word()), r.after);
    }
    *word = 0;
    game_current_character_byte_set(0);
    game_mode_set(0);
    game_current_player_index_set(saved_slot);
}
