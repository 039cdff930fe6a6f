// The geometry side's probes and logs: what each switch reports, its limits,
// and that the reports leave the drawing alone.
#include <gmock/gmock.h>
#include <regex>
#include <string>

#include "render/gx/gx_probes.h"
#include "render/raster/raster_services.h"
#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

// Sets switches for a test's life and reads them again.
class Switches {
public:
    // The variables are all set before the single reload, so the probes pick them up together.
    // Declare the object ahead of the commands a test wants observed.
    Switches(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (const auto& [name, value] : pairs) {
            env_set(name, value);
            names_.push_back(name);
        }
        gx_probes_reload();
    }
    // Unsets the variables instead of restoring earlier values, then reloads so that the probes
    // drop them. A variable that was set before the test is therefore gone afterwards.
    ~Switches() {
        for (const char* name : names_) env_unset(name);
        gx_probes_reload();
    }

private:
    // Holds the pointers without copying the text, so the names must outlive the object; the
    // string literals used here do.
    std::vector<const char*> names_;
};

class GxProbes : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        gx_probes_reload();
    }
    // A Switches object local to a test body is already destroyed at this point, so the reload
    // sees the environment without its variables.
    void TearDown() override {
        gx_probes_reload();
        GxTest::TearDown();
    }
};

// Resumes one character after the start of each match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Loads a 4x4 matrix with k on the first three diagonal entries and 1 on the last, into whichever
// matrix mode is current. The caller has to select the mode first with command 0x10.
void load44(double k) {
    std::vector<u32> w(16, 0);
    w[0] = w[5] = w[10] = fx(k);
    w[15] = fx(1);
    gx_geometry_command(0x16, w.data(), 16);
}

// One triangle at z = 0, spanning -0.5 to 0.5 in x and y. It sets no texture coordinate or matrix,
// so it uses what is current; the reports below depend on these extents.
void triangle() {
    cmd(0x40, {0});
    vtx(-0.5, -0.5, 0);
    vtx(0.5, -0.5, 0);
    vtx(0, 0.5, 0);
    cmd(0x41);
}

TEST_F(GxProbes, TheMatrixLogCountsProjectionModeLoadsUnlessAllModesAreAsked) {
    struct Case {
        bool all;
        int lines;
    };
    // Both cases end at the limit of 5 but get there differently. Without the ALL switch the three
    // position loads are skipped and five of the seven projection loads are logged. With it, the
    // position loads use up three lines and leave two for projection. Each pass builds a new
    // Switches, and its reload has to make the full count available again.
    for (const Case c : {Case{false, 5}, Case{true, 5}}) {
        Switches s = c.all ? Switches{{"VORNAX_MTX_LOG", "5"}, {"VORNAX_MTX_LOG_ALL", "1"}} : Switches{{"VORNAX_MTX_LOG", "5"}};
        testing::internal::CaptureStderr();
        cmd(0x10, {1});
        for (int i = 0; i < 3; ++i) load44(1);  // position mode
        cmd(0x10, {0});
        for (int i = 0; i < 7; ++i) load44(1);  // projection mode
        cmd(0x10, {1});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_of(log, "[mtx] mode"), c.lines) << log;
        EXPECT_EQ(count_of(log, "[mtx] mode1 cmd 16"), c.all ? 3 : 0) << log;
        EXPECT_EQ(count_of(log, "[mtx]   from"), c.lines) << log;
        // The entries are printed as raw fixed-point words, where 1.0 is 4096, so the identity
        // load shows 4096 on the diagonal.
        EXPECT_NE(log.find("[mtx] mode0 cmd 16 4096 0 0 0 0 4096 0 0 0 0 4096 0 0 0 0 4096\n"), std::string::npos) << log;
    }
}

TEST_F(GxProbes, TheStarTrapReportsAtMostItsCount) {
    Switches s{{"VORNAX_STAR_TRAP", "2"}};
    testing::internal::CaptureStderr();
    // Five matching loads against a count of 2, so the last three must pass silently.
    for (int i = 0; i < 5; ++i) {
        std::vector<u32> w(16, 0);
        w[0] = fx(12);
        w[5] = fx(1);
        w[10] = fx(1.5);
        w[15] = fx(1);
        gx_geometry_command(0x16, w.data(), 16);
    }
    load44(1);  // outside the trap's window
    const std::string log = testing::internal::GetCapturedStderr();
    // The raw word is the first diagonal entry in fixed point: 12 * 4096 = 49152 = 0xc000. The
    // test selects no matrix mode itself, so the expected mode 1 is the one the fixture leaves
    // current.
    EXPECT_EQ(count_of(log, "[startrap] cmd 16 mode 1 -> pos diag 12.0000 1.0000 1.5000 | raw 0000c000(49152)"), 2) << log;
    EXPECT_EQ(count_of(log, "[startrap]   from"), 2) << log;
}

TEST_F(GxProbes, TheMaterialLogReportsOnceAtTheFirstFrameRender) {
    Switches s{{"VORNAX_MAT_LOG", "1"}};
    // The attribute word goes out before the two normals so that both are counted under it and
    // none lands in the untabled count.
    cmd(0x29, {0x001F00C1});
    cmd(0x21, {0});
    cmd(0x21, {0});
    cmd(0x30, {0x12345678});
    cmd(0x32, {0});
    testing::internal::CaptureStdout();
    // Two renders with an expected count of one header show that the second render does not repeat
    // the report.
    gx_probe_frame_render();
    gx_probe_frame_render();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "[mat] POLYGON_ATTR words seen (1 distinct):\n"), 1) << out;
    // The word 001f00c1 decodes as low nibble 1 for the lights, printed lowest light first as
    // 1000, then bits 4-5 = 0 for the mode, bits 6-7 = 3 for cull, and bits 16-20 = 0x1f for alpha
    // 31.
    EXPECT_NE(out.find("[mat]   001f00c1  lights=1000 mode=0 cull=3 alpha=31 id=0 NORMALs=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[mat] DIF_AMB words seen (1 distinct): 12345678\n"), std::string::npos) << out;
    // One light vector and no light colour were sent, so the two counters must differ; likewise no
    // SPE_EMI word was sent, which gives the empty list below.
    EXPECT_NE(out.find("[mat] LIGHT_VECTOR commands executed: 1   LIGHT_COLOR: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[mat]   NORMALs under an untabled attr: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[mat] SPE_EMI words seen (0 distinct):\n"), std::string::npos) << out;
    // The engine's own lighting state, each light, and the words the register
    // image holds for the four lighting ports.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[mat\] engine light_mask=[0-9a-f]+ diffuse=[-0-9.]+,[-0-9.]+,[-0-9.]+ ambient=[-0-9.]+,[-0-9.]+,[-0-9.]+ emission=[-0-9.]+,[-0-9.]+,[-0-9.]+\n)")))
        << out;
    EXPECT_EQ(count_of(out, "[mat]   light "), 4) << out;
    EXPECT_NE(out.find("[mat]   light 3 dir="), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[mat\] I/O LATCH  DIF_AMB\(4c0\)=[0-9a-f]{8} SPE_EMI\(4c4\)=[0-9a-f]{8} LIGHT_VECTOR\(4c8\)=[0-9a-f]{8} LIGHT_COLOR\(4cc\)=[0-9a-f]{8}\n)")))
        << out;
    EXPECT_NE(out.find("[mat] A NONZERO LATCH WITH A ZERO COMMAND COUNT IS A STORE THAT NEVER REACHED THE ENGINE.\n"),
              std::string::npos)
        << out;
}

TEST_F(GxProbes, TheTexelDensityReportsTheChosenFrameRenderOnly) {
    struct Case {
        const char* value;
        int reports;
    };
    // The value "1" picks the frame numbered 1, which is the second render because numbering
    // starts at 0. The value "0" turns the probe off; it does not select frame 0.
    for (const Case c : {Case{"1", 1}, Case{"0", 0}}) {
        Switches s{{"VORNAX_TEXPX", c.value}};
        // All three vertices share one texture coordinate, so no edge spans a texel, yet the
        // header line is still expected.
        cmd(0x22, {0});
        triangle();
        testing::internal::CaptureStdout();
        for (int i = 0; i < 3; ++i) gx_probe_frame_render();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count_of(out, "[texpx] frame 1: QV PIXELS PER TEXEL"), c.reports) << c.value << "\n" << out;
        EXPECT_EQ(count_of(out, "[texpx] frame"), c.reports) << c.value << "\n" << out;

    }
}

// A row per bound texture: its word, size, the edges that span at least
// half a texel and their pixels per texel.
TEST_F(GxProbes, TheTexelDensityRowCountsTheEdgesThatSpanTexels) {
    Switches s{{"VORNAX_TEXPX", "1"}};
    cmd(0x40, {0});
    cmd(0x22, {0});
    vtx(-0.5, -0.5, 0);
    // The coordinate word has s in its low half and t in its high half, each with four fraction
    // bits, so 16 texels is 16 << 4 in s and 16 << 20 in t. The corners become (0,0), (16,0) and
    // (0,16); the edges span 16, about 22.6 and 16 texels, all above the half-texel limit, hence
    // edges=3.
    cmd(0x22, {16u << 4});  // s = 16 texels
    vtx(0.5, -0.5, 0);
    cmd(0x22, {16u << 20});  // t = 16 texels
    vtx(0, 0.5, 0);
    cmd(0x41);
    testing::internal::CaptureStdout();
    // The second render is frame 1, the one the switch selects.
    for (int i = 0; i < 2; ++i) gx_probe_frame_render();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(
        out, std::regex(R"(\[texpx\]   tex=00000000 +\d+x\d+ +edges=    3  px/texel min +[0-9.]+  max +[0-9.]+  mean +[0-9.]+   w\[ *[-0-9.]+\.\. *[-0-9.]+\]\n)")))
        << out;
}

// The texture census every 300th frame render, and the interrupt census and
// the balance report at exit.
TEST_F(GxProbes, TheMipCensusRunsEveryThreeHundredthRenderAndTheCensusesReportAtExit) {
    // Judges the child's whole stderr. Renders 0 to 300 cross the interval twice, at 0 and 300, so
    // exactly two frame lines must appear, along with the census line written at exit.
    const auto report = [](const std::string& err) {
        return count_of(err, "[mips] frame ") == 2 &&
               err.find("[mips] frame 0: 0 cached texture(s), 0 with a chain; base 0 bytes, chains 0 bytes (0.0% on top)\n") !=
                   std::string::npos &&
               err.find("[mips] frame 300: ") != std::string::npos &&
               err.find("[irqtab] census: gxfifo=0 dmadone=0\n") != std::string::npos;
    };
    // The threadsafe style runs the statement in a freshly started copy of the test program. The
    // variables set there and the exit handlers stay in that child, so no Switches object is
    // needed to undo them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_TEX_MIPS", "1");
            env_set("VORNAX_IRQ_CENSUS", "1");
            gx_probes_reload();
            for (int i = 0; i <= 300; ++i) gx_probe_frame_render();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(report));
}

TEST_F(GxProbes, TheTriangleLogListsTheFirstFrameByTextureWord) {
    Switches s{{"VORNAX_TRI_LOG", "1"}};
    triangle();
    triangle();
    testing::internal::CaptureStdout();
    gx_probe_frame_render();
    gx_probe_frame_render();
    const std::string out = testing::internal::GetCapturedStdout();
    // The two triangles share texture word 0 and so fall into one row with a count of 2. The row
    // must appear once although two frames are rendered.
    EXPECT_EQ(count_of(out, "[tri] tex=00000000 tris=    2 textured=    0"), 1) << out;
}

TEST_F(GxProbes, AStoreThatBypassesTheEngineIsMarkedInTheBalanceReport) {
    // The store below writes straight to a fixed address, so the register image has to be mapped
    // first; ASSERT stops the test before that write if mapping fails.
    ASSERT_TRUE(io_init());
    Switches s{{"VORNAX_MTX_BALANCE", "1"}};
    gx_command_census(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    // A plain store into the register image at the MTX_PUSH port.
    *reinterpret_cast<volatile u32*>(static_cast<std::uintptr_t>(0x04000444u)) = 1;
    // The stream is given one byte less than the zeroed buffer, so the text stays terminated even
    // if the report fills it.
    char buffer[8192] = {};
    std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(stream, nullptr);
    gx_probe_balance_report(stream);
    // Closing flushes the stream, so the buffer may only be read after this.
    std::fclose(stream);
    *reinterpret_cast<volatile u32*>(static_cast<std::uintptr_t>(0x04000444u)) = 0;
    const std::string out = buffer;
    EXPECT_NE(out.find("[mtxbal]   MTX_PUSH        04000444  exec        0  latch 00000001   <-- STORED, NEVER EXECUTED\n"),
              std::string::npos)
        << out;
    // Only the port written above may carry the mark; the other rows of the 13 must not. The
    // report's closing sentence is worded differently and does not add to this count.
    EXPECT_EQ(count_of(out, "STORED, NEVER EXECUTED"), 1) << out;
    EXPECT_EQ(count_of(out, "[mtxbal]   mode "), 4) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(^\[mtxbal\] EXEC vs LATCH, whole run \(\d+ port writes, \d+ fifo words, \d+ gx_reset\)\n)")))
        << out;
    EXPECT_EQ(count_of(out, "[mtxbal]   MTX_"), 13) << out;
    for (const char* line : {"[mtxbal] A NONZERO LATCH UNDER A ZERO EXEC IS A PLAIN STORE THAT NEVER REACHED THE ENGINE.\n",
                             "[mtxbal] stack refusals (end of stack, Wyndlo sets GXSTAT bit 15): 0\n",
                             "[mtxbal] final pos_sp=0 proj_sp=0 tex_sp=0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[mtxbal\] GXSTAT now [0-9a-f]{8}  \(bits 8\.\.12 pos level, 13 proj level, 14 busy\)\n)")))
        << out;
}

// Each frame render prints the stack levels and the frame's matrix commands.
TEST_F(GxProbes, TheBalanceLogCountsEachFramesMatrixCommands) {
    Switches s{{"VORNAX_MTX_BALANCE", "1"}};
    cmd(0x10, {2});
    cmd(0x11);  // push: the position level rises to 1
    // There is no matching pop, so the level is still 1 when the frame is rendered, giving
    // pos_sp=1 with push=1 and pop=0. The translation that follows is by zero but still counts as
    // trans=1.
    cmd(0x1C, {0, 0, 0});
    triangle();
    testing::internal::CaptureStdout();
    gx_probe_frame_render();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(
        out, std::regex(R"(\[mtxbal\] f\d+ +pos_sp=1 proj_sp=0  push=1 pop=0 mult4x3=\d+ mult4x4=\d+ scale=\d+ trans=1  begin=1\n)")))
        << out;
}

TEST_F(GxProbes, TheStarGeometryReportCoversTheFrameAtTheReset) {
    Switches s{{"VORNAX_STAR_GEO", "1"}};
    triangle();
    testing::internal::CaptureStderr();
    // The reset triggers the report for the geometry gathered so far, so the capture must start
    // before it, while the triangle may be drawn earlier.
    gx_reset();
    gx_reset();  // an empty frame reports nothing
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(log, "[stargeo] f0 verts=3 model x[-0.5 0.5] y[-0.5 0.5] z[0.0 0.0]"), 1) << log;
    EXPECT_EQ(count_of(log, "[stargeoE] f0 extreme cx=0.500"), 1) << log;
    EXPECT_EQ(count_of(log, "[stargeoM] f0 obj0 verts=3 scale(1.0000 1.0000 1.0000)"), 1) << log;
    // The second reset has no vertices to describe, so a line for frame 1 would mean that empty
    // frames are reported.
    EXPECT_EQ(count_of(log, "[stargeo] f1"), 0) << log;
}

}  // namespace
