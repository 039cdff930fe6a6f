// The game's own per-frame parts on the demo course: the program's start-up
// plays level 1 from a demo folder (bench/support/demo_course.h) for a few
// frames, and then each benchmark times one part on the state the level left:
//
//   BM_PlayerStep            the Player's behaviour through its behaviour
//                            slot's host body (state, surface response with the
//                            course's collision world, mod hooks)
//   BM_HudAndMinimapRender   the HUD's and the minimap's render of one frame,
//                            the level's own processes
//   BM_HudAndMinimapFrame    the same with both processes' behaviour first
//   BM_PrinterLine           the message printer's layout and flush of the
//                            first line of the cartridge's message 0, in the
//                            language's own bank
//
// Environment:
//   VORNAX_BENCH_DEMO    the demo folder (required; scripts/demo-folder)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/demo_course.h"
#include "hosting/seats/player_services.h"
#include "src/framework/process_list.h"
#include "src/player/player_table.h"
#include "src/hud/hud.h"
#include "src/hud/minimap.h"
#include "src/message/text_box_printer.h"
#include "src/player/player.h"
#include "src/twod/twod_game.h"

namespace {

constexpr int kCourseFrames = 60;

bool on_course(benchmark::State& state) {
    std::string why;
    if (bench_demo_course(kCourseFrames, &why)) return true;
    state.SkipWithError(why.c_str());
    return false;
}

// The level's process of a class, from the scene tree (bounded).
fBase_c* process_of(u16 profile) {
    const ProcessTree* tree = ProcessManager::SceneTree();
    int left = 4096;
    for (const ProcessTreeNode* n = tree ? tree->root.get() : nullptr; n && left > 0; n = ProcessTree::Next(n), --left)
        if (fBase_c* owner = n->owner.get(); owner && owner->profileId == profile) return owner;
    return nullptr;
}

void BM_PlayerStep(benchmark::State& state) {
    if (!on_course(state)) return;
    auto* player = static_cast<Player*>(game_player_actor(0));
    if (!player) {
        state.SkipWithError("the course has no Player");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(player_behavior_host(player));
}
BENCHMARK(BM_PlayerStep)->Unit(benchmark::kMicrosecond);

template <bool kBehaviour> void hud_and_minimap(benchmark::State& state) {
    if (!on_course(state)) return;
    auto* hud = static_cast<HudProcess*>(process_of(kHudClassId));
    auto* map = static_cast<MinimapProcess*>(process_of(kMinimapClassId));
    if (!hud || !map) {
        state.SkipWithError(!hud ? "the course has no HUD process" : "the course has no minimap process");
        return;
    }
    for (auto _ : state) {
        OAM::HideAll();
        if (kBehaviour) {
            Hud::Behavior(hud);
            Minimap::Behavior(map);
        }
        Hud::RenderHosted(hud);
        Minimap::RenderHosted(map);
        benchmark::DoNotOptimize(oam_list(0).count + oam_list(1).count);
    }
    state.counters["top"] = oam_list(0).count;
    state.counters["bottom"] = oam_list(1).count;
}
void BM_HudAndMinimapRender(benchmark::State& state) { hud_and_minimap<false>(state); }
void BM_HudAndMinimapFrame(benchmark::State& state) { hud_and_minimap<true>(state); }
BENCHMARK(BM_HudAndMinimapRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudAndMinimapFrame)->Unit(benchmark::kMicrosecond);

void BM_PrinterLine(benchmark::State& state) {
    if (!on_course(state)) return;
    TextBox::SelectBank();
    for (auto _ : state) {
        TextBox::SetMessage(0);
        TextBox::ResetState();
        printer_words().subTarget = 1;
        TextBox::LayoutLine();
        benchmark::DoNotOptimize(TextBox::FlushLine(32));
    }
    state.counters["glyphs"] = printer_words().glyphCount;
}
BENCHMARK(BM_PrinterLine)->Unit(benchmark::kMicrosecond);

}  // namespace
