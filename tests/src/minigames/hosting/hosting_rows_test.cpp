// The minigame scenes' hosting rows in a world of the test's making: the
// framework's table and each class's table (the framework's words and, for a
// class on a 3D base, the base's, then the class's own cartridge words), the
// object tables and the thirty profile records are bound as game data; the
// scene registry registers the rows, runs each fill once and writes each
// row's create function into its record. Each id then spawns through its
// record's factory an object whose table holds, slot by slot, the framework
// list's seat where the cartridge word was the framework's and a trap where
// it was the class's own (no game is built), the FILL INCOMPLETE line says how
// many, and a dispatch of a trapped slot names the class and the slot and
// stops the process. The two switches and the mount are checked here too.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "hal/level/scene_boot.h"
#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "src/framework/process_create.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/hosting/mg_hosting.h"
#include "src/minigames/hosting/mg_raw_traps.h"
#include "src/minigames/hosting/mg_seat_lists.h"
#include "src/minigames/framework/mg_overlay4_statics.h"
#include "hosting/seats/minigame_module_seats.h"
#include "hosting/romdata/romdata_build.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

namespace {

// The framework table's cartridge words (the scene-fill bodies in 0, 3, 4, 8,
// 11, 13, 14, 15; the framework list's console words elsewhere).
constexpr u32 kFramework[36] = {
    0x0202E638, 0x020B0930, 0x020B08F0, 0x0202E638, 0x0202E3C8, 0x020B0840, 0x020B0618, 0x020B0620, 0x02043494,
    0x020B04EC, 0x020B04F4, 0x0204357C, 0x020B04E8, 0x0202E5D0, 0x0202E5F0, 0x0202E62C, 0x020B2A84, 0x020B2A18,
    0x020B299C, 0x020B2994, 0x020B2990, 0x020B298C, 0x020AE198, 0x020AE1A0, 0x020AE140, 0x020AE128, 0x020B04E0,
    0x020AF27C, 0x020AF04C, 0x020AF094, 0x020AEED8, 0x020B2880, 0x020B27F4, 0x020B265C, 0x020AE3B4, 0x020AD660};
constexpr int kBaseOwn[] = {2, 5, 7, 10, 16, 17, 26, 33};  // a 3D base's own slots
constexpr int kClassOwn[] = {0, 6, 9, 16, 17, 18};         // each class's own slots here

struct MgMember {
    u16 id;
    const char* key;      // its table under mg.tables.
    const char* profile;  // its record g_profile_*
    const char* cls;
    int base;             // 0 none, 1 single-screen, 2 dual-screen
    int words;
    const char* line;     // its FILL INCOMPLETE line, %u for each count
    std::vector<std::pair<const char*, int>> objects;  // object tables: key, words
};

const std::vector<MgMember>& members() {
    static const std::vector<MgMember> m = {
        {361, "cup", "MG_CUP", "dScMgCup_c", 1, 36, "  [scene] CUP FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgCup_c %u.", {}},
        {362, "memory", "MG_MEMORY1", "dScMgMemory_c", 1, 36, "  [scene] MEMORY1 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgMemory_c %u.", {}},
        {363, "memory2", "MG_MEMORY2", "dScMgMemory2_c", 1, 36, "  [scene] MEMORY2 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgMemory2_c %u.", {}},
        {364, "slot1", "MG_SLOT1", "dScMgSlot1_c", 0, 36, "  [scene] SLOT1 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSlot1_c %u of 36, betIcon_c %u of 2.", {{"slot1_bet_icon", 2}}},
        {365, "slot3", "MG_SLOT3", "dScMgSlot3_c", 1, 36, "  [scene] SLOT3 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgSlot3_c %u.", {}},
        {366, "garro", "MG_GARRO", "dScMgGarro_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgGarro_c leaves %u of 36 raw QV words.", {}},
        {367, "sound", "MG_BOOMBOX", "dScMgSound_c", 1, 36, "  [scene] BOOMBOX FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgSound_c %u.", {}},
        {368, "pachinko", "MG_PACHINKO", "dScMgPachinko_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPachinko_c leaves %u.", {}},
        {369, "pachinko2", "MG_PACHINKO2", "dScMgPachinko2_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPachinko2_c leaves %u.", {}},
        {370, "bomroom", "MG_BOMROOM", "dScMgBomroom_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgBomroom_c %u.", {}},
        {371, "amida", "MG_AMIDA", "dScMgAmida_c", 0, 37, "  [scene] AMIDA FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgAmida_c %u of 37.", {}},
        {372, "jump", "MG_JUMP", "dScMgJump_c", 2, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgD3DBase_c %u, dScMgJump_c %u.", {}},
        {373, "jump2", "MG_JUMP2", "dScMgJump2_c", 2, 36, "  [scene] JUMP2 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgD3DBase_c %u, dScMgJump2_c %u.", {}},
        {374, "curling", "MG_CURLING", "dScMgCurling_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgCurling_c leaves %u.", {}},
        {375, "curling2", "MG_CURLING2", "dScMgCurling2_c", 0, 36, "  [scene] CURLING2 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgCurling2_c %u.", {}},
        {376, "smartball", "MG_SMARTBALL", "dScMgSmartball_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgSmartball_c leaves %u of 36 raw QV words.", {}},
        {377, "snowball", "MG_SNOWBALL", "dScMgSnowball_c", 1, 36, "  [scene] SNOWBALL FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgSnowball_c %u.", {}},
        {378, "coin", "MG_COIN", "dScMgCoin_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgCoin_c leaves %u of 36 raw QV words.", {}},
        {379, "card", "MG_CARD", "dScMgCard_c", 1, 36, "  [scene] CARD FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgCard_c %u, dMgCardObj_c %u of 3, dMgDilarCardObj_c %u of 3.", {{"card_obj", 3}, {"dilar_card_obj", 3}}},
        {380, "panel", "MG_PANEL", "dScMgPanel_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgPanel_c leaves %u of 36 raw QV words.", {}},
        {381, "mcarlo", "MG_MCARLO", "dScMgMCarlo_c", 1, 36, "  [scene] MCARLO FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgMCarlo_c %u, dMgMCarloCardObj_c %u of 2.", {{"mcarlo_card_obj", 2}}},
        {382, "mcarlo2", "MG_MCARLO2", "dScMgMCarlo2_c", 1, 36, "  [scene] MCARLO2 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgMCarlo2_c %u, dMgMCarlo2CardObj_c %u of 2.", {{"mcarlo2_card_obj", 2}}},
        {383, "roulette", "MG_ROULETTE", "dScMgRoulette_c", 1, 36, "  [scene] ROULETTE FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgRoulette_c %u.", {}},
        {384, "trampoline", "MG_TRAMPOLINE", "dScMgTrampoline_c", 2, 36, "  [scene] TRAMPOLINE FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgD3DBase_c %u of 36, dScMgTrampoline_c %u of 36, dMgTrmpln3DPello_c %u of 5.", {{"trampoline_pello", 5}}},
        {385, "trampoline2", "MG_TRAMPOLINE2", "dScMgTrampoline2_c", 2, 36, "  [scene] TRAMPOLINE2 FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgD3DBase_c %u, dScMgTrampoline2_c %u.", {}},
        {386, "tsubomin", "MG_SQUIRMET", "dScMgTsubomin_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgTsubomin_c %u.", {}},
        {387, "pallow", "MG_SPEKKSEEK", "dScMgPallow_c", 0, 36, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPallow_c %u.", {}},
        {388, "bsc", "MG_LUCKYSTARS", "dScMgBSC_c", 1, 36, "  [scene] LUCKYSTARS FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgBSC_c %u.", {}},
        {389, "esp3d", "MG_ESP3D", "dScMg3DEsp_c", 1, 36, "  [scene] ESP3D FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMg3DEsp_c %u.", {}},
        {390, "flower", "MG_FLOWER", "dScMgFlower_c", 1, 36, "  [scene] FLOWER FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgSingle3DBase_c %u, dScMgFlower_c %u.", {}},
    };
    return m;
}
constexpr const char* kTail = " A dispatch of any of them jumps to a QV address as a host one.\n";

// The world's game data: every table of the thirty rows and the records.
struct World {
    std::array<u32, 36> framework{}, single3d{}, d3d{};
    std::array<std::array<u32, 37>, 30> by_id{};
    std::array<std::array<u32, 5>, 8> object_words{};
    u32 objects_used = 0;
    std::array<u32, 37>& table_of(u16 id) { return by_id[id - 361]; }
    std::array<u32, 36> smartball[12]{};
    TestGameData data;

    World() {
        std::copy(kFramework, kFramework + 36, framework.begin());
        single3d = framework;
        d3d = framework;
        for (int s : kBaseOwn) {
            single3d[s] = 0x0210A400 + 4 * s;
            d3d[s] = 0x020CB000 + 4 * s;
        }
        data.bind("mg.tables.framework", framework.data(), 144)
            .bind("mg.tables.single3d_base", single3d.data(), 144)
            .bind("mg.tables.d3d_base", d3d.data(), 144);
        for (const MgMember& m : members()) {
            std::array<u32, 37>& t = table_of(m.id);
            const std::array<u32, 36>& base = m.base == 1 ? single3d : m.base == 2 ? d3d : framework;
            std::copy(base.begin(), base.end(), t.begin());
            t[36] = 0x020D2090;
            for (int s : kClassOwn) t[s] = 0x02150000 + 0x100 * (m.id - 361) + 4 * s;
            bind_table(std::string("mg.tables.") + m.key, t.data(), 4 * m.words);
            for (auto [key, words] : m.objects) {
                std::array<u32, 5>& o = object_words[objects_used++];
                for (int w = 0; w < words; ++w) o[w] = 0x020C9000 + 4 * w;
                bind_table(std::string("mg.tables.") + key, o.data(), 4 * words);
            }
        }
        for (int k = 0; k < 12; ++k) {
            for (int w = 0; w < 3; ++w) smartball[k][w] = 0x0210E000 + 16 * k + 4 * w;
            bind_table("mg.tables.smartball_object_" + std::to_string(k), smartball[k].data(), 12);
        }
    }
    void bind_table(const std::string& key, const void* home, std::size_t size);
};

// A key known only at run time: the registry's own check is for constants.
void World::bind_table(const std::string& key, const void* home, std::size_t size) {
    for (u32 k = 0; k < kDataKeyCount; ++k)
        if (key == kDataKeys[k].key) {
            DataKeyFor<void> any("mg.tables.framework");
            any.index = k;
            data.bind(any, home, size);
            return;
        }
    ADD_FAILURE() << "no key " << key;
}

// The thirty profile records, each with its id at +4, as the game data's own
// objects: the registry finds each under its row's name.
u32 g_records[30][2];
}  // namespace

const RomdataBuild& romdata_build() {
    static std::vector<std::string> names;
    static std::vector<RomdataHostSym> syms;
    static RomdataBuild build = [] {
        for (const MgMember& m : members()) names.push_back(std::string("g_profile_") + m.profile);
        for (u32 i = 0; i < 30; ++i) {
            g_records[i][1] = members()[i].id;
            syms.push_back({names[i].c_str(), 0, 8, reinterpret_cast<u8*>(g_records[i])});
        }
        RomdataBuild b{};
        b.host_syms = syms.data();
        b.host_sym_count = static_cast<u32>(syms.size());
        return b;
    }();
    return build;
}

namespace {

struct MinigameHosting : ::testing::Test {
    static constexpr u32 kHeapBytes = 4u << 20;
    World* world = nullptr;
    std::string registration;
    void SetUp() override {
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        env_unset("VORNAX_SCENE_SLOT0");
        env_unset("VORNAX_SCENE_SLOT9");
    }
    void TearDown() override {
        drop_world();
        game_heap::uninstall();
    }
    // The world's tables lie in low memory, as the image's do.
    static World* new_world() { return new (low_alloc(sizeof(World), 16, "minigame tables")) World; }
    void drop_world() {
        if (world) world->~World();
        world = nullptr;
    }
    void register_all() {
        world = new_world();
        testing::internal::CaptureStderr();
        hosted_scene_register_all();
        registration = testing::internal::GetCapturedStderr();
    }
    // The registry's record of the id and its factory, the way a spawn asks it.
    static dScMgBase_c* spawn(u16 id) {
        const SpawnInfo* record = profile_record(id);
        if (!record || !record->factory) return nullptr;
        struct Call {
            const SpawnInfo* record;
            dScMgBase_c* made;
        } call{record, nullptr};
        run_on_low_stack(
            256 * 1024,
            [](void* p) {
                auto* c = static_cast<Call*>(p);
                c->made = reinterpret_cast<dScMgBase_c*>(c->record->factory());
                return 0;
            },
            &call);
        return call.made;
    }
};

std::string format(const char* f, const std::vector<u32>& counts) {
    std::string out;
    const u32* c = counts.data();
    for (const char* p = f; *p; ++p) {
        if (p[0] == '%' && p[1] == 'u') {
            out += std::to_string(*c++);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

u32 seat_of(u32 console) {
    for (const MgSeatRow& r : mg_framework_seat_list())
        if (r.console == console) return r.seat;
    return 0;
}

TEST_F(MinigameHosting, EachIdSpawnsThroughTheRegistryWithItsRowsTableSlotBySlot) {
    register_all();
    EXPECT_NE(registration.find("[scene] 30 scene classes registered"), std::string::npos) << registration;
    for (const MgMember& m : members()) {
        SCOPED_TRACE(m.cls);
        // The fill's line, with the counts of the cartridge words it could not seat.
        const u32 own = 6 + (m.words == 37 ? 1 : 0) + (m.base ? 6 : 0);  // slots 16, 17 are both
        std::vector<u32> counts;
        if (m.id == 366 || m.id == 376 || m.id == 378 || m.id == 380) {
            counts = {own};
        } else {
            counts = {0};
            if (m.base) counts.push_back(8);
            counts.push_back(own);
            for (auto [key, words] : m.objects) counts.push_back(static_cast<u32>(words));
        }
        const std::string line = format(m.line, counts);
        EXPECT_NE(registration.find(line + kTail), std::string::npos) << line << "\n" << registration;

        dScMgBase_c* object = spawn(m.id);
        ASSERT_NE(object, nullptr);
        const std::array<u32, 37>& table = world->table_of(m.id);
        EXPECT_EQ(*reinterpret_cast<const u32*>(object), p32_narrow(table.data())) << "the object runs its class's table";
        for (int k = 0; k < m.words; ++k) {
            SCOPED_TRACE(k);
            const u32 word = table[k];
            ASSERT_TRUE(seat_word_is_host_entry(word)) << "no cartridge word is left to jump to";
            const u32 cartridge = mg_trapped_word(table.data(), k);
            const bool own_slot = k == 36 || std::find(std::begin(kClassOwn), std::end(kClassOwn), k) != std::end(kClassOwn) ||
                                  (m.base && std::find(std::begin(kBaseOwn), std::end(kBaseOwn), k) != std::end(kBaseOwn));
            if (own_slot) {
                EXPECT_EQ(word, mg_raw_trap_word(k));
                EXPECT_NE(cartridge, 0u);
            } else if (seat_of(kFramework[k])) {
                EXPECT_EQ(word, seat_of(kFramework[k])) << "the framework list's seat";
            } else {
                EXPECT_EQ(cartridge, 0u) << "a scene-fill body";
            }
        }
    }
}

TEST_F(MinigameHosting, AnUnbuiltClassTrapsWhenARawSlotIsDispatched) {
    register_all();
    dScMgBase_c* coin = spawn(378);
    ASSERT_NE(coin, nullptr);
    EXPECT_EXIT(slot_call<slot::InitResources>(coin), ::testing::ExitedWithCode(3),
                "UNHOSTED: dScMgCoin_c slot 0 \\(InitResources\\) still holds the cartridge word 02151100 that no seat "
                "replaced");
    EXPECT_EXIT(slot_call<slot::Behavior>(coin), ::testing::ExitedWithCode(3),
                "UNHOSTED: dScMgCoin_c slot 6 \\(Behavior\\) still holds the cartridge word 02151118");
}

// VORNAX_SCENE_SLOT0 and VORNAX_SCENE_SLOT9: a value starting with '0' puts
// the block's counted no-op seat in slot 0 or 9; any other value, an empty
// one or none leaves the slot as the fill made it. Pachinko keeps its seats.
TEST_F(MinigameHosting, TheSwitchesPutTheNoOpSeatsInSlotsZeroAndNine) {
    struct Case {
        const char* value;
        bool switches;
    };
    const Case cases[] = {{"0", true}, {"00", true}, {"1", false}, {"", false}, {nullptr, false}};
    register_all();
    std::array<u32, 37> coin_words{}, pachinko_words{};
    for (int k = 0; k < 37; ++k) {
        coin_words[k] = mg_trapped_word(world->table_of(378).data(), k) ?: world->table_of(378)[k];
        pachinko_words[k] = mg_trapped_word(world->table_of(368).data(), k) ?: world->table_of(368)[k];
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::string("'") + c.value + "'" : "unset");
        if (c.value) {
            env_set("VORNAX_SCENE_SLOT0", c.value);
            env_set("VORNAX_SCENE_SLOT9", c.value);
        } else {
            env_unset("VORNAX_SCENE_SLOT0");
            env_unset("VORNAX_SCENE_SLOT9");
        }
        // The two classes' tables as the cartridge has them, filled again.
        world->table_of(378) = coin_words;
        world->table_of(368) = pachinko_words;
        mg_scene_fill(378);
        mg_scene_fill(368);
        const std::array<u32, 37>& coin = world->table_of(378);
        EXPECT_EQ(coin[0] == mg_raw_trap_word(0), !c.switches);
        EXPECT_EQ(coin[9] == mg_raw_trap_word(9), !c.switches);
        EXPECT_EQ(world->table_of(368)[0], mg_raw_trap_word(0)) << "Pachinko keeps its InitResources seat";
        EXPECT_EQ(world->table_of(368)[9], mg_raw_trap_word(9)) << "and its Render seat";
        if (!c.switches) continue;
        dScMgBase_c* object = spawn(378);
        ASSERT_NE(object, nullptr);
        MgBlockState block = mg_block_state(378);
        const u32 init = block.noops->init, render = block.noops->render, before_render = block.hits->hit[10];
        EXPECT_EQ(slot_call<slot::InitResources>(object), 1) << "the init no-op answers done";
        EXPECT_EQ(block.noops->init, init + 1);
        // The render step: slot 10 (the framework's), 9 (the no-op), 11.
        slot_call<slot::BeforeRender>(object);
        EXPECT_EQ(slot_call<slot::Render>(object), 1);
        slot_call<slot::AfterRender>(object, 2);
        EXPECT_EQ(block.noops->render, render + 1);
        EXPECT_EQ(block.hits->hit[10], before_render + 1) << "the framework's render step still runs";
    }
    env_unset("VORNAX_SCENE_SLOT0");
    env_unset("VORNAX_SCENE_SLOT9");
}

// The mount runs once per process, for a minigame id only: the constructors
// and checks of a second minigame do not run again.
TEST_F(MinigameHosting, TheOverlaysMountOnceForTheFirstMinigame) {
    register_all();
    testing::internal::CaptureStdout();
    mg_mount_overlays(5);
    mg_mount_overlays(378);
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, "[scene] ov004+ov006 mounted and all 35 overlay constructors run (ov004 4/4, ov006 31/31)\n");
    EXPECT_EQ(mg_overlay4_static_constructors(), 0u) << "the framework's constructors ran in the mount";
    testing::internal::CaptureStdout();
    mg_mount_overlays(380);
    mg_mount_overlays(378);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The counters go on from one spawn of a minigame to the next.
TEST_F(MinigameHosting, ASecondEntryCountsOnFromTheFirst) {
    register_all();
    dScMgBase_c* first = spawn(378);
    ASSERT_NE(first, nullptr);
    MgBlockState block = mg_block_state(378);
    const u32 kind = block.hits->hit[26];
    EXPECT_EQ(slot_call<mg_slot::GetSceneKind>(first), 0);
    EXPECT_EQ(block.hits->hit[26], kind + 1);
    EXPECT_EQ(*block.live, first) << "the live-instance slot";
    dScMgBase_c* second = spawn(378);
    ASSERT_NE(second, nullptr);
    slot_call<mg_slot::GetSceneKind>(second);
    EXPECT_EQ(block.hits->hit[26], kind + 2);
    EXPECT_EQ(*block.live, second);
}

}  // namespace
