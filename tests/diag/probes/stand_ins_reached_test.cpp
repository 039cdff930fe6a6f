// The list of stand-ins a run reached: the entry hook notes a function of the
// stand-ins' section once, whatever the number of calls, and names it from the
// program's own symbol table; a function outside that section is never noted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diag/probes/stand_ins_reached.h"
#include "seams/weak.h"

extern "C" void __cyg_profile_func_enter(void* function, void* call_site);

// Functions in the stand-ins' section (one for each case that notes it, so
// that the cases pass in any order), one outside it; none is called.
WEAK __attribute__((noinline)) int stand_in_of_this_test(int x) { return x + 1; }
WEAK __attribute__((noinline)) int stand_in_noted_once(int x) { return x + 3; }
__attribute__((noinline)) int plain_function_of_this_test(int x) { return x + 2; }

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

int count_named(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

TEST(StandInsReached, AFunctionOfTheSectionIsNotedOnceByItsName) {
    EXPECT_THAT(stand_ins_reached(), Not(Contains("stand_in_noted_once(int)")));
    for (int i = 0; i < 3; ++i)
        __cyg_profile_func_enter(reinterpret_cast<void*>(&stand_in_noted_once), nullptr);
    EXPECT_EQ(count_named(stand_ins_reached(), "stand_in_noted_once(int)"), 1);
}

TEST(StandInsReached, AFunctionOutsideTheSectionIsNeverNoted) {
    __cyg_profile_func_enter(reinterpret_cast<void*>(&plain_function_of_this_test), nullptr);
    EXPECT_THAT(stand_ins_reached(), Not(Contains("plain_function_of_this_test(int)")));
}

TEST(StandInsReached, TheReportCountsAndNamesEachNotedStandIn) {
    __cyg_profile_func_enter(reinterpret_cast<void*>(&stand_in_of_this_test), nullptr);
    const std::vector<std::string> names = stand_ins_reached();
    testing::internal::CaptureStderr();
    stand_ins_report();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_THAT(text, HasSubstr("[stand-ins] " + std::to_string(names.size()) + " reached\n"));
    EXPECT_THAT(text, HasSubstr("[stand-ins]   stand_in_of_this_test(int)\n"));
    EXPECT_THAT(names, Not(Contains("?")));
}

}  // namespace
