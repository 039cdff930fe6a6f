// The frame loop's probe switches on a scripted player: the character swaps
// with their verdicts (through the Player's own swap, on a live Player over a
// fixture cartridge), the forced states and their exit, the door probe's hold
// of the walk axes, the death-plane probe, the course probe's unknown name,
// the deceleration probe's stop and the picture dumps. Switches are read once
// per process, so each case runs in a forked child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "hal/level/level_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/selftest/probe_services.h"
#include "host/frame/selftest/selftest.h"
#include "host/startup/startup_state.h"
#include "hosting/seats/camera_seat.h"
#include "src/camera/camera.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/player/player.h"
#include "src/scenes/debug_level_select.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hosting/models/model_seats.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/texture/texture_cache.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/models/bmd.h"
#include "src/player/player_files.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "src/versus/vs_tag.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/player_states.h"
#include "tests/support/player_tables.h"
#include "tests/support/synthetic_model.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"
#include "test_wraps.h"

using testing::HasSubstr;
using testing::Not;

// A scripted player: a Player record whose character, place and forward speed
// (falling from frame 80) the probes read and write through the Player's own
// bodies, and the states the Player's own state change put it in (the test
// cartridge's state objects, with empty cells), noted by their numbers.
namespace {
int g_placements = 0;
int g_frame = 0;
std::string g_events;
Player g_player;
// The player the probes of a run read (g_player, or the swap world's).
Player* g_probed = &g_player;
const PlayerState* g_noted_state = nullptr;

// Notes a state change of the Player since the last note.
void note_state() {
    const PlayerState* now = g_probed->mCurrentState.get();
    if (now == g_noted_state) return;
    g_noted_state = now;
    if (now) g_events += "state" + std::to_string(player_state_index_of(now)) + "@" + std::to_string(g_frame) + " ";
}
bool g_pinned = true;
LevelMarkView g_doors[2] = {{0, 1, 3, {0x1000, 0x2000, 0x3000}}, {1, 2, 4, {0x5000, 0x6000, 0x7000}}};
}  // namespace

// ---- The swap world: a live Player for the character swaps ----

// Pello (character 0) with his resources, over a fixture cartridge of one
// model and two animations and a game heap of its own. Row 0 of the
// animation table gives Garro and Dinnet a body animation with frames and
// Brusk one without, so the Player's own swap takes 1 and 3 and refuses 2.
TestPlayerFiles g_swap_files;
SharedFilePtr g_swap_rows[4];
SharedFilePtr g_swap_still;
P32<SharedFilePtr> g_swap_anim_table[kPlayerAnimTableEntries];
TestGameData g_swap_data;
struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_swap_block;

FixtureCart& swap_cart() {
    static FixtureCart* const cart = [] {
        auto* c = new FixtureCart;
        c->build({
            {"BUILDTIME", Bytes(40, '0')},
            {"player/model.bmd", synthetic_model::bmd()},
            {"player/anim.bca", synthetic_model::bca(8, 64, 0, 16)},
            {"player/still.bca", synthetic_model::bca(0, 0, 0, 0)},
        });
        c->handles = {0, u16(c->id_of("player/model.bmd")), u16(c->id_of("player/anim.bca")),
                      u16(c->id_of("player/still.bca"))};
        return c;
    }();
    return *cart;
}

// In a child: the cartridge under `root`, the heap and the tables, and the
// live Player; null when the console ranges are not available here.
Player* seat_swap_world(const TempDir& root) {
    if (!io_init()) return nullptr;
    if (!range_is_mapped(kTexImageWindow, 0xA0000) && !fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite))
        return nullptr;
    constexpr u32 kHeapBytes = 8u << 20;
    void* block = low_alloc(kHeapBytes, 32);
    if (!block) return nullptr;
    Heap* heap = ExpandingHeap::CreateInPlace(block, kHeapBytes);
    model_table_seat();
    animated_model_tables_seat();
    shadow_model_table_seat();
    seat_model_tables();
    mount_fixture_cart(swap_cart(), root, HandleTable::FromCart);
    g_swap_files.construct(1, 2);
    for (int i = 0; i < 4; ++i) {
        SharedFilePtr::Construct(&g_swap_rows[i], 2);
        g_swap_anim_table[i] = g_swap_anim_table[68 + i] = &g_swap_rows[i];
    }
    SharedFilePtr::Construct(&g_swap_still, 3);
    g_swap_anim_table[kBrusk] = &g_swap_still;
    Memory::defaultHeapPtr() = heap;
    Memory::gameHeapPtr() = heap;
    InitTexVramAllocators(0x80000, 0x18000);
    for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, nullptr);
    g_swap_files.bind(g_swap_data);
    g_swap_data.bind("player.anim_files", g_swap_anim_table);
    game_mode_set(0);
    pending_level().currentLevel = 1;
    *game_queued_swap() = -1;
    VsTag_Reset();
    Player* p = new (&g_swap_block) Player();
    p->param = kPello;
    p->InitResources();
    return p;
}

int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
// The Player's code runs on a stack in the console's address range.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}
// Each placement is counted on its way to the Player's own (the linker routes
// it here first).
extern "C" {
void REAL_player_position_set(void* player, s32 x, s32 y, s32 z);
void WRAP_player_position_set(void* player, s32 x, s32 y, s32 z) {
    ++g_placements;
    REAL_player_position_set(player, x, y, z);
}
}
bool player_swing_view(void*, u32* step, bool* pinned, s32* speed) {
    *step = 3, *pinned = g_pinned, *speed = -12;
    return true;
}
void player_versus_release_set(void*) {
    note_state();
    g_events += "release@" + std::to_string(g_frame) + " ";
}
int level_door_views(LevelMarkView* out, int capacity) {
    const int n = capacity < 2 ? capacity : 2;
    for (int i = 0; i < n; ++i) out[i] = g_doors[i];
    return n;
}
// The death-plane step asks for sublevel 7, entrance 2, reason 4.
void player_hit_death_plane(void*) {
    note_state();
    g_events += "deathplane ";
    LevelWords& w = game_level_words();
    w.pending_level = 7, w.pending_entrance = 2, w.pending_reason = 4;
}

namespace {


struct Rec {
    int local_character;
    int player_character;  // the Player's own current character at the end
    int walk_during_hold[2];
    int walk_after_hold[2];
    int placements;
    char events[256];
};

// Runs frame_probes (and the door probe, as the loop does after the tick) for
// frames 0..last of a 300-frame self-test in a child in its own folder; with
// `live` the probes read the swap world's live Player.
ChildRun run_frames(const ChildEnv& env, const TempDir& folder, int last, Rec& r, long selftest_frames = 300,
                    bool live = false) {
    const TempDir cart_root;
    return run_in_child(env, r, [&](Rec& out) {
        if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
        if (live) {
            run_low([&] { g_probed = seat_swap_world(cart_root); });
            if (!g_probed) std::_Exit(98);
        }
        run_low([&] {
        StartupState state;
        state.selftest_frames = selftest_frames;
        state.player = g_probed;
        FramePass pass(state);
        for (int f = 0; f <= last; ++f) {
            g_frame = f;
            state.frame = f;
            g_probed->horzSpeed = f < 80 ? 900 : std::max(0, 900 - (f - 80) * 200);
            frame_probes(pass);
            versus_door_probes(pass);
            deceleration_probe(pass);
            frame_tail_probes(pass);
            course_probes(pass);
            note_state();
            int v = 9, h = 9;
            selftest_walk_override(pass, &v, &h);
            if (f == 100) out.walk_during_hold[0] = v, out.walk_during_hold[1] = h;
            if (f == last) out.walk_after_hold[0] = v, out.walk_after_hold[1] = h;
            out.local_character = state.local_character;
            out.player_character = g_probed->CurrentCharacter();
            out.placements = g_placements;
            std::snprintf(out.events, sizeof out.events, "%s", g_events.c_str());
        }
        });
        std::fprintf(stderr, "[test] ran to frame %d\n", last);
    });
}

TEST(FrameProbes, SelftestSwapsTakeEachListedCharacterAndJudgeTheSwap) {
    TempDir folder;
    Rec r{};
    ChildRun run = run_frames({{"VORNAX_SELFTEST_SWAP", "1,,6"}, {"VORNAX_SELFTEST_SWAPMOVE", "7"}}, folder, 215, r, 300,
                              true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[chr] f30 selftest swap -> 1\n[chr] f30 swap PASS: param1=1 want=1\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[chr] f50 ")));  // an empty entry swaps nothing
    // Brusk's body animation has no frames: the Player's swap refuses him.
    EXPECT_THAT(run.err, HasSubstr("[chr] f70 selftest swap -> 2\n[chr] character 2 came out with no playable body "
                                   "animation (anim base 0, file "));
    EXPECT_THAT(run.err, HasSubstr("[chr] the swap to character 2 is refused: the player stays as it was\n"
                                   "[chr] f70 swap FAIL: param1=1 want=2\n"));
    EXPECT_THAT(run.err, HasSubstr("[chr] f210 mid-run swap -> 3\n[chr] f210 swapmove PASS: param1=3 want=3\n"));
    EXPECT_EQ(r.local_character, 3);
    EXPECT_EQ(r.player_character, 3) << "the Player wears the last swap's character";
}

TEST(FrameProbes, ForcedStatesEnterAtFrameTenAndTheirTestsEndWithZero) {
    struct Case {
        const char* state;
        bool pinned;
        const char* line;
        const char* events;
    };
    const Case cases[] = {
        {"ledgehang", true, "[lh] 45 frames of hang survived, no fault\n", "state0@10 "},
        {"swing", true, "[swing] final: step=3 pin=STUCK SET (victim still pinned) aspd=-12\n", "state65@10 release@40 "},
        {"swing", false, "[swing] final: step=3 pin=cleared (victim released) aspd=-12\n", "state65@10 release@40 "},
    };
    for (const Case& c : cases) {
        TempDir folder;
        Rec r{};
        g_pinned = c.pinned;
        ChildRun run = run_frames({{"VORNAX_FORCE_STATE", c.state}}, folder, 299, r);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.line));
        EXPECT_THAT(run.err, Not(HasSubstr("[test] ran to frame"))) << "the forced state ends the process";
        EXPECT_STREQ(r.events, c.events);
    }
}

TEST(FrameProbes, TheDoorProbeHoldsTheWalkAxesUntilItGivesUp) {
    TempDir folder;
    Rec r{};
    ChildRun run = run_frames({{"VORNAX_DOOR_DROP", "1"}, {"VORNAX_DOOR_PROBE", "1"}}, folder, 260, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[door] 2 door(s) in the level\n"));
    EXPECT_THAT(run.err, HasSubstr("[door] f5 placed on door #1 at (5.0,6.0,7.0)\n"));
    EXPECT_THAT(run.err, HasSubstr("[door] f245 gave up after 240 frames on the mark\n"));
    EXPECT_EQ(r.walk_during_hold[0], 0);
    EXPECT_EQ(r.walk_during_hold[1], 0);
    EXPECT_EQ(r.walk_after_hold[0], 1) << "the scripted walk comes back";
    EXPECT_EQ(r.placements, 240);
}

TEST(FrameProbes, TheDeathPlaneProbeRunsOnceAtItsFrameInAnyRun) {
    TempDir folder;
    Rec r{};
    // Not a self-test run: the death-plane and course probes run all the same,
    // the self-test's swaps do not.
    ChildRun run = run_frames({{"VORNAX_SELFTEST_OOB", "12"}, {"VORNAX_COURSE_PROBE", "bogus"}, {"VORNAX_SELFTEST_SWAP", "1"}},
                              folder, 40, r, 0);
    EXPECT_THAT(run.err, Not(HasSubstr("[chr]")));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[oob] f12 ChangeState -> ST_DEAD_PIT ("));
    EXPECT_THAT(run.err, HasSubstr("[oob] after HitDeathPlane: next sublevel 7 entrance 2 reason 4\n"));
    EXPECT_STREQ(r.events, "state13@12 deathplane ");
    const std::string unknown = "[course] unknown probe 'bogus'\n";
    const std::size_t first = run.err.find(unknown);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(unknown, first + 1), std::string::npos) << "said once";
}

TEST(FrameProbes, TheDecelerationProbeReportsTheStopAndTheDumpsTheirFrames) {
    TempDir folder;
    Rec r{};
    ChildRun run = run_frames({{"VORNAX_DECEL_PROBE", "1"}, {"VORNAX_DUMP_FROM", "2"}, {"VORNAX_DUMP_TO", "3"}}, folder, 100, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[decel] f80 spd=900"));
    EXPECT_THAT(run.err, HasSubstr("[decel] stopped at frame 85 (5 frames after release)\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[decel] f86")));
    EXPECT_FALSE(folder.exists("walk_frame_001.bmp"));
    EXPECT_EQ(folder.read("walk_frame_002.bmp").substr(0, 2), "BM");
    EXPECT_TRUE(folder.exists("walk_frame_003.bmp"));
    EXPECT_FALSE(folder.exists("walk_frame_004.bmp"));
}

}  // namespace

// ---- The render-step lines ----

#include "host/frame/world/world_render_services.h"

namespace {
// The level's camera: eye (1, 2, -3) looking at (0, 0, -1), 3 away, heading 0x4000
// turned by 0x4000 more, pitch 0x0123, field of view 45.
alignas(16) u8 g_camera_record[sizeof(Camera)];
void seat_level_camera() {
    std::memset(g_camera_record, 0, sizeof g_camera_record);
    const u32 table = camera_table().address();
    std::memcpy(g_camera_record, &table, sizeof table);
    auto* c = reinterpret_cast<Camera*>(g_camera_record);
    c->mEye = Vec3{0x1000, 0x2000, -0x3000};
    c->mTarget = Vec3{0, 0, -0x1000};
    c->mYaw = 0x4000;
    c->mYawOffset = 0x4000;
    c->mPitch = 0x0123;
    c->mFov = 45;
    *data_0209f318() = static_cast<u32>(reinterpret_cast<std::uintptr_t>(g_camera_record));
}
}  // namespace

namespace {

TEST(RenderLines, TheCameraLineTheSwitchAtNinetyAndTheTickLineByItsPeriod) {
    Rec r{};
    const TempDir cart_root;
    ChildRun run = run_in_child({{"VORNAX_SWITCH", "5"}, {"VORNAX_INTERP_TRACE", "2"}}, r, [&](Rec& out) {
        seat_level_camera();
        Player* player = nullptr;
        run_low([&] { player = seat_swap_world(cart_root); });
        if (!player) std::_Exit(98);
        StartupState state;
        state.selftest_frames = 300;
        state.player = player;
        FramePass pass(state);
        run_low([&] {
            for (int f = 88; f <= 91; ++f) {
                state.frame = f;
                switch_probe(pass);
            }
        });
        out.player_character = player->CurrentCharacter();
        state.frame = 7;
        selftest_camera_line(pass);
        SmoothViewRecord record;
        record.groups = 3, record.matched = 2, record.unmatched = 1, record.eye_step = 0.5f, record.turn = 1.25f, record.moved = 2.0;
        for (int tick = 0; tick < 5; ++tick) interp_tick_line(record, InterpClock{});
        out.local_character = state.local_character;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[char] VORNAX_SWITCH becoming "));
    EXPECT_EQ(run.err.find("VORNAX_SWITCH becoming"), run.err.rfind("VORNAX_SWITCH becoming")) << "once, at frame 90";
    EXPECT_EQ(r.local_character, 1) << "the value's low two bits";
    EXPECT_EQ(r.player_character, 1) << "the Player became that character";
    EXPECT_THAT(run.err, HasSubstr("[cam] f007 eye(1.0,2.0,-3.0) at(0.0,0.0,-1.0) head=4000 pitch=0123 fov=45 angle=8000 dist=3\n"));
    const std::string tick = "groups 3 matched 2 unmatched 1 teleport 0 shape 0 snap 0 eye_step 0.500 turn 1.25 moved 2.000\n";
    EXPECT_THAT(run.err, HasSubstr("[interp] tick f0 " + tick));
    EXPECT_THAT(run.err, HasSubstr("[interp] tick f2 " + tick));
    EXPECT_THAT(run.err, HasSubstr("[interp] tick f4 " + tick));
    EXPECT_THAT(run.err, Not(HasSubstr("[interp] tick f1 ")));
}

}  // namespace

#include "qvo/io/io.h"

namespace {

TEST(FrameProbes, TheFadeWatchPrintsChangesAndTheSubScreenDumpWritesItsMemory) {
    TempDir folder;
    struct Ready {
        bool ok;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_FADE_WATCH", "1"}, {"VORNAX_SUBBG_DUMP", "1"}}, r, [&](Ready& out) {
        if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
        if (!child_registers_ready()) return;
        out.ok = true;
        io_write(0x06200000, 0x11223344, 4);
        StartupState state;
        FramePass pass(state);
        for (int f = 0; f <= 61; ++f) {
            state.frame = f;
            if (f == 3) io_write(0x04000050, 0x00C1, 2);
            frame_tail_probes(pass);
        }
    });
    ASSERT_TRUE(r.ok) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[fadew] f0 BLDCNT 0000/0000 BLDY 0000/0000 MASTER_BRIGHT 0000/0000\n"));
    EXPECT_THAT(run.err, HasSubstr("[fadew] f3 BLDCNT 00c1/0000 "));
    EXPECT_THAT(run.err, Not(HasSubstr("[fadew] f4 ")));
    const std::string vram = folder.read("subbg_vram.bin");
    ASSERT_EQ(vram.size(), 0x20000u);
    EXPECT_EQ(vram.substr(0, 4), std::string("\x44\x33\x22\x11", 4));
    EXPECT_THAT(run.err, HasSubstr("[subbg] no main font is loaded; mainfont.bin not written\n"));
    EXPECT_THAT(run.err, HasSubstr("[subbg] f60 DISPCNT "));
    EXPECT_EQ(run.err.find("[subbg] f60"), run.err.rfind("[subbg] f60")) << "once";
}

// The main font is what lies at engine A's BG3 character base once a font load
// has put something there.
TEST(FrameProbes, TheSubScreenDumpWritesTheMainFontFromTheBg3Characters) {
    TempDir folder;
    struct Ready {
        bool ok;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_SUBBG_DUMP", "1"}}, r, [&](Ready& out) {
        if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
        if (!child_registers_ready()) return;
        out.ok = true;
        io_write(0x04000000, 0x10000, 4);                 // mode 0, the character base at 0x06000000
        io_write(0x0400000E, 2u << 2, 2);                 // BG3's characters 0x8000 on
        io_write(0x06008000 + 0x3FFC, 0x0F0F0F0Fu, 4);    // the font's last word
        StartupState state;
        FramePass pass(state);
        for (int f = 0; f <= 60; ++f) {
            state.frame = f;
            frame_tail_probes(pass);
        }
    });
    ASSERT_TRUE(r.ok) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string font = folder.read("mainfont.bin");
    ASSERT_EQ(font.size(), 0x4000u) << run.err;
    EXPECT_EQ(font.substr(0x3FFC), std::string("\x0F\x0F\x0F\x0F", 4));
    EXPECT_THAT(run.err, HasSubstr("[subbg] wrote mainfont.bin (16384 bytes)\n"));
}

}  // namespace

#include "src/sound/sound_entries.h"

namespace {

TEST(FrameProbes, TheLoopProbeReportsTheLoopingSoundTable) {
    struct Ready {
        bool ok;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_LOOP_PROBE", "1"}}, r, [&](Ready& out) {
        if (!child_registers_ready()) return;
        out.ok = true;
        LoopingSoundTable* t = looping_sound_table();
        for (auto& e : t->entries) e.owner = 0;
        StartupState state;
        state.selftest_frames = 300;
        FramePass pass(state);
        state.frame = 0;
        frame_probes(pass);
        t->entries[5].owner = 77;
        t->entries[9].owner = 78;
        state.frame = 30;
        frame_probes(pass);
        state.frame = 31;
        frame_probes(pass);
    });
    ASSERT_TRUE(r.ok) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[loop-probe] f0 no looping sound\n"));
    EXPECT_THAT(run.err, HasSubstr("[loop-probe] f30 2 looping sound(s); first id=77 handle player="));
    EXPECT_THAT(run.err, HasSubstr(" ended, refreshed=0\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[loop-probe] f31")));
}

}  // namespace

// The debug level select's table (8-byte rows: name word, level, entrance):
// row 3 is a scene sentinel, row 4 level 9 at entrance 2, the rest level 1.
const bool g_level_table_installed = [] {
    static u8 table[54 * 8 + 32] = {};
    for (int r = 0; r < 54; ++r) table[r * 8 + 4] = 1;
    table[3 * 8 + 4] = 0xFF;
    table[4 * 8 + 4] = 9;
    table[4 * 8 + 5] = 2;
    level_select_table_override_for_test(table);
    return true;
}();

namespace {

TEST(FrameProbes, TheMenuWarpTakesALevelRowAndRefusesASentinel) {
    struct Case {
        const char* row;
        const char* line;
        bool taken;
    };
    const Case cases[] = {
        {"4", "[mwtest] f30 row 4: level 9 entrance 2 ", true},
        {"3", "[mwtest] row 3 is not a level row of the level select (54 rows)\n", false},
    };
    for (const Case& c : cases) {
        TempDir folder;
        Rec r{};
        ChildRun run = run_frames({{"VORNAX_MENU_WARP_TEST", c.row}}, folder, 31, r);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.line));
        EXPECT_EQ(run.err.find("[menu] closed for the level handoff\n") != std::string::npos, c.taken) << run.err;
        EXPECT_EQ(run.err.find("[title] row 4 -> level 9 entrance 2") != std::string::npos, c.taken) << run.err;
    }
}

}  // namespace

namespace {

TEST(RenderLines, TheFrameZeroMeasuresGoToStandardOutputAndTheOldCameraFeedsATriangle) {
    struct Ready {
        bool ok;
    } r{};
    ChildRun run = run_in_child({}, r, [](Ready& out) {
        if (!child_registers_ready()) return;
        out.ok = true;
        dup2(2, 1);  // the probe lines go to standard output
        StartupState state;
        state.selftest_frames = 300;
        state.old_camera = true;
        FramePass pass(state);
        selftest_render_probes(pass, false);
        std::fflush(stdout);
        selftest_render_probes(pass, true);
    });
    ASSERT_TRUE(r.ok) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("probe: 0 tris, x[0.0..0.0] y[0.0..0.0] z[0.0..0.0]\n"));
    EXPECT_THAT(run.err, HasSubstr("probe: player scale vec c+0x80 = (0, 0, 0) fx\n"));
    EXPECT_THAT(run.err, HasSubstr("probe: level 0 tris, "));
    EXPECT_THAT(run.err, HasSubstr("probe: FLOOR at scene col (0.0,0.0): visual=0.00 kcl=MISS 0.00 delta=0.00 scene (0.0 world)\n"));
    EXPECT_THAT(run.err, HasSubstr("[w] render\n[w] g.proj rows:\n"));
    const bool fed = run.err.find("[w] handfed tri screen (") != std::string::npos;
    const bool clipped = run.err.find("[w] handfed tri CLIPPED/none\n") != std::string::npos;
    EXPECT_NE(fed, clipped) << run.err;
    EXPECT_TRUE(fed) << run.err;
}

}  // namespace
