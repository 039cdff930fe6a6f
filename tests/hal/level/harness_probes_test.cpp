// The square-root unit's self-test and the small host routines of the harness.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hal/level/harness_probes.h"
#include "hosting/init/init_services.h"
#include "qvo/io/io.h"
#include "tests/support/thread_child.h"

using testing::HasSubstr;

namespace {

// The self-test runs in a child because it does its work once per process: a fresh child is sure
// to see the first run, and the second call there must print nothing.
TEST(SqrtSelftest, AWorkingUnitIsFixedAndItsRegistersAreLeftAsTheyWere) {
    struct Rec {
        bool ok;
        u8 before[16], after[16];
        int d;
    } r{};
    ChildRun run = run_in_child({}, r, [](Rec& out) {
        // Leaving early keeps ok false, so ASSERT_TRUE(r.ok) below stops the case instead of
        // comparing two zeroed snapshots that would match.
        if (!child_registers_ready()) return;
        out.ok = true;
        // Non-zero patterns go into the operand, the result and the control of the unit's 16 bytes
        // at 0x040002B0, so a self-test that forgets to put one back shows as a difference.
        io_write(0x040002B8, 0x1122334455667788ull, 8);
        io_write(0x040002B4, 0xCAFEF00D, 4);
        io_write(0x040002B0, 0x0000, 2);
        // The snapshot is read back from the registers, not taken from the values written above,
        // so the comparison holds whatever the unit makes of those writes.
        for (int i = 0; i < 16; ++i) out.before[i] = u8(io_read(0x040002B0 + i, 1));
        sqrt_selftest();
        sqrt_selftest();  // once per process
        for (int i = 0; i < 16; ++i) out.after[i] = u8(io_read(0x040002B0 + i, 1));
        // Asked only after the second snapshot, since a new question changes the registers being
        // compared. 6*6 + 8*8 = 100, whose root is the 10 expected below.
        out.d = sqrt_unit_distance(6, 8, 0);
    });
    ASSERT_TRUE(r.ok) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] A: d(300,400,0)=500 want=500 stale=1 | d(3,4,0)=5 want=5 stale=1\n"));
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] B: back-to-back d(300,400,0)=500 want=500 then d(3,4,0)=5 want=5"));
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] VERDICT FIXED: both roots correct, and the second question got its own answer\n"));
    // The second search starts one character past the first hit, so it finds a VERDICT only if the
    // self-test reported again.
    std::size_t first = run.err.find("VERDICT");
    EXPECT_EQ(run.err.find("VERDICT", first + 1), std::string::npos) << "ran twice";
    EXPECT_EQ(std::memcmp(r.before, r.after, 16), 0);
    EXPECT_EQ(r.d, 10);
    EXPECT_THAT(run.err, HasSubstr("[sqrt-selftest] run_sqrt entries after selftest: "));
}

TEST(HarnessRoutines, WordFillAndMatrices) {
    u32 words[4] = {1, 1, 1, 1};
    // The count is in bytes and only whole words are filled: 11 bytes make two words, so the
    // returned end is 8 bytes on and words[2] keeps its 1.
    u8* end = static_cast<u8*>(fill_words32(0xAABBCCDD, words, 11));
    EXPECT_EQ(end, reinterpret_cast<u8*>(words) + 8);
    EXPECT_EQ(words[0], 0xAABBCCDDu);
    EXPECT_EQ(words[1], 0xAABBCCDDu);
    EXPECT_EQ(words[2], 1u);

    s32 m[16];
    // The buffer starts as a non-zero pattern so that an element the routine fails to write shows
    // up.
    std::memset(m, 0x55, sizeof m);
    identity44_init(m);
    // In a 4x4 matrix stored as 16 words the diagonal is at 0, 5, 10 and 15, hence i % 5; 4096 is
    // 1.0 with 12 fraction bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 4096 : 0) << i;
    // The sine (100) comes before the cosine (200). These routines write 3x3 matrices, so only the
    // first nine words are compared. The buffer is not refilled between them, so each must also
    // write its zeroes: the 100 left in m[1] here has to be gone after rotation_y_init.
    rotation_z_init(m, 100, 200);
    const s32 z[9] = {200, 100, 0, -100, 200, 0, 0, 0, 4096};
    EXPECT_EQ(std::memcmp(m, z, sizeof z), 0);
    rotation_y_init(m, 100, 200);
    const s32 y[9] = {200, 0, -100, 0, 4096, 0, 100, 0, 200};
    EXPECT_EQ(std::memcmp(m, y, sizeof y), 0);
    identity33_init(m);
    const s32 i3[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    EXPECT_EQ(std::memcmp(m, i3, sizeof i3), 0);
    EXPECT_EQ(display_setup_constant(), 0x10000u);
}

}  // namespace

namespace {

TEST(HarnessRoutines, TitleTrapsCountAndAnswerZero) {
    // The counter runs on for the whole process and other cases add to it, so the test compares
    // the difference, one for each trapped call, and not a fixed total.
    u32 before = unmatched_body_entries();
    testing::internal::CaptureStderr();
    EXPECT_EQ(func_01ffaa34(), 0);
    EXPECT_EQ(func_02140d80(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unmatched_body_entries(), before + 2);
    EXPECT_THAT(err, HasSubstr("  [scene] UNMATCHED ov007 body entered: func_01ffaa34 (returns 0; port/ov007_seat.txt section 5)\n"));
    EXPECT_THAT(err, HasSubstr("  [scene] UNMATCHED ov007 body entered: func_02140d80 "));
}

}  // namespace

// ---- The colour fader's two trapped slots, the forwarders and the entries ----

#include "hal/level/scene_boot.h"
#include "hal/level/title_probes.h"
#include "hosting/p32.h"
#include "hosting/seats/fader_seats.h"
#include "platform/low_arena.h"
#include "qvo/backup/backup_services.h"
#include "src/fader/fader.h"
#include "src/particle/particle_manager.h"
#include "src/save/save_data.h"

namespace {

// Builds a fader whose seat word names the colour table. The slots tell a colour fader from
// another receiver by that word, so the next case changes only the seat to be refused.
Fader colour_fader_receiver(s32 value, s32 speed) {
    Fader f{};
    f.seat = p32_narrow(image_fader_table(FaderTable::Color));
    f.value = value;
    f.speed = speed;
    return f;
}

TEST(TitleFaderSlots, AColourFaderRunsTheTimeSettersOnItsValueAndSpeed) {
    struct Case {
        u32 (*slot)(void*, u32);
        s32 value;
        u32 frames;
        s32 speed_after;
        u32 answer;
    };
    // The speed is the full range of 4096 divided by the frames, negative for slot 0c: 4096 / 16 =
    // 256 gives -256, and 4096 / 32 gives 128. The answer is 1 only when the value is already at
    // the end that the slot's direction names, 0 for slot 0c and 4096 for slot 10.
    const Case cases[] = {
        {data_0208eb2c_slot_0c, 2048, 16, -256, 0},   // backward time; not at its start
        {data_0208eb2c_slot_0c, 0, 0, -4096, 1},      // no frames: the whole way at once; at its start
        {data_0208eb2c_slot_10, 4096, 32, 128, 1},    // forward time; at its end
        {data_0208eb2c_slot_10, 100, 8, 512, 0},
    };
    const u32 traps = unmatched_body_entries();
    for (const Case& c : cases) {
        // The old speed of 77 matches no expected result, so a slot that leaves the speed alone
        // fails. The non-zero fadeKind likewise shows a slot that clears it.
        Fader f = colour_fader_receiver(c.value, 77);
        f.fadeKind = 1;
        const u32 seat = f.seat;
        EXPECT_EQ(c.slot(&f, c.frames), c.answer) << c.value;
        EXPECT_EQ(f.speed, c.speed_after) << c.value;
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.seat, seat) << "the receiver keeps its own table";
        EXPECT_EQ(f.fadeKind, 1);
    }
    // An unchanged count shows that the slots did the work themselves and did not fall into the
    // trap, which also answers 0.
    EXPECT_EQ(unmatched_body_entries(), traps);
}

TEST(TitleFaderSlots, AnyOtherReceiverIsTrappedAndLeftAlone) {
    Fader other = colour_fader_receiver(2048, 77);
    other.seat = p32_narrow(image_fader_table(FaderTable::Brightness));
    const u32 traps = unmatched_body_entries();
    testing::internal::CaptureStderr();
    EXPECT_EQ(data_0208eb2c_slot_0c(&other, 16), 0u);
    // An address this low is normally unmapped, so the slot has to refuse it without reading a
    // seat word through it; a read would end the test program.
    EXPECT_EQ(data_0208eb2c_slot_10(reinterpret_cast<void*>(std::uintptr_t{0x100}), 16), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.speed, 77);
    EXPECT_EQ(other.value, 2048);
    EXPECT_EQ(unmatched_body_entries(), traps + 2);
    EXPECT_THAT(err, HasSubstr("UNMATCHED ov007 body entered: data_0208eb2c vtable slot 0x0c, WRONG RECEIVER (returns 0;"));
    EXPECT_THAT(err, HasSubstr("UNMATCHED ov007 body entered: data_0208eb2c vtable slot 0x10, WRONG RECEIVER (returns 0;"));
}

// What the recording callbacks saw. touched starts at 99, a value the forwarders do not pass, so a
// call that never came cannot be taken for one that passed 0.
struct CallbackCall {
    int apply = 0, keep = 0;
    const void* object = nullptr;
    const ParticleEmitter* emitter = nullptr;
    u32 touched = 99;
};
// Global because the callback table holds plain function pointers, which cannot carry a capture.
// Each check resets it first, so the counts belong to a single forward.
CallbackCall g_call;
void record_apply(dPa_c::callback_c* c, ParticleEmitter* e) {
    ++g_call.apply;
    g_call.object = c;
    g_call.emitter = e;
}
u32 record_keep(dPa_c::callback_c* c, ParticleEmitter* e, u32 touched) {
    ++g_call.keep;
    g_call.object = c;
    g_call.emitter = e;
    g_call.touched = touched;
    // An answer unlike 0 or 1, so the case can tell that the forwarder hands back the callback's
    // own result.
    return 0x55;
}
// The order is apply, then keep. It lives for the whole program because the manager's callback
// objects keep a pointer to it.
const dPa_c::CallbackTable kRecording{record_apply, record_keep};

TEST(HarnessForwarders, EachReachesItsOwnCallbackObjectOfTheParticleManager) {
    // A made-up address used only as an identity: the recorders store and compare it and never
    // read through it.
    auto* emitter = reinterpret_cast<ParticleEmitter*>(std::uintptr_t{0x1230});
    // This has to come before Construct, which is what gives the forwarders a manager to find.
    EXPECT_EQ(check_water_callback_forward(emitter, 1, 1), 0u) << "no manager, no call";

    auto* m = static_cast<dPa_c::level_c*>(low_alloc(sizeof(dPa_c::level_c), 16, "a test particle manager"));
    dPa_c::level_c::Construct(m);
    // The tables are replaced after Construct so that the recorders are the ones in place when the
    // forwarders run. All three objects share one table, so the object pointer is what tells them
    // apart.
    for (dPa_c::callback_c* c : {static_cast<dPa_c::callback_c*>(&m->checkWater), static_cast<dPa_c::callback_c*>(&m->cleanParticle),
                                 static_cast<dPa_c::callback_c*>(&m->checkWaterRipple)})
        c->table = &kRecording;
    struct Case {
        u32 (*forward)(ParticleEmitter*, int, u32);
        const void* object;
    };
    const Case cases[] = {{check_water_callback_forward, &m->checkWater},
                          {clean_particle_callback_forward, &m->cleanParticle},
                          {check_water_ripple_callback_forward, &m->checkWaterRipple}};
    for (const Case& c : cases) {
        g_call = {};
        // A non-zero second argument selects keep, whose result is returned; zero selects apply,
        // and the forwarder then answers 0. The flag 0x80 must arrive as 1, not as the raw bit.
        EXPECT_EQ(c.forward(emitter, 1, 0x80), 0x55u);
        EXPECT_EQ(g_call.keep, 1);
        EXPECT_EQ(g_call.touched, 1u) << "the flag goes as 0 or 1";
        EXPECT_EQ(g_call.object, c.object);
        EXPECT_EQ(g_call.emitter, emitter);
        g_call = {};
        EXPECT_EQ(c.forward(emitter, 1, 0), 0x55u);
        EXPECT_EQ(g_call.touched, 0u);
        g_call = {};
        EXPECT_EQ(c.forward(emitter, 0, 1), 0u);
        EXPECT_EQ(g_call.apply, 1);
        EXPECT_EQ(g_call.keep, 0);
        EXPECT_EQ(g_call.object, c.object);
    }
    dPa_c::level_c::Destroy(m);
}

TEST(HarnessForwarders, TheSaveRecordResetAndTheSceneKeyWord) {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    // The live record and the local copy get the same fill before their resets, so bytes that
    // Reset does not write still compare equal. The four extra bytes catch a reset that runs past
    // the record.
    std::memset(block, 0xEE, kSaveRecordBytes + 4);
    u8 want[kSaveRecordBytes];
    std::memset(want, 0xEE, sizeof want);
    SaveData::Reset(want);
    save_record_reset();
    EXPECT_EQ(std::memcmp(block, want, sizeof want), 0);
    EXPECT_EQ(block[kSaveRecordBytes], 0xEE) << "only the active record is reset";

    scene_key_word_set(0x0C03);
    EXPECT_EQ(scene_key_word(), 0x0C03);
    // Setting zero after 0x0C03 shows that the word is replaced and not merged with its old bits,
    // and leaves it clear for later cases.
    scene_key_word_set(0);
    EXPECT_EQ(scene_key_word(), 0);
}

// ---- The attract probe ----

bool g_title_present = false;

}  // namespace

// The view the probe asks for, supplied by this test. False makes the probe print its NO SCENE
// GLOBAL line; otherwise each field has a value of its own where possible, so that swapped fields
// show in the output. Fields not set here stay zero.
bool attract_probe_view(AttractProbeView* out) {
    if (!g_title_present) return false;
    AttractProbeView v{};
    v.s4 = 4, v.st = 2, v.next = 3, v.st4 = 1, v.mode = 45, v.r4 = 7;
    v.anim = false;
    v.e94 = 94, v.e98 = 98, v.e9c = 156;
    v.fp = -1, v.b0 = 2, v.b1 = 3;
    v.save_reachable = true, v.aebac = 1, v.save[0] = 5, v.save[1] = 6, v.save[2] = 7, v.q4 = 8;
    v.w[0] = 0xDEADBEEF;
    v.trk_now = 10, v.trk_prev = 9, v.trk_rel = 1;
    v.keys[0] = 0x401, v.keys[1] = 2;
    *out = v;
    return true;
}

namespace {

TEST(AttractProbe, PrintsTheTitleWordsAndTheTimerCheckAtItsLevel) {
    struct Rec {
        int unused;
    } r{};
    for (const char* level : {"0", "2"}) {
        ChildRun run = run_in_child({{"VORNAX_TITLE_ATTRACT_PROBE", level}}, r, [](Rec&) {
            attract_probe(12, "pre");
            // Set in the child only, so the next child starts with it false again; the first probe
            // of the second level depends on that.
            g_title_present = true;
            attract_probe(13, "post");
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr("[attract] pre f12   NO SCENE GLOBAL\n"));
        // Two of the figures are worked out, not copied from the view: 1000 / 7 = 142 with r4 as
        // the divisor, and 419 % 40 = 19.
        EXPECT_THAT(run.err, HasSubstr("[attract] post f13   s4=4 st=2 next=3 st4=1 mode=45 r4=7 m1=5 vr4=512 "
                                       "div1000_7=142 mod419_40=19(want19)  anim{NONE}  e94=94 e98=98 e9c=156  fp=-1 b0=2 b1=3"));
        EXPECT_THAT(run.err, HasSubstr("  aebac=1 save{5,6,7 q4=8}  a130=0 c1da0=0"));
        // The keys are printed in decimal, so 0x401 reads 1025.
        EXPECT_THAT(run.err, HasSubstr("  trk{now=10 prev=9 rel=1}  keys{1025,2}\n"));
        // Level 2 adds the pointer words; a level of 0 counts as 1.
        EXPECT_EQ(run.err.find("w{deadbeef 00000000") != std::string::npos, std::string(level) == "2") << run.err;
    }
    // Without the variable the probe prints nothing at all, not even the line for a missing title.
    ChildRun off = run_in_child({}, r, [](Rec&) { attract_probe(1, "x"); });
    EXPECT_EQ(off.err.find("[attract]"), std::string::npos);
}

}  // namespace

namespace {

// The start-up check's fader facts are read from the seat and the faders
// themselves: the 34 words are the colour table's ten, then the dummy's and
// the brightness table's twelve each, so a word cleared in any of the three
// tables shows; the globals' table words are the faders' own.
TEST(FaderSeatCounts, TheFactsFollowTheSeatAndTheFaders) {
    // The case wipes and reseats tables that the whole process shares, so it runs in a child and
    // brings its findings back in this record.
    struct Rec {
        bool seated_before, seated_after;
        int zero_before, zero_after, zero_hole, seat_zero;
        int live_colour_after;
        bool vptrs_match, tables_match;
    } r{};
    ChildRun run = run_in_child({}, r, [](Rec& out) {
        auto zeros = [](const FaderCheckFacts& f) {
            int n = 0;
            for (int i = 0; i < 34; ++i) n += f.colour_words[i] == 0;
            return n;
        };
        // Clear the tables so the seat has something to fill in this child.
        for (FaderTable t : {FaderTable::Dummy, FaderTable::Color, FaderTable::Brightness, FaderTable::Base})
            std::memset(image_fader_table(t), 0, 4u * unsigned(fader_table_words(t)));
        const bool done = fader_seat_done();
        // Taken after the clearing and before fader_seat, so all 34 words must read zero here.
        FaderCheckFacts before = fader_check_facts();
        out.seated_before = before.seated_before_walk;
        out.zero_before = zeros(before);
        if (done) return;  // already seated: seated_before is then true and the case fails
        fader_seat();
        FaderCheckFacts after = fader_check_facts();
        out.seated_after = after.seated_before_walk;
        out.zero_after = zeros(after);
        out.seat_zero = fader_seat_zero_words();
        for (int i = 0; i < 10; ++i) out.live_colour_after += after.colour_words[i] != 0;
        // The two faders are given their tables by hand, so the facts must follow the faders' own
        // words. brightness_vptr is matched with third_table, not brightness_table; the latter is
        // checked separately against the Brightness table.
        default_fader()->seat = p32_narrow(image_fader_table(FaderTable::Color));
        reset_fader()->seat = p32_narrow(image_fader_table(FaderTable::Base));
        FaderCheckFacts named = fader_check_facts();
        out.vptrs_match = named.colour_vptr == named.colour_table && named.brightness_vptr == named.third_table;
        out.tables_match = named.colour_table == p32_narrow(image_fader_table(FaderTable::Color)) &&
                           named.brightness_table == p32_narrow(image_fader_table(FaderTable::Brightness));
        // A word cleared in the brightness table (the last of the 34) shows.
        image_fader_table(FaderTable::Brightness)[11] = 0;
        // Word 11 of the last table is index 10 + 12 + 11 = 33 of the 34. The count rises by one
        // only if the seat had filled that word.
        out.zero_hole = zeros(fader_check_facts());
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(r.seated_before);
    EXPECT_EQ(r.zero_before, 34);
    EXPECT_TRUE(r.seated_after);
    EXPECT_EQ(r.live_colour_after, 10);
    // Some words may stay zero after seating, so the count is compared with the seat's own figure
    // and not with 0.
    EXPECT_EQ(r.zero_after, r.seat_zero);
    EXPECT_EQ(r.zero_hole, r.zero_after + 1);
    EXPECT_TRUE(r.vptrs_match);
    EXPECT_TRUE(r.tables_match);
}

}  // namespace
