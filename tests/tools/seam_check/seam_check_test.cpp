// The seam check on archives made for the case: a stand-in whose real body was
// built, a symbol stood in for twice, and a clean pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

struct Unit {
    const char* name;
    const char* code;
};

// Compiles the units in `dir` and archives them as `archive`.
void make_archive(const TempDir& dir, const std::string& archive, const std::vector<Unit>& units) {
    std::vector<std::string> objects;
    for (const Unit& unit : units) {
        dir.write(std::string(unit.name) + ".cpp", unit.code);
        VornaxRunOptions compile;
        compile.program = build_paths::cxx_compiler;
        compile.copy_binary = false;
        compile.folder = dir.path();
        compile.args = {"-c", dir.file(std::string(unit.name) + ".cpp"), "-o", dir.file(std::string(unit.name) + ".o")};
        VornaxRun run = run_vornax(compile);
        ASSERT_EQ(run.exit_code, 0) << unit.name << "\n" << run.err;
        objects.push_back(dir.file(std::string(unit.name) + ".o"));
    }
    VornaxRunOptions ar;
    ar.program = build_paths::archiver;
    ar.copy_binary = false;
    ar.folder = dir.path();
    ar.args = {"qc", dir.file(archive)};
    ar.args.insert(ar.args.end(), objects.begin(), objects.end());
    VornaxRun run = run_vornax(ar);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

VornaxRun seam_check(const TempDir& dir, const std::vector<std::string>& args) {
    VornaxRunOptions check;
    check.program = build_paths::source("tools/seam_check/seam-check");
    check.copy_binary = false;
    check.folder = dir.path();
    for (const std::string& a : args) check.args.push_back(a == "--" ? a : dir.file(a));
    return run_vornax(check);
}

const char* const kCore = R"(
namespace OS { int SleepThread(int queue) { return queue + 1; } }
int real_only() { return 3; }
int counter = 7;
inline int shared_inline() { return 5; }
int use_inline() { return shared_inline(); }
)";

}  // namespace

TEST(SeamCheck, AStandInLeftBesideItsRealBodyOrStoodInForTwiceFailsByName) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", kCore}});
    make_archive(dir, "seams.a",
                 {{"threads", R"(
namespace OS { __attribute__((weak)) int SleepThread(int) { return 0; } }
__attribute__((weak)) int counter = 0;
__attribute__((weak)) int twice() { return 1; }
__attribute__((weak)) int only_here() { return 2; }
)"},
                  {"other", "__attribute__((weak)) int twice() { return 2; }\n"}});

    VornaxRun run = seam_check(dir, {"core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("[seams] OS::SleepThread(int) is built in core.a(core.o) but still stood in for in "
                           "seams.a(threads.o): delete the stand-in"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[seams] counter is built in core.a(core.o)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[seams] twice() is stood in for twice, in seams.a(other.o) and in seams.a(threads.o): "
                           "keep one"),
              std::string::npos)
        << run.out;
    // A stand-in with no real body, and an inline function the core emits
    // weakly, are no faults.
    EXPECT_EQ(run.out.find("only_here"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("shared_inline"), std::string::npos) << run.out;
    size_t lines = 0;
    for (char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, 3u) << run.out;
}

// A caller's header that declares a real body with other parameters links
// every call to the stand-in: the check names the pair. A name the overload
// list allows (one accessor per class) and a stand-in of another name pass.
TEST(SeamCheck, AStandInThatDiffersFromItsRealBodyOnlyInItsParametersFails) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", R"(
namespace Sound { int Play(int id) { return id; } }
int IsShown(int area) { return area; }
struct Coin; struct Tree;
int model_member(Coin*) { return 1; }
)"}});
    make_archive(dir, "seams.a", {{"save", R"(
namespace Sound { __attribute__((weak)) int Play(int id, int at) { return id + at; } }
__attribute__((weak)) bool IsShown(signed char) { return true; }
struct Tree;
__attribute__((weak)) int model_member(Tree*) { return 0; }
__attribute__((weak)) int IsShownToo(int) { return 0; }
)"}});
    VornaxRun run = seam_check(dir, {"core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("[seams] Sound::Play(int, int) in seams.a(save.o) stands in for Sound::Play(int), built in "
                           "core.a(core.o) with other parameters"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[seams] IsShown(signed char) in seams.a(save.o) stands in for IsShown(int)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("model_member"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("IsShownToo"), std::string::npos) << run.out;
    size_t lines = 0;
    for (char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, 2u) << run.out;
}

TEST(SeamCheck, StandInsWithoutRealBodiesPassSilently) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", kCore}});
    make_archive(dir, "seams.a", {{"sound", "__attribute__((weak)) void snd_frame_drain() {}\n"},
                                  {"window", "__attribute__((weak)) void window_dispatch_events() {}\n"}});
    VornaxRun run = seam_check(dir, {"core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(SeamCheck, AnArchiveThatCannotBeReadIsAnErrorNotAPass) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", kCore}});
    VornaxRun run = seam_check(dir, {"core.a", "--", "missing.a"});
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("[seams] cannot read"), std::string::npos) << run.err;
}
