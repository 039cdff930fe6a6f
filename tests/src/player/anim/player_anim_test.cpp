// The Player's animation change and advance over synthetic animation and
// texture-sequence tables: the same number keeps running, another restarts
// (also on the same file), the references follow the rows, versus play refuses
// the numbers outside its set (and the next frame asks for ST_RESPAWN), a
// number past the table is a hole, the character change starts both bodies,
// damaged files with no frames play without a trap; the body-model choices and
// the per-character factors as rounded Fix12 products.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "hosting/states/player_state_cells.h"
#include "src/actors/common/shared_routines.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_files.h"
#include "src/player/player_services.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/player_states.h"
#include "tests/support/player_tables.h"

// ---- The game's data for the Player: synthetic tables ----

namespace {
// The current player's controller record, where the game reads it: its game
// record in the player table.
ControllerRecord& pad() {
    return *reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(game_current_player_index()));
}
constexpr u32 kRows = 256;
// The animation file and texture-sequence tables and the per-character
// tables, bound for the whole program as the cartridge binds them; the
// records a test makes (one reference each held by the test).
P32<SharedFilePtr> g_anim_table[kRows * 4];
P32<SharedFilePtr> g_texseq_table[25 * 4];
TestCharacterTables g_tables;
struct BoundTables {
    TestGameData data;
    BoundTables() {
        g_tables.bind(data);
        data.bind("player.anim_files", g_anim_table).bind("player.texseq_files", g_texseq_table);
    }
} g_bound_tables;
SharedFilePtr g_records[512];
u32 g_record_count;
}  // namespace

namespace {

using modeltest::ModelTest;

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_block;

// A texture sequence of `frames` frames for the synthetic model.
std::vector<u8> btp(u16 frames) {
    std::vector<u8> b(0x24, 0);
    auto put16 = [&](u32 at, u32 v) { std::memcpy(&b[at], &v, 2); };
    auto put32 = [&](u32 at, u32 v) { std::memcpy(&b[at], &v, 4); };
    auto str = [&](const char* s) {
        const u32 at = u32(b.size());
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return at;
    };
    const u32 n_direct = str("pic_direct"), n_mat = str("direct");
    while (b.size() % 4) b.push_back(0);
    const u32 textures = u32(b.size());
    b.resize(b.size() + 8, 0);
    put32(textures + 4, n_direct);
    const u32 list = u32(b.size());
    b.resize(b.size() + 4, 0);
    const u32 materials = u32(b.size());
    b.resize(b.size() + 12, 0);
    put16(materials, 0xFFFF);
    put32(materials + 4, n_mat);
    put16(materials + 8, 1);
    put16(0, frames);
    put16(2, 1);
    put32(4, textures);
    put32(0x10, list);
    put32(0x14, list);
    put32(0x18, list);
    put16(0x1C, 1);
    put32(0x20, materials);
    return b;
}

class PlayerAnim : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        std::memset(g_anim_table, 0, sizeof g_anim_table);
        std::memset(g_texseq_table, 0, sizeof g_texseq_table);
        std::memset(&g_tables, 0, sizeof g_tables);
        game_current_player_index_set(0);
        std::memset(&pad(), 0, sizeof(ControllerRecord));
        game_mode_set(0);
        g_record_count = 0;
        std::memset(&g_block, 0, sizeof g_block);
        p = new (&g_block) Player();
        model_file = load_bmd(synthetic_model::bmd());
        for (int c = 0; c < 5; ++c) {
            ModelAnim* m = static_cast<ModelAnim*>(Memory::AllocFromHeap(sizeof(ModelAnim), 4, nullptr));
            m->ModelAnim::Construct();
            ASSERT_EQ(m->ModelAnim::DoSetFile(model_file, 0, -1), 1);
            p->mBodyModels[c] = m;
        }
    }
    void TearDown() override {
        for (int c = 0; c < 5; ++c) p->mBodyModels[c].get()->ModelAnim::Destroy();
        p->~Player();
        ModelTest::TearDown();
    }
    // A resident record (one reference held by the test) of a checked file.
    SharedFilePtr* record(void* data) {
        EXPECT_LT(g_record_count, std::size(g_records));
        SharedFilePtr* r = &g_records[g_record_count++ % std::size(g_records)];
        SharedFilePtr::Construct(r, 0x8000);
        r->data = data;
        r->ref_count = 1;
        return r;
    }
    SharedFilePtr* anim_record(int frames) { return record(load_bca(synthetic_model::bca(frames, 64, 0, 16))); }
    SharedFilePtr* seq_record(u16 frames) {
        void* seq = heap_copy(btp(frames));
        EXPECT_TRUE(btp_relocate_checked(seq, file_extent(seq), "the sequence"));
        return record(seq);
    }
    // Fills a whole row of the animation table with one file per character.
    void fill_row(s32 anim, int frames = 10) {
        for (u32 c = 0; c < 4; ++c) g_anim_table[anim * 4 + c] = anim_record(frames);
    }
    ModelAnim* body(u32 c) { return p->mBodyModels[c].get(); }
    Player* p = nullptr;
    void* model_file = nullptr;
};

TEST_F(PlayerAnim, TheSameNumberRunsOnAndAnotherRestartsAlsoOnTheSameFile) {
    p->param = kBrusk;
    fill_row(5);
    fill_row(6);
    g_anim_table[7 * 4 + kBrusk] = g_anim_table[6 * 4 + kBrusk];  // rows 6 and 7 name one file
    p->SetAnim(5, 0, 4096, 2);
    EXPECT_EQ(p->mAnimRow, 20);
    EXPECT_EQ(body(kBrusk)->bca.get(), g_anim_table[5 * 4 + kBrusk]->data.get());
    EXPECT_EQ(body(kBrusk)->anim.frame, 2 << 12);
    EXPECT_EQ(body(kBrusk)->anim.GetFrameCount(), 10);
    p->AdvanceAnim();
    p->AdvanceAnim();
    struct Case {
        s32 anim;
        u32 flags;
        fx32 speed;
        u32 start;
        fx32 frame;  // after the change
        u32 mode;
    };
    const Case cases[] = {
        {5, kAnimHold, 8192, 7, 4 << 12, kAnimHold},  // the same number: runs on, mode and speed replaced
        {6, 0, 4096, 3, 3 << 12, 0},                  // another number: from its start frame
        {7, 0, 2048, 1, 1 << 12, 0},                  // another number on the same file: restarts too
        {7, kAnimHold, 4096, 9, 1 << 12, kAnimHold},  // and that one again: runs on
    };
    for (const Case& c : cases) {
        p->SetAnim(c.anim, c.flags, c.speed, c.start);
        EXPECT_EQ(body(kBrusk)->anim.frame, c.frame) << "animation " << c.anim;
        EXPECT_EQ(body(kBrusk)->anim.GetFlags(), c.mode) << "animation " << c.anim;
        EXPECT_EQ(body(kBrusk)->anim.speed, c.speed) << "animation " << c.anim;
        EXPECT_EQ(p->mAnimRow, c.anim * 4);
    }
    // One reference each on what was taken last; the rows left hold only the
    // test's own.
    EXPECT_EQ(g_anim_table[5 * 4 + kBrusk]->ref_count, 1);
    EXPECT_EQ(g_anim_table[6 * 4 + kBrusk]->ref_count, 2) << "row 7 names row 6's file";
    EXPECT_EQ(g_anim_table[5 * 4 + kPello]->ref_count, 1) << "only the current character's column";
    EXPECT_TRUE(p->IsPlayingAnim(7));
    EXPECT_TRUE(p->IsPlayingAnim(6)) << "the same file";
    EXPECT_FALSE(p->IsPlayingAnim(5));
}

// The two animation pairs the shared actor routines ask about: 67 or 64, and
// 24 or 139, each on its own file.
TEST_F(PlayerAnim, TheTwoAnimationPairs) {
    p->param = kBrusk;
    for (s32 anim : {5, 24, 64, 67, 139}) fill_row(anim);
    struct Case {
        s32 anim;
        bool a, b;
    };
    const Case cases[] = {{5, false, false}, {64, true, false}, {67, true, false}, {24, false, true}, {139, false, true}};
    for (const Case& c : cases) {
        p->SetAnim(c.anim, 0, 4096, 0);
        EXPECT_EQ(Player_IsPlayingAnimPairA(p), c.a) << "animation " << c.anim;
        EXPECT_EQ(Player_IsPlayingAnimPairB(p), c.b) << "animation " << c.anim;
    }
}

TEST_F(PlayerAnim, TheTextureSequenceFollowsTheAnimation) {
    p->param = kGarro;
    SharedFilePtr* rows[25];
    for (int r = 0; r < 25; ++r) g_texseq_table[r * 4 + kGarro] = rows[r] = seq_record(4);
    struct Case {
        s32 anim;
        int row;
        u32 mode;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, kAnimHold}, {23, 23, 0}, {24, 24, 0}, {30, 24, 0}, {193, 24, 0}};
    for (const Case& c : cases) {
        p->SetAnim(c.anim, 0, 4096, 0);
        EXPECT_EQ(p->mTexSeqs[kGarro].file.get(), rows[c.row]->data.get()) << "animation " << c.anim;
        EXPECT_EQ(p->mTexSeqs[kGarro].anim.GetFlags(), c.mode) << "animation " << c.anim;
    }
    // 30 and 193 share row 24: the sequence ran on from 24 (frame kept).
    p->SetAnim(24, 0, 4096, 0);
    p->AdvanceAnim();
    p->SetAnim(40, 0, 4096, 0);
    EXPECT_EQ(p->mTexSeqs[kGarro].anim.frame, 1 << 12);
}

TEST_F(PlayerAnim, VersusRefusesTheNumbersOutsideItsSet) {
    game_mode_set(1);
    p->param = kPello;
    for (s32 a : {16, 17, 113, 114}) fill_row(a);
    struct Case {
        s32 anim;
        bool refused;
    };
    for (const Case& c : {Case{16, true}, Case{114, true}, Case{17, false}, Case{113, false}}) {
        p->mStateFlags = 0;
        const s32 row_before = p->mAnimRow;
        p->SetAnim(c.anim, 0, 4096, 0);
        EXPECT_EQ((p->mStateFlags & kStateFlagVersusAnim) != 0, c.refused) << "animation " << c.anim;
        EXPECT_EQ(p->mAnimRow, c.refused ? row_before : c.anim * 4) << "animation " << c.anim;
    }
    EXPECT_EQ(g_anim_table[16 * 4]->ref_count, 1) << "nothing taken for a refused number";
    EXPECT_EQ(g_anim_table[114 * 4]->ref_count, 1);
}

TEST_F(PlayerAnim, ANumberPastTheTableIsAHole) {
    p->param = kDinnet;
    fill_row(3);
    p->SetAnim(3, 0, 4096, 0);
    for (s32 a : {256, 300, -1}) {
        testing::internal::CaptureStderr();
        p->SetAnim(a, 0, 4096, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "  [anim] LoadFile on NULL fileptr (table hole)\n")
            << "animation " << a;
        EXPECT_EQ(body(kDinnet)->bca.get(), nullptr);
    }
    EXPECT_EQ(g_anim_table[3 * 4 + kDinnet]->ref_count, 1) << "row 3's reference was given back";
    // Back from past the table: nothing to give back, row 3 taken again.
    p->SetAnim(3, 0, 4096, 0);
    EXPECT_EQ(g_anim_table[3 * 4 + kDinnet]->ref_count, 2);
    p->AdvanceAnim();
}

TEST_F(PlayerAnim, TheAlternatingCharacterChangeStartsBothBodies) {
    p->param = kPello;
    p->mHatCharacter = kBrusk;
    p->mLeavingChar = kPello;
    fill_row(8);
    fill_row(9);
    for (u32 ch = 0; ch < 4; ++ch) g_anim_table[8 * 4 + ch]->ref_count = 10;
    p->SetAnim(8, 0, 4096, 0);
    struct Case {
        u16 phase;
        u8 param;
        u32 other;
        u16 timer;
    };
    for (const Case& c : {Case{0x8004, kPello, kBrusk, 1}, Case{0x0004, kBrusk, kPello, 1}, Case{0x8003, kPello, 99, 0}}) {
        p->param = c.param;
        p->mChangePhase = c.phase;
        p->mChangeTimer = 0;
        p->mAnimRow = 8 * 4;
        for (u32 ch = 0; ch < 4; ++ch) body(ch)->bca = nullptr;
        p->SetAnim(9, kAnimHold, 4096, 2);
        EXPECT_EQ(p->mChangeTimer, c.timer) << "phase " << c.phase;
        EXPECT_EQ(body(c.param)->bca.get(), g_anim_table[9 * 4 + c.param]->data.get());
        if (c.other < 4) {
            EXPECT_EQ(body(c.other)->bca.get(), g_anim_table[9 * 4 + c.other]->data.get()) << "phase " << c.phase;
            EXPECT_EQ(body(c.other)->anim.frame, 2 << 12);
            EXPECT_EQ(body(c.other)->anim.GetFlags(), kAnimHold);
        }
    }
}

TEST_F(PlayerAnim, FilesWithNoFramesStandOnFrameZero) {
    p->param = kPello;
    g_anim_table[4 * 4] = anim_record(0);
    g_texseq_table[4 * 4] = seq_record(0);
    g_anim_table[5 * 4] = anim_record(0);
    testing::internal::CaptureStderr();
    for (u32 mode : {0u, kAnimHold}) {
        p->SetAnim(4, mode, 4096, 0);
        for (int i = 0; i < 3; ++i) p->AdvanceAnim();
        EXPECT_EQ(body(kPello)->anim.frame, 0);
        EXPECT_EQ(p->mTexSeqs[kPello].anim.frame, 0);
        body(kPello)->ApplyFrame();
        p->SetAnim(5, mode, 4096, 0);
        p->AdvanceAnim();
        EXPECT_EQ(body(kPello)->anim.frame, 0);
        p->SetAnim(4, mode, 4096, 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    auto count = [&](const char* what) {
        std::size_t n = 0;
        for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("[anim] the player's animation "), 2u) << err;
    EXPECT_EQ(count("[anim] the player's texture sequence "), 1u) << err;
    EXPECT_NE(err.find("has no frames: it stands on frame 0\n"), std::string::npos) << err;
}

TEST_F(PlayerAnim, TheHeldAnimationsHoldTheTextureSequenceOnItsFirstFrame) {
    p->param = kPello;
    for (s32 a : {154, 25, 172, 107, 133, 148, 152, 153, 26}) fill_row(a);
    g_texseq_table[24 * 4] = seq_record(6);
    for (s32 a : {154, 25, 172, 107, 133, 148, 152, 153, 26}) {
        p->SetAnim(a, 0, 4096, 0);
        p->mTexSeqs[kPello].anim.frame = 3 << 12;
        p->AdvanceAnim();
        EXPECT_EQ(p->mTexSeqs[kPello].anim.frame, a == 26 ? 4 << 12 : 1 << 12) << "animation " << a;
    }
}

TEST_F(PlayerAnim, TheVersusRowsAreTakenAndGivenBackWhole) {
    for (s32 a = 16; a <= 114; ++a) fill_row(a);
    p->LoadVersusAnims();
    for (s32 a = 16; a <= 114; ++a)
        for (u32 c = 0; c < 4; ++c)
            EXPECT_EQ(g_anim_table[a * 4 + c]->ref_count, a == 16 || a == 114 ? 1 : 2) << a << "/" << c;
    p->ReleaseVersusAnims();
    for (s32 a = 16; a <= 114; ++a)
        for (u32 c = 0; c < 4; ++c) EXPECT_EQ(g_anim_table[a * 4 + c]->ref_count, 1) << a << "/" << c;
}

TEST_F(PlayerAnim, TheSignAnimationsGoThroughTheirMap) {
    p->param = kGarro;
    g_tables.signAnims[0] = 71;
    g_tables.signAnims[3] = 100;
    fill_row(71);
    fill_row(100);
    p->SetSignAnim(3, kAnimHold, 4096, 0);
    EXPECT_EQ(p->mAnimRow, 400);
    EXPECT_TRUE(p->IsPlayingSignAnim(3));
    EXPECT_FALSE(p->IsPlayingSignAnim(0));
    EXPECT_FALSE(p->IsPlayingSignAnim(4));
}

TEST(PlayerBodyModel, TheVariantIndexOfEachFormAndCharacter) {
    static PlayerBlock block;
    Player* p = reinterpret_cast<Player*>(&block);
    struct Case {
        u8 alt, extra, dinnet_variant, capless;  // live values
        u8 s_alt, s_extra, s_variant;            // stored values
        u32 character;
        u32 live, stored;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, kPello, 0, 0},   {0, 0, 0, 1, 0, 0, 1, kPello, 4, 4},
        {0, 0, 0, 1, 0, 0, 0, kGarro, 5, 1},   {0, 0, 0, 1, 0, 0, 1, kBrusk, 6, 6},
        {0, 0, 0, 1, 0, 0, 1, kDinnet, 3, 3},  {0, 0, 1, 1, 0, 0, 1, kDinnet, 7, 7},
        {1, 1, 0, 0, 0, 1, 0, kGarro, 8, 9},   {1, 0, 0, 1, 1, 0, 1, kPello, 9, 9},
        {0, 1, 0, 1, 0, 1, 1, kDinnet, 10, 10}, {0, 1, 0, 0, 1, 1, 0, kBrusk, 9, 8},
    };
    for (const Case& c : cases) {
        std::memset(&block, 0, sizeof block);
        p->mAltForm = c.alt;
        p->mExtraBodyForm = c.extra;
        p->mDinnetVariant = c.dinnet_variant;
        // The capless test's own answer: a Player (Pello's record) that lost its cap.
        p->mCapLost = c.capless;
        p->mStoredAltForm = c.s_alt;
        p->mStoredExtraForm = c.s_extra;
        p->mStoredCapVariant = c.s_variant;
        EXPECT_EQ(p->GetBodyModelIndex(c.character, false), c.live) << "character " << c.character;
        EXPECT_EQ(p->GetBodyModelIndex(c.character, true), c.stored) << "character " << c.character;
        EXPECT_EQ(p->BodyModelIndex(c.character, false), c.extra ? 4u : c.character);
        EXPECT_EQ(p->BodyModelIndex(c.character, true), c.s_extra ? 4u : c.character);
    }
}

TEST(PlayerFactors, RoundedProductsByCharacter) {
    static PlayerBlock block;
    std::memset(&block, 0, sizeof block);
    Player* p = reinterpret_cast<Player*>(&block);
    g_tables = {};
    for (int c = 0; c < 4; ++c) {
        g_tables.charFactor[c] = 2048;  // 0.5
        g_tables.jumpFactor[c] = u16(4096 + c * 1024);
        g_tables.swimFactor[c] = u16(6144);
        g_tables.sinkRates[c] = 100 * (c + 1);
    }
    g_tables.charFactor[kDinnet] = 4915;  // 1.2
    struct Case {
        u8 character;
        fx32 value, by_char;
    };
    for (const Case& c : {Case{kPello, 1, 1}, Case{kPello, -1, 0}, Case{kPello, 3, 2}, Case{kPello, -3, -1},
                          Case{kDinnet, 4096, 4915}, Case{kDinnet, 0x1C000, 137620}, Case{kGarro, 0x7FFFFFFF, 0x40000000}}) {
        p->param = c.character;
        EXPECT_EQ(p->ScaleByCharacter(c.value), c.by_char) << c.value;
    }
    p->param = kBrusk;
    p->SetVertSpeedByCharacter(10 * 4096);
    EXPECT_EQ(p->velocity.y, 61440);
    EXPECT_EQ(p->ScaleBySwimFactor(16 * 4096), 24 * 4096);
    EXPECT_EQ(p->ScaleBySwimFactor(-1), -1) << "-1.5 rounds half up to -1";
    // Buoyancy: above the surface minus 580.0 it lifts; below it sinks at twice
    // the character's rate; no water at all counts as below.
    p->mWaterY = 1000 * 4096;
    p->position.y = 421 * 4096;
    EXPECT_EQ(p->GetBuoyancySpeed(), 6144);
    p->position.y = 420 * 4096;
    EXPECT_EQ(p->GetBuoyancySpeed(), -600);
    p->mWaterY = kNoHeight;
    EXPECT_EQ(p->GetBuoyancySpeed(), -600);
    // The stick: the magnitude's share, never below the minimum.
    pad().stickMagnitude = 2048;
    EXPECT_EQ(Player::ScaleByStick(40 * 4096, 10 * 4096), 20 * 4096);
    pad().stickMagnitude = 512;
    EXPECT_EQ(Player::ScaleByStick(40 * 4096, 10 * 4096), 10 * 4096);
}

TEST(PlayerFactors, ScaleDownForCharacter) {
    static PlayerBlock block;
    std::memset(&block, 0, sizeof block);
    Player* p = reinterpret_cast<Player*>(&block);
    struct Case {
        u8 character, giant;
        fx32 value, result;
    };
    const Case cases[] = {
        {kDinnet, 0, 199, 179}, {kGarro, 0, 199, 49}, {kPello, 0, 199, 199}, {kBrusk, 0, 199, 199},
        {kDinnet, 1, 199, 199}, {kGarro, 1, 199, 199}, {kDinnet, 0, -7, -6},  {kGarro, 0, -7, -2},
        {kDinnet, 0, 0x7FFFFFFF, 1932735282},
    };
    for (const Case& c : cases) {
        p->param = c.character;
        p->mGiantForm = c.giant;
        EXPECT_EQ(p->ScaleDownForCharacter(c.value), c.result) << int(c.character) << " " << c.value;
    }
}

// The frame after a refused versus animation asks for the fallback state.
TEST(PlayerVersusAnim, TheNextFrameAsksForTheRespawnState) {
    // The program's tables as it starts: no animation or texture file of an
    // earlier test, whose records are gone.
    std::memset(g_anim_table, 0, sizeof g_anim_table);
    std::memset(g_texseq_table, 0, sizeof g_texseq_table);
    std::memset(&g_tables, 0, sizeof g_tables);
    std::memset(&pad(), 0, sizeof(ControllerRecord));
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        PlayerState* s = player_state_object_by_index(i);
        s->init = {kPlayerStateRomCells[i][0], 0};
        s->main = {kPlayerStateRomCells[i][1], 0};
        s->cleanup = {kPlayerStateRomCells[i][2], 0};
    }
    testing::internal::CaptureStderr();
    player_state_cells_check();
    static PlayerBlock block;
    std::memset(&block, 0, sizeof block);
    Player* p = new (&block) Player();
    // The frame's surface check runs the wall checker resource loading sets up.
    dBgCh_Actr::Setup(&p->mWallCheck, p, 50 * 4096, 50 * 4096, p32_narrow(p->motionAngle), p32_narrow(p->rotation));
    game_mode_set(1);
    p->mCurrentState = player_state_object_by_index(ST_WALK);
    p->SetAnim(3, 0, 4096, 0);
    ASSERT_TRUE(p->mStateFlags & kStateFlagVersusAnim);
    p->Behavior();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(p->IsInState(ST_RESPAWN)) << player_state_index_of(p->mCurrentState.get());
    EXPECT_FALSE(p->mStateFlags & kStateFlagVersusAnim);
    game_mode_set(0);
    p->~Player();
}

}  // namespace
