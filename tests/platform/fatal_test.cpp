// The fatal stop: one line beginning "FATAL: " and ending the line, whether the
// caller wrote the prefix and the line end or not, then abort.
#include <gtest/gtest.h>

#include "platform/fatal.h"

namespace {

TEST(Fatal, OneLineWithThePrefixAndTheLineEndExactlyOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(fatal("slot %d trap", 13), "(^|\n)FATAL: slot 13 trap\n");
    EXPECT_DEATH(fatal("FATAL: slot %d trap\n", 14), "(^|\n)FATAL: slot 14 trap\n");
    EXPECT_DEATH(fatal("FATAL: slot %d trap", 15), "(^|\n)FATAL: slot 15 trap\n");
    EXPECT_DEATH(fatal("slot %d trap\n", 16), "(^|\n)FATAL: slot 16 trap\n");
    EXPECT_DEATH(fatal("FATAL:%s", "x"), "(^|\n)FATAL: FATAL:x\n");
}

}  // namespace
