// The actor class registry: what it installs, what it skips and says, and the
// class names.
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/player_console_seat.h"
#include "hosting/seats/player_services.h"
#include "src/framework/factories.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"

#include <set>

namespace {

int g_setups = 0;
void count_setup() { ++g_setups; }
fBase_c* factory_a() { return nullptr; }
fBase_c* factory_b() { return nullptr; }

TEST(ActorRegistry, InstallsSkipsAndReportsEachRow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SKIP_CLASS", "COIN,TREE");
        static SpawnInfo coin{nullptr, 288, 0}, tree{nullptr, 286, 0}, kumo{nullptr, 40, 0}, wrong{nullptr, 301, 0},
            star{nullptr, 77, 0};
        static const ActorClassRow rows[] = {
            {288, "COIN", &coin, factory_a, count_setup},
            {40, "KUMO", &kumo, factory_a, count_setup},
            {286, "TREE", &tree, factory_b, count_setup},
            {300, "WRONG_ONE", &wrong, factory_b, nullptr},
            {301, "NO_RECORD", nullptr, factory_b, count_setup},
            {302, "NO_FACTORY", &star, nullptr, count_setup},
            {0, "", nullptr, nullptr, nullptr},
            {77, "AFTER_THE_END", &star, factory_a, count_setup},
        };
        c.expect(actor_class_name_hook() == nullptr, "no name hook before the install");
        StreamCapture out(stdout);
        StderrCapture err;
        actor_registry_install_rows(rows);
        const std::string o = out.text(), e = err.text();
        c.eq(o, std::string("  [reg] COIN skipped by VORNAX_SKIP_CLASS\n"
                            "  [reg] TREE skipped by VORNAX_SKIP_CLASS\n"
                            "[reg] 2 actor classes registered, the gate is armed\n"),
             "standard output");
        c.eq(e, "  [reg] WRONG_ONE: SpawnInfo at " + std::string([&] {
                    char t[32];
                    std::snprintf(t, sizeof t, "%p", static_cast<void*>(&wrong));
                    return std::string(t);
                }()) + " says id 301, registry says 300 -- WRONG RECORD\n"
                       "  [reg] NO_RECORD has no SpawnInfo or factory\n"
                       "  [reg] NO_FACTORY has no SpawnInfo or factory\n",
             "standard error");
        P32<SpawnInfo>* table = profile_table().get();
        c.expect(table[40].get() == &kumo && kumo.factory.get() == factory_a, "KUMO is entered with its factory");
        c.expect(table[300].get() == &wrong && wrong.factory.get() == factory_b, "a wrong record is entered all the same");
        c.expect(!table[288] && !table[286] && !coin.factory, "skipped rows are left alone");
        c.expect(!table[301] && !table[302] && !table[77], "rows without record or factory, and after the end");
        c.eq(g_setups, 1, "set-ups run for installed rows only");
        c.expect(actor_class_name_hook() == &actor_class_name, "the name hook is installed");
        c.eq(std::string(actor_class_name(288)), std::string("COIN"), "a skipped row still names its class");
        c.eq(std::string(actor_class_name(300)), std::string("WRONG_ONE"), "name");
        c.eq(std::string(actor_class_name(77)), std::string("?"), "a row after the end names nothing");
        c.eq(std::string(actor_class_name(9999)), std::string("?"), "unknown id");
    });
}

// The PLAYER row is the Player's: its seat routine is the console table's.
TEST(ActorRegistry, ThePlayerRowSeatsThePlayersConsoleTable) {
    const ActorClassRow* player = nullptr;
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
        if (r->id == kPlayerClassId) player = r;
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->name, "PLAYER");
    EXPECT_EQ(player->setup, &player_console_table_seat);
    EXPECT_EQ(player->factory, &Player_Create);
}

TEST(ActorRegistry, TheBuildsOwnTableIsWellFormed) {
    std::set<unsigned> ids;
    int rows = 0;
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r, ++rows) {
        EXPECT_TRUE(r->id >= 9 && r->id <= 359) << r->name;
        EXPECT_TRUE(ids.insert(r->id).second) << r->name << " twice";
        for (const char* p = r->name; *p; ++p) EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') << r->name;
    }
    EXPECT_LE(rows, 350);
}

}  // namespace
