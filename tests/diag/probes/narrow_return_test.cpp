// The narrow-return census: reports of (raw, received, kind) give the site
// table's counts and samples, colliding sites probe on to free slots, a full
// table counts its drops; the width self-test prints its checks and ends the
// process with code 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "platform/env.h"
#include "src/framework/fx_math.h"
#include "src/save/save_data.h"
#include "tests/support/build_paths.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"

namespace {

const void* ra(std::uintptr_t v) { return reinterpret_cast<const void*>(v); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string table_of(const TempDir& dir) {
    return dir.read("narrowret_" + std::to_string(getpid()) + ".tsv");
}

struct Report {
    u32 raw, received;
    int kind;
};

TEST(NarrowReturn, ReportsGiveTheCountsAndSamples) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_NARROWRET", "1");
        env_set("VORNAX_NARROWRET_DIR", dir.path().c_str());
        env_set("VORNAX_NARROWRET_TAG", "t1");
        narrow_return_probe_arm();
        c.expect(narrowret_armed(), "armed");
        static const char kName[] = "Probe";
        const Report reports[] = {
            {0x000001ff, 0xff, 1},        // raw too wide, received right: raw_bad
            {0x000000ff, 0x000000ff, 0},  // s8 -1 received unextended: both bad
            {0xffffffff, 0xffffffff, 0},  // s8 -1 extended: fine
            {0x00018000, 0xffff8000, 2},  // s16: raw bad only
            {0x00012345, 0x00012345, 3},  // u16: both bad
            {0x00000100, 0x00000000, 4},  // bool, low 8 bits: raw bad
            {0x00000101, 0x00000101, 4},  // both bad; the fourth raw_bad leaves no sample
        };
        for (const Report& r : reports) narrowret_audit(r.raw, r.received, r.kind, kName, ra(0x1000));
        // The same function from another call site is another row.
        narrowret_audit(7, 7, 1, kName, ra(0x2000));
        const NarrowretTotals t = narrowret_totals();
        c.eq(t.calls, 8u, "calls");
        c.eq(t.raw_bad, 6u, "raw_bad");
        c.eq(t.ret_bad, 3u, "ret_bad");
        c.eq(t.sites, 2, "sites");
        narrowret_write();
        const std::vector<std::string> lines = lines_of(table_of(dir));
        c.eq(lines.size(), std::size_t{5}, "lines");
        if (lines.size() != 5) return;
        c.eq(lines[0], std::string("# narrowret VORNAX_NARROWRET_TAG=t1"), "first line");
        c.eq(lines[1], std::string("# calls=8 raw_bad=6 ret_bad=3 sites=2 dropped=0"), "totals");
        c.eq(lines[2], std::string("function\tkind\treturn_address\tcalls\traw_bad\tret_bad\tsamples"), "header");
        const std::string first = "Probe\tu8\t00001000\t7\t6\t3\t000001ff->255 000000ff->-1 00018000->-32768";
        const std::string second = "Probe\tu8\t00002000\t1\t0\t0\t";
        // Rows in slot order, whichever slot each site hashed to.
        c.expect((lines[3] == first && lines[4] == second) || (lines[3] == second && lines[4] == first),
                 "rows: [" + lines[3] + "] [" + lines[4] + "]");
    });
}

TEST(NarrowReturn, CollidingSitesProbeOnAndAFullTableDrops) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_NARROWRET", "yes");
        env_set("VORNAX_NARROWRET_DIR", dir.path().c_str());
        narrow_return_probe_arm();
        static const char kName[] = "Collide";
        // Return addresses 0x2000 apart start at the same slot: three sites in a row.
        for (std::uintptr_t i = 0; i < 3; ++i) narrowret_audit(0x100 + static_cast<u32>(i), static_cast<u32>(i), 1, kName, ra(i * 0x2000));
        narrowret_audit(0x100, 0, 1, kName, ra(0));  // found again, not a new site
        c.eq(narrowret_totals().sites, 3, "three sites");
        narrowret_write();
        const std::vector<std::string> lines = lines_of(table_of(dir));
        c.eq(lines.size(), std::size_t{6}, "lines");
        if (lines.size() == 6) {
            c.eq(lines[3], std::string("Collide\tu8\t00000000\t2\t2\t0\t00000100->0 00000100->0"), "first slot");
            c.eq(lines[4], std::string("Collide\tu8\t00002000\t1\t1\t0\t00000101->1"), "the next slot");
            c.eq(lines[5], std::string("Collide\tu8\t00004000\t1\t1\t0\t00000102->2"), "the one after");
        }
        // Fill the table: 8,192 sites in all, then one more is dropped.
        for (std::uintptr_t i = 1; i <= 8189; ++i) narrowret_audit(1, 1, 1, kName, ra(0x100000 + i));
        c.eq(narrowret_totals().sites, 8192, "full");
        c.eq(narrowret_totals().dropped, 0u, "nothing dropped yet");
        narrowret_audit(1, 1, 1, kName, ra(0x900000));
        c.eq(narrowret_totals().dropped, 1u, "dropped");
        c.eq(narrowret_totals().calls, 8194u, "a dropped report still counts as a call");
        narrowret_write();
        const std::vector<std::string> full = lines_of(table_of(dir));
        c.eq(full.size(), std::size_t{3 + 8192}, "every slot a row");
        if (full.size() > 1) c.eq(full[1], std::string("# calls=8194 raw_bad=4 ret_bad=0 sites=8192 dropped=1"), "totals");
    });
}

TEST(NarrowReturn, ASwitchBeginningWithZeroDoesNotArm) {
    for (const char* value : {"0", "0x1"}) {
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            env_set("VORNAX_NARROWRET", value);
            env_set("VORNAX_NARROWRET_WIDTH", value);
            narrow_return_probe_arm();
            c.expect(!narrowret_armed(), "not armed");
            narrowret_audit(0x1ff, 0xff, 1, "x", ra(1));
            c.eq(narrowret_totals().calls, 0u, "nothing counted");
        });
    }
}

// The self-test runs at the first report of a real wrapper and ends the
// process with code 0.
TEST(NarrowWidth, TheSelfTestPrintsItsChecksAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_NARROWRET_WIDTH", "1");
            narrow_return_probe_arm();
            u8 counter = 3;
            DecIfAbove0_Byte(&counter);
            std::_Exit(7);  // not reached
        },
        ::testing::ExitedWithCode(0),
        "\\[nrwidth\\] each function read through a WIDE declaration against its narrow reference\n"
        "(\\[nrwidth\\] [^\n]*\n){22}"
        "\\[nrwidth\\] [0-9]+ of 22 PASS\n");
}

// The byte queries leave their answer zero-extended in the whole return
// register: none of them is read differently through a wider declaration.
TEST(NarrowWidth, NoByteQueryIsReadDifferentlyThroughAWideDeclaration) {
    testing::internal::CaptureStderr();
    nrwidth_selftest();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* query : {"DecIfAbove0_Byte(0x81)", "func_020201f0 (flag & 0x10)", "func_02020364 (flag & 8)",
                              "IsPlayerWarping ((flag & 0x70) >> 4)", "GetPlayerFlagByte (byte = 0x9c)",
                              "func_02020168 (flag & 0x20)"}) {
        const std::size_t line = err.find(std::string("[nrwidth] ") + query);
        ASSERT_NE(line, std::string::npos) << query << "\n" << err;
        const std::string text = err.substr(line, err.find('\n', line) - line);
        EXPECT_EQ(text.find("wide read differs"), std::string::npos) << text;
    }
}

// The program itself, booting the synthetic game data as a child in a folder of
// its own: the census table at exit, or the self-test at the first report.
namespace program {

VornaxRun boot(const TempDir& dir, std::map<std::string, std::string> env) {
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = std::move(env);
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["VORNAX_LEVEL"] = "1";
    o.env["VORNAX_SCENE_FRAMES"] = "3";
    o.timeout_seconds = 60;
    return run_vornax(o);
}

TEST(NarrowReturnProgram, TheWidthSelfTestEndsTheRunWithItsChecks) {
    TempDir dir;
    const VornaxRun run = boot(dir, {{"VORNAX_NARROWRET_WIDTH", "1"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::size_t head =
        run.err.find("[nrwidth] each function read through a WIDE declaration against its narrow reference\n");
    ASSERT_NE(head, std::string::npos) << run.err;
    int checks = 0;
    for (std::size_t at = run.err.find(" want=", head); at != std::string::npos; at = run.err.find(" want=", at + 1))
        ++checks;
    EXPECT_EQ(checks, 22) << run.err;
    EXPECT_NE(run.err.find(" of 22 PASS\n", head), std::string::npos) << run.err;
}

TEST(NarrowReturnProgram, TheCensusTableIsWrittenAtExit) {
    TempDir dir;
    const VornaxRun run = boot(dir, {{"VORNAX_NARROWRET", "1"}, {"VORNAX_NARROWRET_DIR", dir.path()},
                                     {"VORNAX_NARROWRET_TAG", "boot"}});
    const std::size_t line = run.err.find("[narrowret] calls=");
    ASSERT_NE(line, std::string::npos) << run.err;
    const std::string rest = run.err.substr(line, run.err.find('\n', line) - line);
    const std::size_t arrow = rest.find(" -> " + dir.path() + "/narrowret_");
    ASSERT_NE(arrow, std::string::npos) << rest;
    const std::string name = rest.substr(arrow + 4 + dir.path().size() + 1);
    ASSERT_TRUE(dir.exists(name)) << rest;
    const std::vector<std::string> lines = lines_of(dir.read(name));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# narrowret VORNAX_LEVEL=1 VORNAX_SCENE_FRAMES=3 VORNAX_NARROWRET_TAG=boot");
    EXPECT_EQ(lines[2], "function\tkind\treturn_address\tcalls\traw_bad\tret_bad\tsamples");
    // The totals line agrees with the line on standard error, and every site has its row.
    const std::string totals = rest.substr(std::string("[narrowret] ").size(), arrow - std::string("[narrowret] ").size());
    EXPECT_EQ(lines[1], "# " + totals + " dropped=0");
    EXPECT_EQ(totals.find("calls=0 "), std::string::npos) << "the boot reached the wrappers";
    const std::size_t sites = totals.find("sites=");
    ASSERT_NE(sites, std::string::npos);
    EXPECT_EQ(lines.size() - 3, std::stoul(totals.substr(sites + 6)));
}
}  // namespace program

}  // namespace
