// The record lists on the program's road, linked as the program built from
// the synthetic set is: a scene run of the minigame menu (scene 5), whose
// icon of position 0 (the demo's launch row 0) starts a scoring game on the
// minigame scene base (scene 361) through the scene registry; the game raises
// its score to 450, then lowers it, and asks for the menu again. Leaving it
// ranks the round's best into its record list, which is the save data's own,
// and the menu's own save step writes the shared record as block 3, which
// carries the ranked value at the list's place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/startup/startup.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_games.h"
#include "src/minigames/framework/mg_records.h"
#include "src/minigames/framework/mg_scores.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

constexpr u16 kScene = 361;
constexpr u32 kPeakFrame = 150, kLeaveFrame = 200, kPeakScore = 3 * kPeakFrame, kLoweredScore = 5;

struct ScoringGame : dScMgBase_c {
    u32 frames;
};

struct Log {
    int constructed = 0, ranked_cleanups = 0;
    u32 score_at_leave = 0, result_at_leave = 0;
} g_log;

s32 behavior(void* self) {
    auto* game = static_cast<ScoringGame*>(self);
    ++game->frames;
    // The score climbs to its peak, then the game lowers it (a penalty, say).
    MgSetScore(game->frames <= kPeakFrame ? 3 * game->frames : kLoweredScore);
    if (game->frames == kLeaveFrame) {
        g_log.score_at_leave = MgGetScore();
        g_log.result_at_leave = MgGetRoundResult();
        Scene::StartSceneFade(5, 0, 0);
    }
    return 1;
}
s32 init(void* self) {
    static_cast<ScoringGame*>(self)->frames = 0;
    return 1;
}
void after_cleanup(void* self, s32 outcome) {
    if (outcome == kOutcomeDone) ++g_log.ranked_cleanups;
    mg_base_seat().get<slot::AfterCleanupResources>()(self, outcome);
}

const MgBaseSeat& seat() {
    static const MgBaseSeat s = [] {
        MgBaseSeat t{};
        mg_base_seat_into(t);
        t.put<slot::InitResources>(&init);
        t.put<slot::Behavior>(&behavior);
        t.put<slot::AfterCleanupResources>(&after_cleanup);
        return t;
    }();
    return s;
}

fBase_c* factory() {
    void* block = Memory::operator_new(sizeof(ScoringGame));
    if (!block) return nullptr;
    auto* game = static_cast<ScoringGame*>(new (block) fBase_c);
    game->Construct(seat());
    ++g_log.constructed;
    return game;
}
void seat_game() {}

}  // namespace

extern "C" const MgGameRow mg_test_game_row = {kScene, &factory, &seat_game};

namespace {

std::vector<u32> list_at(const u8* records, u32 index) {
    std::vector<u32> list(kMgRecordEntries);
    std::memcpy(list.data(), records + index * kMgRecordEntries * 4, kMgRecordEntries * 4);
    return list;
}

TEST(MinigameRecordsRoad, TheRoundsBestIsRankedIntoTheSaveDatasRecordList) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        place_demo_cartridge(dir);
        checks.expect(chdir(dir.path().c_str()) == 0, "the run's own folder");
        use_demo_folder_in_process(dir);
        env_set("VORNAX_NO_PLAYLOG", "1");
        env_set("VORNAX_SCENE", "5");
        env_set("VORNAX_SCENE_FRAMES", "480");
        env_set("VORNAX_TOUCH_PROBE", "60-63:80:50");  // the menu's icon of position 0
        env_unset("DISPLAY");
        env_unset("WAYLAND_DISPLAY");
        StderrCapture err;
        const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
        const std::string text = err.text();
        checks.eq(code, 0, "the scene run ends on its frame budget");

        checks.eq(g_log.constructed, 1, "the registry made the game once");
        checks.eq(g_log.score_at_leave, kLoweredScore, "SCORE was lowered after the peak");
        checks.eq(g_log.result_at_leave, kPeakScore, "the round keeps its best");
        checks.eq(g_log.ranked_cleanups, 1, "the completed cleanup ranked the round");
        checks.eq(scene_state().pendingId, kNoPendingScene, "the menu is the scene at the end");
        checks.expect(mg_current_minigame() == nullptr, "no current minigame is left");

        // The game's record index is byte 1 of its spawn parameter: 0 here.
        const std::vector<u32> expect = {kPeakScore, 0, 0, 0, 0};
        checks.expect(list_at(data_0209caf4(), 0) == expect, "the ranked best is entry 0 of the save data's list");
        // The menu found the list changed and wrote block 3 itself.
        checks.eq(static_cast<int>(mg_records_changed()), 0, "the menu saved the changed lists");
        static u8 block[kSaveExtraRecordSize];
        const s32 read = run_on_low_stack(
            1ul << 20, [](void*) { return save_block_read(block, kSaveExtraRecordSize, kSaveExtraSlot); }, nullptr);
        checks.eq(read, kSaveBlockOk, "block 3 reads back");
        const u32 table_at = static_cast<u32>(data_0209caf4() - data_0209cae4());
        checks.expect(list_at(block + table_at, 0) == expect, "block 3 holds the ranked record");

        // A scene run of the menu registered its summary; the lines as the
        // exit prints them. The menu's table left its seven own words raw
        // for its seats, so no shape line.
        checks.expect(SceneUnit<dScMiniGm_c_scene_row>::exit_report_registered(), "the summary is registered for the exit");
        checks.eq(text.find("[mgm] VTABLE SHAPE"), std::string::npos, "no shape line");
        StdoutCapture out;
        mg_menu_exit_summary();
        const MgMenuSlotCounts& c = mg_menu_slot_counts();
        const std::string want =
            "[mgm] slots entered: init 2 clean 1 beh " + std::to_string(c.behavior) + " render " +
            std::to_string(c.render) + " pdes " + std::to_string(c.pending_destroy) + " d2 1 d0 0\n"
            "[mgm] selection: data_0208a174 = 0 (-1 = nothing picked), row base data_0208a170 = 0, launch latch "
            "data_0209b2fc = 0, picked scene id = 361\n"
            "[mgm] pending scene id data_02092664 = 391 (the scene the menu asked Scene::SetSceneToSpawn for)\n";
        checks.eq(out.text(), want, "the summary");
    });
}

}  // namespace
