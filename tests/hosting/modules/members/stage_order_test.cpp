// The cross-module relink's place in start-up: after every fill, before the
// game's static initialisers of the static-initialiser stage, which read the
// words it writes.
#include "hosting/static_init.h"
#include "tests/hosting/modules/members/members_fixture.h"
#include "test_wraps.h"

namespace {

// What the game's static initialisers found when each ran: whether every cross
// field already held its target's host address.
std::vector<std::pair<int, bool>> g_seen;

bool cross_fields_relinked() {
    for (const MemberField& f : members_set().fields)
        if (f.cross && word_at(home_of(f.field) + f.offset) != host(home_of(f.target) + f.addend)) return false;
    return true;
}

}  // namespace

// The game's static initialisers: each notes what it finds on its way to its
// own body (the linker routes the stage's calls here first).
extern "C" {
void REAL_game_static_init(int index);
void WRAP_game_static_init(int index) {
    g_seen.push_back({index, cross_fields_relinked()});
    REAL_game_static_init(index);
}
void REAL_common_actor_static_init(int which);
void WRAP_common_actor_static_init(int which) {
    g_seen.push_back({100 + which, cross_fields_relinked()});
    REAL_common_actor_static_init(which);
}
}

namespace {

TEST(StageOrder, TheCrossModuleRelinkComesBeforeTheGamesStaticInitialisers) {
    apply_members_set();
    ASSERT_FALSE(cross_fields_relinked());
    g_seen.clear();
    static_initialiser_stage();
    std::vector<std::pair<int, bool>> want;
    for (int i = 0; i < 22; ++i) want.push_back({i, true});
    want.push_back({100, true});
    want.push_back({101, true});
    for (int i = 22; i < kGameStaticInitCount; ++i) want.push_back({i, true});
    EXPECT_EQ(g_seen, want);
    EXPECT_TRUE(cross_fields_relinked());
}

// Why it must follow every fill: a fill run after it puts the console values back.
TEST(StageOrder, AFillAfterThePassUndoesIt) {
    apply_members_set();
    relink_cross_module();
    ASSERT_TRUE(cross_fields_relinked());
    apply_members_set();
    EXPECT_FALSE(cross_fields_relinked());
    for (const MemberField& f : members_set().fields) {
        if (f.cross) {
            EXPECT_EQ(word_at(home_of(f.field) + f.offset), f.console) << f.field;
        }
    }
}

}  // namespace
