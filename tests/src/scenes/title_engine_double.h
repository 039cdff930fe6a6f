// The title engine double of the title scene tests (its entry points are
// defined in title_engine_double.cpp and take the place of the engine's in
// this program).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "hosting/types.h"

namespace title {
struct TitleServiceTable;
}

namespace title_engine_double {
using title::TitleServiceTable;
struct StepArgs {
    s32 x, y;
    u32 down, w4, keys;
};
extern std::vector<std::string> calls;
extern std::deque<u32> results;
extern u32 teardown_resume;
extern const TitleServiceTable* init_services;
extern u32* init_resume;
extern StepArgs last_step;
void reset();
}  // namespace title_engine_double
