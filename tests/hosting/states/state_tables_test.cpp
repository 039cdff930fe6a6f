// State pairs and their mounts: the dispatch through a pair with an
// adjustment, each mount form's check and seat with its exact lines (run in a
// child process), the order in which the actor overlays are mounted, the
// once flags, and the host entries that do more than forward.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <string>
#include <vector>

#include "hosting/states/state_census.h"
#include "hosting/states/state_entries.h"
#include "hosting/seats/traps.h"
#include "hosting/states/state_mount_rows.h"
#include "hosting/states/state_tables.h"
#include "src/actors/castle/painting.h"
#include "src/actors/courses/water_city.h"
#include "platform/env.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

namespace {

void threadsafe() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
#define EXPECT_FATAL(statement, line) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGABRT), whole_line(line))

// ---- Dispatch ----

// A class with two bases: the member lives in the second, so a pair that
// reaches it carries the second base's offset as its adjustment.
struct BaseA {
    u32 table;
    u32 a_word;
};
struct BaseB {
    u32 b_word;
    s32 Tick() { return static_cast<s32>(b_word) + 1; }
    s32 Push(s32 by) { return static_cast<s32>(b_word) * by; }
};
struct TwoBases : BaseA, BaseB {};

s32 b_tick(BaseB* b) { return b->Tick(); }
s32 b_push(BaseB* b, s32 by) { return b->Push(by); }
s32 a_word(BaseA* a) { return static_cast<s32>(a->a_word); }

u32 word(StateEntry* e) { return p32_narrow(reinterpret_cast<const void*>(e)); }
template <class F> u32 word_any(F* e) { return p32_narrow(reinterpret_cast<const void*>(e)); }

TEST(StateDispatch, AdjustmentMovesTheReceiverToTheRightBase) {
    static TwoBases object;
    object.a_word = 7;
    object.b_word = 40;
    const s32 offset_b = static_cast<s32>(reinterpret_cast<u8*>(static_cast<BaseB*>(&object)) -
                                          reinterpret_cast<u8*>(&object));
    ASSERT_NE(offset_b, 0);
    const StateMemberFn to_b{word(state_forward<&b_tick>), offset_b};
    const StateMemberFn to_a{word(state_forward<&a_word>), 0};
    const StateMemberFn push{word_any(state_forward_arg<&b_push>), offset_b};
    EXPECT_EQ(state_call(&object, to_b), 41);
    EXPECT_EQ(state_call(&object, to_a), 7);
    EXPECT_EQ(state_call(&object, push, 3), 120);
}

TEST(StateDispatch, ConstantBodies) {
    static TwoBases object;
    EXPECT_EQ(state_call(&object, StateMemberFn{word(state_returns_one), 0}), 1);
    EXPECT_EQ(state_call(&object, StateMemberFn{word(state_empty), 0}), 0);
}

TEST(StateDispatch, UnmountedPairStops) {
    threadsafe();
    static TwoBases object;
    static StateMemberFn pair{0x021116ECu, 0};
    EXPECT_EXIT(state_call(&object, pair), ::testing::KilledBySignal(SIGABRT),
                "FATAL: state pair at [0-9a-f]{8} dispatched before its table was mounted: it holds 021116ec/0\n");
}

// ---- Mount forms ----

// The lines of a few kinds, as their tables give them.
constexpr StateMountLines kRabbitLines{
    "FATAL: Rabbit state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"};
constexpr StateMountLines kDoorLines{
    "FATAL: Door callback %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"};
constexpr StateMountLines kMushroomLines{
    "FATAL: mushroom type %d: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n"};
constexpr StateMountLines kSignPostLines{
    "FATAL: SignPost state %d %s: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n", nullptr, true};
constexpr StateMountLines kBirdLines{
    "FATAL: Bird state %d: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n",
    "FATAL: Bird state %d is not a plain pointer-to-member (delta %d)\n"};


s32 host_a(void*) { return 11; }
s32 host_b(void*) { return 22; }

TEST(StateMount, PlainSeatsEveryRowAndSharedEntries) {
    static StateMemberFn pairs[3] = {{0x02130000u, 0}, {0x02130010u, 0}, {0x02130020u, 0}};
    const StatePlainRow rows[3] = {{&pairs[0], 0x02130000u, state_host_entry(&host_a)},
                                   {&pairs[1], 0x02130010u, state_host_entry(&host_b)},
                                   {&pairs[2], 0x02130020u, state_host_entry(&host_a)}};
    state_mount_plain(kRabbitLines, rows, 3);
    EXPECT_EQ(pairs[0].function, word(&host_a));
    EXPECT_EQ(pairs[1].function, word(&host_b));
    EXPECT_EQ(pairs[2].function, word(&host_a));
    for (const auto& p : pairs) EXPECT_EQ(p.adjustment, 0);
    EXPECT_EQ(state_call(nullptr, pairs[1]), 22);
}

StateMemberFn g_stay[3] = {{0x02130000u, 0}, {0x02130014u, 0}, {0x02130020u, 0}};
void stay_report(int) {
    const bool ok = g_stay[0].function == p32_narrow(reinterpret_cast<const void*>(&host_a)) &&
                    g_stay[1].function == 0x02130014u && g_stay[2].function == 0x02130020u;
    std::_Exit(ok ? 0 : 1);
}
void mount_and_report_what_stays() {
    static const StatePlainRow rows[3] = {{&g_stay[0], 0x02130000u, state_host_entry(&host_a)},
                                          {&g_stay[1], 0x02130010u, state_host_entry(&host_b)},
                                          {&g_stay[2], 0x02130020u, state_host_entry(&host_a)}};
    std::signal(SIGABRT, stay_report);
    state_mount_plain(kDoorLines, rows, 3);
}

struct PlainCase {
    const char* name;
    StateMemberFn second;
    const char* line;
};

TEST(StateMount, PlainWrongBytesStopsAtTheBadRow) {
    threadsafe();
    const PlainCase cases[] = {
        {"word", {0x02130014u, 0},
         "FATAL: Door callback 1: the mount holds 02130014/0, the ROM's own table says 02130010/0 -- WRONG BYTES\n"},
        {"adjustment", {0x02130010u, 1},
         "FATAL: Door callback 1: the mount holds 02130010/1, the ROM's own table says 02130010/0 -- WRONG BYTES\n"},
        {"negative", {0x02130010u, -8},
         "FATAL: Door callback 1: the mount holds 02130010/-8, the ROM's own table says 02130010/0 -- WRONG BYTES\n"},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        static StateMemberFn pairs[3];
        pairs[0] = {0x02130000u, 0};
        pairs[1] = c.second;
        pairs[2] = {0x02130020u, 0};
        static StatePlainRow rows[3] = {{&pairs[0], 0x02130000u, state_host_entry(&host_a)},
                                        {&pairs[1], 0x02130010u, state_host_entry(&host_b)},
                                        {&pairs[2], 0x02130020u, state_host_entry(&host_a)}};
        EXPECT_FATAL(state_mount_plain(kDoorLines, rows, 3), c.line);
    }
    // What stays: the rows before the bad one seated, the rest untouched.
    EXPECT_EXIT(mount_and_report_what_stays(), ::testing::ExitedWithCode(0), "");
}

TEST(StateMount, LabelledNamesTheRowByItsLabel) {
    threadsafe();
    static StateMemberFn pairs[2] = {{0x02130254u, 0}, {0x02130260u, 0}};
    static const StateLabelledRow rows[2] = {{&pairs[0], 0x02130254u, state_host_entry(&host_a), "02130254"},
                                             {&pairs[1], 0x02130260u, state_host_entry(&host_b), "02130260"}};
    pairs[1].function = 0x02130264u;
    EXPECT_FATAL(state_mount_labelled(rows, 2),
                 "FATAL: CirropBro state 02130260: the mount holds 02130264, the ROM's own table says 02130260 -- "
                 "WRONG BYTES\n");
    pairs[1] = {0x02130260u, 4};
    EXPECT_FATAL(state_mount_labelled(rows, 2),
                 "FATAL: CirropBro state 02130260 is not a plain pointer-to-member (delta 4)\n");
    pairs[1] = {0x02130260u, 0};
    state_mount_labelled(rows, 2);
    EXPECT_EQ(pairs[0].function, word(&host_a));
    EXPECT_EQ(pairs[1].function, word(&host_b));
}

TEST(StateMount, InitialisedChecksWhatTheStaticInitialiserLeft) {
    threadsafe();
    static StateMemberFn pairs[4];
    static const StateInitRow rows[4] = {{0x02100000u, state_host_entry(&host_a)},
                                         {0x02100010u, state_host_entry(&host_b)},
                                         {0x02100020u, state_host_entry(&host_a)},
                                         {0x02100030u, state_host_entry(&host_b)}};
    auto fill = [](s32 d) {
        for (u32 i = 0; i < 4; ++i) pairs[i] = {rows[i].rom_word, d};
    };
    // Left empty: the initialiser never ran.
    fill(0);
    pairs[2].function = 0;
    EXPECT_FATAL(state_mount_initialised(kMushroomLines, pairs, rows, 4, StateInitAdjustment::store_zero),
                 "FATAL: mushroom type 2: the sinit left 00000000, the ROM's own table says 02100020 -- WRONG "
                 "BYTES\n");
    fill(0);
    pairs[3].function = 0x02100034u;
    EXPECT_FATAL(state_mount_initialised(kSignPostLines, pairs, rows, 4,
                                         StateInitAdjustment::store_zero),
                 "FATAL: SignPost state 1 Main: the sinit left 02100034, the ROM's own table says 02100030 -- "
                 "WRONG BYTES\n");
    fill(0);
    pairs[2].function = 0x02100024u;
    EXPECT_FATAL(state_mount_initialised(kSignPostLines, pairs, rows, 4,
                                         StateInitAdjustment::store_zero),
                 "FATAL: SignPost state 1 Init: the sinit left 02100024, the ROM's own table says 02100020 -- "
                 "WRONG BYTES\n");
    // The Bird form tests the adjustment apart and keeps it.
    fill(0);
    pairs[1].adjustment = 12;
    EXPECT_FATAL(state_mount_initialised(kBirdLines, pairs, rows, 4, StateInitAdjustment::keep_checked),
                 "FATAL: Bird state 1 is not a plain pointer-to-member (delta 12)\n");
    // The other forms do not test it and store 0.
    fill(5);
    state_mount_initialised(kMushroomLines, pairs, rows, 4, StateInitAdjustment::store_zero);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(pairs[i].function, word_any(rows[i].entry)) << i;
        EXPECT_EQ(pairs[i].adjustment, 0) << i;
    }
}

TEST(StateMount, DataWordsCheckedThenReplaced) {
    threadsafe();
    static u8 record[16];
    auto put = [](u32 offset, u32 value) { std::memcpy(record + offset, &value, 4); };
    auto get = [](u32 offset) {
        u32 v;
        std::memcpy(&v, record + offset, 4);
        return v;
    };
    static const StateDataWordRow rows[2] = {{record, 4, 0x02140000u, 0x00401000u},
                                             {record, 10, 0x02140100u, 0x00402000u}};
    put(4, 0x02140000u);
    put(10, 0x02140104u);
    EXPECT_FATAL(state_mount_data_words(rows, 2),
                 "FATAL: ov089 key model 1: the mount holds 02140104, the ROM's own table says 02140100 -- WRONG "
                 "BYTES\n");
    put(10, 0x02140100u);
    state_mount_data_words(rows, 2);
    EXPECT_EQ(get(4), 0x00401000u);
    EXPECT_EQ(get(10), 0x00402000u);
}

// ---- The build's tables: a synthetic set for the mount routines ----

// Every kind gets two pairs (or two data words), console words 0x02200000 +
// 0x100 * kind + 0x10 * row; the test arms the pairs before each run.
constexpr u32 rom(int kind, int row) { return 0x02200000u + 0x100u * static_cast<u32>(kind) + 0x10u * row; }

StateMemberFn g_pairs[state_mount_kind_count][2];
u8 g_records[2][8];
// The bird's table is one array that overlay 9's static initialisers fill.
StateMemberFn g_bird_pairs[4];
bool g_tables_present = true;

// The build's mount rows over those pairs: the labelled kind's rows named
// "0220xxxx", the data-word kind's words at +4 of its two records, which get
// image addresses 0x00500000 and 0x00500001.
StateMountBuildRow g_rows[state_mount_kind_count][2];
StateMountBuildKind g_kinds[state_mount_kind_count];

StateMemberFn* pairs_of(int k) { return k == static_cast<int>(StateMountKind::Bird) ? g_bird_pairs : g_pairs[k]; }

void build_rows() {
    for (int k = 0; k < state_mount_kind_count; ++k) {
        const StateMountKindInfo& info = state_mount_kind_info(static_cast<StateMountKind>(k));
        for (int r = 0; r < 2; ++r) {
            StateMountBuildRow& row = g_rows[k][r];
            if (info.form == StateMountForm::data_words) {
                row = {g_records[r], 4, rom(k, r), nullptr,
                       reinterpret_cast<u8*>(std::uintptr_t{0x00500000u + static_cast<u32>(r)})};
            } else {
                row = {reinterpret_cast<u8*>(pairs_of(k)), 8u * r, rom(k, r),
                       info.form == StateMountForm::labelled ? "0220xxxx" : nullptr, nullptr};
            }
        }
        g_kinds[k] = {kStateMountKindNames[k], g_rows[k], 2};
    }
}

// Every pair (and data word) holds the cartridge's word again.
void arm_tables() {
    for (int k = 0; k < state_mount_kind_count; ++k) {
        const StateMountKindInfo& info = state_mount_kind_info(static_cast<StateMountKind>(k));
        for (int r = 0; r < 2; ++r) pairs_of(k)[r] = {rom(k, r), 0};
        if (info.form == StateMountForm::data_words) {
            for (int r = 0; r < 2; ++r) {
                const u32 w = rom(k, r);
                std::memcpy(g_records[r] + 4, &w, 4);
            }
        }
    }
}

// The host entry the build's table gives row r of a kind: the class's own, or
// the refusal of a state without a host body.
u32 entry_word(StateMountKind kind, int r) {
    const StateMountTable* t = state_mount_table(kind);
    if (!t) return 0;
    switch (state_mount_kind_info(kind).form) {
    case StateMountForm::plain: return word_any(t->plain[r].entry);
    case StateMountForm::labelled: return word_any(t->labelled[r].entry);
    case StateMountForm::initialised: return word_any(t->initialised[r].entry);
    case StateMountForm::data_words: break;
    }
    return 0;
}

bool mounted(StateMountKind kind) {
    const int k = static_cast<int>(kind);
    if (state_mount_kind_info(kind).form == StateMountForm::data_words) {
        u32 w;
        std::memcpy(&w, g_records[0] + 4, 4);
        return w == 0x00500000u;
    }
    const u32 e0 = entry_word(kind, 0), e1 = entry_word(kind, 1);
    return e0 != 0 && pairs_of(k)[0].function == e0 && pairs_of(k)[1].function == e1;
}

// What the overlay set-ups saw: the overlay and which kinds were mounted then.
struct SetupSeen {
    int module;
    std::vector<bool> mounted;
    u32 water_city_once;  // the water city module's once flag at that time
};
std::vector<SetupSeen> g_seen;

// The egg's record as the cartridge gives it: the four rows' halves with
// the cartridge's routine words and adjustment 0.
ActorState g_egg[4];
bool g_mark_setups = false;  // each overlay set-up writes "@" to stderr
void egg_rows() {
    for (u32 i = 0; i < 8; ++i) (i % 2 ? g_egg[i / 2].main : g_egg[i / 2].init) = {0x02113000 + 4 * i, 0};
}

std::vector<bool> mounted_now() {
    std::vector<bool> v;
    for (int k = 0; k < state_mount_kind_count; ++k) v.push_back(mounted(static_cast<StateMountKind>(k)));
    return v;
}

}  // namespace

// The build's mount rows, as this test's synthetic tables give them (none
// while g_tables_present is false).
StateMountBuildSet state_mount_build_rows() {
    if (!g_tables_present) return {};
    build_rows();
    return {g_kinds, static_cast<u32>(state_mount_kind_count)};
}
// The overlay set-ups run their own bodies, each noted (what was mounted
// when it ran) on its way there.
extern "C" {
void REAL_actor_overlay_setup(int module);
void WRAP_actor_overlay_setup(int module) {
    if (g_mark_setups) std::fputs("@ overlay set-up\n", stderr);
    g_seen.push_back({module, mounted_now(), u32(ModuleDataUnit<Ov029Data>::ran())});
    REAL_actor_overlay_setup(module);
}
}

namespace {

TEST(StateTables, KindsNameTheirOverlayFormAndLines) {
    struct Want {
        StateMountKind kind;
        StateMountForm form;
        int module;
        const char* subject;
    };
    using K = StateMountKind;
    using F = StateMountForm;
    const Want want[] = {
        {K::Bird, F::initialised, 9, "Bird state %d"},
        {K::MushroomType, F::initialised, -1, "mushroom type %d"},
        {K::SignPost, F::initialised, -1, "SignPost state %d %s"},
        {K::CirropBro, F::labelled, 85, "CirropBro state %s"},
        {K::Rabbit, F::plain, 85, "Rabbit state %u"},
        {K::RabbitKey, F::plain, 85, "RabbitKey state %u"},
        {K::Sporr, F::plain, 85, "Sporr state %u"},
        {K::PrincessAmarel, F::plain, 85, "PrincessAmarel state %u"},
        {K::Cannon, F::plain, 98, "Cannon state %u"},
        {K::KeyModel, F::data_words, 89, "ov089 key model %u"},
        {K::Butterfly, F::plain, 100, "Butterfly state %u"},
        {K::Fish, F::plain, 100, "Fish state %u"},
        {K::UnchainedGnarl, F::plain, 100, "UnchainedGnarl state %u"},
        {K::DoorCallback, F::plain, 100, "Door callback %u"},
        {K::StarDoorCallback, F::plain, 100, "StarDoor callback %u"},
        {K::RollingIronBall, F::plain, 100, "RollingIronBall state %u"},
        {K::Painting, F::plain, 80, "Painting state %u"},
        {K::QuestionBlock, F::plain, 102, "QuestionBlock state %u"},
        {K::QuestionBlockContent, F::plain, 102, "QuestionBlock content static %u"},
        {K::TarrakTheQuick, F::plain, 62, "TarrakTheQuick state %u"},
        {K::KingFizZot, F::plain, 78, "KingFizZot state half %u"},
    };
    ASSERT_EQ(std::size(want), static_cast<std::size_t>(state_mount_kind_count));
    for (const Want& w : want) {
        const StateMountKindInfo& info = state_mount_kind_info(w.kind);
        EXPECT_EQ(info.form, w.form) << w.subject;
        EXPECT_EQ(info.module, w.module) << w.subject;
        EXPECT_EQ(info.lines.by_half, w.kind == K::SignPost) << w.subject;
        // The labelled and data-word forms print their form's own lines.
        if (w.form == F::labelled || w.form == F::data_words) {
            EXPECT_EQ(info.lines.wrong_bytes, nullptr) << w.subject;
            continue;
        }
        ASSERT_NE(info.lines.wrong_bytes, nullptr) << w.subject;
        const std::string line = info.lines.wrong_bytes;
        const std::string head = std::string("FATAL: ") + w.subject + ": ";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        const std::string filler = w.form == F::plain ? "the mount holds" : "the sinit left";
        EXPECT_EQ(line.compare(head.size(), filler.size(), filler), 0) << line;
        EXPECT_TRUE(line.ends_with("-- WRONG BYTES\n")) << line;
        EXPECT_EQ(info.lines.not_plain != nullptr, w.kind == K::Bird) << w.subject;
    }
}

TEST(StateTables, ActorOverlaysMountInOrderOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TestGameData data;
        egg_rows();
        data.bind("egg.states", g_egg);
        arm_tables();
        actor_overlays_mount();
        const int order[34] = {85, 98, 89, 100, 10, 15, 20, 79, 80, 102, 84, 14, 62, 78, 91, 95, 71,
                               64, 19, 16, 18, 81, 72, 94, 12, 13, 77, 30, 26, 36, 90, 66, 27, 74};
        // The water city module's once block comes after the last overlay.
        c.expect(!g_seen.empty() && g_seen.back().water_city_once == 0, "the once block after the last overlay");
        c.expect(ModuleDataUnit<Ov029Data>::ran(), "the water city module's once block ran");
        c.eq(g_seen.size(), 34u, "overlay set-ups");
        // At each overlay's set-up exactly the kinds of that overlay and of the
        // overlays before it are mounted.
        std::vector<int> done_modules;
        for (std::size_t i = 0; i < g_seen.size() && i < 34; ++i) {
            c.eq(g_seen[i].module, order[i], "overlay " + std::to_string(i));
            done_modules.push_back(order[i]);
            for (int k = 0; k < state_mount_kind_count; ++k) {
                const int m = state_mount_kind_info(static_cast<StateMountKind>(k)).module;
                bool want = false;
                for (int d : done_modules) want = want || d == m;
                c.eq(g_seen[i].mounted[k], want,
                     "kind " + std::to_string(k) + " mounted at overlay " + std::to_string(order[i]));
            }
        }
        // Bird, mushroom types and SignPost are not run by it.
        c.expect(!mounted(StateMountKind::Bird) && !mounted(StateMountKind::SignPost) &&
                     !mounted(StateMountKind::MushroomType),
                 "the routines of other callers did not run");
        // A second call does nothing: re-armed pairs stay as they are.
        arm_tables();
        g_egg[1].main.adjustment = 1;  // a second check would stop the program
        actor_overlays_mount();
        c.eq(g_seen.size(), 34u, "overlay set-ups after the second call");
        c.expect(!mounted(StateMountKind::Rabbit), "the second call mounted again");
        // The named routines share the once flags.
        cannon_state_mount();
        c.expect(!mounted(StateMountKind::Cannon), "cannon_state_mount mounted twice");
    });
}

// The egg's record is checked before the first overlay mounts: an adjustment
// word other than 0 stops the program before any overlay's set-up.
TEST(StateTablesDeathTest, AnEggRecordWithAnAdjustmentStopsTheMountFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestGameData data;
            egg_rows();
            g_egg[2].init.adjustment = -4;
            data.bind("egg.states", g_egg);
            g_mark_setups = true;
            arm_tables();
            actor_overlays_mount();
        },
        "^[^@]*FATAL: DinnetEgg state 2 enter: adjustment word is -4, the ROM's own table says 0");
}

// The bird's table as overlay 9 holds it before its static initialisers run
// (zero), and the routine words they store: the mount's two rows check the
// first two pairs against the words the cartridge's table holds.
u32 g_bird_routines[4];
void arm_bird(TestGameData& data) {
    arm_tables();
    const int bird = static_cast<int>(StateMountKind::Bird);
    for (StateMemberFn& p : g_bird_pairs) p = {0, 0};
    for (int r = 0; r < 4; ++r) g_bird_routines[r] = rom(bird, r);
    data.bind("castle.bird.state_pairs", g_bird_pairs).bind("castle.bird.state_routines", g_bird_routines);
}
bool bird_seated() { return mounted(StateMountKind::Bird); }

TEST(StateTables, BirdMountsAfterItsStaticInitialisersOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Mounted before its initialisers, the zero pairs would end the run.
        TestGameData data;
        arm_bird(data);
        bird_state_mount();
        c.expect(bird_seated(), "Bird mounted over what its static initialisers stored");
        c.expect(g_bird_pairs[2].function == g_bird_routines[2] && g_bird_pairs[3].function == g_bird_routines[3],
                 "the initialisers store all four routines");
        // A second call runs neither the initialisers (they would put the
        // cartridge words back) nor the mount.
        bird_state_mount();
        c.expect(bird_seated(), "the second call stored the routines again");
    });
}

TEST(StateTables, BirdStaticInitialisersWithoutTheirTablesStoreNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TestGameData data;
        data.bind("castle.bird.state_pairs", g_bird_pairs);
        for (StateMemberFn& p : g_bird_pairs) p = {0, 0};
        bird_overlay_static_init();
        c.expect(g_bird_pairs[0].function == 0 && g_bird_pairs[3].function == 0, "stored without the routine words");
    });
}

TEST(StateTables, SeatFillerMountsHaveNoFlag) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        arm_tables();
        g_pairs[static_cast<int>(StateMountKind::SignPost)][1].adjustment = 3;
        signpost_state_mount();
        mushroom_type_mount();
        c.expect(mounted(StateMountKind::SignPost) && mounted(StateMountKind::MushroomType), "mounted");
        c.eq(g_pairs[static_cast<int>(StateMountKind::SignPost)][1].adjustment, 0, "adjustment stored 0");
        arm_tables();
        mushroom_type_mount();
        c.expect(mounted(StateMountKind::MushroomType), "mounted again (no flag)");
    });
}

// A build without mount rows seats nothing and checks nothing: it says so once
// (not once per kind, and never as a pass), and the overlay set-ups still run.
TEST(StateTables, WithoutTablesNothingIsMountedAndOneLineSaysSo) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        arm_tables();
        g_tables_present = false;
        StderrCapture err;
        bird_state_mount();
        actor_overlays_mount();
        signpost_state_mount();
        c.eq(g_seen.size(), 34u, "overlay set-ups still run");
        c.expect(!mounted(StateMountKind::Bird) && !mounted(StateMountKind::Rabbit), "nothing mounted");
        const std::string text = err.text();
        const std::string line =
            "[mount] this build's tables carry no state-table mount rows: no state table was checked against the "
            "cartridge, and none was seated\n";
        c.contains(text, line, "the note");
        c.eq(text.find(line), text.rfind(line), "said once");
        c.eq(text.find("PASS"), std::string::npos, "no pass");
    });
}

TEST(StateTables, MountedWrongBytesStopsTheOverlayMount) {
    threadsafe();
    arm_tables();
    g_pairs[static_cast<int>(StateMountKind::Fish)][1].adjustment = 1;
    EXPECT_FATAL(actor_overlays_mount(),
                 "FATAL: Fish state 1: the mount holds 02200b10/1, the ROM's own table says 02200b10/0 -- WRONG "
                 "BYTES\n");
}

// ---- Host entries that do more than forward ----

TEST(StateEntries, BirdState2IsAnAsmHatch) {
    threadsafe();
    static TwoBases bird;
    const StateMemberFn pair{word_any(&bird_state2_trap), 0};
    EXPECT_FATAL(state_call(&bird, pair),
                 "FATAL: Bird state 2 (ov009 0x0211145c) is an asm hatch, not C -- no host body exists\n");
}

s32 counted_routine(BaseA* a) { return static_cast<s32>(a->a_word); }

TEST(StateEntries, CountingForwardRaisesItsCensusEntry) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        static TwoBases block;
        block.a_word = 9;
        const StateMemberFn p5{word(state_counting_forward<5, &counted_routine>), 0};
        const StateMemberFn p12{word(state_counting_forward<12, &counted_routine>), 0};
        c.eq(state_call(&block, p5), 9, "result");
        state_call(&block, p5);
        state_call(&block, p12);
        c.eq(state_census_count(5), 2u, "entry 5");
        c.eq(state_census_count(12), 1u, "entry 12");
        c.eq(state_census_count(6), 0u, "entry 6");
        CountStateEntry(14);
        CountStateEntry(13);
        c.eq(state_census_count(14), 0u, "entry 14 does not exist");
        c.eq(state_census_count(13), 1u, "entry 13");
    });
}

struct PaintCase {
    const char* value;
    bool lines;
};

s32 paint_routine(Painting* p) { return p->vertexCount + 2; }

}  // namespace

namespace {

TEST(StateEntries, PaintingProbeOnlyUnderItsSwitch) {
    const PaintCase cases[] = {{nullptr, false}, {"0", false}, {"0x", false}, {"1", true}, {"yes", true}};
    for (const PaintCase& pc : cases) {
        SCOPED_TRACE(pc.value ? pc.value : "(unset)");
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (pc.value) {
                env_set("VORNAX_PAINT_STATE5", pc.value);
            } else {
                env_unset("VORNAX_PAINT_STATE5");
            }
            // A painting of 4 rows of 6 columns: 3 strips, 18 pairs.
            alignas(Painting) static u8 storage[sizeof(Painting)] = {};
            Painting& painting = *reinterpret_cast<Painting*>(storage);
            painting.vertices = reinterpret_cast<PaintingVertex*>(std::uintptr_t{0x1234});
            painting.vertexCount = 40;
            painting.rows = 4;
            painting.columns = 6;
            const StateMemberFn pair{word(state_paint5_forward<&paint_routine>), 0};
            StderrCapture err;
            c.eq(state_call(&painting, pair), 42, "result");
            const std::string text = err.text();
            char obj[32];
            std::snprintf(obj, sizeof obj, "%p", static_cast<void*>(&painting));
            const std::string want = pc.lines ? std::string("[paint5] enter 021261f4: obj=") + obj +
                                                    " buf=0x1234 n=40 strips=3 pairs=18\n[paint5] leave 021261f4: obj=" +
                                                    obj + "\n"
                                              : "";
            c.eq(text, want, "lines");
        });
    }
}

}  // namespace
