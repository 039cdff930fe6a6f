// The versus entry's hosting, each case in a child process of its own (the
// once-only part and the switches are process-wide): the scene's table after
// the fill with its own eight slots, the shape line, the icons' table's fill,
// the icon render entry with its first-call line and count, the graph
// callback on the display beat, the switches that turn them off, the exit
// report, and the scene row of the hosted scene table reaching the seat and
// the factory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat.h"
#include "tests/support/thread_child.h"

// The map's first row: the scene classes' shared body that answers 1.
namespace {
constexpr u32 kSharedBodyWord = 0x0202E638;
}  // namespace

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct SeatRecord {
    bool own_slots_seated;
    u32 raw_slot5;
    u32 render_calls;
    bool on_beat;
    bool slot1_is_plain;
};

const char* const kShape =
    "  [vs] VTABLE SHAPE: port_scene_fill_rom left 18 raw QV word(s) in dScEntry_c's 18-slot table, expected 8 "
    "(the class's own overrides)\n";
const char* const kFirstRender = "[r3h] 0x0211c94c slot 1 first entry: receiver in ecx = ";

void seat_twice_and_render(SeatRecord& r) {
    if (!io_init()) return;  // the icon reads the owner's language from the console's memory
    ProcessSeat& t = image_scene_table(kVsMenuScene);
    t.word[5] = 0x0201ABCD;  // a cartridge word the host cannot map
    const u32 plain = vs_icon_seat().word[1];
    SceneUnit<dScEntry_c_scene_row>::seat();
    SceneUnit<dScEntry_c_scene_row>::seat();
    r.own_slots_seated = true;
    for (int k : {0, 1, 3, 6, 9, 12, 16, 17}) r.own_slots_seated = r.own_slots_seated && seat_word_is_host_entry(t.word[k]);
    r.raw_slot5 = seat_word_is_host_entry(t.word[5]) ? 0 : t.word[5];
    for (int k : {2, 4, 7, 8, 10, 11, 13, 14, 15}) r.own_slots_seated = r.own_slots_seated && seat_word_is_host_entry(t.word[k]);
    r.slot1_is_plain = vs_icon_seat().word[1] == plain;
    dScEntry_c::icon_c icon{};
    seat_bind(&icon, vs_icon_seat());
    VsIconSetup(&icon, 12, 0, 10, 10);  // a touch area: the render draws nothing
    slot_call<slot::IconRender>(&icon);
    slot_call<slot::IconRender>(&icon);
    r.render_calls = vs_icon_render_calls();
    r.on_beat = beat_table_holds(&vs_graph_callback());
}

TEST(VsEntrySeat, TheSceneTableTheIconRenderAndTheGraphCallbackByDefault) {
    SeatRecord r{};
    const ChildRun run = run_in_child({}, r, [](SeatRecord& rec) {
        seat_twice_and_render(rec);
        std::exit(0);  // the exit report runs
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(r.own_slots_seated);
    EXPECT_EQ(r.raw_slot5, 0u) << "an unmapped base slot takes the shared body";
    EXPECT_EQ(r.render_calls, 2u);
    EXPECT_TRUE(r.on_beat);
    EXPECT_FALSE(r.slot1_is_plain);
    // The shape line at every fill; the once-only lines once.
    const std::string& e = run.err;
    EXPECT_NE(e.find(kShape), e.rfind(kShape)) << e;
    EXPECT_EQ(e.find(kFirstRender), e.rfind(kFirstRender)) << e;
    EXPECT_THAT(e, HasSubstr(kFirstRender));
    EXPECT_THAT(e, HasSubstr("  [vs] graph callback table "));
    EXPECT_THAT(e, HasSubstr("[r3h] icon render entry: 2 call(s)\n"));
    EXPECT_THAT(e, HasSubstr("  [vs] the ripple step (func_ov075_0211b1cc) runs through host entry "));
    EXPECT_THAT(e, Not(HasSubstr("VORNAX_VS_PMF_ALL=1")));
    EXPECT_THAT(e, HasSubstr("[r3h] H1: the entry record's third site 0x0211d34c was never entered on this run.\n"));
}

// The icons' table is filled at every seat call as the scene's is: a shared
// body's cartridge word takes the host body the map gives, the host's own
// entries stay.
struct IconFillRecord {
    u32 after_first[3], after_second[3];
};

TEST(VsEntrySeat, EveryCallFillsTheIconTableThroughTheMap) {
    IconFillRecord r{};
    const ChildRun run = run_in_child({}, r, [](IconFillRecord& rec) {
        VsIconSeat& t = vs_icon_seat();
        SceneUnit<dScEntry_c_scene_row>::seat();
        t.word[2] = kSharedBodyWord;
        for (int k = 0; k < 3; ++k) rec.after_first[k] = t.word[k];
        SceneUnit<dScEntry_c_scene_row>::seat();
        for (int k = 0; k < 3; ++k) rec.after_second[k] = t.word[k];
        std::exit(0);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(seat_word_is_host_entry(r.after_first[k])) << "word " << k << ": " << std::hex << r.after_first[k];
    EXPECT_EQ(r.after_second[0], r.after_first[0]) << "the tick keeps its host entry";
    EXPECT_EQ(r.after_second[1], r.after_first[1]) << "the render keeps its host entry";
    EXPECT_EQ(r.after_second[2], scene_fill_rom_body(0))
        << "the cartridge word of a shared body takes the host body";
}

TEST(VsEntrySeat, TheSurfaceSwitchesChooseTheLinesPrinted) {
    SeatRecord r{};
    const ChildRun run = run_in_child({{"VORNAX_VS_PMF_ALL", ""}, {"VORNAX_R3H_PMF3", "0"}}, r,
                                      [](SeatRecord& rec) { seat_twice_and_render(rec); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("  [vs] VORNAX_VS_PMF_ALL=1:"));
    EXPECT_THAT(run.err, HasSubstr("  [vs] VORNAX_R3H_PMF3=0: the ripple step (func_ov075_0211b1cc) stays in its raw"));
    EXPECT_THAT(run.err, Not(HasSubstr("runs through host entry")));
}

TEST(VsEntrySeat, ZeroSwitchesLeaveTheRenderPlainAndTheCallbackOffTheBeat) {
    SeatRecord r{};
    const ChildRun run = run_in_child({{"VORNAX_R3H_VT2", "0"}, {"VORNAX_R3H_GB6", "0"}}, r, [](SeatRecord& rec) {
        seat_twice_and_render(rec);
        std::exit(0);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(r.own_slots_seated);
    EXPECT_TRUE(r.slot1_is_plain);
    EXPECT_EQ(r.render_calls, 0u);
    EXPECT_FALSE(r.on_beat);
    EXPECT_THAT(run.err, Not(HasSubstr(kFirstRender)));
    EXPECT_THAT(run.err, HasSubstr("[r3h] icon render entry: 0 call(s)\n"));
}

TEST(VsEntrySeat, OnlyExactlyZeroTurnsASwitchOff) {
    SeatRecord r{};
    const ChildRun run = run_in_child({{"VORNAX_R3H_VT2", "00"}, {"VORNAX_R3H_GB6", "off"}}, r,
                                      [](SeatRecord& rec) { seat_twice_and_render(rec); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.render_calls, 2u);
    EXPECT_TRUE(r.on_beat);
}

struct RowRecord {
    bool factory;
    bool seated;
};

TEST(VsEntrySeat, TheHostedSceneRowOfSceneSixReachesTheSeatAndTheFactory) {
    RowRecord r{};
    const ChildRun run = run_in_child({}, r, [](RowRecord& rec) {
        rec.factory = hosted_scene_factory(kVsMenuScene) == &dScEntry_c::Factory;
        hosted_scene_seat(kVsMenuScene, nullptr);
        rec.seated = seat_word_is_host_entry(image_scene_table(kVsMenuScene).word[6]);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(r.factory);
    EXPECT_TRUE(r.seated);
    EXPECT_THAT(run.err, HasSubstr("VTABLE SHAPE"));
}

}  // namespace
