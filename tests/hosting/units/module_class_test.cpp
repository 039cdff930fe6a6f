// A class of a course module, written as every game class is: its struct, its
// methods and one row, and nothing else. A lantern of two variants takes the
// model file of its variant and reads its variant's attribute bytes; the
// module's two file references, their once flag and the variants' keys are
// the row's module data column, so its seat builder makes the references
// (each on the game's destructor chain) before the class's table is seated,
// once per process, in the console memory image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosting/init/init_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/framework/hosting_parts.h"
#include "src/framework/module_files.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

// A named namespace: the class's module data is a member of a template over
// its column, which lands in the image only when it has external linkage (as
// every row in a header has).
namespace module_class_test {

// ---- The struct ----

struct Lantern : dActor_c {
    u32 variant;
    SharedFilePtr* model;
    u8 glow;  // the first byte of its variant's attribute table

    s32 InitResources();
};
constexpr u16 kLanternModel0 = 0x8101, kLanternModel1 = 0x8102;

// ---- The row ----

// The variants' keys: the prefix and the variant's number.
inline constexpr char kLanternAttributes[] = "looping_platform.attributes.";

struct Lantern_row : UnitRow {
    using cls = Lantern;
    static constexpr UnitId ids[] = {{411, "TEST_LANTERN", true}};
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Hub;
    using module_data =
        RowModuleData<NoModule, FileNumbers<kLanternModel0, kLanternModel1>, VariantKeys<kLanternAttributes, 2>>;
    using own = OwnSlots<Own<slot::InitResources, &Lantern::InitResources>>;
};

// ---- The methods ----

s32 Lantern::InitResources() {
    using Data = UnitModule<Lantern_row>;
    variant = param & 1;
    model = Data::file(variant);
    const DataBound bytes = Data::variant(variant);
    if (!model || !bytes.home) return 0;
    glow = bytes.home[0];
    return 1;
}

// ---- The tests ----

using Data = UnitModule<Lantern_row>;

struct ModuleClassTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 16;
    Heap* heap = nullptr;
    TestGameData data;
    u8 attributes0[16] = {7};
    u8 attributes1[16] = {9};
    void SetUp() override {
        heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
        data.bind("looping_platform.attributes.0", attributes0).bind("looping_platform.attributes.1", attributes1);
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        data.clear();
        game_heap::uninstall();
    }
    static const ActorClassRow& registry_row() { return UnitList<Lantern_row>::rows(nullptr)[0]; }
    static Lantern* made(u32 param) {
        fBase_c* object = registry_row().factory();
        if (!object) return nullptr;
        auto* lantern = static_cast<Lantern*>(static_cast<dActor_c*>(object));
        lantern->param = param;
        return lantern;
    }
};

// The tests share the process's one seat: every one sees the files made once.
TEST_F(ModuleClassTest, ItsSeatMakesTheModulesFileReferencesOnceOnTheDestructorChain) {
    registry_row().setup();
    ASSERT_TRUE(Data::built());
    SharedFilePtr* files[2] = {Data::file(0), Data::file(1)};
    ASSERT_NE(files[0], nullptr);
    ASSERT_NE(files[1], nullptr);
    EXPECT_EQ(files[0]->file_id, kLanternModel0);
    EXPECT_EQ(files[1]->file_id, kLanternModel1);
    EXPECT_EQ(files[0]->ref_count, 0) << "made, not loaded";
    EXPECT_EQ(Data::file(2), nullptr) << "past the module's two files";
    EXPECT_EQ(Data::file_of(kLanternModel1), files[1]);
    EXPECT_EQ(Data::file_of(0x8103), nullptr);
    // Each reference's release is on the chain, the second's entered right
    // after the first's (so run right before it at exit).
    std::vector<u32> objects;
    for (u32 at = game_dtor_chain_head(); at && objects.size() < 4096;
         at = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t(at))->next)
        objects.push_back(reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t(at))->object);
    const auto second = std::find(objects.begin(), objects.end(), p32_narrow(files[1]));
    ASSERT_NE(second, objects.end());
    ASSERT_NE(second + 1, objects.end());
    EXPECT_EQ(second[1], p32_narrow(files[0]));
    EXPECT_EQ(std::count(objects.begin(), objects.end(), p32_narrow(files[0])), 1) << "entered once";
    const u32 head = game_dtor_chain_head();
    registry_row().setup();
    EXPECT_EQ(game_dtor_chain_head(), head) << "a second seat makes nothing";
    EXPECT_EQ(Data::file(0), files[0]);
}

TEST_F(ModuleClassTest, ItsModuleDataLiesInTheConsoleMemoryImage) {
    const u8* block = reinterpret_cast<const u8*>(&Data::block);
    EXPECT_GE(block, vornax_qvstate_begin);
    EXPECT_LE(block + sizeof Data::block, vornax_qvstate_end) << "a savestate carries the references and the flag";
}

TEST_F(ModuleClassTest, EachVariantReadsItsOwnKeysBytesAndFile) {
    registry_row().setup();
    const struct {
        u32 param;
        u16 file;
        u8 glow;
    } cases[] = {{0, kLanternModel0, 7}, {1, kLanternModel1, 9}, {3, kLanternModel1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        Lantern* lantern = made(c.param);
        ASSERT_NE(lantern, nullptr);
        EXPECT_EQ(slot_call<slot::InitResources>(lantern), 1);
        ASSERT_NE(lantern->model, nullptr);
        EXPECT_EQ(lantern->model->file_id, c.file);
        EXPECT_EQ(lantern->glow, c.glow);
    }
    EXPECT_EQ(Data::variant(2).home, nullptr) << "past the two variants";
    EXPECT_EQ(Data::variant(0).size, sizeof attributes0);
}

TEST_F(ModuleClassTest, AVariantWhoseKeyIsUnboundIsNotBuilt) {
    registry_row().setup();
    data.clear();
    Lantern* lantern = made(1);
    ASSERT_NE(lantern, nullptr);
    EXPECT_EQ(slot_call<slot::InitResources>(lantern), 0);
    EXPECT_EQ(Data::variant(1).home, nullptr);
}

}  // namespace module_class_test
