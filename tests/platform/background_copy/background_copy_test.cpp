// The block copy on the second core: every copy lands whole before the wait
// returns, one after another into the same buffers, and a forked child, which
// has no copy thread, is told to copy itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/background_copy.h"

namespace {

// Checks that a copy handed to another thread is complete once background_copy_wait() returns,
// that a second start first finishes the copy before it, and that a forked child is refused.
// Source and destination belong to the caller and must outlive the wait. The seed shifts the whole
// pattern, so buffers from different rounds do not match.
std::vector<std::uint32_t> pattern(std::size_t words, std::uint32_t seed) {
    std::vector<std::uint32_t> v(words);
    for (std::size_t i = 0; i < words; ++i) v[i] = seed * 2654435761u + static_cast<std::uint32_t>(i);
    return v;
}

TEST(BackgroundCopy, EachCopyIsWholeWhenTheWaitReturns) {
    struct Case {
        const char* name;
        // Counted in four-byte words: 2u << 20 is 2097152 words, or 8388608 bytes.
        std::size_t words;
    } cases[] = {{"one word", 1}, {"a page and a bit", 1025}, {"eight megabytes", 2u << 20}, {"nothing", 0}};
    for (const Case& c : cases) {
        for (std::uint32_t round = 1; round <= 3; ++round) {
            const std::vector<std::uint32_t> src = pattern(c.words, round);
            // The extra word at the end is a guard that must keep its value. It also gives the
            // zero-word case a real destination.
            std::vector<std::uint32_t> dst(c.words + 1, 0xDEADBEEFu);
            ASSERT_TRUE(background_copy_start(dst.data(), src.data(), c.words * 4)) << c.name;
            background_copy_wait();
            EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin())) << c.name << " round " << round;
            EXPECT_EQ(dst[c.words], 0xDEADBEEFu) << c.name << ": the copy ran past its end";
        }
    }
}

TEST(BackgroundCopy, AWaitWithoutACopyReturnsAndAStartWaitsForTheCopyBefore) {
    background_copy_wait();
    const std::vector<std::uint32_t> first = pattern(1u << 20, 7), second = pattern(1u << 20, 8);
    std::vector<std::uint32_t> a(first.size()), b(second.size());
    ASSERT_TRUE(background_copy_start(a.data(), first.data(), first.size() * 4));
    ASSERT_TRUE(background_copy_start(b.data(), second.data(), second.size() * 4));
    // Reading a before any wait is sound only because the second start has already waited for the
    // first copy.
    EXPECT_EQ(a, first) << "the second start did not wait for the first copy";
    background_copy_wait();
    // A second wait finds nothing pending and must return at once.
    background_copy_wait();
    EXPECT_EQ(b, second);
}

TEST(BackgroundCopy, AForkedChildHasNoCopyThreadAndIsToldSo) {
    std::uint32_t word = 0;
    const std::uint32_t one = 1;
    // Without this copy the parent might have no thread yet, and the child would not inherit the
    // state of one that fork() leaves behind.
    ASSERT_TRUE(background_copy_start(&word, &one, 4));  // the parent's thread exists
    background_copy_wait();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::uint32_t w = 5;
        const std::uint32_t nine = 9;
        const bool started = background_copy_start(&w, &nine, 4);
        background_copy_wait();
        // w must still be 5, as a refused start copies nothing. _exit() keeps the child from
        // running the parent's exit handlers and the remaining tests.
        _exit(!started && w == 5 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's start claimed a thread it does not have";
    EXPECT_EQ(word, 1u);
}

}  // namespace
