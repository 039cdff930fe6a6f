// The Player's resources over a fixture cartridge and the game heap: the spawn
// word decoded and replaced by the current character, the character forced in
// course 29 outside versus, the mend of characters above 3 and of entry kinds
// past the table, the extra body, alternate body and wings left unbound in
// levels 2, 4 and 5, and CleanupResources giving back every heap block and
// every file reference that loading took.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/orvelfs.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat_services.h"
#include "hosting/models/model_seats.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/texture/texture_cache.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/collision/bg_check.h"
#include "src/player/player.h"
#include "src/player/player_files.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/player_tables.h"
#include "tests/support/synthetic_model.h"

// ---- The game's data for the Player: records over the fixture's files ----

namespace {
// The Player's file records and row 0 of the animation table, bound while a
// test runs (the file groups apart, so that a test can take them away).
TestPlayerFiles g_files;
// fill_tables points slots 0 to 3 of the table below at these four records and leaves the other
// slots unset.
SharedFilePtr g_anim_rows[4];
P32<SharedFilePtr> g_anim_table[kPlayerAnimTableEntries];
TestGameData g_file_data, g_anim_data;
// The old binding is dropped first either way, so binding twice leaves one binding and false takes
// the records away. The animation table has its own holder and stays bound through this.
void bind_files(bool on) {
    g_file_data.clear();
    if (on) g_files.bind(g_file_data);
}
// The key variants' records.
SharedFilePtr g_records[8];
// How many entries of g_records are constructed: all_records walks only that far. fill_tables
// raises it by one for each key model, to 3 of the 8.
int g_used;
u8 g_course_of_level[52];  // bound under the course table's key
// The key entrance's words and the key variants' model tables.
KeyVariantModelTables g_key_tables{};
}  // namespace


namespace {

// run_on_low_stack takes a plain function and one pointer, so a capturing lambda travels as the
// address of its std::function and is unpacked here.
int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
// The bodies capture the case by reference, so the caller's frame has to outlive the call. An
// ASSERT inside a body returns from that body only: the loop over the cases goes on with the next
// one.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}

// One heap of 8 MiB (8 << 20 = 8388608 bytes), made on the first call and shared by later ones, so
// each case that measures takes its own free count at its start. A failed allocation gives null,
// which stops SetUpTestSuite.
Heap* test_heap() {
    static Heap* const heap = [] {
        constexpr u32 kBytes = 8u << 20;
        void* block = low_alloc(kBytes, 32);
        return block ? static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes)) : nullptr;
    }();
    return heap;
}

// Every record of the table and of the animation row, for the reference counts.
std::vector<SharedFilePtr*> all_records() {
    // A record missing from this list would escape the checks that nothing is held after a
    // release, so new records have to be added here too.
    std::vector<SharedFilePtr*> out = g_files.records();
    for (int i = 0; i < g_used; ++i) out.push_back(&g_records[i]);
    for (SharedFilePtr& r : g_anim_rows) out.push_back(&r);
    return out;
}

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
// Storage for one Player at a time: the old one must be destroyed before make builds the next in
// the same bytes.
PlayerBlock g_block;

class Resources : public testing::Test {
protected:
    static TempDir* root;
    static FixtureCart* cart;
    // Runs once for the suite, so the records are constructed once and their reference counts
    // carry over from test to test: each test has to bring them back to 0.
    static void SetUpTestSuite() {
        ASSERT_TRUE(io_init());
        // The reservation is at a fixed address, so it is made only if that window is not mapped
        // yet.
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) {
            ASSERT_TRUE(fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite));
        }
        ASSERT_NE(test_heap(), nullptr);
        // The model classes' tables, as start-up seats them.
        model_table_seat();
        animated_model_tables_seat();
        shadow_model_table_seat();
        seat_model_tables();
        root = new TempDir;
        cart = new FixtureCart;
        cart->build({
            {"BUILDTIME", Bytes(40, '0')},
            {"player/model.bmd", synthetic_model::bmd()},
            {"player/anim.bca", synthetic_model::bca(8, 64, 0, 16)},
        });
        // A record's number is an index into this list: 1 is the model, 2 the animation. The list
        // is filled before the mount below, which is told to take its handle table from the cart.
        cart->handles = {0, u16(cart->id_of("player/model.bmd")), u16(cart->id_of("player/anim.bca"))};
        mount_fixture_cart(*cart, *root, HandleTable::FromCart);
        fill_tables();
    }
    // Every model record names the model, every animation record the animation.
    static void fill_tables() {
        // Each call hands out a fresh record, so two key models have separate reference counts
        // although both name the same file.
        auto model = [] {
            SharedFilePtr* r = &g_records[g_used++];
            SharedFilePtr::Construct(r, 1);
            return r;
        };
        g_files.construct(1, 2);
        for (int i = 0; i < 4; ++i) {
            SharedFilePtr::Construct(&g_anim_rows[i], 2);
            g_anim_table[i] = &g_anim_rows[i];
        }
        // Key variant 2 has two models, variant 0 one.
        g_key_tables.first[2] = model();
        g_key_tables.second[2] = model();
        // The second model of variant 0 stays null from the table's empty start, which makes it
        // the one-model case.
        g_key_tables.first[0] = model();
    }
    // The key variants' tables, bound under their key.
    TestGameData data;
    // Puts back globals that cases change and that outlive a test: adventure mode, level 1 in
    // course 0, no queued swap and no level left.
    void SetUp() override {
        data.bind("files.key_variant_models", &g_key_tables, sizeof g_key_tables);
        // Both pointers name the same heap, so one free count takes in the blocks drawn through
        // either.
        Memory::defaultHeapPtr() = test_heap();
        Memory::gameHeapPtr() = test_heap();
        InitTexVramAllocators(0x80000, 0x18000);
        std::memset(&g_block, 0, sizeof g_block);
        game_mode_set(0);
        pending_level().currentLevel = 1;
        std::memset(g_course_of_level, 0, sizeof g_course_of_level);
        courses_.bind("level.courses", g_course_of_level);
        *game_queued_swap() = -1;
        game_entry_reason_set(0);
        game_level_left_set(-1);
        bind_files(true);
        g_anim_data.bind("player.anim_files", g_anim_table);
    }
    void TearDown() override {
        g_file_data.clear();
        g_anim_data.clear();
    }
    // The word goes in between construction and InitResources, which decodes param and then
    // overwrites it. The bytes are zeroed in SetUp, not here.
    static Player* make(u32 word) {
        Player* p = new (&g_block) Player();
        p->param = word;
        return p;
    }
    TestGameData courses_;
};
TempDir* Resources::root = nullptr;
FixtureCart* Resources::cart = nullptr;

TEST_F(Resources, TheSpawnWordBecomesTheCurrentCharacter) {
    struct Case {
        const char* what;
        u32 word;
        int mode;
        u8 course;
        u8 player_no, own, spawn_body;
        u32 param;
    };
    // The low byte packs the own character in bits 0 to 2, the spawn body in bits 3 to 5 and the
    // player in bits 6 and 7. So 0x00C9 is 11 001 001: player 3, body 1, own 1. 0x0050 is 01 010
    // 000: player 1, body 2, own 0; param ends as the body, 2, in versus, but as the own
    // character, 0, in course 29 outside it.
    const Case cases[] = {
        {"0x00C9: player 3, characters 1 and 1", 0x00C9, 0, 0, 3, 1, 1, 1},
        {"own 0, body 2", 0x0010, 0, 0, 0, 0, 2, 2},
        {"course 29 forces the own character", 0x0050, 0, 29, 1, 0, 2, 0},
        {"a versus player keeps its spawn body", 0x0050, 1, 29, 1, 0, 2, 2},
        {"a character above 3 is character 0", 0x003F, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_low([&] {
            game_mode_set(c.mode);
            g_course_of_level[1] = c.course;
            // With the file records taken away, InitResources still has to return 1 and set the
            // fields; no model is looked at here.
            bind_files(false);
            Player* p = make(c.word);
            testing::internal::CaptureStderr();
            EXPECT_EQ(p->InitResources(), 1);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(p->mPlayerNo, c.player_no);
            EXPECT_EQ(p->mCharacter, c.own);
            EXPECT_EQ(p->mSpawnBodyChar, c.spawn_body);
            EXPECT_EQ(p->param, c.param);
            // The forced character must also reach the player's entry in the game's character
            // table, while the queued swap keeps the -1 from SetUp.
            if (c.course == 29 && c.mode != 1) {
                EXPECT_EQ(*game_player_character_entry(c.player_no), c.own);
                EXPECT_EQ(*game_queued_swap(), -1);
            }
            if (c.word == 0x003F)
                EXPECT_NE(err.find("[player] spawn word 0000003f asks for the character 7; there are four characters: "
                                   "character 0 is taken\n"),
                          std::string::npos)
                    << err;
            EXPECT_EQ(p->mAlpha, 31);
            EXPECT_EQ(p->mFloorPath, 255);
            EXPECT_EQ(p->mGroundY, kNoHeight);
            // Lengths and speeds carry 12 fraction bits, so 4096 is 1.0 and this is -75.0, or
            // -307200.
            EXPECT_EQ(p->terminalVelocity, -75 * 4096);
            EXPECT_NE(p->mEffectSlots.get(), nullptr);
            // The body cylinder: 40.0 by 150.0, the player's kind flags and
            // the attack kinds it answers, owned by the player.
            EXPECT_EQ(p->mBodyCyl.radius, 40 * 4096);
            EXPECT_EQ(p->mBodyCyl.height, 150 * 4096);
            // (bit 0x4 is the entrance's scripted control)
            EXPECT_EQ(p->mBodyCyl.kind & ~0x4u, 0x400008u);
            EXPECT_EQ(p->mBodyCyl.mask, 0x4F3FFE0u);
            EXPECT_EQ(p->mBodyCyl.owner.get(), p);
            // The wall checker: both radius words 50.0, the second distance
            // word 40.0, owned by the player.
            EXPECT_EQ(p->mWallCheck.radius, 50 * 4096);
            EXPECT_EQ(p->mWallCheck.height, 50 * 4096);
            EXPECT_EQ(p->mWallCheck.sphere.stepHeight, 40 * 4096);
            EXPECT_EQ(p->mWallCheck.actor.get(), p);
            p->CleanupResources();
            p->~Player();
            bind_files(true);
        });
    }
}

TEST_F(Resources, AnEntryKindPastTheTableIsKindZero) {
    run_low([] {
        // The entrance kinds of the game's data: six slots.
        const u8 kinds[6] = {};
        TestGameData data;
        data.bind("player.entrance_kinds", kinds);
        bind_files(false);
        // The entry kind sits above the low byte: 0x0700 >> 8 = 7, while the bound table has slots
        // 0 to 5.
        Player* p = make(0x0700);
        testing::internal::CaptureStderr();
        p->InitResources();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[player] spawn word 00000700 asks for entry kind 7 of 6; kind 0 is taken\n"),
                  std::string::npos)
            << err;
        p->CleanupResources();
        p->~Player();
        bind_files(true);
    });
}

// The Player's set-up in level 29 remembers level 2, entrance 14 as the
// level to come back to; elsewhere the remembered level stays as it was.
TEST_F(Resources, LevelTwentyNineRemembersLevelTwoEntranceFourteen) {
    struct Case {
        s8 level;
        s8 return_level;
        u8 return_entrance;
    };
    for (const Case c : {Case{29, 2, 14}, Case{1, -1, 0}}) {
        // s8 is a character type, so without the cast the trace would show a character instead of
        // the level's number.
        SCOPED_TRACE(int(c.level));
        run_low([&] {
            // These starting values differ from the 2 and 14 that level 29 writes, so the level 1
            // case can show that nothing was written.
            pending_level().returnLevel = -1;
            pending_level().returnEntrance = 0;
            pending_level().currentLevel = c.level;
            bind_files(false);
            Player* p = make(0x0000);
            testing::internal::CaptureStderr();
            p->InitResources();
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(pending_level().returnLevel, c.return_level);
            EXPECT_EQ(pending_level().returnEntrance, c.return_entrance);
            p->CleanupResources();
            p->~Player();
            bind_files(true);
            pending_level().returnLevel = -1;
            pending_level().currentLevel = 1;
        });
    }
}

TEST_F(Resources, LoadingAndReleaseGiveBackEveryBlockAndEveryReference) {
    struct Case {
        const char* what;
        int mode;
        s8 level;
        bool extra;  // extra body, alternate body and their files
        bool wings;
        bool sleep;
    };
    // Level 5 stands here twice: outside versus it goes without wings, in versus it has them, so
    // the mode decides as well as the level. Versus also goes without the extra body and the sleep
    // model.
    const Case cases[] = {
        {"adventure", 0, 1, true, true, true},
        {"level 2", 0, 2, false, false, true},
        {"level 4", 0, 4, false, false, true},
        {"level 5", 0, 5, false, false, true},
        {"versus", 1, 5, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_low([&] {
            game_mode_set(c.mode);
            pending_level().currentLevel = c.level;
            const u32 free_before = heap_total_free(test_heap());
            // The counts of 1 expected below hold only from a start at 0; a reference left by an
            // earlier case ends this one here.
            for (SharedFilePtr* r : all_records()) ASSERT_EQ(r->ref_count, 0);
            Player* p = make(0x0002);  // Brusk in Pello's body: Pello is current, Brusk's voice

            testing::internal::CaptureStderr();
            p->InitResources();
            testing::internal::GetCapturedStderr();
            EXPECT_LT(heap_total_free(test_heap()), free_before);
            EXPECT_EQ((p->mLoadFlags & kLoadExtraBody) != 0, c.extra);
            // Slots 0 to 3 hold the four characters' bodies, which the loop below expects in each
            // case; slot 4 is the extra body.
            EXPECT_EQ(p->mBodyModels[4].get() != nullptr, c.extra);
            EXPECT_EQ(p->mAltBody.data.file.get() != nullptr, c.extra);
            EXPECT_EQ(p->mWingModel.data.file.get() != nullptr, c.wings);
            EXPECT_EQ(p->mSleepModel.get() != nullptr, c.sleep);
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_NE(p->mBodyModels[ch].get(), nullptr) << ch;
                EXPECT_NE(p->mHeadModels[ch].get(), nullptr) << ch;
                EXPECT_NE(p->mExtraModels[ch].get(), nullptr) << ch;
                EXPECT_NE(p->mMatBuffers[0][ch].get(), nullptr) << ch;
            }
            EXPECT_EQ(g_files.bodyModels[0].ref_count, 1);
            EXPECT_EQ(g_files.sharedAnims[6].ref_count, 1);
            EXPECT_EQ(g_files.adventureAnim.ref_count, c.mode == 1 ? 0 : 1) << "the adventure group";
            // In versus the row is 68, past the slots fill_tables sets, so the records of row 0
            // take no reference.
            EXPECT_EQ(g_anim_rows[0].ref_count, c.mode == 1 ? 0 : 1) << "the animation row of the current character";
            EXPECT_NE(p->mLoadFlags & kLoadCapModel0, 0) << "the current character's cap model";
            EXPECT_EQ(g_files.capModels[0].ref_count, 1);
            EXPECT_EQ(p->mAnimRow, c.mode == 1 ? 68 : 0);
            EXPECT_EQ(p->CleanupResources(), 1);
            // Measured before the destructor runs, so the blocks must have come back through
            // CleanupResources itself.
            EXPECT_EQ(heap_total_free(test_heap()), free_before) << "every block back";
            int held = 0;
            for (SharedFilePtr* r : all_records()) held += r->ref_count;
            EXPECT_EQ(held, 0) << "every reference back";
            p->~Player();
        });
    }
}

TEST_F(Resources, AKeyEntranceTakesItsVariantsModelsAndTheReleaseGivesThemBack) {
    struct Case {
        const char* what;
        u8 reason;
        s8 left;
        s32 started;
        s8 variant;
        u8 first2, second2, first0;
    };
    // The reason and the level left decide together: reason 1 from level 45 gives variant 2,
    // reason 2 from the same level gives none. A started entrance takes one reference on each
    // model its variant has.
    const Case cases[] = {
        {"from level 45: variant 2, two models", 1, 45, 1, 2, 1, 1, 0},
        {"from level 36: variant 0, one model", 1, 36, 1, 0, 0, 0, 1},
        {"from a level without a key", 1, 12, 0, -1, 0, 0, 0},
        {"back after a lost life", 2, 45, 0, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_low([&] {
            const u32 free_before = heap_total_free(test_heap());
            Player* p = make(0x0000);
            testing::internal::CaptureStderr();
            p->InitResources();
            testing::internal::GetCapturedStderr();
            // The variant is cleared, and the reason and level are set, only after InitResources,
            // so the values checked next come from this call of StartKeyEntrance.
            p->mKeyVariant = -1;
            game_entry_reason_set(c.reason);
            game_level_left_set(c.left);
            EXPECT_EQ(p->StartKeyEntrance(), c.started);
            EXPECT_EQ(p->mKeyVariant, c.variant);
            EXPECT_EQ((p->mLoadFlags & kLoadKeyModels) != 0, c.started == 1);
            EXPECT_EQ(g_key_tables.first[2]->ref_count, c.first2);
            EXPECT_EQ(g_key_tables.second[2]->ref_count, c.second2);
            EXPECT_EQ(g_key_tables.first[0]->ref_count, c.first0);
            EXPECT_EQ(p->CleanupResources(), 1);
            int held = 0;
            for (SharedFilePtr* r : all_records()) held += r->ref_count;
            EXPECT_EQ(held, 0) << "every reference back, the key models' too";
            EXPECT_EQ(heap_total_free(test_heap()), free_before) << "every block back";
            p->~Player();
        });
    }
}

}  // namespace
