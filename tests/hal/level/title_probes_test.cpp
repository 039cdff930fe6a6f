// The scene harness's title and frame-foot probes: the sprite-tail hold, the
// title allocation probe, the title trace and gate report, the frame-foot
// census and the save probe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hal/boot/boot_os.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/level/title_probes.h"
#include "hosting/p32.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "render/twod/twod_services.h"
#include "src/framework/graph_callback.h"
#include "platform/low_arena.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Lets a test demand an exact number of prints where HasSubstr would accept repeats.
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

namespace gate_test {
// Graphics blocks whose display slot answers its own number.
struct Block {
    using seat_interface = GraphicsBlockInterface;
    u32 seat;
};
// The gates answer 0 and 7 because 1 is what the test expects when the game's own tail runs; each
// source of an answer can then be told apart.
u32 answers_zero(Block*) { return 0; }
u32 answers_seven(Block*) { return 7; }
// Returns one of two static tables, chosen by the gate's address, so repeated calls with the same
// gate give the same object. The test relies on that identity when it registers the very table
// by_table was bound to. entry<> takes the gate as a template argument, which must be a
// compile-time constant, so the parameter cannot be passed on and both cases are spelled out.
const GraphicsBlockSeat& seat_of(u32 (*gate)(Block*)) {
    static GraphicsBlockSeat seats[2];
    GraphicsBlockSeat& s = seats[gate == &answers_zero ? 0 : 1];
    if (gate == &answers_zero)
        s.put<graphics_slot::DisplayGate>(entry<graphics_slot::DisplayGate, &answers_zero>);
    else
        s.put<graphics_slot::DisplayGate>(entry<graphics_slot::DisplayGate, &answers_seven>);
    return s;
}
}  // namespace gate_test

TEST(DisplayGate, TheDisplayGateAsksOnlyARegisteredBlocksDisplaySlot) {
    using namespace gate_test;
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        static Block by_table, by_itself, stranger;
        seat_bind(&by_table, seat_of(&answers_zero));
        seat_bind(&by_itself, seat_of(&answers_seven));
        // This block shares its table with by_itself, but only the by_itself block gets
        // registered, not the table, so stranger stays unknown to the beat.
        seat_bind(&stranger, seat_of(&answers_seven));
        // The beat accepts two kinds of address: here a table, which covers a block bound to it,
        // and on the next line a single block.
        port_beat_register_graph(const_cast<GraphicsBlockSeat*>(&seat_of(&answers_zero)));
        port_beat_register_graph(&by_itself);
        int n = 0;
        // Each call fills two slots, the fresh answer and then the one kept for the frame, so case
        // i lands in values[2 * i] and values[2 * i + 1]. The tail must run before its kept result
        // is read.
        auto ask = [&](void* block) {
            game_current_graphics_block_set(block);
            rec.values[n++] = static_cast<u64>(graph_block_tail());
            rec.values[n++] = static_cast<u64>(graph_block_tail_result());
        };
        ask(nullptr);
        ask(&by_table);
        ask(&stranger);
        ask(&by_itself);
        game_current_graphics_block_set(nullptr);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const u64 want[8] = {1, 1, 0, 0, 1, 1, 7, 7};
    const char* why[4] = {"no block current: the game's tail runs", "a block whose table the beat holds: its answer",
                          "a block the beat does not know: the tail runs", "a block registered itself: its answer"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.values[2 * i], want[2 * i]) << why[i];
        EXPECT_EQ(r.values[2 * i + 1], want[2 * i + 1]) << why[i] << " (kept for the frame)";
    }
}

namespace {

TEST(SpriteTailHold, EntriesFromTheSwitchOnAreHeldAtZeroOnBothEngines) {
    struct Case {
        const char* value;  // null: unset
        int first;          // -1: the hold does nothing
    };
    // Entries run from 0 to 127, so 128 and -1 are out of range and leave the hold off, while 0
    // holds the whole shadow.
    const Case cases[] = {{nullptr, -1}, {"", -1}, {"128", -1}, {"-1", -1}, {"x", -1}, {"120", 120}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        struct Rec {
            u8 a[1024], b[1024];
        } r{};
        ChildEnv env;
        // A null value leaves the variable out of the child's environment altogether, a case of
        // its own beside the values that are set but unusable.
        if (c.value) env["VORNAX_SCENE_OAM_TAIL_ZERO"] = c.value;
        ChildRun run = run_in_child(env, r, [](Rec& out) {
            static u8 a[1024], b[1024];
            std::memset(a, 0x11, sizeof a);
            std::memset(b, 0, sizeof b);
            b[1023] = 5;
            fake_title_shadows(a, b);
            sprite_tail_hold();
            std::memset(a + 1016, 0x22, 8);  // the next frame builds entry 127 again
            // The second call shows that the hold acts on each frame: bytes 1016 to 1023, just
            // rebuilt as 0x22, must be zero again, while the "holding" line is still printed only
            // once.
            sprite_tail_hold();
            std::memcpy(out.a, a, sizeof a);
            std::memcpy(out.b, b, sizeof b);
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        // With the hold off, the rebuilt 0x22 and the lone 5 must both survive.
        if (c.first < 0) {
            EXPECT_THAT(run.err, Not(HasSubstr("[title-oam]")));
            EXPECT_EQ(r.a[1016], 0x22);
            EXPECT_EQ(r.b[1023], 5);
            continue;
        }
        EXPECT_EQ(count_of(run.err, "  [title-oam] holding shadow entries " + std::to_string(c.first) +
                                        "..127 at zero on both engines\n"),
                  1u);
        // An entry takes 8 bytes. From entry 120 on that is 8 entries or 64 bytes, all nonzero in
        // engine A at the first call; from entry 0 on it is the full 1024.
        const unsigned carried = unsigned(128 - c.first) * 8;
        EXPECT_EQ(count_of(run.err, "  [title-oam] engine A shadow tail carried " + std::to_string(carried) +
                                        " nonzero byte(s) AFTER the build, before the upload\n"),
                  1u)
            << run.err;
        EXPECT_THAT(run.err, HasSubstr("  [title-oam] engine B shadow tail carried 1 nonzero byte(s)"));
        // For a first entry of 120 the border is byte 960: engine A keeps 0x11 below it and is
        // zero from there on. Engine B is zero throughout, since its only nonzero byte sat in the
        // last entry.
        for (int i = 0; i < 1024; ++i) {
            ASSERT_EQ(r.a[i], i < c.first * 8 ? 0x11 : 0) << i;
            ASSERT_EQ(r.b[i], 0) << i;
        }
    }
}

TEST(TitleAllocProbe, ObjectsInsideASpriteShadowAreNamed) {
    struct Rec {
        std::uintptr_t shadow_b;
    } r{};
    // With the switch on but no title record the probe says so and stops short of the object list;
    // without the switch the same call must print nothing.
    ChildRun none = run_in_child({{"VORNAX_SCENE_TITLE_ALLOC", "1"}}, r, [](Rec&) { title_alloc_probe(); });
    EXPECT_THAT(none.err, HasSubstr("  [title-alloc] object null\n"));
    ChildRun off = run_in_child({}, r, [](Rec&) { title_alloc_probe(); });
    EXPECT_THAT(off.err, Not(HasSubstr("[title-alloc]")));

    ChildRun run = run_in_child({{"VORNAX_SCENE_TITLE_ALLOC", "1"}}, r, [](Rec& out) {
        u8* title = fake_title_record();
        // One allocation holds both shadows back to back, engine A at 0 and engine B at 0x400, so
        // the exact edges of the ranges can be tested.
        auto* shadows = static_cast<u8*>(low_alloc(0x800, 16, "test shadows"));
        fake_title_shadows(shadows, shadows + 0x400);
        // The record's fields are 32-bit pointers, so an address is narrowed and copied in as four
        // bytes. Its target must therefore lie in low memory.
        auto put = [title](u32 offset, const void* p) {
            const u32 word = p32_narrow(p);
            std::memcpy(title + offset, &word, 4);
        };
        put(0x40, title);               // outside both
        put(0xA4, shadows + 0x400 + 0x18);  // engine B, entry 3
        put(0xE4, shadows + 0x3FF);     // the last byte of engine A
        // The end of a range is exclusive: 0x800 is one past engine B's last byte and must not be
        // named, whereas 0x3FF above is still inside engine A, in entry 0x3FF / 8 = 127.
        put(0xC8, shadows + 0x800);     // just past engine B
        out.shadow_b = reinterpret_cast<std::uintptr_t>(shadows + 0x400);
        title_alloc_probe();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(" +0x400\n  [title-alloc] pal objs +0x44 "));
    EXPECT_EQ(count_of(run.err, "  [title-alloc] obj "), 21u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("  [title-alloc] obj +0x0a4  "));
    char line[200];
    // The addresses are known only in the child, so it hands back the start of engine B and the
    // parent rebuilds the expected line from that.
    std::snprintf(line, sizeof line, "  [title-alloc] OVERLAP: object +0x0a4 (%p) lies inside OAM-B shadow (%p..%p), at buffer offset 0x018 = OAM entry 3\n",
                  reinterpret_cast<void*>(r.shadow_b + 0x18), reinterpret_cast<void*>(r.shadow_b),
                  reinterpret_cast<void*>(r.shadow_b + 0x400));
    EXPECT_THAT(run.err, HasSubstr(line));
    EXPECT_THAT(run.err, HasSubstr("OVERLAP: object +0x0e4 "));
    EXPECT_THAT(run.err, HasSubstr("at buffer offset 0x3ff = OAM entry 127\n"));
    // Of the four pointers set, only those at 0xA4 and 0xE4 lie in a shadow; the count rules out a
    // false overlap for the other two.
    EXPECT_EQ(count_of(run.err, "OVERLAP"), 2u) << run.err;
}

TEST(TitleTrace, ChangesTheFirstRequestAndTheDispatch) {
    struct Rec {
        int none;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_TITLE_TRACE", "1"}}, r, [](Rec&) {
        // Static, so that the lambda below can use it without a capture and the pointer kept in
        // fakes() stays valid.
        static TitleTraceView v{};
        // 0x187 means that no scene was requested; the trace announces a request on the first
        // frame where the field holds something else.
        v.requested_scene = 0x187;
        fakes().title_trace = &v;
        // The second argument is a running count of behaviour entries. A higher count than on the
        // last frame means the behaviour ran, an equal one that it was not entered.
        auto frame = [](int f, u32 entries) {
            v.behavior_entries = entries;
            title_trace(f);
        };
        frame(0, 1);
        frame(1, 2);  // nothing changed but the entries
        v.state = 3;
        frame(2, 3);
        // The count stays at 3 after frame 2, so frame 3 reports the stop, frame 4 has nothing new
        // to print, and frame 5 with a count of 4 reports the return.
        frame(3, 3);  // the behaviour was not entered
        frame(4, 3);
        frame(5, 4);  // and is again
        v.requested_scene = 9;
        v.pending = 9;
        frame(6, 5);
        frame(7, 6);
        // A second request changes the state line again, now with pending 11, but the one-time
        // announcement of frame 6 is not repeated.
        v.requested_scene = 11;
        v.pending = 11;
        frame(8, 7);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[title] f0      state 0 req 0 | elem 0 req 0 | phase 0 | pick(wiped) 0 verdict 0 armed 0 | pending 0 | dlg 0 (none)\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[title] f1 ")));
    EXPECT_THAT(run.err, HasSubstr("[title] f2      state 3 req 0 "));
    EXPECT_THAT(run.err, HasSubstr("[title] f3      DISPATCH STOPPED (Behavior slot no longer entered; the actor left the list)\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[title] f4 ")));
    EXPECT_THAT(run.err, HasSubstr("[title] f5      DISPATCH RESUMED\n"));
    EXPECT_THAT(run.err, HasSubstr("[title] f6      SCENE REQUESTED: 9 (latched; first frame data_02092664 left the 0x187 sentinel)\n"));
    EXPECT_THAT(run.err, HasSubstr("| pending 9 | dlg 0  <-- SCENE REQUESTED\n"));
    EXPECT_EQ(count_of(run.err, "SCENE REQUESTED:"), 1u) << "latched";
    EXPECT_THAT(run.err, HasSubstr("| pending 11 | dlg 0  <-- SCENE REQUESTED\n"));
}

TEST(TitleGateReport, RenderGatesAreCountedAndChangesPrintedWithTheTrace) {
    struct Rec {
        u32 asked, opened, behavior_asked;
    } r{};
    // Both passes expect the same counters: the switch decides only whether lines are printed.
    for (bool trace : {false, true}) {
        ChildEnv env;
        if (trace) env["VORNAX_TITLE_TRACE"] = "1";
        ChildRun run = run_in_child(env, r, [](Rec& out) {
            // Open, open, closed gives one OPENED and one CLOSED line, since a repeated answer is
            // not a change. "beh" is tracked apart from "ren": its first closed answer is printed
            // although the last "ren" answer was closed too.
            title_gate_report("ren", nullptr, true);
            title_gate_report("ren", nullptr, true);
            title_gate_report("ren", nullptr, false);
            title_gate_report("beh", nullptr, false);
            title_gate_report("beh", nullptr, false);
            out.asked = scene_run_counters().before_render_asked;
            out.opened = scene_run_counters().before_render_opened;
            out.behavior_asked = scene_run_counters().before_behavior_asked;
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.asked, 3u);
        EXPECT_EQ(r.opened, 2u);
        EXPECT_EQ(r.behavior_asked, 0u) << "the behaviour gates are counted by their own body";
        if (!trace) {
            EXPECT_THAT(run.err, Not(HasSubstr("GATE")));
            continue;
        }
        EXPECT_EQ(count_of(run.err, "[title] f0      GATE ren OPENED for scene (nil): kill 0 pause 0x00 | fade-request 0 fade-in-flight (nil) | pending 0\n"), 1u) << run.err;
        EXPECT_EQ(count_of(run.err, "GATE ren CLOSED (returned 0) for scene "), 1u);
        EXPECT_EQ(count_of(run.err, "GATE beh CLOSED (returned 0) for scene "), 1u);
    }
}

TEST(FrameFootCensus, ALineWhenTheGraphicsBlockChanged) {
    struct Rec {
        int none;
    } r{};
    ChildRun run = run_in_child({}, r, [](Rec&) {
        auto* table = static_cast<u32*>(low_alloc(16, 16, "test table"));
        auto* block = static_cast<u32*>(low_alloc(16, 16, "test block"));
        auto* other = static_cast<u32*>(low_alloc(16, 16, "test block 2"));
        for (u32 i = 0; i < 4; ++i) table[i] = 0xA0 + i;
        block[0] = p32_narrow(table);
        // Both blocks share one table, so the new line at frame 3 cannot come from a different
        // table.
        other[0] = p32_narrow(table);
        data_0209d514() = 17;
        frame_foot_census("start", 0);  // no block yet
        game_current_graphics_block_set(block);
        frame_foot_census("foot", 1);
        frame_foot_census("foot", 2);  // the same block
        // Registered before the census of frame 3, which therefore ends in "yes"; the lines of
        // frames 0 and 1 end in "no", and frame 2 prints none.
        port_beat_register_graph(other);
        game_current_graphics_block_set(other);
        frame_foot_census("foot", 3);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[r3g] census at start, frame 0: data_0209d4a8=(nil) vptr=(nil) vt[0..3]=00000000 00000000 00000000 00000000  data_0209d514=17 "));
    EXPECT_THAT(run.err, HasSubstr(" vt[0..3]=000000a0 000000a1 000000a2 000000a3  data_0209d514=17 data_0208ee44="));
    EXPECT_THAT(run.err, Not(HasSubstr("frame 2:")));
    EXPECT_EQ(count_of(run.err, "seated-by-this-port=no\n"), 2u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[r3g] census at foot, frame 3: "));
    EXPECT_EQ(count_of(run.err, "seated-by-this-port=yes\n"), 1u) << run.err;
}

TEST(SaveProbe, AWrittenRecordIsReadBackFromTheGameAndTheFile) {
    // The same directory serves all the children, so the order of the runs matters: the first read
    // must find no record, and the later one must find what the write left.
    TempDir dir;
    const std::string path = dir.file("game.sav");
    struct Rec {
        bool ok;
    } r{};
    // Each call starts a new child, so only the save file links the runs. ok is cleared first
    // because r still holds the previous run's value.
    auto probe = [&](const char* mode) {
        r.ok = false;
        return run_in_child({{"VORNAX_SAVE_PROBE", mode}, {"VORNAX_SAVE_PATH", path}, {"VORNAX_SAVE_PROBE_FRAME", "5"}}, r,
                            [](Rec& out) {
                                // Returning here leaves ok false, so the parent's ASSERT_TRUE
                                // stops the test before it looks for probe lines that were never
                                // printed.
                                if (!child_registers_ready()) return;
                                out.ok = true;
                                // Frames 4 and 6 lie on either side of the configured frame 5: the
                                // probe must be silent before it and must not act again after it.
                                run_low([] {
                                    save_probe(4);
                                    std::fputs("after frame 4\n", stderr);
                                    save_probe(5);
                                    save_probe(6);
                                });
                            });
    };
    // Before anything was written no mark survives.
    ChildRun fresh = probe("read");
    ASSERT_TRUE(r.ok) << fresh.err;
    ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
    EXPECT_THAT(fresh.err, HasSubstr("[savepx] READ slot0 rc="));
    EXPECT_THAT(fresh.err, HasSubstr(" survived=0 path=" + path + " bytes="));
    EXPECT_THAT(fresh.err, HasSubstr("[savepx] READ file_payload_equals_savedata=0\n"));

    ChildRun write = probe("write");
    ASSERT_TRUE(r.ok) << write.err;
    ASSERT_EQ(write.exit_code, 0) << write.err;
    // find returns npos, the largest value, for absent text. A missing marker therefore fails this
    // comparison, and a missing WRITE line is caught by the count below.
    EXPECT_LT(write.err.find("after frame 4\n"), write.err.find("[savepx] WRITE slot0 ok=1 path=" + path + " bytes=")) << write.err;
    EXPECT_EQ(count_of(write.err, "[savepx] WRITE"), 1u);
    // Bytes 8, 11, 16-17 and 66 carry the marks.
    const std::size_t at = write.err.find(" bytes=") + 7;
    // Two hex digits stand for a byte, so 136 digits are 68 bytes, and byte n starts at digit 2 *
    // n: byte 8 at 16, byte 11 at 22, byte 16 at 32, byte 66 at 132.
    const std::string bytes = write.err.substr(at, 136);
    EXPECT_EQ(bytes.substr(16, 2), "07");
    EXPECT_EQ(bytes.substr(22, 2), "ab");
    EXPECT_EQ(bytes.substr(32, 4), "cdef");
    EXPECT_EQ(bytes.substr(132, 2), "5a");

    ChildRun read = probe("read");
    ASSERT_TRUE(r.ok) << read.err;
    ASSERT_EQ(read.exit_code, 0) << read.err;
    // The whole dump must equal the writer's, not just the marked bytes, and rc must now be 0,
    // which the first read left open.
    EXPECT_THAT(read.err, HasSubstr("[savepx] READ slot0 rc=0 survived=1 path=" + path + " bytes=" + bytes + "\n"));
    EXPECT_THAT(read.err, HasSubstr("[savepx] READ file_payload_equals_savedata=1\n"));

    // A mode that is only a prefix of "write" must do nothing at all.
    ChildRun other = probe("writ");
    EXPECT_THAT(other.err, Not(HasSubstr("[savepx]")));
}

}  // namespace
