// What the host reads and sets of a Player by its record: the scale shift of
// the file of the body model that draws the current character (the extra body
// while its form is on), the floor path byte the legacy boot sets and the
// path guard reads through its index, and the answers for no player.
#include <gtest/gtest.h>

#include <cstring>

#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/player/player_host_views.h"

namespace {

alignas(16) unsigned char g_record[sizeof(Player)];
alignas(16) unsigned char g_bodies[2][sizeof(ModelAnim)];
alignas(16) BmdHeader g_files[2];

Player* fresh_player() {
    std::memset(g_record, 0, sizeof g_record);
    std::memset(g_bodies, 0, sizeof g_bodies);
    return reinterpret_cast<Player*>(g_record);
}
ModelAnim* body_with_shift(int which, u32 shift) {
    auto* body = reinterpret_cast<ModelAnim*>(g_bodies[which]);
    g_files[which] = BmdHeader{};
    g_files[which].scale_shift = shift;
    body->data.file = reinterpret_cast<u8*>(&g_files[which]);
    return body;
}

TEST(PlayerHostViews, TheScaleShiftIsTheDrawingBodyModelsFiles) {
    Player* p = fresh_player();
    EXPECT_EQ(player_scale_shift(p), 0) << "no body model";
    const u32 own = p->BodyModelIndex(p->CurrentCharacter(), false);
    p->mBodyModels[own] = body_with_shift(0, 3);
    p->mBodyModels[4] = body_with_shift(1, 5);
    EXPECT_EQ(player_scale_shift(p), 3);
    p->mExtraBodyForm = 1;  // the extra body draws the player now
    EXPECT_EQ(player_scale_shift(p), 5);
    p->mBodyModels[4].raw = 0;
    EXPECT_EQ(player_scale_shift(p), 0) << "an empty slot";
    EXPECT_EQ(player_scale_shift(nullptr), 0);
}

TEST(PlayerHostViews, ThePathByteAndItsIndexAreTheFloorPathWord) {
    Player* p = fresh_player();
    p->mFloorPath = 6;
    player_path_byte_set(p, 0xFF);
    EXPECT_EQ(p->mFloorPath, 255);
    u8* index = player_floor_path_index(p);
    ASSERT_NE(index, nullptr);
    *index = 2;
    EXPECT_EQ(p->mFloorPath, 2);
    EXPECT_EQ(player_floor_path_index(nullptr), nullptr);
    player_path_byte_set(nullptr, 1);  // nothing to set
}

TEST(PlayerHostViews, TheScaleVectorIsTheRecordsWordsAt0x80) {
    Player* p = fresh_player();
    p->classVector = {4096, 2 * 4096, 12288};
    s32 scale[3] = {0, 0, 0};
    EXPECT_TRUE(player_scale_vector(p, scale));
    EXPECT_EQ(scale[0], 4096);
    EXPECT_EQ(scale[1], 2 * 4096);
    EXPECT_EQ(scale[2], 12288);
    EXPECT_FALSE(player_scale_vector(nullptr, scale));
}

TEST(PlayerHostViews, NoPlayerGivesNoViews) {
    PlayerFrameView frame{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(player_frame_view(nullptr, &frame));
    EXPECT_EQ(frame.state_word, 1u) << "left as it was";
    SelftestPlayerView self{};
    EXPECT_FALSE(selftest_player_view(nullptr, &self));
    player_speeds_set(nullptr, 1, 2);
    player_airborne_clear(nullptr);
    player_collision_checker_update(nullptr);
}

}  // namespace
