// The seam check on archives made for the case: a stand-in whose real body was
// built, a symbol stood in for twice, a clean pair, and the README's counts of
// the stand-ins each seam file holds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

struct Unit {
    const char* name;
    const char* code;
};

// Compiles the units in `dir` and archives them as `archive`, each object
// named for its unit with `suffix` (the build names them "<file>.cpp.o").
void make_archive(const TempDir& dir, const std::string& archive, const std::vector<Unit>& units,
                  const std::string& suffix = ".o") {
    std::vector<std::string> objects;
    for (const Unit& unit : units) {
        dir.write(std::string(unit.name) + ".cpp", unit.code);
        VornaxRunOptions compile;
        compile.program = build_paths::cxx_compiler;
        compile.copy_binary = false;
        compile.folder = dir.path();
        compile.args = {"-c", dir.file(std::string(unit.name) + ".cpp"), "-o", dir.file(std::string(unit.name) + suffix)};
        VornaxRun run = run_vornax(compile);
        ASSERT_EQ(run.exit_code, 0) << unit.name << "\n" << run.err;
        objects.push_back(dir.file(std::string(unit.name) + suffix));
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
    for (const std::string& a : args) check.args.push_back(a.rfind("--", 0) == 0 ? a : dir.file(a));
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

// A stand-in whose name is a real body's once namespaces, classes, case and
// underscores are set aside does its job under other words: the check names
// the pair. A name that differs in a letter, and one the overload list allows,
// pass.
TEST(SeamCheck, AStandInThatIsARealBodysNameInOtherWordsFails) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", R"(
struct Player { static int ChangeState(Player* p, int next); };
int Player::ChangeState(Player*, int next) { return next; }
namespace G2 { unsigned GetBG3CharPtr() { return 4; } }
int ScatterCoins(int count) { return count; }
int ModelMember(int) { return 1; }
)"}});
    make_archive(dir, "seams.a", {{"player", R"(
__attribute__((weak)) void player_change_state(void*, void*) {}
__attribute__((weak)) unsigned G2_GetBG3CharPtr() { return 0; }
__attribute__((weak)) int scatter_coin(int) { return 0; }
__attribute__((weak)) int model_member(int, int) { return 0; }
)"}});
    VornaxRun run = seam_check(dir, {"core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("[seams] player_change_state(void*, void*) in seams.a(player.o) stands in for "
                           "Player::ChangeState(Player*, int), built in core.a(core.o) under the same name in other "
                           "words: its callers reach the stand-in, never the real body; call the real body and delete "
                           "the stand-in\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[seams] G2_GetBG3CharPtr() in seams.a(player.o) stands in for G2::GetBG3CharPtr()"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("scatter_coin"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("model_member"), std::string::npos) << run.out;
    size_t lines = 0;
    for (char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, 2u) << run.out;
}

// A weak default in the core is a stand-in the check cannot hold against a real
// body: it fails by name. The inline function the core emits weakly is none.
TEST(SeamCheck, AWeakDefinitionInTheCoreFails) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", kCore}, {"tables", "__attribute__((weak)) int module_count() { return 0; }\n"}});
    make_archive(dir, "seams.a", {{"sound", "__attribute__((weak)) void snd_frame_drain() {}\n"}});
    VornaxRun run = seam_check(dir, {"core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.out,
              "[seams] module_count() is a weak definition in core.a(tables.o): a stand-in lives in seams/, in the file "
              "of the service it stands in for\n");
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

namespace {

// Two seam files: three stand-ins in sound (a weak variable among them), one in
// window, and an inline helper both emit, weakly too, which stands in for
// nothing.
void make_counted_seams(const TempDir& dir) {
    make_archive(dir, "core.a", {{"core", kCore}}, ".cpp.o");
    make_archive(dir, "seams.a",
                 {{"sound", R"(
inline int helper(int v) { return v * 3; }
__attribute__((weak)) void snd_frame_drain() {}
__attribute__((weak)) int snd_volume(int v) { return helper(v); }
__attribute__((weak)) int snd_master = 127;
)"},
                  {"window", R"(
inline int helper(int v) { return v * 3; }
__attribute__((weak)) int window_scale(int v) { return helper(v); }
)"}},
                 ".cpp.o");
}

const char* const kRows =
    "| File | Stands in for | Declared in |\n"
    "| --- | --- | --- |\n"
    "| `sound.cpp` | the sound library | `hal/sdat/sound.h` |\n"
    "| `window.cpp` | the window | `render/window/window.h` |\n";

std::string readme(const std::string& counts, const std::string& rows = kRows) {
    return "# seams\n\nStand-ins.\n\n<!-- stand-in counts -->\n" + counts + "<!-- end of stand-in counts -->\n\n" +
           rows;
}

const char* const kCounts =
    "| File | Stand-ins |\n"
    "| --- | --- |\n"
    "| `sound.cpp` | 3 |\n"
    "| `window.cpp` | 1 |\n";

VornaxRun check_readme(const TempDir& dir, const std::string& text) {
    dir.write("README.md", text);
    return seam_check(dir, {"--readme", "README.md", "core.a", "--", "seams.a"});
}

struct ReadmeCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // the lines the check prints, in order
};

void PrintTo(const ReadmeCase& c, std::ostream* os) { *os << c.name; }

const char* const kRefresh = ": refresh them with seam-check --readme ";

std::vector<ReadmeCase> readme_cases() {
    auto with_count = [](const char* file, const char* count) {
        std::string counts = kCounts;
        const std::string row = std::string("| `") + file + "` | ";
        const size_t at = counts.find(row);
        const size_t end = counts.find('\n', at);
        return counts.replace(at, end - at, row + count + " |");
    };
    return {
        {"CountAbove", readme(with_count("sound.cpp", "4")),
         {"[seams] README.md counts 4 stand-ins in sound.cpp, the seams library holds 3"}},
        {"CountBelow", readme(with_count("window.cpp", "0")),
         {"[seams] README.md counts 0 stand-ins in window.cpp, the seams library holds 1"}},
        {"CountMissing", readme("| File | Stand-ins |\n| --- | --- |\n| `sound.cpp` | 3 |\n"),
         {"[seams] README.md counts no stand-ins in window.cpp, the seams library holds 1"}},
        {"CountOfAFileGone", readme(std::string(kCounts) + "| `gone.cpp` | 2 |\n"),
         {"[seams] README.md counts 2 stand-ins in gone.cpp, the seams library holds none"}},
        {"RowMissing", readme(kCounts, "| File | Stands in for | Declared in |\n| --- | --- | --- |\n"
                                       "| `sound.cpp` | the sound library | `hal/sdat/sound.h` |\n"),
         {"[seams] README.md has no row for window.cpp, which holds 1 stand-in: add one"}},
        {"RowOfAFileGone", readme(kCounts, std::string(kRows) + "| `gone.cpp` | the old sound | `x.h` |\n"),
         {"[seams] README.md has a row for gone.cpp, which holds no stand-ins: drop the row"}},
        {"NoBlock", "# seams\n\n" + std::string(kRows), {"gives no stand-in counts: it needs the block between the lines"}},
    };
}

class SeamCheckReadme : public ::testing::TestWithParam<ReadmeCase> {};

TEST_P(SeamCheckReadme, AFigureOrRowThatDiffersFromTheLibraryFailsByFile) {
    const ReadmeCase& c = GetParam();
    TempDir dir;
    make_counted_seams(dir);
    VornaxRun run = check_readme(dir, c.text);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    for (const std::string& line : c.expected) EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    size_t lines = 0;
    for (char ch : run.out) lines += ch == '\n';
    EXPECT_EQ(lines, c.expected.size()) << run.out;
    if (std::string(c.name).rfind("Count", 0) == 0) EXPECT_NE(run.out.find(kRefresh), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, SeamCheckReadme, ::testing::ValuesIn(readme_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The README's table of known same-job pairs: a listed stand-in that still
// stands fails by name; a listed one that is gone passes, and the table's rows
// are no rows of files.
TEST(SeamCheck, AListedSameJobStandInThatStillStandsFails) {
    TempDir dir;
    make_counted_seams(dir);
    const std::string pairs =
        "<!-- same-job pairs -->\n| Stand-in | Real body |\n| --- | --- |\n"
        "| `snd_volume` | `Sound::SetVolume` |\n| `title_choose` | `Title::Choose` |\n"
        "<!-- end of same-job pairs -->\n\n";
    VornaxRun run = check_readme(dir, readme(kCounts, pairs + kRows));
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "[seams] snd_volume(int) in seams.a(sound.cpp.o) does the job of Sound::SetVolume (README.md "
                       "lists the pair): call the real body and delete the stand-in\n");
}

TEST(SeamCheck, AReadmeWhoseFiguresMatchTheLibraryPasses) {
    TempDir dir;
    make_counted_seams(dir);
    VornaxRun run = check_readme(dir, readme(kCounts));
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(SeamCheck, WriteRefreshesTheCountsAndLeavesTheRestOfTheReadme) {
    TempDir dir;
    make_counted_seams(dir);
    dir.write("README.md", readme("| File | Stand-ins |\n| --- | --- |\n| `sound.cpp` | 9 |\n| `gone.cpp` | 1 |\n"));
    VornaxRun run = seam_check(dir, {"--readme", "README.md", "--write", "core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("README.md"), readme(kCounts));
    EXPECT_EQ(check_readme(dir, dir.read("README.md")).exit_code, 0);

    // Without the two marks there is no block to write.
    dir.write("README.md", "# seams\n\n" + std::string(kRows));
    run = seam_check(dir, {"--readme", "README.md", "--write", "core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("has no block of stand-in counts to write"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("README.md"), "# seams\n\n" + std::string(kRows));
}

// An inline function two seam files both emit is no stand-in: it is not
// counted, and it is not stood in for twice.
TEST(SeamCheck, InlineFunctionsOfSeamFilesStandInForNothing) {
    TempDir dir;
    make_counted_seams(dir);
    VornaxRun run = seam_check(dir, {"core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}

// ---- Kinds ----

// The sound file's stand-ins: two of kind D by the file's row, the volume E.
const char* const kKinds =
    "# seam-kinds v1\n"
    "sound\tD\t*\n"
    "sound\tE\tsnd_volume\n"
    "window\tD\t*\n";
const char* const kKindCounts =
    "| File | Stand-ins | B | C | D | E |\n"
    "| --- | --- | --- | --- | --- | --- |\n"
    "| `sound.cpp` | 3 | 0 | 0 | 2 | 1 |\n"
    "| `window.cpp` | 1 | 0 | 0 | 1 | 0 |\n";

VornaxRun check_kinds(const TempDir& dir, const std::string& kinds, const std::string& counts) {
    dir.write("kinds.tsv", kinds);
    dir.write("README.md", readme(counts));
    return seam_check(dir, {"--readme", "README.md", "--kinds", "kinds.tsv", "core.a", "--", "seams.a"});
}

TEST(SeamCheck, EveryStandInHasAKindOfTheFourAndTheReadmeCountsThemByFile) {
    struct Case {
        const char* what;
        std::string kinds;
        std::string counts;
        std::vector<std::string> expected;  // none: the check passes
    };
    const std::string no_window = "# seam-kinds v1\nsound\tD\t*\nsound\tE\tsnd_volume\n";
    const Case cases[] = {
        {"kinds and counts agree", kKinds, kKindCounts, {}},
        {"a stand-in with no kind", no_window, kKindCounts,
         {"[seams] window_scale(int) in window.cpp has no kind in kinds.tsv: add a row",
          "[seams] README.md counts B C D E 0 0 1 0 in window.cpp, the kinds give B C D E 0 0 0 0"}},
        {"cartridge data is no kind", std::string(kKinds) + "sound\tA\tsnd_master\n", kKindCounts,
         {"[seams] kinds.tsv gives snd_master in sound.cpp the kind A: the kinds are B, C, D and E",
          "[seams] README.md counts B C D E 0 0 2 1 in sound.cpp, the kinds give B C D E 0 0 1 1"}},
        {"a row that names no stand-in", std::string(kKinds) + "sound\tB\tsnd_gone\n", kKindCounts,
         {"[seams] kinds.tsv names snd_gone in sound.cpp, which stands in for nothing there: drop the row"}},
        {"a row of a file that holds none", std::string(kKinds) + "gone\tE\t*\n", kKindCounts,
         {"[seams] kinds.tsv names * in gone.cpp, which stands in for nothing there: drop the row"}},
        {"a count by kind that differs", kKinds,
         "| File | Stand-ins | B | C | D | E |\n| --- | --- | --- | --- | --- | --- |\n"
         "| `sound.cpp` | 3 | 0 | 0 | 3 | 0 |\n| `window.cpp` | 1 | 0 | 0 | 1 | 0 |\n",
         {"[seams] README.md counts B C D E 0 0 3 0 in sound.cpp, the kinds give B C D E 0 0 2 1"}},
        {"counts without kinds", kKinds, kCounts,
         {"[seams] README.md counts no kinds in sound.cpp", "[seams] README.md counts no kinds in window.cpp"}},
    };
    TempDir dir;
    make_counted_seams(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VornaxRun run = check_kinds(dir, c.kinds, c.counts);
        EXPECT_EQ(run.exit_code, c.expected.empty() ? 0 : 1) << run.out << run.err;
        for (const std::string& line : c.expected) EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        size_t lines = 0;
        for (char ch : run.out) lines += ch == '\n';
        EXPECT_EQ(lines, c.expected.size()) << run.out;
    }
}

TEST(SeamCheck, WriteGivesTheCountsByKind) {
    TempDir dir;
    make_counted_seams(dir);
    dir.write("kinds.tsv", kKinds);
    dir.write("README.md", readme(kCounts));
    VornaxRun run = seam_check(dir, {"--readme", "README.md", "--write", "--kinds", "kinds.tsv", "core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("README.md"), readme(kKindCounts));
}

TEST(SeamCheck, AReadmeThatCannotBeReadIsAnErrorNotAPass) {
    TempDir dir;
    make_counted_seams(dir);
    VornaxRun run = seam_check(dir, {"--readme", "missing.md", "core.a", "--", "seams.a"});
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("[seams] cannot read"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// Compiles `code` into the object `object` below `dir` (the folders made).
void compile_object(const TempDir& dir, const std::string& object, const char* code) {
    dir.write(object + ".cpp", code);
    VornaxRunOptions compile;
    compile.program = build_paths::cxx_compiler;
    compile.copy_binary = false;
    compile.folder = dir.path();
    compile.args = {"-c", dir.file(object + ".cpp"), "-o", dir.file(object)};
    VornaxRun run = run_vornax(compile);
    ASSERT_EQ(run.exit_code, 0) << object << "\n" << run.err;
}

VornaxRun override_check(const TempDir& dir, const std::vector<std::string>& args) {
    VornaxRunOptions check;
    check.program = build_paths::source("tools/seam_check/test-override-check");
    check.copy_binary = false;
    check.folder = dir.path();
    for (const std::string& a : args) check.args.push_back(a.rfind("--", 0) == 0 ? a : dir.file(a));
    return run_vornax(check);
}

}  // namespace

// A test object that defines a body the core defines replaces it for its whole
// program: the check names the program and the symbol. A test's own helpers,
// its inline functions and the core's names it only calls are no faults.
TEST(TestOverrideCheck, ATestThatDefinesACoreBodyFailsByProgramAndSymbol) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", kCore}});
    compile_object(dir, "tests/CMakeFiles/test_fake.dir/units/unit_0.cpp.o", R"(
int real_only() { return 4; }
int helper_of_the_test() { return 1; }
inline int shared_inline() { return 6; }
int use() { return shared_inline() + helper_of_the_test(); }
)");
    compile_object(dir, "tests/CMakeFiles/test_clean.dir/units/unit_0.cpp.o", R"(
int real_only();
int calls() { return real_only(); }
)");
    VornaxRun run = override_check(dir, {"core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.out,
              "[overrides] test_fake defines real_only(), which the core defines: the test replaces the real body\n");

    // A listed override passes; a listed one that is gone fails, and a row of
    // a program the build did not make says nothing.
    dir.write("known.tsv", "# debt\ntest_fake\treal_only()\ntest_elsewhere\tcounter\n");
    run = override_check(dir, {"--known", "known.tsv", "core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    dir.write("known.tsv", "test_fake\treal_only()\ntest_clean\tcounter\n");
    run = override_check(dir, {"--known", "known.tsv", "core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("[overrides] test_clean no longer defines counter"), std::string::npos) << run.out;

    // A folder that cannot be read is an error, not a pass.
    run = override_check(dir, {"core.a", "--", "no-such-folder"});
    EXPECT_EQ(run.exit_code, 2) << run.out;
}

// A wrap that goes on to the real body is the house's way of seeing a call; a
// program that defines the wrap and never calls the real body has replaced it
// under the wrap's name. The check names the program and the wrapped body
// (demangled); a listed one passes, and a listed one that is gone fails.
TEST(TestOverrideCheck, AWrapThatNeverCallsItsRealBodyFailsByProgramAndSymbol) {
    TempDir dir;
    make_archive(dir, "core.a", {{"core", kCore}});
    compile_object(dir, "tests/CMakeFiles/test_wrapping.dir/units/unit_0.cpp.o", R"(
extern "C" int __real__Z9real_onlyv();
extern "C" int __wrap__Z9real_onlyv() { return __real__Z9real_onlyv() + 1; }
extern "C" int __wrap__Z7counterv() { return 7; }
)");
    // The real body called from another object of the same program counts.
    compile_object(dir, "tests/CMakeFiles/test_split.dir/units/unit_0.cpp.o", R"(
extern "C" int __wrap__Z9real_onlyv() { return 1; }
)");
    compile_object(dir, "tests/CMakeFiles/test_split.dir/units/unit_1.cpp.o", R"(
extern "C" int __real__Z9real_onlyv();
int through() { return __real__Z9real_onlyv(); }
)");
    dir.write("wraps.tsv", "# debt\n");
    VornaxRun run = override_check(dir, {"--wraps", "wraps.tsv", "core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "[overrides] test_wrapping wraps counter() and never calls its real body: the wrap replaces it\n");

    dir.write("wraps.tsv", "test_wrapping\tcounter()\ntest_elsewhere\treal_only()\n");
    run = override_check(dir, {"--wraps", "wraps.tsv", "core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    dir.write("wraps.tsv", "test_wrapping\tcounter()\ntest_split\treal_only()\n");
    run = override_check(dir, {"--wraps", "wraps.tsv", "core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "[overrides] test_split no longer replaces real_only() under its wrap: delete its row of " +
                           dir.file("wraps.tsv") + "\n");
    // Without --wraps no wrap is judged; an unreadable list is an error.
    run = override_check(dir, {"core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    run = override_check(dir, {"--wraps", "missing.tsv", "core.a", "--", "tests/CMakeFiles"});
    EXPECT_EQ(run.exit_code, 2) << run.out;
}
