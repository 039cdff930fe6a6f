// The cartridge main rung: the loop choice, the refusable rungs, the frame
// cross-check and its exit, and the census lines of the cartridge loop.
#include "tests/support/game_data_fixture.h"
#include "tests/support/boot_fixture.h"

#include <cstdlib>

#include "hal/boot/boot_services.h"
#include "hal/cartridge/card.h"
#include "hal/boot/cartridge_main.h"
#include "platform/env.h"
#include "qvo/backup/backup_services.h"
#include "src/framework/process_list.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Counts occurrences that do not overlap, since each search resumes past the whole previous match:
// "aa" is found once in "aaa". The part must not be empty, because the search would then restart
// at the same offset and never end.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// One row of the switch test: the environment the child starts with, the value both reads must
// give, and the text that must appear exactly once in its error output.
struct LoopCase {
    const char* name;
    ChildEnv env;
    u64 enabled;
    const char* line;
};

class LoopChoice : public testing::TestWithParam<LoopCase> {};

// Each case gets its own child because the choice is fixed at the first read in a process. Only
// the unset and one cases can show that: for zero, the later change writes the value that was
// already there.
TEST_P(LoopChoice, IsDecidedAndLoggedOnce) {
    const LoopCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child(c.env, r, [](Record& out) {
        out.values[0] = static_cast<u64>(rom_loop_enabled());
        env_set("VORNAX_ROM_LOOP", "0");  // read once: a later change counts for nothing
        out.values[1] = static_cast<u64>(rom_loop_enabled());
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], c.enabled);
    EXPECT_EQ(r.values[1], c.enabled);
    EXPECT_EQ(count_of(run.err, c.line), 1u) << run.err;
    // The check above looks for the right message; this one counts the bare tag, so a second
    // message with other wording, or a repeat from the second call, also fails.
    EXPECT_EQ(count_of(run.err, "[r3e]"), 1u) << run.err;
}

// The row names become test name suffixes, so they must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Switch, LoopChoice,
    testing::Values(LoopCase{"unset", {}, 1, "[r3e] the ROM's own frame loop is the default (VORNAX_ROM_LOOP=0 selects"},
                    LoopCase{"one", {{"VORNAX_ROM_LOOP", "1"}}, 1, "[r3e] the ROM's own frame loop is the default"},
                    LoopCase{"zero", {{"VORNAX_ROM_LOOP", "0"}}, 0,
                             "[r3e] VORNAX_ROM_LOOP=0: the HOST frame loop, which is the fallback rung H2 kept whole "
                             "for one release. The ROM's own loop is the default and this run is not using it\n"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// Unlike the loop switch, this one is looked up on each call, so a single child can go through all
// the values in turn.
TEST(RomMain, EnabledUnlessExactlyZeroReadOnEveryCall) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // The null entry stands for an unset variable. "00" and " 0" must stay enabled, so the
        // comparison is with the exact text; parsing the value as a number would turn both into
        // zero and fail here.
        const char* values[] = {nullptr, "0", "00", "", "1", " 0"};
        // The bound 6 has to match this list and the expected list below, which are paired by
        // index.
        for (int i = 0; i < 6; ++i) {
            if (values[i]) env_set("VORNAX_ROM_MAIN", values[i]);
            else env_unset("VORNAX_ROM_MAIN");
            out.values[i] = static_cast<u64>(rom_main_enabled());
        }
    });
    EXPECT_CHILD_RAN(run, r);
    const u64 expected[] = {1, 0, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.values[i], expected[i]) << i;
}

// ---- The frame cross-check ----

TEST(FrameCrossCheck, AgreeingReadsPassAndTheEndLineCountsThem) {
    // Three ticks bring both counts to 3, so the first read agrees. The rewind then moves the host
    // counter to 10 and the ROM frame number with it; without that second half the next read would
    // compare 3 with 10 and end the run.
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        frame_crosscheck_begin("level loop");
        for (int i = 0; i < 3; ++i) frame_crosscheck_tick();
        out.values[0] = static_cast<u64>(frame_crosscheck_read(3, "stats"));
        // The tick leaves the phase id at 6, the phase whose steps the cross-check counts as
        // frames.
        out.values[1] = data_0209d50c();
        frame_crosscheck_rewind(10);
        out.values[2] = static_cast<u64>(host_frame_count());
        out.values[3] = static_cast<u64>(frame_crosscheck_read(10, "pacer"));
        frame_crosscheck_end();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 3u);
    EXPECT_EQ(r.values[1], 6u);
    EXPECT_EQ(r.values[2], 10u);
    EXPECT_EQ(r.values[3], 10u);
    EXPECT_THAT(run.err, HasSubstr("[rom-frame] level loop: the harness reads the ROM's frame state from here (phase id "
                                   "data_0209d50c, phase-6 step count); cross-check against the host counter is ON\n"));
    EXPECT_THAT(run.err, HasSubstr("[rom-frame] level loop: rollback moved the host counter 3 -> 10; re-anchoring the "
                                   "ROM frame number with it\n"));
    // The summary gives the frame number after the rewind, 10, and not the three ticks that were
    // made. Both reads count as verified, one on each side of the rewind.
    EXPECT_THAT(run.err, HasSubstr("[frame-crosscheck] level loop: PASS -- 10 frames, 2 reads verified, 0 "
                                   "disagreements;"));
}

// The blink clock is the game's frame clock: frames whose clock the host held
// (the debug menu stops it) are counted as suppressed.
TEST(FrameCrossCheck, FramesWhoseFrameClockStoodStillAreCountedAsSuppressed) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        frame_crosscheck_begin("level loop");
        for (int i = 0; i < 5; ++i) {
            // The clock steps on frames 0, 2 and 4 and stands still on 1 and 3, which gives the 3
            // stepped and 2 suppressed in the summary. It has to step before the cross-check tick
            // of the same frame for that frame to count as stepped.
            if (i != 1 && i != 3) GameFrameClockTick();
            frame_crosscheck_tick();
        }
        // The two clocks are subtracted, so the test does not depend on where they start. A
        // negative difference turns into a huge unsigned value and fails as well.
        out.values[0] = static_cast<u64>(game_blink_clock() - static_cast<s32>(game_frame_counter()));
        frame_crosscheck_end();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u) << "the blink clock reads the frame clock";
    EXPECT_THAT(run.err, HasSubstr("[frame-crosscheck] level loop: PASS -- 5 frames, 0 reads verified, 0 "
                                   "disagreements; blink clock stepped 3 of them, 2 suppressed by the port's pause"));
}

TEST(FrameCrossCheck, AMismatchEndsTheRunWithCode90) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // A null name is allowed and is printed as plain "loop" in the mismatch message.
        frame_crosscheck_begin(nullptr);
        frame_crosscheck_tick();
        frame_crosscheck_tick();
        out.values[0] = 1;
        // Two ticks were made, so the ROM side says 2 against the 3 passed in. The frame clock was
        // never stepped, which is why the message reports blink clock 0 and suppressed 2.
        frame_crosscheck_read(3, "pacer");
        out.values[1] = 1;  // never reached
    });
    // The child is meant to end with a code other than zero, so the record and the exit code are
    // checked separately. The first value set and the second still 0 show that the run ended
    // inside the read.
    EXPECT_TRUE(r.ok) << run.err;
    EXPECT_EQ(run.exit_code, 90) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_THAT(run.err, HasSubstr("[frame-crosscheck] MISMATCH in loop at reader 'pacer': the ROM's frame state says 2, "
                                   "the host loop's counter says 3 (blink clock 0, suppressed 2, rewinds 0). The frame "
                                   "boundary moved; this is the finding.\n"));
}

TEST(FrameCrossCheck, SwitchedOffNoReadEndsTheRun) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_FRAME_CROSSCHECK", "0"}}, r, [](Record& out) {
        frame_crosscheck_begin("scene");
        frame_crosscheck_tick();
        // After one tick the read returns 1 and not 999: the result is the ROM's frame number, not
        // the caller's argument. With the check off, a null reader name and a negative count pass
        // through too.
        out.values[0] = static_cast<u64>(frame_crosscheck_read(999, nullptr));
        out.values[1] = static_cast<u64>(frame_crosscheck_read(-5, "stats"));
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_THAT(run.err, HasSubstr("cross-check against the host counter is OFF\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("MISMATCH")));
}

// ---- The save block rung ----

// The block in the image keeps every field where the cartridge has it, and the
// rung clears it; a field measured elsewhere is named and the rung refused.
TEST(SaveBlockRung, MeasuresTheHostedFieldsAndRefusesAMovedOne) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        u8* block = reinterpret_cast<u8*>(data_0209caa0());
        int count = 0;
        const SaveBlockField* fields = save_block_fields(&count);
        out.values[4] = count;
        out.values[5] = fields[3].host_offset;
        out.values[6] = fields[3].rom_offset;
        out.values[7] = fields[1].host_offset;
        // The table is const, so the moved field is made in a copy and the real table stays intact
        // for the rung below. The size 5 is the count the test expects from save_block_fields.
        SaveBlockField moved[5];
        std::copy(fields, fields + 5, moved);
        // Field 3 belongs at 0x44, which is data_0209cae4 in a block starting at 0x0209caa0.
        // Moving it four bytes on must make the check return 0 and name that field with both
        // offsets.
        moved[3].host_offset = 0x48;
        out.values[0] = save_block_fields_intact(moved, 5);
        // Filling the block with a pattern makes the clear visible. The block is 0x32C bytes long,
        // so the first byte and the one at 0x32B together show that the clear reaches both ends.
        std::memset(block, 0xAB, 0x32C);
        out.values[2] = r2a_save_block();
        out.values[3] = block[0] == 0 && block[0x32B] == 0;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 5u);
    EXPECT_EQ(r.values[5], 0x44u);
    EXPECT_EQ(r.values[6], 0x44u);
    EXPECT_EQ(r.values[7], 0x14u);
    // Just one such line may appear: it comes from the altered copy, and the rung's own run on the
    // real table must add none.
    EXPECT_EQ(count_of(run.err, "SAVE BLOCK RUN BROKEN"), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("  [r2a] SAVE BLOCK RUN BROKEN: data_0209cae4 at +0x48, ROM says +0x44\n"));
    EXPECT_THAT(run.err, HasSubstr("  [rom-a054] R2a func_02013e64: the ROM cleared its own 0x32c save block at "
                                   "0x0209caa0\n"));
}

// ---- The download-play record bring-up ----

// This console's firmware user settings in the shared block: a player named
// "Vornax" in colour 11, language 3 (only bits 0..2 of the byte are the
// language, only the low 4 of the colour's).
void write_firmware_settings() {
    // The bytes carry extra high bits on purpose: 0xF3 keeps only 3 as the language and 0x1B only
    // 0x0B as the colour, so a reader that skips the masking fails the test.
    auto shared = [](u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); };
    *shared(0x027FFCE4) = 0xF3;
    *shared(0x027FFC82) = 0x1B;
    // The name is stored as 16-bit units, six of them from 0x027FFC86, with no terminator. The
    // length written below counts characters, not bytes.
    const char16_t name[] = u"Vornax";
    for (int i = 0; i < 6; ++i) std::memcpy(shared(0x027FFC86 + 2 * i), &name[i], 2);
    *shared(0x027FFC9A) = 6;
}

// Filled in the child and checked in the parent, so it holds copies of the state at each step
// instead of pointers into the child's memory.
struct BringupRecord {
    bool registers;
    DownloadPlayRecords normal, child;
    u8 session_after[18];
    u8 role_after;
    u32 done;
    u32 guard_before, guard_after;
    u8 role_after_second_call;
};

TEST(DownloadPlayRecord, TheBringupClearsTheSessionAndFillsBothPlayerRecords) {
    BringupRecord r{};
    ChildRun run = run_in_child({}, r, [](BringupRecord& out) {
        // This comes before the writes to fixed addresses below. If it fails, the child returns
        // early and the parent stops at its first assertion, so the zeroed fields are not reported
        // as a string of false failures.
        out.registers = child_registers_ready();
        if (!out.registers) return;
        u8* console_bytes = reinterpret_cast<u8*>(std::uintptr_t{0x027FFCF4});
        // Six different values, so a copy in the wrong order or from a shifted address shows up in
        // the comparison.
        for (int i = 0; i < 6; ++i) console_bytes[i] = static_cast<u8>(0xA0 + i);
        *reinterpret_cast<u16*>(std::uintptr_t{0x027FFC40}) = 0;  // a normal boot
        write_firmware_settings();
        // The session bytes and the role start out nonzero, so the zeros found afterwards can only
        // come from the bring-up.
        std::memset(download_play_session_bytes(), 0x5A, 18);
        session_role_byte() = 1;
        // Each block of the game data's table is its row number throughout.
        static u8 blocks[5][28];
        // Row 0 is filled with 0x10, row 2 with 0x12 and row 4 with 0x14, so the copied block
        // tells which row was chosen.
        for (int row = 0; row < 5; ++row) std::memset(blocks[row], 0x10 + row, 28);
        TestGameData data;
        // The table has to be bound before func_0201fec8 runs, as the parameter block is taken
        // from it.
        data.bind("download_play.parameter_blocks", blocks);
        out.guard_before = download_play_guard_word();
        func_0201fec8();
        out.guard_after = download_play_guard_word();
        // The records are copied out here because the child-boot part below resets them.
        out.normal = download_play_records();
        std::memcpy(out.session_after, download_play_session_bytes(), 18);
        out.role_after = session_role_byte();
        out.done = download_play_bringup_done();
        // The guard holds: a second call clears nothing.
        session_role_byte() = 2;
        // The role is set to 2 as a marker: a bring-up that ran again would put it back to 0.
        func_0201fec8();
        out.role_after_second_call = session_role_byte();
        // A download-play child's boot clears the session but copies nothing.
        download_play_records() = DownloadPlayRecords{};
        u8 block[28] = {};
        OwnerSettings settings{};
        ReadFirmwareUserSettings(&settings);
        // Called directly, since the guard now stops func_0201fec8. The settings still hold the
        // six-letter name, so a nickname length of 0 afterwards means that the copy was skipped,
        // not that there was nothing to copy.
        download_play_record_bringup(block, settings, false);
        out.child = download_play_records();
    });
    ASSERT_TRUE(r.registers) << "the register layer does not keep register values\n" << run.err;
    EXPECT_EQ(r.done, 1u);
    EXPECT_EQ(r.guard_before, 0u);
    EXPECT_EQ(r.guard_after, 1u) << "the once-guard word is set by the bring-up";
    EXPECT_EQ(r.role_after_second_call, 2u);
    u8 type3[28];
    std::memset(type3, 0x12, sizeof type3);
    EXPECT_EQ(std::memcmp(r.normal.parameters, type3, 28), 0) << "language type 3 takes the table's row 2";
    for (const DownloadPlayPlayerRecord& p : r.normal.players) {
        EXPECT_EQ(p.nickname_length, 6u);
        EXPECT_EQ(std::u16string(p.nickname, 6), u"Vornax");
        // The firmware block supplies no terminator, so this one has to be in the record itself.
        EXPECT_EQ(p.nickname[6], u'\0');
        EXPECT_EQ(p.colour, 0x0Bu);
        EXPECT_EQ(p.language, 3u);
        const u8 want[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
        EXPECT_EQ(std::memcmp(p.console_bytes, want, 6), 0);
    }
    const u8 zero[18] = {};
    EXPECT_EQ(std::memcmp(r.session_after, zero, 18), 0);
    EXPECT_EQ(r.role_after, 0u);
    for (const DownloadPlayPlayerRecord& p : r.child.players) EXPECT_EQ(p.nickname_length, 0u);
}

// ---- The whole rung ----

TEST(RomMain, RunsTheHostedMainInTheCartridgesOrder) {
    // No game data is bound in this child, so the download-play rung has no tables and refuses.
    // The expected lines show that the refusal does not stop the card rungs or the hand-over to
    // the game loop after it.
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        rom_main_run();
        out.values[0] = rom_main_init_seam_hits();
        out.values[1] = rom_main_loop_seam_hits();
        out.values[2] = data_020a8760().get() == &data_port_backup_device();
        out.values[3] = card_library_state_word();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u);
    // The order of this list is the thing under test. Entries without a final newline are only the
    // start of their line, where the rest is left unchecked.
    const char* order[] = {
        "[rom-main] calling the ROM's own main (src/main, arm9 0x02007000)\n",
        "[boot] ROM main() head: tick, alarms, main-thread record\n",
        "[rom-main] Heap::SetNodeID(2) on a null heap; skipped\n",
        "[rom-main] reached main's func_0201a054 call (host seam; the ROM body is not run whole by this rung -- its "
        "refused arms are)\n",
        "  [rom-a054] R2a func_02013e64: the ROM cleared its own 0x32c save block at 0x0209caa0\n",
        "  [rom-a054] R2d func_0203bbc0: the ROM's own touch-panel bring-up ran. channel 6 answered 2 command(s)",
        "  [rom-a054] R2d calibration: published by the ARM7 and computed from the firmware words by src/func_0205eb58.",
        "  [r2b] this build carries no download-play tables, so the comms runs and the record words cannot be checked\n",
        "  [rom-a054] R2b REFUSED: the comms runs or the download-play records are not what the ROM's own lengths need, "
        "so func_0201fec8 is not called\n",
        "  [rom-a054] R2c arm 1 (func_02060890): the ROM's own card bring-up ran -- state 0 -> 1, lock owner -3, page "
        "reader func_02060a64\n",
        "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds qvo/backup's separately hosted default row "
        "(data_port_backup_device), not a row of data_020867bc -- type 0xd01, size 8192 bytes; data_020a8764 reads 0; "
        "tag \"qv pello\"\n",
        "[rom-main] Heap::SetNodeID(3) on a null heap; skipped\n",
        "[boot] ov0 handle table: 0 entries at",
        "[boot] ROM boot worker: ov000's entry built the ov0 handle table (func_0201a2f8's ov000 step)\n",
        "[rom-main] reached main's func_020197b8 call (the ROM's game loop); handing the frame back to the host loop\n",
        "[rom-main] main returned; func_0201a054 seam hit 1, func_020197b8 seam hit 1\n",
    };
    std::size_t at = 0;
    for (const char* line : order) {
        // Each search starts where the previous line was found, so a line that was printed only
        // earlier counts as missing. The assertion stops at the first gap, since every later
        // search would start from a meaningless offset.
        const std::size_t found = run.err.find(line, at);
        ASSERT_NE(found, std::string::npos) << "[" << line << "] missing after offset " << at << " in:\n" << run.err;
        at = found;
    }
    EXPECT_THAT(run.err, Not(HasSubstr("R2c NOTE")));  // the device pointer moved
}

// ---- The loop census ----

TEST(LoopCensus, LatchFramesAreLoggedAndCountedAtExit) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // The latch is down in the first report and up in the second. Both count as calls, but
        // only the second is logged as a frame and counted as zeroed.
        soft_reset_latch_report(1, false, 0, 0);
        soft_reset_latch_report(2, true, 0x0008, 0);
        loop_census_sleep();
        frame_crosscheck_begin("level loop");
        frame_crosscheck_tick();
        render_phase_step();
        // The render step follows the tick, so the phase id has moved from 6 to 5 by now. It is
        // recorded before the exit because nothing after that call runs.
        out.values[0] = data_0209d50c();
        std::exit(0);  // the census reports are exit reports
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 5u);
    // The "f" after the tag matches only the lines for single frames, such as "f2", and not the
    // summary, which goes on with the loop's name.
    EXPECT_EQ(count_of(run.err, "[loopin2] f"), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[loopin2] f2 soft-reset words after func_02023498: data_0209f1e0=0 data_0209f1dc=0 "
                                   "fade=(nil) | held 0008 -> 0000 (the latch was up: PadData, TouchInfo and the Ctrl "
                                   "records zeroed)\n"));
    // The two latch reports give the 2 calls, the sleep the 1 call of phase 7, and the tick the 1
    // frame. Rises are counted apart from zeroed frames, so 0 and 1 can stand side by side.
    EXPECT_THAT(run.err, HasSubstr("[loopin2] level loop: phase 0x17 func_02023498 2 call(s), phase 7 func_0201a4bc 1 "
                                   "call(s), 1 frame(s) of the ROM's phase-6 account; soft-reset latch rose 0 time(s), "
                                   "PadData / TouchInfo / Ctrl zeroed on 1 frame(s)"));
    EXPECT_THAT(run.err, HasSubstr("[k2render] phase 5 func_02019404: 1 call(s), 0 with a graphics block current, 0 block "
                                   "table(s):\n"));
}

}  // namespace
