// The title engine driven as the title scene drives it, by scripted touches
// and keys: the way from the title through the file select into a file, the
// exit codes and when they come back, the file select's copy and erase, the
// damaged-data notice, the soft reset's start and the faces across scenes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "qvo/backup/save_blocks.h"
#include "src/scenes/file_select.h"
#include "src/title/drawing_toy.h"
#include "src/title/effect_fader.h"
#include "src/title/msg_window.h"
#include "tests/src/title/engine/engine_fixture.h"

namespace {

using engine_fixture::EngineRun;
using title::MsgWindow::Message;

struct TitleRun : EngineRun {
    // The title's idle with its buttons ready.
    void to_title_idle() {
        ASSERT_TRUE(run_until([&] { return screen() == 0 && top() == 0 && item_ready(0); }))
            << "screen " << screen() << " top " << top();
    }
    // The file select's main page with the file buttons ready.
    void to_file_select() {
        to_title_idle();
        tap_item(0);
        ASSERT_TRUE(run_until([&] { return e->exit_code == 9; }, 60)) << "the press ends with the menu choice";
        ASSERT_TRUE(run_until([&] { return screen() == 5 && top() == 0 && item_ready(16) && item_ready(18); }))
            << "screen " << screen() << " top " << top();
        EXPECT_EQ(e->exit_code, 0u);
    }
    void to_page(u32 item, s32 state) {
        tap_item(item);
        ASSERT_TRUE(run_until([&] { return top() == state && item_ready(14) && item_ready(15); }))
            << "top " << top();
    }
    bool window_idle() { return !title::MsgWindow::IsBusy(); }
};

TEST_F(TitleRun, TitleThenFileSelectThenFileTwoEndsWithFiveOnlyAfterTheFade) {
    start();
    to_file_select();
    tap_item(16);
    ASSERT_TRUE(run_until([&] { return e->exit_code == 5; }, 60))
        << "top " << top() << " state " << e->items[16]->motion->State() << " first "
        << e->first_file << " code " << e->exit_code;
    u32 result = 0, frames = 0;
    while (result == 0 && frames < 300) {
        result = frame();
        ++frames;
        if (result == 0) EXPECT_EQ(e->exit_flag, 0u);
    }
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(e->exit_flag, 1u);
    EXPECT_EQ(top(), 12);
    EXPECT_GT(frames, 30u) << "the file select fades out before it reports";
}

TEST_F(TitleRun, ExitCodeOneComesBackAtOnce) {
    start();
    to_title_idle();
    title::func_ov007_020aec94(1);
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(e->exit_flag, 0u);
}

TEST_F(TitleRun, BackFromTheMainPageReturnsToTheTitle) {
    start();
    to_file_select();
    tap_item(20);
    bool titled = false;
    for (u32 i = 0; i < 300 && !titled; ++i) {
        ASSERT_EQ(frame(), 0u) << "frame " << i;
        titled = screen() == 0;
    }
    ASSERT_TRUE(titled);
    EXPECT_EQ(e->exit_flag, 0u);
    EXPECT_EQ(top(), 5) << "the title comes back from a sub-screen";
    EXPECT_EQ(e->layout_request, 0u) << "the transition's end asked for layout 1 and the hook applied it";
}

// The copy page: a source, a target and what the file select does.
struct CopyCase {
    const char* name;
    std::vector<u32> written;  // files written before the run
    std::vector<u32> taps;     // file buttons tapped (0-2) in order
    bool fail;                 // the copy's write fails
    s32 top;                   // the top state after the taps
    u32 message;               // the message shown (0: none)
    std::vector<u8> commands;  // copy and erase commands sent
    s32 first;                 // the first chosen file after the taps
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

struct CopyTable : TitleRun, ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTable, Case) {
    const CopyCase& c = GetParam();
    for (u32 f : c.written) write_file(f);
    start();
    to_file_select();
    to_page(18, 7);
    for (u32 f : c.taps) {
        if (c.fail) engine_fixture::fail_next_copy();
        ASSERT_TRUE(run_until([&] { return window_idle() && item_ready(14 + f); }, 200)) << "file " << f;
        tap_item(14 + f);
        for (u32 i = 0; i < 150; ++i) frame();
    }
    EXPECT_EQ(top(), c.top);
    EXPECT_EQ(title::MsgWindow::IsBusy() ? Message() : 0u, c.message);
    EXPECT_EQ(engine_fixture::commands_sent(), c.commands);
    EXPECT_EQ(e->first_file, c.first);
}

INSTANTIATE_TEST_SUITE_P(
    FileSelect, CopyTable,
    ::testing::Values(
        // An unwritten source: "no data" and the copy page stays.
        CopyCase{"UnwrittenSource", {}, {0}, false, 7, 0, {}, -1},
        // An unwritten target copies at once, with no question.
        CopyCase{"UnwrittenTarget", {0}, {0, 1}, false, 7, 0, {11}, -1},
        // The source again as the target deselects it.
        CopyCase{"SourceAgainDeselects", {0}, {0, 0}, false, 7, 0, {}, -1},
        // A failed write shows the failure message for file 1 and waits.
        CopyCase{"FailedWriteWaits", {0}, {0, 1}, true, 8, 7, {11}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleRun, AnUnwrittenSourceShowsNoDataWhileTheCopyPageStays) {
    start();
    to_file_select();
    to_page(18, 7);
    tap_item(14);
    ASSERT_TRUE(run_until([&] { return Message() == 3; }, 60));
    EXPECT_EQ(top(), 7);
    EXPECT_EQ(e->first_file, -1);
}

TEST_F(TitleRun, AWrittenTargetAsksFirst) {
    write_file(0);
    write_file(1);
    start();
    to_file_select();
    to_page(18, 7);
    tap_item(14);
    ASSERT_TRUE(run_until([&] { return e->first_file == 0 && item_ready(15); }, 100));
    tap_item(15);
    ASSERT_TRUE(run_until([&] { return Message() == 9; }, 60));
    EXPECT_EQ(top(), 7);
    EXPECT_TRUE(engine_fixture::commands_sent().empty());
}

TEST_F(TitleRun, ErasingAnUnwrittenFileShowsNoDataAndErasesNothing) {
    start();
    to_file_select();
    to_page(19, 9);
    tap_item(15);
    ASSERT_TRUE(run_until([&] { return Message() == 3; }, 60));
    for (u32 i = 0; i < 60; ++i) frame();
    EXPECT_EQ(top(), 9);
    EXPECT_EQ(e->first_file, -1);
    EXPECT_TRUE(engine_fixture::commands_sent().empty());
}

// The menu choice: the top state asked for and the notice by the damaged flags.
struct ChoiceCase {
    u32 choice;
    u8 files_damaged, shared_damaged;
    s16 top;
    u8 notice;
};

TEST_F(TitleRun, TheMenuChoiceAsksItsTopState) {
    static const ChoiceCase kCases[] = {
        {9, 0, 0, 6, 1}, {9, 1, 0, 9, 1}, {9, 0, 1, 9, 1}, {7, 1, 0, 6, 2}, {7, 0, 1, 9, 2},
        {3, 1, 1, 11, 0}, {5, 0, 0, 11, 0}, {6, 1, 1, 6, 0}, {8, 0, 0, 6, 0},
    };
    start();
    frame();
    for (const ChoiceCase& c : kCases) {
        e->menu->files_damaged = c.files_damaged;
        e->menu->shared_damaged = c.shared_damaged;
        e->menu->notice = 0;
        title::func_ov007_020aec94(c.choice);
        EXPECT_EQ(e->top->requested, c.top) << "choice " << c.choice;
        EXPECT_EQ(e->menu->notice, c.notice) << "choice " << c.choice;
        EXPECT_EQ(e->exit_code, c.choice);
        e->top->requested = -1;
    }
}

// A press on a save file, by the top state it comes in.
TEST_F(TitleRun, AFilePressActsByTheTopState) {
    struct Case {
        s16 top;
        s32 first_before;
        u32 file;
        s32 first, second;
        u32 exit_code;
    };
    static const Case kCases[] = {
        {0, -1, 1, -1, -1, 4},  // start file 1
        {2, 0, 2, 0, 2, 0},     // the record view's other file
        {3, -1, 2, 2, -1, 0},   // the record view's file
        {7, -1, 1, 1, -1, 0},   // the copy's source
        {7, 1, 1, -1, -1, 0},   // the source again: deselected
        {7, 1, 2, 1, 2, 0},     // the copy's target
        {9, -1, 0, 0, -1, 0},   // the file to erase
        {9, 2, 0, 2, -1, 0},    // a second file is not taken
        {5, -1, 0, -1, -1, 0},  // nothing in other states
        {0, -1, 3, -1, -1, 0},  // a file past the three
    };
    start();
    frame();
    for (const Case& c : kCases) {
        e->top->current = c.top;
        e->first_file = c.first_before;
        e->second_file = -1;
        e->exit_code = 0;
        title::func_ov007_020b6134(c.file);
        EXPECT_EQ(e->first_file, c.first) << "top " << c.top << " file " << c.file;
        EXPECT_EQ(e->second_file, c.second) << "top " << c.top << " file " << c.file;
        EXPECT_EQ(e->exit_code, c.exit_code) << "top " << c.top << " file " << c.file;
    }
}

TEST_F(TitleRun, DamagedDataShowsTheNoticeOnceThenTheFileSelectOpens) {
    start();
    to_title_idle();
    e->menu->files_damaged = 1;
    e->menu->shared_damaged = 1;
    tap_item(0);
    ASSERT_TRUE(run_until([&] { return top() == 9; }, 60));
    ASSERT_TRUE(run_until([&] { return title::MsgWindow::IsShown(); }, 200));
    EXPECT_EQ(Message(), 1u);
    frame(title::Keys::kA);
    frame();
    EXPECT_EQ(e->menu->files_damaged, 0) << "command 22 reset the unwritten files";
    EXPECT_EQ(e->menu->shared_damaged, 0) << "command 23 rewrote the shared record";
    ASSERT_TRUE(run_until([&] { return screen() == 5; }, 300));
    EXPECT_EQ(top(), 0);
}

TEST_F(TitleRun, ADamagedFileOnTheSaveMemoryAsksForTheNoticeAndTheRepairOpensTheFileSelect) {
    write_file(1);
    // Damage the first copy's payload and wipe the second copy's magic.
    std::vector<u8> chip = save_bytes();
    ASSERT_GT(chip.size(), 2 * 128u);
    chip[128 + kSaveBlockHeader + 5] ^= 0xFF;
    const std::size_t half = chip.size() / 2;
    std::memset(chip.data() + half + 128, 0xFF, kSaveBlockHeader);
    put_save(chip);
    restart();
    start();
    frame();
    EXPECT_EQ(e->menu->files_damaged, 1) << "the title's first entry read the records";
    EXPECT_EQ(e->menu->shared_damaged, 0);
    to_title_idle();
    tap_item(0);
    ASSERT_TRUE(run_until([&] { return top() == 9; }, 60));
    ASSERT_TRUE(run_until([&] { return title::MsgWindow::IsShown(); }, 200));
    EXPECT_EQ(Message(), 1u);
    frame(title::Keys::kA);
    EXPECT_EQ(e->menu->files_damaged, 0) << "command 22 reset the unwritten files";
    ASSERT_TRUE(run_until([&] { return screen() == 5; }, 300));
    EXPECT_EQ(top(), 0);
}

TEST_F(TitleRun, AfterASoftResetTheTitleStartsAtItsReveal) {
    file_select_summary().sceneState = 1;
    start();
    title::TitleEngine::Step(0, 0, 0, 0, 0);
    EXPECT_EQ(top(), 10);
    ASSERT_NE(title::Transition::Get(), nullptr);
    EXPECT_EQ(title::Transition::Get()->preset, 3u);
    EXPECT_EQ(title::Transition::Get()->flags, 10u);
}

TEST_F(TitleRun, AFreshSceneStartsWithTheOpening) {
    start();
    frame();
    EXPECT_EQ(top(), 11);
    EXPECT_EQ(page(), 0);
}

TEST_F(TitleRun, TheTeardownGivesEveryBlockBack) {
    const u32 before = FrontEndLargestFree();
    start();
    to_file_select();
    for (u32 i = 0; i < 30; ++i) frame();
    EXPECT_LT(FrontEndLargestFree(), before);
    finish();
    // The records array is the title scene's, freed at its cleanup.
    FileSelect::FreeRecords();
    EXPECT_EQ(FrontEndLargestFree(), before);
}

TEST_F(TitleRun, TwoFreshScenesShowFaceZeroThenFaceOneAndKeepTheVariants) {
    start(0b10110);
    frame();
    EXPECT_EQ(e->face.index, 0u);
    EXPECT_EQ(e->face.variants[0], 3);
    EXPECT_EQ(e->face.variants[1], 2);
    const u32 word = finish();
    EXPECT_EQ(word, 0b10111u);
    start(word);
    frame();
    EXPECT_EQ(e->face.index, 1u);
    EXPECT_EQ(finish(), 0b10110u);
}

TEST_F(TitleRun, ATouchOnNoButtonLeavesForTheToyOnlyOnceItemSevenIsShown) {
    start();
    to_title_idle();
    // The options panel and back: on its way back item 7 grows again while
    // the title idles.
    ASSERT_TRUE(run_until([&] { return item_ready(7); }));
    tap_item(7);
    ASSERT_TRUE(run_until([&] { return top() == 8 && item_ready(8); }, 120)) << "top " << top();
    tap_item(8);
    ASSERT_TRUE(run_until([&] { return top() == 0; }, 60));
    frame();
    ASSERT_LT(e->items[7]->motion->scale, 4096);
    frame(0, true, 250, 180);
    frame();
    EXPECT_EQ(top(), 0) << "item 7 is not fully shown yet";
    ASSERT_TRUE(run_until([&] { return item_ready(7); }));
    frame(0, true, 250, 180);
    frame();
    EXPECT_EQ(top(), 4);
    EXPECT_EQ(e->left_by_touch, 1u);
}

TEST_F(TitleRun, BLeavesForTheToyByButton) {
    start();
    to_title_idle();
    ASSERT_TRUE(run_until([&] { return item_ready(7); }));
    frame(title::Keys::kB);
    frame();
    EXPECT_EQ(top(), 4);
    EXPECT_EQ(e->left_by_touch, 0u);
}

// The toy entered by touch replays the face's next prepared drawing: the
// variant it advanced goes out with the resume word and the next scene starts
// from it, and the toy is unloaded with the engine.
TEST_F(TitleRun, TheToyByTouchAdvancesTheVariantThatTheNextSceneKeeps) {
    start();
    to_title_idle();
    ASSERT_EQ(e->face.index, 0u);
    ASSERT_EQ(e->face.variants[0], 0);
    ASSERT_TRUE(run_until([&] { return item_ready(7); }));
    frame(0, true, 250, 180);
    frame();
    ASSERT_EQ(top(), 4);
    ASSERT_TRUE(run_until([&] { return title::DrawingToy::Get() != nullptr; }, 300))
        << "screen " << screen() << " top " << top();
    EXPECT_EQ(title::DrawingToy::Locked(), false) << "by touch: the prepared drawing replays";
    EXPECT_EQ(e->face.variants[0], 1);
    EXPECT_EQ(e->face.variants[1], 0);
    ASSERT_TRUE(run_until([&] { return screen() == 2; }, 300)) << "screen " << screen() << " top " << top();

    const u32 word = finish();
    EXPECT_EQ(title::DrawingToy::Get(), nullptr) << "the teardown unloads the toy";
    EXPECT_EQ(word >> 1 & 3, 1u);
    start(word);
    frame();
    EXPECT_EQ(e->face.index, 1u);
    EXPECT_EQ(e->face.variants[0], 1);
    EXPECT_EQ(finish() >> 1 & 3, 1u);
}

}  // namespace

// The zoom-out (top state 3) eases the face away over 60 frames: each
// 20.12 product is rounded to the nearest step, so these frames stand one step
// below what a truncated product gives.
TEST_F(TitleRun, TheZoomOutRoundsItsProducts) {
    struct Want {
        u32 frame;
        fx32 zoom;
    } const kWant[] = {{0, 4096}, {7, 4095}, {15, 4080}, {30, 3840}, {45, 2800}, {59, 269}, {60, 0}};
    start();
    to_title_idle();
    e->face.index = 0;
    e->top->requested = 3;
    std::map<u32, fx32> seen;
    for (u32 i = 0; i < 70 && seen.size() < 62; ++i) {
        frame();
        if (top() == 3 && e->top->frames <= 61) seen[e->top->frames] = e->face.zoom;
    }
    for (const Want& w : kWant) {
        ASSERT_TRUE(seen.count(w.frame)) << "frame " << w.frame;
        EXPECT_EQ(seen[w.frame], w.zoom) << "frame " << w.frame;
    }
}
