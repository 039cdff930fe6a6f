// The versus entry's seat rows over a synthetic module: each row's site is
// checked against the cartridge's word and takes the host entry of the
// operation the rows name; the copy row takes its operation's seated word;
// the state descriptors, the runner tables, the icons' tick and the graph
// callback's slots are then taken from the sites. A site holding another word,
// a row naming no operation and a copy of an operation no row seats stop the
// program; tables without the entry's rows say so and leave the host entries.
// Each case runs in a child of its own (the seat's once-only part is
// process-wide).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "hosting/p32.h"
#include "hosting/states/state_mount_rows.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"
#include "tests/support/thread_child.h"

namespace {

using ::testing::HasSubstr;

constexpr int kSites = 13;
// The synthetic module's words: made-up console code addresses.
constexpr u32 rom(int i) { return 0x0211A100u + 4u * static_cast<u32>(i); }
u32 g_module[kSites] = {rom(0), rom(1), rom(2), rom(3), rom(4),  rom(5), rom(6),
                        rom(7), rom(8), rom(9), rom(10), rom(11), rom(12)};

u8* home() { return reinterpret_cast<u8*>(g_module); }
StateMountBuildRow g_rows[kSites] = {
    {home(), 0, rom(0), "state.1.enter", nullptr},   {home(), 4, rom(1), "state.1.step", nullptr},
    {home(), 8, rom(2), "state.1.draw", nullptr},    {home(), 12, rom(3), "state.6.step", nullptr},
    {home(), 16, rom(4), "copy:state.6.step", nullptr}, {home(), 20, rom(5), "runner.state.2", nullptr},
    {home(), 24, rom(6), "runner.watcher.3", nullptr}, {home(), 28, rom(7), "surface.step", nullptr},
    {home(), 32, rom(8), "icon.tick", nullptr},      {home(), 36, rom(9), "graph.callback", nullptr},
    {home(), 40, rom(10), "graph.default", nullptr}, {home(), 44, rom(11), "graph.default", nullptr},
    {home(), 48, rom(12), "graph.default", nullptr},
};
bool g_entry_rows_given = true;
StateMountBuildKind g_kinds[] = {{"VsEntry", g_rows, kSites}};
StateMountBuildKind g_other_kinds[] = {{"Fish", nullptr, 0}};

}  // namespace

// This program's build tables: the entry's rows, or (g_entry_rows_given off)
// rows of another kind only.
StateMountBuildSet state_mount_build_rows() {
    return g_entry_rows_given ? StateMountBuildSet{g_kinds, 1} : StateMountBuildSet{g_other_kinds, 1};
}

namespace {

u32 word(StateEntry* e) { return p32_narrow(reinterpret_cast<const void*>(e)); }

struct Seated {
    u32 site[kSites];
    u32 want[kSites];
    u32 state1[3];
    u32 state6_step;
    u32 runner_state2, runner_watcher3, surface_step;
    u32 icon_tick;
    u32 graph[4];
    u32 resinit_enter, planted;
};

void seat_and_read(Seated& r) {
    SceneUnit<dScEntry_c_scene_row>::seat();
    std::memcpy(r.site, g_module, sizeof r.site);
    const VsStateDesc& h1 = vs_state_host(1);
    const u32 want[kSites] = {h1.enter.function,
                              h1.step.function,
                              h1.draw.function,
                              vs_state_host(6).step.function,
                              vs_state_host(6).step.function,
                              word(vs_runner_state_entry(2)),
                              word(vs_runner_watcher_entry(3)),
                              word(vs_surface_method_entry(1)),
                              vs_icon_host_word(0),
                              vs_graph_host_word(2),
                              vs_graph_host_word(0),
                              vs_graph_host_word(0),
                              vs_graph_host_word(0)};
    std::memcpy(r.want, want, sizeof r.want);
    r.state1[0] = vs_state(1).enter.function;
    r.state1[1] = vs_state(1).step.function;
    r.state1[2] = vs_state(1).draw.function;
    r.state6_step = vs_state(6).step.function;
    r.runner_state2 = vs_runner_state_rows()[2].function;
    r.runner_watcher3 = vs_runner_watcher_rows()[3].function;
    r.surface_step = vs_surface_method_rows()[1].function;
    r.icon_tick = vs_icon_seat().word[0];
    for (int k = 0; k < 4; ++k) r.graph[k] = vs_graph_seat().word[k];
    // The descriptors are what the sites hold: a site given another entry
    // gives the descriptor that entry at the next static initialisation.
    r.planted = vs_state_host(2).enter.function;
    g_module[0] = r.planted;
    vs_entry_states_sinit();
    r.resinit_enter = vs_state(1).enter.function;
}

TEST(VsEntrySeatRows, EachSiteTakesItsOperationsEntryAndTheTablesAreTakenFromTheSites) {
    Seated r{};
    const ChildRun run = run_in_child({}, r, [](Seated& rec) { seat_and_read(rec); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (int i = 0; i < kSites; ++i) {
        EXPECT_EQ(r.site[i], r.want[i]) << "row " << i << " (" << g_rows[i].label << ")";
        EXPECT_NE(r.site[i], 0u) << "row " << i;
    }
    EXPECT_EQ(r.site[4], r.site[3]) << "the copy row holds the seated word of the options' step";
    EXPECT_EQ(r.state1[0], r.site[0]);
    EXPECT_EQ(r.state1[1], r.site[1]);
    EXPECT_EQ(r.state1[2], r.site[2]);
    EXPECT_EQ(r.state6_step, r.site[4]);
    EXPECT_EQ(r.runner_state2, r.site[5]);
    EXPECT_EQ(r.runner_watcher3, r.site[6]);
    EXPECT_EQ(r.surface_step, r.site[7]);
    EXPECT_EQ(r.icon_tick, r.site[8]);
    EXPECT_EQ(r.graph[2], r.site[9]);
    for (int k : {0, 1, 3}) EXPECT_EQ(r.graph[k], r.site[10]) << "graph slot " << k;
    EXPECT_NE(r.planted, r.site[0]);
    EXPECT_EQ(r.resinit_enter, r.planted) << "the descriptor is copied from its site";
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("[mount]")));
}

TEST(VsEntrySeatRows, TablesWithoutTheEntrysRowsSaySoAndTheHostEntriesStand) {
    Seated r{};
    const ChildRun run = run_in_child({}, r, [](Seated& rec) {
        g_entry_rows_given = false;
        SceneUnit<dScEntry_c_scene_row>::seat();
        rec.state1[0] = vs_state(1).enter.function;
        rec.want[0] = vs_state_host(1).enter.function;
        std::memcpy(rec.site, g_module, sizeof rec.site);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.state1[0], r.want[0]);
    for (int i = 0; i < kSites; ++i) EXPECT_EQ(r.site[i], rom(i)) << "row " << i << " is untouched";
    EXPECT_THAT(run.err, HasSubstr("[mount] VsEntry: this build's tables give no mount rows; not checked, not seated\n"));
}

struct Stop {
    const char* what;
    int row;
    u32 word;           // planted in the row's site, 0: none
    const char* label;  // the row's operation instead, null: kept
    const char* says;
};

TEST(VsEntrySeatRows, ABrokenRowStopsTheProgramWithOneLine) {
    const Stop stops[] = {
        {"a site holding another word", 7, 0x02199990u, nullptr,
         "FATAL: VsEntry seat row 7 (surface.step): the site holds 02199990, the ROM's own table says 0211a11c -- "
         "WRONG BYTES"},
        {"a row naming no operation", 0, 0, "state.4.enter",
         "FATAL: VsEntry seat row 0 names \"state.4.enter\", which is no operation of the versus entry"},
        {"a state past the twenty", 1, 0, "state.20.step",
         "FATAL: VsEntry seat row 1 names \"state.20.step\", which is no operation of the versus entry"},
        {"a copy of an operation no row seats", 4, 0, "copy:state.9.step",
         "FATAL: VsEntry seat row 4 copies \"state.9.step\", which no row seats"},
        {"a copy row holding another word", 4, 0x0211FFF0u, nullptr,
         "FATAL: VsEntry seat row 4 (copy:state.6.step): the site holds 0211fff0"},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        Seated r{};
        const ChildRun run = run_in_child({}, r, [&s](Seated&) {
            if (s.word) g_module[s.row] = s.word;
            if (s.label) g_rows[s.row].label = s.label;
            SceneUnit<dScEntry_c_scene_row>::seat();
            std::exit(0);
        });
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.err, HasSubstr(s.says));
    }
}

}  // namespace
