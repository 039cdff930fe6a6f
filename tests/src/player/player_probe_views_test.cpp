// What the host camera modes, the brick blocks, the small game routines, the
// enemies and the frame probes read of a Player by its record: its facing
// and look test, the kind of the attack its cylinder carries, its entrance
// bytes, where it keeps the action parameter the enemies set, and the
// collision, surface, swing, bounce and animation views; and the answers for
// no player.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/boot/small_game_routines_services.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/brick_block.h"
#include "src/player/player.h"
#include "src/g3d/g3.h"
#include "src/player/player_host_views.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "tests/support/game_data_fixture.h"

namespace {

// Raw bytes serve as the Player, so no constructor runs and a test sees only zeros and the fields
// it sets itself.
alignas(16) unsigned char g_probe_record[sizeof(Player)];
alignas(16) unsigned char g_probe_body[sizeof(ModelAnim)];
alignas(16) ModelBone g_probe_bone;

// Every call hands out the same storage wiped clean, so a pointer from an earlier call sees the
// new, empty player. The body buffer is wiped as well, but g_probe_bone is not.
Player* fresh_probe_player() {
    std::memset(g_probe_record, 0, sizeof g_probe_record);
    std::memset(g_probe_body, 0, sizeof g_probe_body);
    return reinterpret_cast<Player*>(g_probe_record);
}

TEST(PlayerProbeViews, TheFacingIsTheRotationsYAndLookingNeedsStandingStill) {
    struct Case {
        const char* what;
        u16 yaw;
        fx32 speed;
        u8 airborne;
        bool can_look;
    };
    // Each refused case breaks just one condition, speed or being airborne. Speeds have 12
    // fraction bits, so 4096 is 1.0, and a full turn is 0x10000, which makes 0x4000 a quarter.
    const Case cases[] = {
        {"standing, facing a quarter turn", 0x4000, 0, 0, true},
        {"walking at 1.0", 0x8000, 4096, 0, false},
        {"in the air", 0xFFFF, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = fresh_probe_player();
        p->rotation[1] = c.yaw;
        p->rotation[0] = 0x1234;  // the pitch is not the facing
        p->horzSpeed = c.speed;
        p->mAirborne = c.airborne;
        // The angle must come back unsigned: 0x8000 returned as a signed 16-bit number would be
        // -32768 and not match.
        EXPECT_EQ(player_facing_angle(p), c.yaw);
        EXPECT_EQ(player_can_look(p), c.can_look);
    }
}

TEST(PlayerProbeViews, TheAttackKindFollowsTheAttackCylindersBits) {
    struct Case {
        const char* what;
        u32 kind_bits;
        u8 combo_step;
        u8 attack_kind;
    };
    // Bit 0x2 is set in every attack and does not decide the kind. The crouch kick, slide kick and
    // ground pound have combo step 0 like the first punch yet give 3, so the step alone is not
    // enough: 0x40 with step 0 gives 0, with step 1 gives 1. Kind 3 covers whatever is not one of
    // the three combo blows, no attack included.
    const Case cases[] = {
        {"the first punch", 0x40 | 0x2, 0, 0},
        {"the second punch", 0x40 | 0x2, 1, 1},
        {"the kick", 0x80 | 0x2, 2, 2},
        {"the giant's kick", 0x80 | 0x10 | 0x2, 2, 2},
        {"the crouch kick", 0x100 | 0x2, 0, 3},
        {"the slide kick", 0x200 | 0x2, 0, 3},
        {"the ground pound", 0x20 | 0x2, 0, 3},
        {"no attack", 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = fresh_probe_player();
        p->mAttackCyl.kind = c.kind_bits;
        p->mComboStep = c.combo_step;
        EXPECT_EQ(player_attack_kind(p), c.attack_kind);
    }
}

TEST(PlayerProbeViews, TheStepBytesAreTheEntranceKindSubStepAndStateFlag) {
    Player* p = fresh_probe_player();
    // Four different values show up any mix-up of fields. The names shift by one: the view's mode
    // is mStep and its step is mSubStep. mPhase is set only to prove that it stays out.
    p->mStep = 11, p->mSubStep = 4, p->mEventFlag = 1, p->mPhase = 9;
    const PlayerStepBytes b = player_step_bytes(p);
    EXPECT_EQ(b.mode, 11);
    EXPECT_EQ(b.step, 4);
    EXPECT_EQ(b.flag, 1);
}

// The step table is the entrance's seven sub-step pairs; a binding of fewer
// pairs is no table, since its reader takes all seven.
TEST(PlayerProbeViews, TheStepTableIsTheEntrancesSevenSubStepPairs) {
    StateMemberFn seven[7], six[6];
    // The function words are 8 apart so that no two pairs look alike; the last is 0x020c7000 + 48
    // = 0x020c7030. They are compared and never called.
    for (u32 i = 0; i < 7; ++i) seven[i] = {0x020c7000 + 8 * i, 0};
    for (u32 i = 0; i < 6; ++i) six[i] = {0x020c7000 + 8 * i, 0};
    {
        TestGameData data;
        data.bind("player.entrance_steps", seven);
        const u32* table = player_step_table();
        ASSERT_NE(table, nullptr);
        // The table is read as flat words, two to a pair: pair 6 is words 12 and 13.
        for (u32 i = 0; i < 7; ++i) {
            EXPECT_EQ(table[2 * i], seven[i].function) << i;
            EXPECT_EQ(table[2 * i + 1], 0u) << i;
        }
    }
    {
        // A second TestGameData in its own block, so the object that bound seven pairs is gone
        // before six are bound under the same name.
        TestGameData data;
        data.bind("player.entrance_steps", six);
        EXPECT_EQ(player_step_table(), nullptr) << "six pairs";
    }
}

TEST(PlayerProbeViews, TheActionParameterLandsInTheNextEggsKindByte) {
    struct Case {
        u32 n, first, second;
        u8 byte;
    };
    // The number sits from bit 2 up, the second flag in bit 6 and the first in bit 7. So 5 with
    // the second flag gives 0x14 | 0x40 = 0x54, and 17 with both flags must give the same byte as
    // 1 would, 0xC4.
    const Case cases[] = {{3, 0, 0, 3 << 2}, {5, 0, 1, (5 << 2) | 0x40}, {0, 1, 0, 0x80}, {17, 1, 1, (1 << 2) | 0xC0}};
    for (const Case& c : cases) {
        Player* p = fresh_probe_player();
        // The byte is both returned and stored, and the two must agree.
        EXPECT_EQ(Player_SetActionParam(p, c.n, c.first, c.second), c.byte);
        EXPECT_EQ(p->mEggKind, c.byte) << "the egg the next spit lays carries it";
    }
}

TEST(PlayerProbeViews, TheCollisionViewIsTheBodyCylinderSpeedAndWallChecker) {
    Player* p = fresh_probe_player();
    p->mBodyCyl.kind = 0x11, p->mBodyCyl.mask = 0x22, p->mBodyCyl.hitFlags = 0x33, p->mBodyCyl.hitOwnerId = 44;
    p->mBodyCyl.radius = 40 * 4096, p->mBodyCyl.height = 150 * 4096;
    p->velocity = {1, -2, 3};
    p->mWallCheck.state = 0x55;
    p->mWallCheck.sphere.query = 0x6;
    p->mWallNormal = {-4096, 0, 7};
    PlayerCollisionView v{};
    ASSERT_TRUE(player_collision_view(p, &v));
    const u32 slots[4] = {0x11, 0x22, 0x33, 44};
    // The wall words are the checker's state, its sphere's query, then the normal's x and z; y is
    // left out. A negative x comes through as its unsigned bit pattern.
    const u32 wall[4] = {0x55, 0x6, u32(-4096), 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v.slots[i], slots[i]) << i;
        EXPECT_EQ(v.wall[i], wall[i]) << i;
    }
    EXPECT_EQ(v.radius, 40 * 4096);
    EXPECT_EQ(v.height, 150 * 4096);
    EXPECT_EQ(v.speed[0], 1);
    EXPECT_EQ(v.speed[1], -2);
    EXPECT_EQ(v.speed[2], 3);
}

TEST(PlayerProbeViews, TheSurfaceViewPutsTheFloorsAttributeWordBackTogether) {
    struct Case {
        const char* what;
        u8 contacts;
        s32 kind, attr15, slope, attr6, sound;
        s32 water_y;
        u8 in_water;
        u32 word;
        bool on_ground, water;
    };
    // The word holds the sound in bits 0 to 4, attr6 in 6 to 11, the slope in 12 to 14, attr15 in
    // 15 to 18 and the kind in 19 to 23. Bit 5 belongs to no field, which is why all fields at
    // their top give 0xFFFFDF and not 0xFFFFFF. The death plane, kind 5 and slope 2, gives
    // 0x280000 | 0x2000 = 0x282000.
    const Case cases[] = {
        {"a plain floor, no water", kBgGround, 0, 0, 0, 0, 3, kNoHeight, 0, 3, true, false},
        {"every field at its top", kBgGround, 31, 15, 7, 63, 31, kNoHeight, 0, 0xFFFFDF, true, false},
        {"a death plane", kBgGround, 5, 0, 2, 0, 0, kNoHeight, 0, (5u << 19) | (2u << 12), true, false},
        {"in the air over water", 0, 0, 0, 0, 0, 0, 80 * 4096, 0, 0, false, true},
        {"in the water", kBgWall, 0, 0, 0, 0, 0, 80 * 4096, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = fresh_probe_player();
        p->mBgContacts = c.contacts;
        p->mFloorKind = c.kind, p->mFloorAttr15 = c.attr15, p->mSlopeClass = c.slope;
        p->mFloorAttr6 = c.attr6, p->mFloorSound = c.sound;
        p->mGroundY = -12 * 4096;
        p->mWaterY = c.water_y;
        p->mInWater = c.in_water;
        PlayerSurfaceView v{};
        ASSERT_TRUE(player_surface_view(p, &v));
        // Only ground contact counts: the case touching a wall is not on the ground.
        EXPECT_EQ(v.on_ground, c.on_ground);
        EXPECT_EQ(v.floor_kind, c.word);
        EXPECT_EQ(v.floor_y, -12 * 4096);
        EXPECT_EQ(v.water, c.water);
        // kNoHeight is not passed on; without water the height reads 0. Since 0 could also be a
        // real height, a reader must look at the water flag first.
        EXPECT_EQ(v.water_y, c.water ? c.water_y : 0);
        EXPECT_EQ(v.in_water, c.in_water != 0);
    }
}

TEST(PlayerProbeViews, TheSwingAndBounceViewsReadTheStateAndTheScale) {
    Player* p = fresh_probe_player();
    p->mStep = 2;
    p->mTurnRate = -3000;
    // Only y differs, so a view that took the scale from x or z would give 4096 instead of 2048.
    p->classVector = {4096, 2048, 4096};
    u32 step = 0;
    // Starts as true so that the false expected below has to be written by the call.
    bool pinned = true;
    s32 speed = 0;
    ASSERT_TRUE(player_swing_view(p, &step, &pinned, &speed));
    EXPECT_EQ(step, 2u);
    EXPECT_FALSE(pinned) << "no player is held";
    EXPECT_EQ(speed, -3000);
    // Being pinned follows from this pointer being set; the body buffer merely lends an address
    // that is not null.
    p->mCarriedPlayer = reinterpret_cast<Player*>(g_probe_body);
    ASSERT_TRUE(player_swing_view(p, &step, &pinned, &speed));
    EXPECT_TRUE(pinned) << "a held player is still pinned";
    s32 scale = 0;
    ASSERT_TRUE(player_bounce_view(p, &step, &scale));
    EXPECT_EQ(step, 2u);
    EXPECT_EQ(scale, 2048);
}

TEST(PlayerProbeViews, TheAnimationViewReadsTheDrawingBodyAndItsFirstBone) {
    Player* p = fresh_probe_player();
    p->mTimer = 7;
    p->velocity.y = -5 * 4096;
    p->mAirborne = 1;
    PlayerAnimProbeView v{};
    // A missing body model does not make the view fail: the state fields are still filled and the
    // length stays 0.
    ASSERT_TRUE(player_anim_probe_view(p, &v));
    EXPECT_EQ(v.state_frame, 7);
    EXPECT_EQ(v.vertical_speed, -5 * 4096);
    EXPECT_TRUE(v.airborne);
    EXPECT_EQ(v.anim_length, 0u) << "no body model";
    auto* body = reinterpret_cast<ModelAnim*>(g_probe_body);
    // The length is kept above 12 low bits and comes out as the whole number 40, while the current
    // frame, 12.5 here, is handed over still in fixed point.
    body->anim.count_mode = 40u << 12;
    body->anim.frame = 12 * 4096 + 2048;
    g_probe_bone = ModelBone{};
    g_probe_bone.rotation[0] = 0x100, g_probe_bone.rotation[1] = 0xC000, g_probe_bone.rotation[2] = 3;
    body->data.bones = &g_probe_bone;
    // The slot is worked out from the player's current character, so the body lies where the view
    // looks for it.
    p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)] = body;
    ASSERT_TRUE(player_anim_probe_view(p, &v));
    EXPECT_EQ(v.anim_frame, 12 * 4096 + 2048);
    EXPECT_EQ(v.anim_length, 40u);
    EXPECT_EQ(v.bone_rotation[0], 0x100);
    // Bone angles come out signed: 0xC000 reads as -16384.
    EXPECT_EQ(v.bone_rotation[1], s16(0xC000));
    EXPECT_EQ(v.bone_rotation[2], 3);
}

TEST(PlayerProbeViews, TheClipLineIsTheClippersRangeAndTheLocalPlayersPlace) {
    // The player's actor and the clipper belong to the whole game, so both are saved before the
    // test changes them.
    const int local = GetLocalPlayerIndex();
    void* const before = game_player_actor(local);
    SelftestClipView v{};
    game_player_actor_set(local, nullptr);
    EXPECT_FALSE(selftest_clip_view(&v)) << "no local player";
    Player* p = fresh_probe_player();
    p->position = {10 * 4096, -20 * 4096, 30 * 4096};
    game_player_actor_set(local, p);
    // A reference to the shared clipper, so the near and far set below are what the view reads;
    // the copy beside it keeps the old values.
    Frustum& clipper = global_frustum();
    const Frustum saved = clipper;
    clipper.near = 4096, clipper.far = 5000 * 4096;
    ASSERT_TRUE(selftest_clip_view(&v));
    EXPECT_EQ(v.min_z, 4096);
    EXPECT_EQ(v.max_z, 5000 * 4096);
    EXPECT_EQ(v.p0[0], 10 * 4096);
    EXPECT_EQ(v.p0[1], -20 * 4096);
    EXPECT_EQ(v.p0[2], 30 * 4096);
    clipper = saved;
    // Otherwise the local player's actor would go on pointing at this file's test record in later
    // tests.
    game_player_actor_set(local, before);
}

TEST(PlayerProbeViews, NoPlayerGivesNoViews) {
    PlayerCollisionView c{};
    PlayerSurfaceView s{};
    PlayerAnimProbeView a{};
    u32 step = 0;
    bool pinned = false;
    s32 value = 0;
    EXPECT_FALSE(player_collision_view(nullptr, &c));
    EXPECT_FALSE(player_surface_view(nullptr, &s));
    EXPECT_FALSE(player_anim_probe_view(nullptr, &a));
    EXPECT_FALSE(player_swing_view(nullptr, &step, &pinned, &value));
    EXPECT_FALSE(player_bounce_view(nullptr, &step, &value));
    // Zero is also a real facing, so the angle alone does not tell a caller that there was no
    // player.
    EXPECT_EQ(player_facing_angle(nullptr), 0);
    EXPECT_FALSE(player_can_look(nullptr));
    // The same 3 as for a player who is not attacking.
    EXPECT_EQ(player_attack_kind(nullptr), 3);
    // Null here, so a caller has to check the address before writing through it.
    EXPECT_EQ(player_action_param_byte(nullptr), nullptr);
    const PlayerStepBytes b = player_step_bytes(nullptr);
    EXPECT_EQ(b.mode + b.step + b.flag, 0);
    player_hit_death_plane(nullptr);  // nothing to kill
}

}  // namespace
