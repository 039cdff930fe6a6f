// Self-test runs: the summary and exit code of the self-test end, the scripted
// savestate checks with their failure codes, and the scripted input by frame.
// Every run ends its process, so each case runs in a forked child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/frame/frame_loop_services.h"
#include "hal/boot/cartridge_main.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "hal/memory/host_arena.h"
#include "hal/savestate/savestate.h"
#include "host/frame/frame_pass.h"
#include "host/frame/selftest/selftest.h"
#include "host/frame/selftest/selftest_services.h"
#include "hal/online/comms_seam.h"
#include "host/startup/startup_state.h"
#include "qvo/io/io.h"
#include "src/cutscene/tarko_script.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"
#include "test_wraps.h"

using testing::HasSubstr;
using testing::Not;

// The savestates are the program's own: a save takes the world (the arena, the
// console image with the message-lock word, the hardware stores), a load puts
// it back. A save is refused while a cutscene script runs. A case's load may
// leave the lock word or the hardware stores as they were before it, as a
// state whose capture set missed them would (the linker routes the load here
// first).
namespace {
// Set by the parent before a child is forked and read in run_steps; false makes the child mark a
// cutscene script as running, so its save is refused.
bool g_saves = true;
// Read by the load wrapper below. False makes that store keep its value from just before the load.
// The cases set these in the parent, so they must be put back to true before later tests run.
bool g_load_restores_lock = true, g_load_restores_hw = true;
// The castle overlay's gap the watch reads (its halfword at +12), bound under
// its key in every child: in the arena, which the state captures, or in the
// test's own memory, which it does not.
bool g_load_restores_gap = true;
// The watched halfword is element 6, since 6 * 2 bytes gives the +12 that the log lines print.
// This array is also the size reference for the arena copy that run_steps makes.
u16 g_gap_words_outside[20] = {};
u16* g_gap_words = g_gap_words_outside;
// The hardware store the world changes: the first palette byte.
u8* palette_byte() { return reinterpret_cast<u8*>(std::uintptr_t{0x05000000}); }
}  // namespace

extern "C" {
bool REAL_savestate_key_load();
// The real load runs in full and its result is passed on unchanged. A store that a case wants to
// see survive is sampled beforehand and written back afterwards, so to the check that follows it
// looks as if the state had never contained it.
bool WRAP_savestate_key_load() {
    const u32 lock = data_0209d660();
    // The palette address may be read only once the hardware image exists, so a zero image size
    // skips the read here and the write-back below.
    const u8 hw = io_hw_image_size() ? *palette_byte() : 0;
    const bool loaded = REAL_savestate_key_load();
    if (!g_load_restores_lock) data_0209d660() = lock;
    if (!g_load_restores_hw && io_hw_image_size()) *palette_byte() = hw;
    return loaded;
}
}

// The player as the per-pass lines read it, and the watched head words.
namespace {
// The player lines hash the first 768 bytes; the extra room lets a test put a byte just past them
// and show that it does not affect the hash.
u8 g_bones[800];
// A Player record as the game lays one out: at (1.5, -2, 3) with forward speed 7
// in the state whose record begins with 0xABCD, character 3 drawn by its own
// body model (animation of 40 frames, mode 2, at frame 1.5, bones g_bones),
// no floor path; the driving pad's stick magnitude 9.
alignas(16) unsigned char g_player_record[sizeof(Player)];
alignas(16) unsigned char g_body_record[sizeof(ModelAnim)];
u32 g_state_record[3] = {0xABCD};
// Builds the record in static storage by zeroing raw bytes and setting the fields the player lines
// print, without running a constructor. Each call resets both records and returns the same
// address, so there is one scripted player at a time.
Player* scripted_player() {
    std::memset(g_player_record, 0, sizeof g_player_record);
    std::memset(g_body_record, 0, sizeof g_body_record);
    auto* p = reinterpret_cast<Player*>(g_player_record);
    auto* body = reinterpret_cast<ModelAnim*>(g_body_record);
    // Positions are fixed point with 0x1000 as 1.0, so 0x1800 prints as 1.5 and -0x2000 as -2.0.
    p->position = Vec3{0x1800, -0x2000, 0x3000};
    p->horzSpeed = 7;
    p->mCurrentState = reinterpret_cast<Player::State*>(g_state_record);
    p->param = 3;
    p->mFloorPath = 0xFF;
    // One word carries two values: 40 << 12 is the length, printed as len=40, and the set top bit
    // makes the upper two bits read as 2, printed as fl=2.
    body->anim.count_mode = (40u << 12) | 0x80000000u;
    body->anim.frame = 0x1800;
    body->data.bones = reinterpret_cast<ModelBone*>(g_bones);
    // The slot comes from the Player's own index function for character 3, matching param above,
    // so the body is found where the printing code looks for it.
    p->mBodyModels[p->BodyModelIndex(3, false)] = body;
    // The pad record is handed out as const and may be null, hence the cast and the check. Without
    // this write the expected mag=9 would not appear.
    if (auto* pad = const_cast<ControllerRecord*>(player_controller_record())) pad->stickMagnitude = 9;
    return p;
}
// The watcher prints on a change, so a test alters one of these words inside its child on a chosen
// frame and expects a single line.
u32 g_head_words[4] = {1, 2, 3, 4};
}  // namespace
bool selftest_clip_view(SelftestClipView* out) {
    *out = SelftestClipView{-5, 100, {1, 2, 3}, {4, 5, 6}};
    return true;
}
namespace {
int g_ambient_calls = 0;
int g_sound_a, g_sound_b;
}  // namespace
// Each successful call moves the script on by one, so the frame numbers in the expected minima
// hold only while the sounds are fetched once per frame. A capacity below two returns nothing and
// does not advance the script.
int ambient_sound_views(AmbientSoundView* out, int capacity) {
    if (capacity < 2) return 0;
    // Sound A comes closest (5) on the fourth call, frame 3; B never comes within its range.
    const int call = g_ambient_calls++;
    // Indexed by call modulo 5, so frames 0 to 4 give 1, 20, 12, 5 and 9. The 1 on frame 0 is
    // smaller than the real answer on purpose: it would show up if frame 0 were counted.
    const s32 listener_a[] = {1, 20, 12, 5, 9};
    out[0] = AmbientSoundView{&g_sound_a, 187, 0x10, 1, {1, 2, 3}, {4, 5, 6}, 7, 8, 9, 10, 10, listener_a[call % 5]};
    // The value falls by one per call, from 50 to 46 on frame 4, and so stays well above the range
    // of 4.
    out[1] = AmbientSoundView{&g_sound_b, 336, 0x20, 0, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 4, 50 - call};
    return 2;
}
bool head_watch_words(u32 out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = g_head_words[i];
    return true;
}

// A session that completed round 5, with a transport that counts its polls.
namespace {
u64 g_completed = 0;
int g_polls = 0;
}  // namespace
// Zero completed rounds reads as no link at all, so tests that leave g_completed at 0 run as if no
// session existed.
void comms_link_state(int* linked, int* players, u64* completed_round) {
    *linked = g_completed != 0;
    *players = 2;
    *completed_round = g_completed;
}
// The transport the seam holds while a round is completed: it counts its polls.
const CommsTransport& counting_transport() {
    // The table is filled by position, so the entries must stay in the order of CommsTransport's
    // members. The entry that increments g_polls is the one the grace test observes; the others
    // return fixed values or do nothing.
    static const CommsTransport table = {
        "counting (tests)", [](unsigned) {}, [] {}, [] {}, [] {}, [] { return 3; }, [] { return 0; },
        [] { return 2; }, [](const u8*, u16* out) {
            if (out) *out = 0;
            return 0;
        },
        [](int) -> const u8* { return nullptr; }, [] { ++g_polls; }, [] {}, nullptr, nullptr, 2};
    return table;
}

namespace {

// The child fills this record and the parent reads it after the child has ended. Tests that need
// nothing back still pass one because run_in_child takes a record.
struct Done {
    int code;
    u64 hw;  // the hardware hash at the end
};

// The hardware hashes of a run of the scripted steps: at its start and after
// the world's change.
struct StepsRun {
    // Both hashes are written before any check can end the child, so they reach the parent even
    // when the run stops with a failure code.
    u64 hw_start, hw_changed;
};

// Sixteen digits plus the terminator fill the 17 bytes exactly. The zero padding matters because
// the result is compared with log text such as 0000000000000abc.
std::string hex16(u64 value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Runs frames 0..last of the scripted steps in a child in its own folder; the
// world changes (a hardware store, the lock word and the watched halfword) on
// frame 7. The child exits with the first non-zero code, else 0.
ChildRun run_steps(const ChildEnv& env, const TempDir& folder, int last, StepsRun& hashes) {
    // Clears the values of an earlier run, so a child that stops early cannot leave old hashes
    // that look valid.
    hashes = StepsRun{};
    return run_in_child(env, hashes, [&](StepsRun& out) {
        if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
        if (!io_init()) std::_Exit(98);
        // Raising the arena's low bound by 64 bytes reserves room for the 40 bytes of watched
        // words, inside memory a savestate captures. The pointer is changed in the child alone, so
        // in the parent it still names the outside array and the next case starts from there.
        if (g_load_restores_gap) {
            const u32 at = host_arena_low();
            host_arena_set_low(at + 64);
            g_gap_words = reinterpret_cast<u16*>(std::uintptr_t{at});
            std::memset(g_gap_words, 0, sizeof g_gap_words_outside);
        }
        static TestGameData data;
        data.bind("selftest.watch.castle_gap", g_gap_words, sizeof g_gap_words_outside);
        // The word is set before frame 0, so the script counts as running on whichever frame the
        // case tries to save.
        if (!g_saves) cutscene_running_word() = 0x02001000;  // a script runs: no save
        StartupState state;
        state.selftest_frames = 300;
        FramePass pass(state);
        // Nothing alters the hardware stores before frame 7, so this hash also stands for the
        // stores at a save on frame 5. That is why cases can expect {start} after a load.
        out.hw_start = savestate_hw_hash();
        for (int f = 0; f <= last; ++f) {
            state.frame = f;
            // Frame 7 lies between the usual save on 5 and load on 10, so a correct load has
            // something to undo. The change comes before the steps of the same frame, which lets
            // the gap watcher report it as f7.
            if (f == 7) {
                *palette_byte() ^= 0x5A;
                data_0209d660() = 5;
                g_gap_words[6] = 0x5555;
                out.hw_changed = savestate_hw_hash();
            }
            // The first non-zero code becomes the exit code and later frames do not run. The flush
            // comes first because _Exit leaves stdio buffers unwritten.
            if (int code = selftest_savestate_steps(pass)) {
                std::fflush(stderr);
                std::_Exit(code);
            }
        }
    });
}

TEST(SelftestEnd, PrintsTheSummaryWritesThePictureAndExitsWithZero) {
    TempDir folder;
    Done done{};
    ChildRun run = run_in_child({{"VORNAX_WINDOW_SELFTEST", "300"}}, done, [&](Done&) {
        if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
        // The expectations search run.err, so descriptor 1 is pointed at descriptor 2 and the
        // stdout lines arrive in the same text.
        dup2(2, 1);  // the summary goes to standard output
        StartupState state;
        state.selftest_frames = 300;
        // The frame number equals the frame budget, which is the ordinary end of a run; the
        // stop-round test further down ends at frame 120 instead.
        state.frame = 300;
        state.spawn = false;
        FramePass pass(state);
        selftest_end(pass);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("selftest: 300 frames, pos=(0, 0, 0)\n"));
    EXPECT_THAT(run.err, HasSubstr("[layout] qvstate="));
    EXPECT_THAT(run.err, HasSubstr("[r3b] B8: the run ends with exit(0) from inside the frame"));
    EXPECT_THAT(run.err, HasSubstr("; 300 frames ran\n"));
    EXPECT_TRUE(folder.exists(kSelftestPicture));
    EXPECT_EQ(folder.read(kSelftestPicture).substr(0, 2), "BM");
}

TEST(SelftestEnd, TheRunSummaryCountsTheFrameFeetInItsOrder) {
    struct Case {
        long wait_probe_feet, sleep_probe_feet;
        bool probe_lines;
    };
    // The two probe lines depend on their counters: with 0 and 0 both must be absent, with 4 and 2
    // both must appear with those numbers.
    for (const Case& c : {Case{0, 0, false}, Case{4, 2, true}}) {
        TempDir folder;
        Done done{};
        ChildRun run = run_in_child({{"VORNAX_WINDOW_SELFTEST", "300"}}, done, [&](Done&) {
            if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
            StartupState state;
            state.selftest_frames = 300;
            state.frame = 300;
            state.spawn = false;
            FramePass pass(state);
            pass.wait_flag_raises = 300;
            pass.feet = 299;
            pass.rom_sleep_feet = 293;
            pass.sound_after_wait = 291;
            pass.wait_probe_feet = c.wait_probe_feet;
            pass.sleep_probe_feet = c.sleep_probe_feet;
            selftest_end(pass);
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const char* const in_order[] = {
            "[gx] run: ",
            "[r3b] BSWAP: ",
            "[r3b] B1: the frame-wait flag was raised on 300 pass(es);",
            "[det4] pump_vblank dispatches=",
            "[r3b] B2: ",
            "[r3e] E1: phase 7 was the ROM's own sleep on 293 of 299 frames (VORNAX_ROM_LOOP)\n",
            "[r3e] E2 duty 1: the sound frame ran at phase 9's position (after the wait) on 291 of 299 frames (VORNAX_R3E_SOUND_PHASE9)\n",
            "[r3b] B8: ",
        };
        // Each search starts where the previous line was found, so text that appears only earlier
        // in the log gives npos and fails. This checks the order as well as the presence of the
        // lines.
        std::size_t at = 0;
        for (const char* line : in_order) {
            const std::size_t found = run.err.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << run.err;
            at = found;
        }
        EXPECT_THAT(run.err, HasSubstr(" -- over 300 frames\n"));
        EXPECT_EQ(run.err.find("[r3d] D1/D2 probe: 4 frame feet") != std::string::npos, c.probe_lines) << run.err;
        EXPECT_EQ(run.err.find("[r3d] SLEEP probe: 2 frame feet") != std::string::npos, c.probe_lines) << run.err;
    }
}

TEST(SelftestEnd, TheCoverageMaskIsWrittenBesideThePictureWhenAsked) {
    for (bool asked : {false, true}) {
        TempDir folder;
        Done done{};
        ChildEnv env{{"VORNAX_WINDOW_SELFTEST", "300"}};
        if (asked) env["VORNAX_COVER_DUMP"] = "1";
        ChildRun run = run_in_child(env, done, [&](Done&) {
            if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
            u8* coverage = raster_coverage_buffer();
            // Clearing two rows is enough, because the pixels checked below lie in the first two
            // rows.
            std::memset(coverage, 0, std::size_t(PICTURE_STRIDE) * 2);
            coverage[1] = 1;
            // Rows in the buffer are PICTURE_STRIDE apart, while the file packs them picture_width
            // apart. This pixel must therefore turn up at offset w of the file's data, which fails
            // if the stride is written out as it is.
            coverage[PICTURE_STRIDE] = 1;  // the first pixel of the second row
            StartupState state;
            state.selftest_frames = 300;
            state.frame = 300;
            state.spawn = false;
            FramePass pass(state);
            selftest_end(pass);
        });
        EXPECT_EQ(run.exit_code, 0) << run.err;
        if (!asked) {
            EXPECT_FALSE(folder.exists("ambrel_selftest_cover.pgm"));
            EXPECT_THAT(run.err, Not(HasSubstr("[cover]")));
            continue;
        }
        const int w = picture_width, h = picture_height;
        char line[128];
        std::snprintf(line, sizeof line, "[cover] wrote the %dx%d 3D coverage mask beside the selftest picture\n", w, h);
        EXPECT_THAT(run.err, HasSubstr(line));
        ASSERT_TRUE(folder.exists("ambrel_selftest_cover.pgm"));
        const std::string pgm = folder.read("ambrel_selftest_cover.pgm");
        // A binary PGM has a text header with the size and the highest grey value, then one byte
        // per pixel. The file size must be exactly the header plus w * h.
        const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        ASSERT_EQ(pgm.size(), header.size() + std::size_t(w) * std::size_t(h));
        EXPECT_EQ(pgm.substr(0, header.size()), header);
        EXPECT_EQ(u8(pgm[header.size() + 0]), 0);
        // A covered pixel is stored as 1 in the buffer and written as 255; its neighbours on both
        // sides must stay 0, which also pins the column.
        EXPECT_EQ(u8(pgm[header.size() + 1]), 255);
        EXPECT_EQ(u8(pgm[header.size() + 2]), 0);
        EXPECT_EQ(u8(pgm[header.size() + std::size_t(w)]), 255);
        EXPECT_LT(run.err.find("[cover] wrote"), run.err.find("[heap] ")) << "the mask comes before the heap lines";
    }
}

TEST(SelftestPlayerLines, EveryPassTheFirstThreeClipLinesAndTheHeadWordsChanges) {
    // The bytes are filled before the fork, so the child inherits them. The pattern repeats every
    // 256 bytes and covers exactly the hashed 768.
    for (int i = 0; i < 768; ++i) g_bones[i] = u8(i);
    g_bones[768] = 0xEE;  // beyond the hashed bytes
    Done done{};
    ChildRun run = run_in_child({}, done, [&](Done&) {
        StartupState state;
        state.player = scripted_player();
        FramePass pass(state);
        for (int f = 0; f <= 4; ++f) {
            state.frame = f;
            // The change is made before the frame's lines are printed, so it must be reported as
            // f003 with 00000033 in third place. The starting values must not be reported as a
            // change.
            if (f == 3) g_head_words[2] = 0x33;
            selftest_player_lines(pass);
            frame_crosscheck_tick();
        }
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[f000] pos=(1.5,-2.0,3.0) spd=7 st=0000abcd mag=9 body=3 anim(len=40 fl=2 cur=1.5) "
                                   "bones=6217cec5 path=ff\n"));
    EXPECT_THAT(run.err, HasSubstr("[f004] pos="));
    EXPECT_THAT(run.err, HasSubstr("[clip] minZ=-5 maxZ=100 p0=(1,2,3) cam nf=(4,5,6)\n"));
    std::size_t clips = 0;
    // Moving on by one character after each hit counts every occurrence. Five frames run, so a
    // count of 3 shows that the clip lines stop by themselves.
    for (std::size_t at = run.err.find("[clip]"); at != std::string::npos; at = run.err.find("[clip]", at + 1)) ++clips;
    EXPECT_EQ(clips, 3u);
    EXPECT_THAT(run.err, HasSubstr("[head] f003 00000001 00000002 00000033 00000004\n"));
    EXPECT_EQ(run.err.find("[head]"), run.err.rfind("[head]")) << "only the change is printed";
    // A null bone pointer is accepted and gives this fixed value. The call runs in the parent and
    // needs no player.
    EXPECT_EQ(selftest_bones_hash(nullptr), 0x811C9DC5u);
}

TEST(SelftestPlayerLines, AmbientSoundsAreShownOnFramesOneAndTwoAndTheirMinimaReported) {
    Done done{};
    ChildRun run = run_in_child({}, done, [&](Done&) {
        StartupState state;
        FramePass pass(state);
        for (int f = 0; f <= 4; ++f) {
            state.frame = f;
            selftest_player_lines(pass);
            frame_crosscheck_tick();
        }
        // The report comes after the last frame, since the minima are gathered frame by frame and
        // a later frame could still lower them: sound B reaches its lowest value on frame 4.
        ambient_min_report();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::size_t shown = 0;
    // The closing bracket and space in the search text keep the [amb-min] lines out of the count.
    // Two sounds on each of two frames give 4.
    for (std::size_t at = run.err.find("[amb] "); at != std::string::npos; at = run.err.find("[amb] ", at + 1)) ++shown;
    EXPECT_EQ(shown, 4u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[amb] id=187 fl=00000010 area=1 pos=(1,2,3) vp=(4,5,6) b4=7 b8=8 bc=9 c0=10 r=10\n"));
    // Frame 0's value 1 is not counted: the minimum is taken from frame 1 on.
    EXPECT_THAT(run.err, HasSubstr("[amb-min] id=187 min listener 5 at f3, range 10: IN-RANGE\n"));
    EXPECT_THAT(run.err, HasSubstr("[amb-min] id=336 min listener 46 at f4, range 4: never-in-range\n"));
}

TEST(SelftestEnd, TheAgreedStopRoundHoldsTheSeatForItsGrace) {
    struct Case {
        const char* grace;
        bool held;
    };
    for (const Case& c : {Case{"0", false}, Case{"30", true}}) {
        TempDir folder;
        Done done{};
        // Set before the fork so that the child sees a linked session. Round 5 is past the agreed
        // stop at 4, which makes the end count as an agreed one. It goes back to 0 afterwards so
        // that later tests see no session.
        g_completed = 5;
        ChildRun run = run_in_child({{"VORNAX_WINDOW_SELFTEST", "300"}, {"VORNAX_COMMS_STOP_GRACE_MS", c.grace}}, done, [&](Done&) {
            if (chdir(folder.path().c_str()) != 0) std::_Exit(99);
            comms_install_transport(&counting_transport());
            StartupState state;
            state.selftest_frames = 300;
            state.comms_stop_round = 4;
            state.frame = 120;
            state.spawn = false;
            FramePass pass(state);
            // Zeroed after the transport is installed and the pass is built, so the count covers
            // just the end of the run.
            g_polls = 0;
            // selftest_end leaves through exit(0) and does not return here, so the count has to be
            // printed by an exit handler.
            std::atexit([] { std::fprintf(stderr, "<polls %d>\n", g_polls); });
            selftest_end(pass);
        });
        g_completed = 0;
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr("[comms:level] VORNAX_COMMS_STOP_ROUND: completed round 5 (agreed stop 4) at frame 120; "
                                       "ending the selftest at the agreed round rather than this window's own frame budget\n"));
        // With a grace of 30 ms the seat must be held and the transport polled at least once
        // meanwhile. With 0 there must be neither a hold line nor a single poll.
        if (c.held) {
            EXPECT_THAT(run.err, HasSubstr("[comms:level] VORNAX_COMMS_STOP_ROUND: held the seat "));
            EXPECT_THAT(run.err, Not(HasSubstr("<polls 0>")));
        } else {
            EXPECT_THAT(run.err, Not(HasSubstr("held the seat")));
            EXPECT_THAT(run.err, HasSubstr("<polls 0>"));
        }
    }
}

// The line a case expects: "{start}" and "{changed}" stand for the hardware
// hash at the run's start and after the world's change.
std::string expected_line(std::string line, const StepsRun& hashes) {
    // The hashes are known only after the run, so the marks are filled in here. Every occurrence
    // is replaced, and the loop ends because hexadecimal digits cannot contain a mark.
    for (const auto& [mark, value] : {std::pair<std::string, u64>{"{start}", hashes.hw_start}, {"{changed}", hashes.hw_changed}})
        for (std::size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, mark.size(), hex16(value));
    return line;
}

// The three flags are copied into the globals that steer the child. In code, 0 means the run
// finished, 3 that the lock word survived the load, 4 that the hardware check failed, and 5 that
// the save and load had no change between them.
struct SavestateCase {
    const char* name;
    ChildEnv env;
    bool restores_lock, restores_hw, saves;
    int code;
    const char* line;
};

TEST(SelftestSavestates, EachFailedCheckEndsWithItsCodeAndThePicture) {
    // In the usual timeline the lock word is 0 at the save on frame 5, becomes 5 on frame 7 and
    // must be 0 again after the load on 10. The vacuous case saves on frame 8, after the change,
    // so the load would prove nothing. In the refused case the expected hash comes from the
    // switch, abc, instead of from a save. A load with no save reports its values and still ends
    // with 0.
    const SavestateCase cases[] = {
        {"rolled back", {{"VORNAX_SS_SAVE", "5"}, {"VORNAX_SS_LOAD", "10"}, {"VORNAX_SS_ASSERT", "1"}}, true, true, true, 0,
         "[ss-repro] PASS: message-lock global and the hardware stores rolled back on restore\n"},
        {"lock survived", {{"VORNAX_SS_SAVE", "5"}, {"VORNAX_SS_LOAD", "10"}, {"VORNAX_SS_ASSERT", "1"}}, false, true, true, 3,
         "[ss-repro] FAIL: message-lock global data_0209d660 did NOT roll back on restore (post-load 5, saved 0)"},
        {"hardware survived", {{"VORNAX_SS_SAVE", "5"}, {"VORNAX_SS_LOAD", "10"}, {"VORNAX_SS_ASSERT", "1"}}, true, false, true, 4,
         "[ss-repro] FAIL: the hardware stores did NOT roll back on restore (post-load {changed}, expected {start})"},
        {"refused save, expected hash", {{"VORNAX_SS_SAVE", "5"}, {"VORNAX_SS_LOAD", "10"}, {"VORNAX_SS_ASSERT", "1"}, {"VORNAX_SS_EXPECT_HW", "abc"}},
         true, false, false, 4, "(post-load {changed}, expected 0000000000000abc)"},
        {"vacuous", {{"VORNAX_SS_SAVE", "8"}, {"VORNAX_SS_LOAD", "10"}, {"VORNAX_SS_EXPECT_MOUNT", "1"}}, true, true, true, 5,
         "[ss-repro] FAIL(vacuous): the hardware stores never changed between save and load"},
        {"load without a save", {{"VORNAX_SS_LOAD", "10"}, {"VORNAX_SS_ASSERT", "1"}}, false, false, true, 0,
         "[ss-repro] f10 post-load: msglock(d660)=5 (saved 0) hw={changed}\n"},
    };
    for (const SavestateCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_load_restores_lock = c.restores_lock;
        g_load_restores_hw = c.restores_hw;
        g_saves = c.saves;
        TempDir folder;
        ChildEnv env = c.env;
        env["VORNAX_WINDOW_SELFTEST"] = "300";
        StepsRun hashes;
        // Frame 12 is past the load on frame 10, so the checks after the load have run before the
        // child ends normally.
        ChildRun run = run_steps(env, folder, 12, hashes);
        EXPECT_EQ(run.exit_code, c.code) << run.err;
        // This guards the test itself: if the palette write did not reach the hash, a rollback
        // could not be told from no change at all.
        EXPECT_NE(hashes.hw_start, hashes.hw_changed) << "the world's change reaches the hardware stores";
        EXPECT_THAT(run.err, HasSubstr(expected_line(c.line, hashes)));
        // The picture is a by-product of failure: a run that ends with 0 must not leave one in the
        // folder.
        EXPECT_EQ(folder.exists(kSelftestPicture), c.code != 0);
    }
    g_load_restores_lock = g_load_restores_hw = g_saves = true;
}

// The watched halfword rolls back when it lies where the state captures it
// (the arena), and not where it does not (the test's own memory).
TEST(SelftestSavestates, TheWatchModeReportsTheHalfwordAndFailsFromModeTwo) {
    struct Case {
        const char* mode;
        bool restores;
        int code;
        const char* line;
    };
    // Mode 1 reports a halfword that stayed at 5555 and still ends with 0; mode 2 turns the same
    // outcome into code 6. The third case shows that mode 2 ends with 0 when the load brings back
    // 0000.
    const Case cases[] = {
        {"1", false, 0, "[ss-flag] f10 post-load: gap+12=5555 (saved 0000) -- did NOT roll back\n"},
        {"2", false, 6, "[ss-flag] FAIL: a packed mount's QV storage did NOT roll back on restore."},
        {"2", true, 0, "[ss-flag] f10 post-load: gap+12=0000 (saved 0000) -- ROLLED BACK\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.restores ? " restored" : " kept"));
        g_load_restores_gap = c.restores;
        TempDir folder;
        StepsRun hashes;
        ChildRun run = run_steps({{"VORNAX_WINDOW_SELFTEST", "300"}, {"VORNAX_SS_SAVE", "5"}, {"VORNAX_SS_LOAD", "10"},
                                  {"VORNAX_SS_WATCH_FLAG", c.mode}},
                                 folder, 12, hashes);
        EXPECT_EQ(run.exit_code, c.code) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.line));
        // The block counts as captured exactly when run_steps placed it in the arena. The live id
        // is reported as NOT CAPTURED either way.
        const std::string block = c.restores ? "captured" : "NOT CAPTURED";
        EXPECT_THAT(run.err, HasSubstr("[ss-flag] f5 save: gap+12=0000, live id=0000 in NOT CAPTURED; gap block " + block + "\n"));
        EXPECT_THAT(run.err, HasSubstr("[ss-gap] f7 port_ov009_gap_0211222c+12 0000 -> 5555, block " + block + "\n"));
        EXPECT_EQ(folder.exists(kSelftestPicture), c.code != 0);
    }
    g_load_restores_gap = true;
    TempDir folder;
    StepsRun hashes;
    // The same save, change and load without the watch switch must print none of the watch lines,
    // so the watcher is silent unless asked for.
    ChildRun off = run_steps({{"VORNAX_WINDOW_SELFTEST", "300"}, {"VORNAX_SS_SAVE", "5"}, {"VORNAX_SS_LOAD", "10"}}, folder, 12, hashes);
    EXPECT_EQ(off.exit_code, 0);
    EXPECT_THAT(off.err, Not(HasSubstr("[ss-flag]")));
    EXPECT_THAT(off.err, Not(HasSubstr("[ss-gap]")));
}

TEST(SelftestSavestates, ARefusedSaveSaysSoAndTheLockFlagHoldsTheWordAfterASave) {
    TempDir folder;
    g_saves = false;
    StepsRun hashes;
    ChildRun refused = run_steps({{"VORNAX_SS_SAVE", "3"}}, folder, 4, hashes);
    // Restored as soon as the child has run, since the flag is shared by all tests in this
    // process.
    g_saves = true;
    EXPECT_THAT(refused.err, HasSubstr("refused: a cutscene script is running"));
    EXPECT_THAT(refused.err, HasSubstr("[ss-repro] f3 save: refused, nothing written\n"));
    EXPECT_THAT(refused.err, Not(HasSubstr("disk write")));

    Done done{};
    // The load is set for frame 6 but the loop stops at 4, so this child shows the time between
    // the save and the load, when the lock switch holds the word.
    ChildRun run = run_in_child({{"VORNAX_SS_SAVE", "2"}, {"VORNAX_SS_LOAD", "6"}, {"VORNAX_SS_LOCK", "1"}}, done, [](Done& d) {
        StartupState state;
        FramePass pass(state);
        data_0209d660() = 0;
        for (int f = 0; f <= 4; ++f) {
            state.frame = f;
            selftest_savestate_steps(pass);
        }
        // Here code carries the lock word, not an exit code. It was 0 at the save, as the log line
        // says, and must be 1 afterwards.
        d.code = int(data_0209d660());
        d.hw = savestate_hw_hash();  // the stores as they were at the save
    });
    EXPECT_EQ(done.code, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[ss-repro] f2 disk write: SKIPPED/FAILED\n"));
    EXPECT_THAT(run.err, HasSubstr("[ss-repro] f2 save: msglock(d660)=0 hw=" + hex16(done.hw) + "\n"));
}

// The scripted key bits and walk axes of a few frames, by switch.
struct InputCase {
    // One frame of one script: bits must match exactly, so a case also fails if an extra key is
    // pressed.
    const char* name;
    ChildEnv env;
    long frame;
    u16 bits;
    int vertical;  // 2: not scripted
    int horizontal;
};

struct InputRecord {
    u16 bits;
    int vertical, horizontal;
};

TEST(SelftestInput, TheScriptsByFrame) {
    // Several cases sit on a boundary: the deceleration probe still holds 0x800 on frame 79 and
    // lets go on 80. Combined scripts add their bits, so the long jump's 0xC02 is 0x800 + 0x400 +
    // 0x02. Frame 31 carries the default jump, 0x02, which the dash jump script suppresses.
    const InputCase cases[] = {
        {"walk only", {}, 10, 0, 1, 2},
        {"default jump", {}, 31, 0x02, 1, 2},
        {"idle", {{"VORNAX_SELFTEST_IDLE", "1"}}, 31, 0, 2, 2},
        {"turn", {{"VORNAX_SELFTEST_TURN", "1"}}, 60, 0, 1, -1},
        {"release", {{"VORNAX_SELFTEST_RELEASE", "1"}}, 50, 0, 0, 2},
        {"reverse", {{"VORNAX_SELFTEST_REVERSE", "1"}}, 49, 0, 1, 2},
        {"dash", {{"VORNAX_SELFTEST_DASH", "1"}}, 20, 0x800, 1, 2},
        {"dashjump", {{"VORNAX_SELFTEST_DASHJUMP", "1"}}, 61, 0x802, 1, 2},
        {"dashjump has no default jump", {{"VORNAX_SELFTEST_DASHJUMP", "1"}}, 31, 0x800, 1, 2},
        {"longjump", {{"VORNAX_SELFTEST_LONGJUMP", "1"}}, 63, 0xC02, 1, 2},
        {"punch", {{"VORNAX_SELFTEST_PUNCH", "1"}}, 41, 0x01, 1, 2},
        {"tongue repeats", {{"VORNAX_SELFTEST_TONGUE", "1"}}, 291, 0x01, 1, 2},
        {"tongue once", {{"VORNAX_SELFTEST_TONGUE", "1"}, {"VORNAX_SELFTEST_TONGUE_ONCE", "1"}}, 291, 0, 1, 2},
        {"jumpspam", {{"VORNAX_SELFTEST_JUMPSPAM", "10"}}, 41, 0x02, 1, 2},
        {"jumpspam off-beat", {{"VORNAX_SELFTEST_JUMPSPAM", "10"}}, 44, 0, 1, 2},
        {"swim", {{"VORNAX_SELFTEST_SWIM", "1"}}, 49, 0x02, 1, 2},
        {"decel holds run", {{"VORNAX_DECEL_PROBE", "1"}}, 79, 0x800, 1, 2},
        {"decel releases", {{"VORNAX_DECEL_PROBE", "1"}}, 80, 0, 0, 2},
        {"decel mode 4 waits", {{"VORNAX_DECEL_PROBE", "4"}}, 100, 0x800, 0, 2},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputRecord r{};
        ChildRun run = run_in_child(c.env, r, [&](InputRecord& out) {
            SelftestInput in = selftest_scripted_input(c.frame, 300);
            out.bits = in.key_bits;
            // An axis scripted to 0 is different from one left alone: release must give 0, idle
            // must give 2. The value 2 is free for this because the scripted axes here are -1, 0
            // or 1.
            out.vertical = in.walk_vertical_set ? in.walk_vertical : 2;
            out.horizontal = in.walk_horizontal_set ? in.walk_horizontal : 2;
        });
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.bits, c.bits);
        EXPECT_EQ(r.vertical, c.vertical);
        EXPECT_EQ(r.horizontal, c.horizontal);
    }
}

TEST(SelftestInput, TheStickRampsAcrossItsWindow) {
    struct StickRecord {
        int before, start, middle, end;
    } r{};
    run_in_child({{"VORNAX_SELFTEST_STICK", "0"}}, r, [](StickRecord& out) {
        // N = 100: the window is frames 20 to 79.
        out.before = selftest_scripted_input(19, 100).stick_x;
        out.start = selftest_scripted_input(20, 100).stick_x;
        out.middle = selftest_scripted_input(50, 100).stick_x;
        out.end = selftest_scripted_input(80, 100).stick_x;
    });
    EXPECT_EQ(r.before, 0);
    EXPECT_EQ(r.start, 0);
    // Frame 50 is 30 frames into a window of 60, so the stick is at half of 0x7FFF: 32767 / 2 is
    // 16383 in integer division.
    EXPECT_EQ(r.middle, 0x7FFF / 2);
    EXPECT_EQ(r.end, 0);
}

}  // namespace
