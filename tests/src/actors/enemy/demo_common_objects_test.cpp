// The demo cartridge's rows of the objects every course uses: the state rows
// and pairs it binds pass their seats' proof against the cartridge's routines,
// and each profile record it carries names its class's registry id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/actors/actor_registry.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/question_block.h"
#include "tests/support/demo_set.h"
#include "tests/support/game_data_fixture.h"

namespace {

// The demo's bytes bound under `key` (empty when it binds none).
std::vector<u8> demo_bound(const std::string& key) {
    const DemoSet& set = demo_set();
    for (const DemoBinding& b : set.bindings()) {
        if (b.key != key) continue;
        for (const DemoObject& o : set.objects())
            if (o.name == b.symbol && b.offset <= o.bytes.size())
                return std::vector<u8>(o.bytes.begin() + std::ptrdiff_t(b.offset), o.bytes.end());
    }
    return {};
}

struct SeatCase {
    const char* key;
    void (*bind)(TestGameData& data, const std::vector<u8>& bytes);
    void (*seat)();
};
#define DEMO_KEY(k) k, [](TestGameData& d, const std::vector<u8>& b) { d.bind(k, b.data(), b.size()); }
const SeatCase kSeats[] = {
    {DEMO_KEY("coin.state_rows"), &port_coin_state_seat},
    {DEMO_KEY("power_star.state_rows"), &port_powerstar_state_seat},
    {DEMO_KEY("question_block.state_pairs"), &port_questionblock_state_seat},
    {DEMO_KEY("question_block.content_pairs"), &port_questionblock_content_seat},
};
#undef DEMO_KEY

// In a fresh process: the demo's rows bound, the seat proves them and points
// every pair away from its cartridge word; a row it refuses stops the child.
void seat_demo_rows(const SeatCase& c) {
    static std::vector<u8> bytes;
    bytes = demo_bound(c.key);
    const std::vector<u8> before = bytes;
    static TestGameData data;
    c.bind(data, bytes);
    c.seat();
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8)
        if (std::memcmp(&bytes[at], &before[at], 4) == 0) std::exit(2);
    std::exit(0);
}

TEST(DemoCommonObjects, TheStateRowsPassTheirSeats) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SeatCase& c : kSeats) {
        SCOPED_TRACE(c.key);
        ASSERT_FALSE(demo_bound(c.key).empty()) << "the demo binds no rows";
        EXPECT_EXIT(seat_demo_rows(c), testing::ExitedWithCode(0), "");
    }
}

// Every profile record of the demo cartridge and the registry's rows, which
// the build lists from the classes' rows: a row named as a record has the
// record's id, and the row of a record's id has the record's name. A class
// whose id is its record's takes it once the record is in the game's data.
TEST(DemoCommonObjects, EachProfileRecordNamesItsClassId) {
    const std::string prefix = "g_profile_";
    int checked = 0;
    std::vector<std::string> names;
    std::vector<const DemoObject*> by_name;  // the records of classes whose id is their record's
    for (const DemoObject& o : demo_set().objects()) {
        if (o.name.rfind(prefix, 0) != 0 || o.bytes.size() < 8) continue;
        const std::string name = o.name.substr(prefix.size());
        u16 id = 0;
        std::memcpy(&id, &o.bytes[4], 2);
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r) {
            if (r->id_from != RowIdFrom::Row) {
                if (name == r->name) by_name.push_back(&o);
                continue;
            }
            if (name == r->name) EXPECT_EQ(id, r->id) << o.name;
            if (id == r->id) EXPECT_EQ(name, std::string(r->name)) << o.name << " is the record of id " << id;
            if (name == r->name || id == r->id) {
                ++checked;
                names.push_back(name);
            }
        }
    }
    for (const DemoObject* o : by_name) {
        const std::string name = o->name.substr(prefix.size());
        SCOPED_TRACE(name);
        std::vector<u8> bytes = o->bytes;
        u16 id = 0;
        std::memcpy(&id, &bytes[4], 2);
        TestGameData data;
        data.object(o->name, bytes.data(), bytes.size());
        const ActorClassRow* row = nullptr;
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
            if (name == r->name) row = r;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id_from, RowIdFrom::Record);
        EXPECT_EQ(row->id, id);
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
            if (r != row && r->id == id) ADD_FAILURE() << "the record's id " << id << " is " << r->name << "'s too";
        ++checked;
        names.push_back(name);
    }
    // The coins, the question block and the power star, the rows of the
    // Player, the HUD and the minimap, which the registry takes from their own
    // headers, and the flamethrower, whose id is its record's.
    for (const char* wanted : {"COIN", "RED_COIN", "QUESTION_BLOCK", "POWER_STAR", "PLAYER", "HUD", "MINIMAP",
                               "FLAMETHROWER"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    EXPECT_GE(checked, 7);
}

}  // namespace
