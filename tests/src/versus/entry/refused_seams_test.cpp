// The refused seams of the versus entry's neighbours answer idle, and the three
// share one counter so that 30 entries among them print exactly 25 lines, each
// naming the routine entered; the language index of the versus graphics.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hal/cartridge/cart_services.h"
#include "src/versus/vs_entry.h"
#include "tests/support/thread_child.h"

namespace {

// Filled in by the child run and read by the parent: how many calls answered 0, and the final
// value of the shared counter.
struct Answers {
    u32 idle_answers;
    u32 count;
};

// Keeps only the lines carrying the seam message, so other output of the child does not disturb
// the count.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("[vs] refused-subtree seam entered") != std::string::npos) lines.push_back(line);
    return lines;
}

TEST(RefusedSeams, ThirtyEntriesAmongTheThreePrintTwentyFiveLinesInTheirOrder) {
    Answers a{};
    ChildRun run = run_in_child({}, a, [](Answers& out) {
        for (int i = 0; i < 10; ++i) {
            // Each comparison adds 1 when the answer is 0, so ten rounds of three calls reach 30
            // only if none answers otherwise.
            out.idle_answers += UnloadOverlay(nullptr) == 0;
            out.idle_answers += func_0203d9f4() == 0;
            out.idle_answers += func_02057f38() == 0;
        }
        out.count = vs_refused_seam_count();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(a.idle_answers, 30u);
    // The counter goes on past the print limit: the last five entries are counted but leave no
    // line.
    EXPECT_EQ(a.count, 30u);
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 25u) << run.err;
    const char* names[] = {"UnloadOverlay", "func_0203d9f4", "func_02057f38"};
    // The calls rotate through three routines, so line i names routine i % 3; the last line, index
    // 24, names UnloadOverlay again.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::string("  [vs] refused-subtree seam entered: ") + names[i % 3] +
                                " (idle answer; port/slice_vs.txt refusal block)")
            << "line " << i;
}

// Languages 2 to 5 map to 1 to 4; anything outside that range, including -1 and 255, falls back to
// index 0.
TEST(VersusLanguage, TheIndexCountsFromLanguageTwo) {
    const struct {
        int language, index;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}, {255, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(VsLanguageIndex(c.language), c.index) << "language " << c.language;
}

}  // namespace
