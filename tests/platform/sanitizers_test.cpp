// The one test of which sanitizers a unit is built under agrees with the
// run-time libraries the program really carries: a guard that tests the wrong
// macro compiles its sanitizer part out without a word.
#include <gtest/gtest.h>

#include "platform/sanitizers.h"

// Each run-time library's start-up entry; null when the library is not linked.
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

namespace {

TEST(Sanitizers, TheUnitsKnowWhichRuntimeTheyRunUnder) {
    EXPECT_EQ(VORNAX_ASAN == 1, &__asan_init != nullptr);
    EXPECT_EQ(VORNAX_TSAN == 1, &__tsan_init != nullptr);
}

}  // namespace
