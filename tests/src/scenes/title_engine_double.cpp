// The title engine's entry points as the title scene tests drive them: each
// call is logged, the step answers the results queued for it (0 once they run
// out) and the teardown the chosen resume word.
#include "tests/src/scenes/title_engine_double.h"

#include "src/title/engine_core.h"

namespace title_engine_double {
std::vector<std::string> calls;
std::deque<u32> results;
u32 teardown_resume = 0;
const TitleServiceTable* init_services = nullptr;
u32* init_resume = nullptr;
StepArgs last_step{};

void reset() {
    calls.clear();
    results.clear();
    teardown_resume = 0;
    init_services = nullptr;
    init_resume = nullptr;
    last_step = {};
}
}  // namespace title_engine_double

namespace title::TitleEngine {
using namespace title_engine_double;

u32 Init(const TitleServiceTable* services, u32* resume) {
    calls.push_back("init");
    init_services = services;
    init_resume = resume;
    return 1;
}
u32 Step(s32 x, s32 y, u32 down, u32 w4, u32 keys) {
    calls.push_back("step");
    last_step = {x, y, down, w4, keys};
    if (results.empty()) return 0;
    const u32 r = results.front();
    results.pop_front();
    return r;
}
u32 Render() { return calls.push_back("render"), 1; }
u32 DrawHook() { return calls.push_back("draw hook"), 1; }
u32 Teardown() { return calls.push_back("teardown"), teardown_resume; }
}  // namespace title::TitleEngine
