// The level-common actor seats: every class's table against its slots, the
// one-time checks, the item-tag state-cell mount and the spawn watch's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <new>
#include <functional>
#include <string>
#include <vector>

#include "hosting/models/model_seats.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/level_common_seats.h"
#include "src/actors/common/pello_cap.h"
#include "hosting/seats/preset_tables.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/traps.h"
#include "hosting/states/state_member_fn.h"
#include "hosted_units.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/low_stack.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/common/healing_heart.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_parts.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/stage/stage_words.h"
#include "tests/support/registered_class.h"



namespace {

using namespace slot;

// The game data's coin rows, each holding its cartridge routine as the static
// initialiser leaves them, bound for the whole program: whichever test seats
// the coin first checks them.
StateMemberFn g_seat_coin_rows[kCoinStateRows];
struct SeatCoinRows {
    TestGameData data;
    SeatCoinRows() {
        for (u32 i = 0; i < kCoinStateRows; ++i) g_seat_coin_rows[i] = {coin_state_row_address(i), 0};
        data.bind("coin.state_rows", g_seat_coin_rows);
    }
} g_seat_coin_rows_data;
// The game data's tables of the image-seated classes (31 words each) and the
// item tag's four cells as the module's static initialiser leaves them (the
// cartridge's addresses), bound for the whole program.
u32 g_cam_tag[31], g_pole[31], g_secret[31], g_warp[31];
StateMemberFn g_tag_cells[4];
const StateMemberFn kTagCellsAtStart[4] = {{0x020B429C, 0}, {0x020B4250, 0}, {0x020B41F8, 0}, {0x020B42E4, 0}};
TestGameData& tables() {
    static TestGameData data;
    return data;
}
void bind_tables() {
    tables()
        .bind("camera_tag.class_table", g_cam_tag)
        .bind("invisible_pole.class_table", g_pole)
        .bind("invisible_secret.class_table", g_secret)
        .bind("warp.class_table", g_warp)
        .bind("item_tag.states", g_tag_cells);
}
struct Bound {
    Bound() {
        std::copy(std::begin(kTagCellsAtStart), std::end(kTagCellsAtStart), g_tag_cells);
        bind_tables();
    }
} g_bound;

// What a class's slot holds beyond the level-common set.
enum class Own { Method, One, Zero, Empty, Inherited };

struct Row {
    const char* name;
    std::function<void()> seat;
    const u32* words;
    int count;
    // The slots the class seats itself; every other slot is the set's.
    std::vector<int> own;
    // Slots whose body answers a constant when dispatched.
    std::vector<std::pair<int, s32>> constants;
};

std::vector<Row> rows() {
    const std::vector<int> main = {0, 3, 6, 9, 12, 16, 17};
    auto plus = [&](std::vector<int> extra) {
        std::vector<int> v = main;
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    return {
        {"ARROW_SIGN", &unit_seat<ArrowSignRight_row>, arrow_sign_right_table().word, 32, plus({22, 27, 31}), {}},
        {"CAMERA_TAG", &unit_seat<daCamTag_c_row>, g_cam_tag, 31, main, {{0, 1}, {3, 1}, {6, 1}, {9, 1}}},
        {"CANNON_HATCH", &unit_seat<daObjCannonShutter_c_row>, unit_table<daObjCannonShutter_c_row>().word, 32, plus({31}), {}},
        {"CAP", &unit_seat<daObjPelloCap_c_row>, unit_table<daObjPelloCap_c_row>().word, 31, plus({18, 19}), {}},
        {"COIN", &unit_seat<Coin_row>, unit_table<Coin_row>().word, 31, plus({18, 19}), {{18, 4}, {19, 0}}},
        // The switch's ground pound is its own body now (tests/src/actors/enemy/blocks_test.cpp).
        {"EXCLAMATION_SWITCH", &unit_seat<ExclamationSwitch_row>, unit_table<ExclamationSwitch_row>().word, 32, plus({21, 31}), {}},
        {"HEALING_HEART", &HostingUnit<HealingHeart_row>::seat, HostingUnit<HealingHeart_row>::hosted_table().word, 31,
         main, {}},
        {"INVISIBLE_POLE", &unit_seat<daBar_c_row>, g_pole, 31, main, {{3, 1}, {9, 1}}},
        {"INVISIBLE_SECRET", &unit_seat<daSCoin_c_row>, g_secret, 31, main, {{9, 1}}},
        {"ITEM_TAG", &unit_seat<BrickBlock_row>, unit_table<BrickBlock_row>().word, 31, main, {{9, 1}}},
        {"ROLLING_IRON_BALL", &unit_seat<RollingIronBall_row>, unit_table<RollingIronBall_row>().word, 31, plus({29}), {}},
        {"SEESAW", &unit_seat<Seesaw_row>, unit_table<Seesaw_row>().word, 32, plus({21, 31}), {{21, 0}}},
        {"SHUTTER", &unit_seat<Shutter_row>, unit_table<Shutter_row>().word, 32, plus({31}), {}},
        {"WARP_PIPE", &unit_seat<WarpPipe_row>, unit_table<WarpPipe_row>().word, 32, plus({31}), {}},
        {"WARP", &unit_seat<daWarpkun_c_row>, g_warp, 31, main, {{3, 1}, {9, 1}}},
        {"WATER_BOMB", &unit_seat<WaterBomb_row>, unit_table<WaterBomb_row>().word, 31, main, {}},
    };
}

bool is_own(const Row& r, int slot) {
    for (int s : r.own)
        if (s == slot) return true;
    return false;
}

TEST(LevelCommonSeats, EveryTableHoldsTheSetAndItsOwnSlots) {
    BgActorSeat set{};
    level_common_base_set(set);
    for (const Row& r : rows()) {
        r.seat();
        for (int k = 0; k < r.count; ++k) {
            if (is_own(r, k)) {
                EXPECT_TRUE(seat_word_is_host_entry(r.words[k])) << r.name << " slot " << k;
                if (k != 12 && k != 31) EXPECT_NE(r.words[k], set.word[k]) << r.name << " slot " << k << " is its own";
            } else if (k < 31) {
                EXPECT_EQ(r.words[k], set.word[k]) << r.name << " slot " << k << " is the set's";
            }
        }
        EXPECT_EQ(r.words[13], entry_word(unhosted_slot_trap<Virtual34>)) << r.name;
        EXPECT_EQ(r.words[14], entry_word(unhosted_slot_trap<Virtual38>)) << r.name;
        if (std::string(r.name) != "CAP")  // the cap's slot 12 destroys its icon object
            EXPECT_EQ(r.words[12], entry_word(empty<OnPendingDestroy>)) << r.name << " slot 12";
    }
}

TEST(LevelCommonSeats, TheConstantAndOwnBodiesAnswerThroughTheDispatch) {
    for (const Row& r : rows()) {
        r.seat();
        FakeActor object;
        object.table = p32_narrow(r.words);
        for (auto [k, want] : r.constants) {
            s32 got = 0;
            switch (k) {
                case 0: got = slot_call<InitResources>(&object); break;
                case 3: got = slot_call<CleanupResources>(&object); break;
                case 6: got = slot_call<Behavior>(&object); break;
                case 9: got = slot_call<Render>(&object); break;
                case 18: got = slot_call<OnDinnetTryEat>(&object, nullptr); break;
                case 19: got = slot_call<OnTurnIntoEgg>(&object, nullptr); break;
                case 21: got = slot_call<OnGroundPounded>(&object, nullptr); break;
                case 31: got = reinterpret_cast<BgActorSlot31::entry_type*>(
                             static_cast<std::uintptr_t>(r.words[31]))(&object); break;
                default: FAIL() << "no dispatch for slot " << k;
            }
            EXPECT_EQ(got, want) << r.name << " slot " << k;
        }
    }
    // The solid classes break apart through the dBgActor_c slot-31 entry (which
    // runs the real break on a real object: tests/src/framework/bg_actors).
    for (auto* words : {unit_table<Seesaw_row>().word, unit_table<Shutter_row>().word, unit_table<WarpPipe_row>().word})
        EXPECT_EQ(words[31], entry_word(&dbgactor_slot31_entry));
}

TEST(LevelCommonSeats, TheCameraTagIsDestroyedAsAPlainActor) {
    unit_seat<daCamTag_c_row>();
    static void* block = low_map(sizeof(dActor_c));
    std::memset(block, 0, sizeof(dActor_c));
    dActor_c* tag = new (block) dActor_c();
    *reinterpret_cast<u32*>(tag) = p32_narrow(g_cam_tag);  // the class's table in word 0
    auto listed = [tag] {
        for (ActorListNode* n = actor_list_head(); n; n = n->next.get())
            if (n->owner.get() == tag) return true;
        return false;
    };
    ASSERT_TRUE(listed());
    slot_call<CompleteDestructor>(tag, 0u);
    EXPECT_FALSE(listed()) << "the destructor's dActor_c part leaves the actor list";
}

TEST(LevelCommonSeats, ACoinAfterARedCoinRewritesTheTableWithoutRerunningTheCheck) {
    ASSERT_EQ(image_coin_state_rows(), g_seat_coin_rows);
    // The first seating checked the rows and pointed them at the host bodies;
    // a second finds them so and changes nothing.
    unit_seat<Coin_row>();
    const u32 row0 = image_coin_state_rows()[0].function;
    EXPECT_NE(row0, coin_state_row_address(0));
    const u32 behavior = unit_table<Coin_row>().word[6];
    unit_table<Coin_row>().word[6] = 0;
    unit_seat<Coin_row>();
    EXPECT_EQ(image_coin_state_rows()[0].function, row0);
    EXPECT_EQ(unit_table<Coin_row>().word[6], behavior);
    EXPECT_EQ(CommonModel_seat().word[0], entry_word(destroy_entry<&CommonModel::Destroy>));
    EXPECT_EQ(CommonModel_seat().word[1], entry_word(deleting_destructor<&CommonModel::Destroy>));
    EXPECT_EQ(CommonModel_seat().word[2], entry_word(entry<model_slot::DoSetFile, &CommonModel::DoSetFile>));
}

TEST(LevelCommonSeats, SlotThirteenDeclinesTheActorWithItsLine) {
    HostingUnit<HealingHeart_row>::seat();
    FakeActor heart;
    heart.profile_id = 297;
    heart.table = HostingUnit<HealingHeart_row>::hosted_table().address();
    EXPECT_DEATH(slot_call<Virtual34>(&heart, 0u, nullptr), "UNHOSTED: vtable slot 13 is not hosted \\(actor id 297 ");
}

TEST(ItemTagMount, CellsHoldingTheirBodyOrTheCartridgeAddressPassAndTheRestAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The cartridge's addresses become the host bodies; a second mount (or a
    // cell already holding its body) leaves them.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StateMemberFn* cells = item_tag_state_cells();
        cells[2].function = item_tag_cell_body(2);
        item_tag_state_mount();
        for (int i = 0; i < 4; ++i) c.eq_hex(cells[i].function, item_tag_cell_body(i), "cell body");
    });
    EXPECT_EXIT(
        {
            StateMemberFn* cells = item_tag_state_cells();
            cells[1].adjustment = 4;
            item_tag_state_mount();
        },
        ::testing::KilledBySignal(SIGABRT),
        literal("FATAL: item-tag state cell 1: the sinit left 020b4250/4, the ROM's own record says 020b4250/0 -- WRONG BYTES\n"));
    EXPECT_EXIT(
        {
            StateMemberFn* cells = item_tag_state_cells();
            cells[3].function = 0x02001234;
            item_tag_state_mount();
        },
        ::testing::KilledBySignal(SIGABRT), literal("FATAL: item-tag state cell 3: the sinit left 02001234/0"));
    // Without the game data's cells the tag runs from host cells that hold
    // the bodies from the start.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        tables().clear();
        StateMemberFn* cells = item_tag_state_cells();
        c.expect(cells != g_tag_cells, "host cells");
        for (int i = 0; i < 4; ++i) c.eq_hex(cells[i].function, item_tag_cell_body(i), "host cell body");
        item_tag_state_mount();
        for (int i = 0; i < 4; ++i) c.eq_hex(cells[i].function, item_tag_cell_body(i), "host cell body kept");
    });
}

// The tag probe's switch, read once: a value beginning with 0 leaves the cell
// bodies silent, any other value makes each say it was entered.
TEST(ItemTagMount, TheTagProbeReportsEachDispatchedCellUnlessItsSwitchBeginsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"0", "07", "1"}) {
        const bool on = value[0] != '0';
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            setenv("VORNAX_TAG_PROBE", value, 1);
            static FakeActor tag;
            StdoutCapture out;
            // The cells run the tag's real routines, which hand the addresses
            // of their locals to the spawn: on a low stack, as the game's.
            run_on_low_stack(
                256 * 1024,
                [](void*) {
                    for (int i = 0; i < 4; ++i)
                        reinterpret_cast<StateEntry*>(static_cast<std::uintptr_t>(item_tag_cell_body(i)))(&tag);
                    return 0;
                },
                nullptr);
            std::fflush(stdout);
            const std::string text = out.text();
            for (int i = 0; i < 4; ++i) {
                const std::string line = "[tagprobe] DISPATCHED cell " + std::to_string(i) + " -> host body entered, self=";
                c.expect((text.find(line) != std::string::npos) == on, std::string(value) + ": " + text);
            }
        });
    }
}

TEST(SpawnWatch, TheListTakesAtMostSixteenIdsAndStopsAtAnUnreadableOne) {
    struct Case {
        const char* value;
        std::vector<u32> ids;
    } cases[] = {
        {"", {}},
        {"288", {288}},
        {"288:5@2, 0x12 017 4", {288, 0x12, 017, 4}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"288 x 290", {288}},
    };
    for (const Case& c : cases) {
        u32 ids[16] = {};
        const int n = spawn_watch_parse(c.value, ids);
        EXPECT_EQ(std::vector<u32>(ids, ids + n), c.ids) << c.value;
    }
}

// The watch's line names the local player's coin count.
TEST(SpawnWatch, ItsLineCountsTheLocalPlayersCoins) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SPAWN_ACTOR", "288");
        *player_coin_count(GetLocalPlayerIndex()) = 37;
        StdoutCapture out;
        spawn_watch(5);
        std::fflush(stdout);
        c.eq(out.text(), std::string("[watch] frame 5 coins 37:  288 x0\n"), "the watch line");
    });
}

// VORNAX_ACTOR_WATCH adds ids to the watch after the spawned ones, up to
// sixteen in all.
TEST(SpawnWatch, ItAlsoWatchesTheIdsTheActorWatchNamesAfterTheSpawnedOnes) {
    struct Case {
        const char* spawned;
        const char* watched;
        std::string line;
    } cases[] = {
        {nullptr, "86, 85", "[watch] frame 5 coins 0:  86 x0  85 x0\n"},
        {"288", "86", "[watch] frame 5 coins 0:  288 x0  86 x0\n"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "86,85",
         "[watch] frame 5 coins 0:  1 x0  2 x0  3 x0  4 x0  5 x0  6 x0  7 x0  8 x0  9 x0  10 x0  11 x0  12 x0  13 x0  14 x0"
         "  15 x0  86 x0\n"},
    };
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            if (k.spawned) env_set("VORNAX_SPAWN_ACTOR", k.spawned);
            else env_unset("VORNAX_SPAWN_ACTOR");
            env_set("VORNAX_ACTOR_WATCH", k.watched);
            *player_coin_count(GetLocalPlayerIndex()) = 0;
            StdoutCapture out;
            spawn_watch(5);
            std::fflush(stdout);
            c.eq(out.text(), k.line, "the watch line");
        });
    }
}

}  // namespace

namespace {

// The cap manager's bytes are each character's icon list's state, versus
// choice and show byte.
TEST(CapProbes, TheManagerBytesAreTheIconListsStateChoiceAndShow) {
    stage_words_reset_for_tests();
    for (int i = 0; i < 3; ++i) stage_words().capIcons[i] = {nullptr, u8(0x10 + i), u8(i + 1), u8(2 - i), 0};
    const CapManagerBytes m = cap_manager_bytes();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.state628[i], 0x10 + i) << i;
        EXPECT_EQ(m.busy62c[i], 2 - i) << i;
        EXPECT_EQ(m.count630[i], i + 1) << i;
    }
    stage_words_reset_for_tests();
}

TEST(CapProbes, TheTriangleProbeReportsACapOnceUntilItsCountChanges) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_CAP_TRIS", "1");
        unit_seat<daObjPelloCap_c_row>();
        // A block of the cap's size: the cap's own Render reads its fields.
        struct FakeCap : FakeActor {
            u8 body[kCapFactorySize - sizeof(FakeActor)] = {};
        };
        static FakeCap cap;
        cap.table = unit_table<daObjPelloCap_c_row>().address();
        testing::internal::CaptureStderr();
        slot_call<slot::Render>(&cap);
        slot_call<slot::Render>(&cap);
        c.eq(testing::internal::GetCapturedStderr(), std::string("[captris] uid 0: 0 triangles submitted\n"),
             "one line for the first render, none for the same count");
    });
}

}  // namespace
