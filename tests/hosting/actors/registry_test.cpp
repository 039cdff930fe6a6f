// The actor class registry: what it installs, what it skips and says, and the
// class names.
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "src/player/player_row.h"
#include "hosting/seats/player_services.h"
#include "src/framework/factories.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"

#include <set>
#include <string>

namespace {

// Both install tests expect this to end at exactly 1. That works only because each body runs in a
// fresh process, where the count starts at zero again.
int g_setups = 0;
void count_setup() { ++g_setups; }
// The tests compare only the addresses of these two, never a result. Two are needed so that a
// check can tell whose factory was stored in a record.
fBase_c* factory_a() { return nullptr; }
fBase_c* factory_b() { return nullptr; }

// Each row of the table stands for one outcome: skipped by name, installed, installed with a
// complaint, refused for a missing record or factory, or never reached.
TEST(ActorRegistry, InstallsSkipsAndReportsEachRow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Set before the install so that the list is there when the rows are gone through. It
        // holds row names parted by commas.
        env_set("VORNAX_SKIP_CLASS", "COIN,TREE");
        // The records are static because the profile table keeps pointers to them and the install
        // writes the factory into them. The second field is the record's own id, and only wrong's
        // (301) differs from its row's (300).
        static SpawnInfo coin{nullptr, 288, 0}, tree{nullptr, 286, 0}, kumo{nullptr, 40, 0}, wrong{nullptr, 301, 0},
            star{nullptr, 77, 0};
        // The row with the empty name ends the table, so the complete row of id 77 behind it must
        // have no effect. The order of the rows is also the order of the expected messages.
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
        // The two streams are caught apart because the split is part of what is tested: skips and
        // the closing count go to standard output, rows with something wrong go to standard error.
        StreamCapture out(stdout);
        StderrCapture err;
        actor_registry_install_rows(rows);
        const std::string o = out.text(), e = err.text();
        // The 2 are KUMO and WRONG_ONE. COIN and TREE are skipped, NO_RECORD and NO_FACTORY are
        // refused, and the last two rows are the end mark and the one behind it.
        c.eq(o, std::string("  [reg] COIN skipped by VORNAX_SKIP_CLASS\n"
                            "  [reg] TREE skipped by VORNAX_SKIP_CLASS\n"
                            "[reg] 2 actor classes registered, the gate is armed\n"),
             "standard output");
        // The message holds the record's address, which is known only at run time, so the expected
        // text prints it with the same %p format.
        c.eq(e, "  [reg] WRONG_ONE: SpawnInfo at " + std::string([&] {
                    char t[32];
                    std::snprintf(t, sizeof t, "%p", static_cast<void*>(&wrong));
                    return std::string(t);
                }()) + " says id 301, registry says 300 -- WRONG RECORD\n"
                       "  [reg] NO_RECORD has no SpawnInfo or factory\n"
                       "  [reg] NO_FACTORY has no SpawnInfo or factory\n",
             "standard error");
        // The table is indexed by class id. An install leaves two traces, the record's pointer in
        // this table and the factory in the record, and the checks look at both.
        P32<SpawnInfo>* table = profile_table().get();
        c.expect(table[40].get() == &kumo && kumo.factory.get() == factory_a, "KUMO is entered with its factory");
        // The row's id decides the slot, not the record's: wrong lands at 300, and slot 301 is
        // checked to be empty below.
        c.expect(table[300].get() == &wrong && wrong.factory.get() == factory_b, "a wrong record is entered all the same");
        c.expect(!table[288] && !table[286] && !coin.factory, "skipped rows are left alone");
        c.expect(!table[301] && !table[302] && !table[77], "rows without record or factory, and after the end");
        // Only KUMO's set-up counts: WRONG_ONE is installed but has none, and the other rows that
        // carry one were skipped, refused or not reached.
        c.eq(g_setups, 1, "set-ups run for installed rows only");
        c.expect(actor_class_name_hook() == &actor_class_name, "the name hook is installed");
        // Naming goes by the rows themselves, not by what was entered in the profile table, so
        // slot 288 is empty and the name is still found.
        c.eq(std::string(actor_class_name(288)), std::string("COIN"), "a skipped row still names its class");
        c.eq(std::string(actor_class_name(300)), std::string("WRONG_ONE"), "name");
        c.eq(std::string(actor_class_name(77)), std::string("LAVA_SEESAW"),
             "a row after the end is not the table's: the id's own name stands");
        c.eq(std::string(actor_class_name(40)), std::string("KUMO"), "the table in use names its rows first");
        // 360 is the first id past the highest class id, 359, and 9999 lies far outside. Both must
        // give the text "?" and not a null pointer.
        c.eq(std::string(actor_class_name(360)), std::string("?"), "an id with no name");
        c.eq(std::string(actor_class_name(9999)), std::string("?"), "unknown id");
    });
}

// A row whose id is its record's registers under the record's id when that
// is one the profile table has and no other row holds (the row of that id
// keeps it, wherever it stands); a row whose record was not found, or found
// twice, holds no id and stays out. Each says so once.
TEST(ActorRegistry, ARowOfItsRecordsIdRegistersOnlyUnderAnIdOfItsOwn) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // clash and kumo both claim id 40, and far's 600 is beyond the last class id.
        static SpawnInfo kumo{nullptr, 40, 0}, found{nullptr, 295, 0}, clash{nullptr, 40, 0}, far{nullptr, 600, 0};
        // CLASHES stands before KUMO on purpose. An install that simply took the rows in order
        // would give it slot 40 before KUMO was seen. KUMO names no id source and so counts as a
        // row of its own id.
        static const ActorClassRow rows[] = {
            {40, "CLASHES", &clash, factory_b, count_setup, RowIdFrom::Record},
            {40, "KUMO", &kumo, factory_a, nullptr},
            {295, "FOUND", &found, factory_b, count_setup, RowIdFrom::Record},
            {0, "LOST", nullptr, factory_b, count_setup, RowIdFrom::NoRecord},
            {0, "TWICE", nullptr, factory_b, count_setup, RowIdFrom::SeveralRecords},
            {600, "FAR", &far, factory_b, count_setup, RowIdFrom::Record},
            {0, "", nullptr, nullptr, nullptr},
        };
        StreamCapture out(stdout);
        StderrCapture err;
        actor_registry_install_rows(rows);
        // The 2 are KUMO, by its own id, and FOUND, by its record's.
        c.eq(out.text(), std::string("[reg] 2 actor classes registered, the gate is armed\n"), "standard output");
        c.eq(err.text(),
             std::string("  [reg] CLASHES: its profile record says id 40, which KUMO holds -- not registered\n"
                         "  [reg] LOST: no profile record is named g_profile_LOST -- not registered\n"
                         "  [reg] TWICE: more than one profile record is named g_profile_TWICE, so its id is not "
                         "known -- not registered\n"
                         "  [reg] FAR: its profile record says id 600, not an actor class's (9..359) -- not registered\n"),
             "standard error");
        P32<SpawnInfo>* table = profile_table().get();
        c.expect(table[295].get() == &found && found.factory.get() == factory_b, "FOUND is entered at its record's id");
        c.expect(table[40].get() == &kumo && !clash.factory, "KUMO keeps its entry; CLASHES writes nothing");
        // LOST and TWICE carry id 0, so slot 0 is where a missed refusal would show. FAR's id is
        // out of range, so its record is checked instead of a slot.
        c.expect(!table[0] && !far.factory, "the rows that stay out write nothing");
        // KUMO is installed as well but has no set-up, and the four refused rows all carry one
        // that must not run.
        c.eq(g_setups, 1, "only FOUND's set-up runs");
        c.eq(std::string(actor_class_name(295)), std::string("FOUND"), "the record's id names its row");
        c.eq(std::string(actor_class_name(0)), std::string("?"), "a row that holds no id names none");
        // CLASHES also holds 40 and comes first, so a lookup that returned the first row with a
        // matching id would fail here.
        c.eq(std::string(actor_class_name(40)), std::string("KUMO"), "a row of its own id names it before any other");
    });
}

// The PLAYER row is the Player's: its seat routine is the console table's.
TEST(ActorRegistry, ThePlayerRowSeatsThePlayersConsoleTable) {
    const ActorClassRow* player = nullptr;
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
        if (r->id == kPlayerClassId) player = r;
    // Stops the test here if the table has no such row, since the checks below read through the
    // pointer.
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->name, "PLAYER");
    EXPECT_EQ(player->setup, &process_detail::seat_process<Player_row>);
    EXPECT_EQ(player->factory, &Player_Create);
}

// Goes through the real table rather than one made for the test, so a bad row added to it fails
// here by name.
TEST(ActorRegistry, TheBuildsOwnTableIsWellFormed) {
    std::set<unsigned> ids;
    int rows = 0;
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r, ++rows) {
        // A class whose id only its record gives: this program's data holds
        // no record of its name, so the row holds no id.
        if (r->id_from != RowIdFrom::Row) {
            // Such rows all share id 0, so they must leave the loop before the range and duplicate
            // checks, which they would fail.
            EXPECT_TRUE(r->id_from == RowIdFrom::NoRecord && r->id == 0 && !r->spawn_info) << r->name;
            continue;
        }
        EXPECT_TRUE(r->id >= 9 && r->id <= 359) << r->name;
        // insert reports false in second when the id is already in the set, which means two rows
        // claim one slot.
        EXPECT_TRUE(ids.insert(r->id).second) << r->name << " twice";
        for (const char* p = r->name; *p; ++p) EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') << r->name;
    }
    // Rows without an id are counted too, because the loop's step also runs after continue.
    EXPECT_LE(rows, 350);
}

// The names the game's classes are known by, hosted or not: a class the gate
// declines or the quarantine freezes is named, never "?". The ids below are the
// registry's classes and the others the classes' own descriptions name; a
// name that goes missing from the table, or changes, fails here.
TEST(ActorClassNames, EveryNamedClassIsNamedAndTheTableIsWellFormed) {
    struct Named {
        u16 id;
        const char* name;
    };
    const Named named[] = {
        {191, "PLAYER"}, {332, "CAMERA"}, {288, "COIN"}, {289, "RED_COIN"}, {290, "BLUE_COIN"},
        {350, "AMBIENT_SOUND"}, {343, "BIRD"}, {17, "BLACK_BRICK_BLOCK"}, {10, "BLUE_COIN_SWITCH"},
        {336, "BUTTERFLY"}, {207, "CANNON"}, {338, "CASTLE_WATER"}, {353, "DOOR"}, {349, "EXIT"}, {344, "FISH"},
        {342, "FLAG"}, {235, "CIRROP_BRO"}, {339, "METAL_NET"}, {276, "ONE_UP_MUSHROOM"}, {38, "AMAREL_PAINTING"},
        {20, "QUESTION_BLOCK"}, {22, "EXCLAMATION_BLOCK_VS"}, {23, "CAP_BLOCK_PELLO"}, {24, "CAP_BLOCK_BRUSK"},
        {25, "CAP_BLOCK_GARRO"}, {229, "RABBIT_KEY"}, {187, "RABBIT"}, {184, "SIGN_POST"}, {354, "STAR_DOOR"},
        {180, "STAR_MARKER"}, {37, "LIGHT_BEAM"}, {286, "TREE"}, {337, "UNCHAINED_GNARL"}, {197, "WATERFALL_MIST"},
        {192, "PUSHABLE_BLOCK"}, {15, "BRICK_BLOCK"}, {16, "BIG_BRICK_BLOCK"}, {19, "BRICK_BLOCK_SWITCH_ACTIVATED"},
        {46, "FORTRESS_TOWER_WALL"}, {9, "DINNET_EGG"}, {178, "POWER_STAR"}, {179, "SILVER_STAR"}, {282, "KEY"}, {283, "LAST_STAR"},
        {334, "HUD"}, {335, "MINIMAP"}, {352, "CUTSCENE_OBJECT"}, {347, "WARP"}, {298, "WARP_PIPE"},
        {331, "ONE_UP_LOGO"}, {359, "SOUND_OBJECT"}, {269, "CAP"}, {279, "GORRAK"}, {266, "ORBIT_SPARK"},
        {270, "FLAME_GNARL"}, {271, "FLAME_GNARL_FIRE"}, {232, "ROTO_MASK"}, {196, "POPPING_LAVA_BUBBLES"},
        {236, "MASKLET"}, {233, "BULLET"}, {237, "DUSKFLAP"}, {168, "PLESKO"}, {169, "PLESKO_CAP"},
        {68, "WORK_ELEVATOR"}, {221, "ROLLING_ROCK"}, {88, "PYRAMID_LIFT"}, {87, "PYRAMID_STEP"},
        {274, "SNOWMAN_BODY"}, {58, "ROCK_PILLAR"}, {313, "SLIDING_BOX"}, {14, "CANNON_HATCH"}, {18, "ICE_BLOCK"},
        {177, "STAR_CAMERA"}, {254, "FIREBALL"}, {211, "BIG_SPEKK_ICON"},
    };
    for (const Named& n : named) {
        // The null guard is there because this lookup may find no name, where actor_class_name
        // answers "?". Both must give the same text for each id listed.
        const char* got = actor_class_name_of_id(n.id);
        EXPECT_STREQ(got ? got : "(none)", n.name) << n.id;
        EXPECT_STREQ(actor_class_name(n.id), n.name) << n.id;
    }
    const std::span<const ActorClassName> names = actor_class_names();
    // A lower bound, so names can be added freely but a large loss is noticed.
    EXPECT_GE(names.size(), 260u) << "names went missing";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(names[i].id >= 9 && names[i].id <= 359) << names[i].name;
        // Strictly rising ids also rule out a repeated id. Repeated names need the set below,
        // since the order says nothing about them.
        if (i > 0) EXPECT_LT(names[i - 1].id, names[i].id) << names[i].name;
        EXPECT_TRUE(seen.insert(names[i].name).second) << names[i].name << " names two ids";
        for (const char* p = names[i].name; *p; ++p)
            EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') << names[i].name;
    }
    // The build's registry rows carry the same names as the table (a row
    // whose id is its record's is named by its row alone).
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r) {
        if (r->id_from != RowIdFrom::Row) continue;
        const char* known = actor_class_name_of_id(r->id);
        EXPECT_STREQ(known ? known : "(none)", r->name) << r->id;
    }
}

}  // namespace
