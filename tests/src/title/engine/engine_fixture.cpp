// The title engine's run over the real service table and save memory.
#include "tests/src/title/engine/engine_fixture.h"

#include <cstring>

#include "qvo/backup/save_blocks.h"
#include "qvo/io/io.h"
#include "src/files/shared_file.h"
#include "src/save/save_data.h"
#include "src/scenes/file_select.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/input_history.h"
#include "src/title/title_display_services.h"
#include "src/title/title_screen_services.h"
#include "tests/support/game_heap.h"

namespace engine_fixture {

namespace {

constexpr u32 kHeapBytes = 4u << 20;

struct Tables {
    title::ItemLayoutRow layouts[24];
    title::ItemTableRow items[24];
    title::ItemGraphic graphics[1];
    fx32 depths[1];
    title::TouchItemTables view;
    u16 ids[13];
    u16 close_times[13];
    u8 rows[13 * 6];
    title::MessageWindowTables window;
};
Tables& tables() {
    static Tables t;
    return t;
}

// Layout types: the title's buttons 0-2 slide in, the toy's item 7 grows,
// items 8-13 are the options panel's, items 14-21 the file select's and
// 22-23 the answers.
u16 layout_type(u32 k) {
    if (k <= 2) return 0;
    if (k <= 6) return 2;
    if (k == 7) return 6;
    if (k <= 13) return 7;
    if (k <= 21) return 3;
    return 5;
}

void reset_tables() {
    Tables& t = tables();
    t = Tables{};
    for (u32 k = 0; k < 24; ++k) {
        t.layouts[k] = {layout_type(k), item_x(k), item_y(k), 0, -100};
        t.items[k] = {0, 0, 1, 0, 0};
    }
    t.graphics[0] = {20, 20, 0, 0, {-10, -10, 10, 10}};
    t.depths[0] = -4096 * 64;
    t.view.layouts = t.layouts;
    t.view.items = t.items;
    t.view.graphics = t.graphics;
    t.view.graphic_count = 1;
    t.view.depths = t.depths;
    t.view.depth_count = 1;
    for (u32 n = 0; n < 13; ++n) t.ids[n] = static_cast<u16>(100 + n);
    // Notices close on their own; failures and questions wait.
    static constexpr u16 kClose[13] = {0, 0, 0, 20, 20, 20, 0, 0, 0, 0, 20, 20, 0};
    std::memcpy(t.close_times, kClose, sizeof kClose);
    t.window = {t.ids, t.close_times, t.rows};
}

bool g_fail_copy = false;

u8 system_command(u8 command) {
    if (command >= 8 && command <= 16) commands_sent().push_back(command);
    if (command >= 11 && command <= 16 && g_fail_copy) {
        g_fail_copy = false;
        return 1;
    }
    // The save work passes its locals' addresses to the card driver: a low stack.
    return static_cast<u8>(on_low_stack([command] { return FileSelect::SystemCommand(command); }));
}

std::vector<void*>& synthetic_blocks() {
    static std::vector<void*> v;
    return v;
}
void* load_file(u32 id) {
    auto it = synthetic_files().find(id);
    // The test's game data holds only these files.
    if (it == synthetic_files().end()) return nullptr;
    void* block = FrontEndAlloc(static_cast<u32>(it->second.size()));
    if (!block) return nullptr;
    std::memcpy(block, it->second.data(), it->second.size());
    file_extent_note(block, static_cast<u32>(it->second.size()));
    synthetic_blocks().push_back(block);
    return block;
}
void free_file(void* block) {
    auto& v = synthetic_blocks();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it != block) continue;
        v.erase(it);
        file_extent_forget(block);
        FrontEndFree(block);
        return;
    }
    FreeFileStub(block);
}

title::TitleServiceTable& services() {
    static title::TitleServiceTable s;
    s = {FrontEndAlloc, FrontEndFree, FrontEndLargestFree, load_file, free_file, system_command};
    return s;
}

}  // namespace

std::map<u32, std::vector<u8>>& synthetic_files() {
    static std::map<u32, std::vector<u8>> files;
    return files;
}

std::vector<u8>& commands_sent() {
    static std::vector<u8> v;
    return v;
}
void fail_next_copy() { g_fail_copy = true; }

void EngineRun::SetUp() {
    // The console's ranges first: the save memory's shared block lies inside them.
    ASSERT_TRUE(io_init());
    SaveTest::SetUp();
    ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    title::Engine::ResetHooks();
    for (s32 i = 0; i < title::Engine::kFlagCount; ++i) title::Engine::ClearFlag(i);
    std::memset(FileSelect::CurrentRecord(), 0, kFileRecordBytes + kSharedRecordBytes + 1);
    file_select_summary() = {};
    file_select_pending_music() = {-1, 0};
    power_option_byte() = 0;
    commands_sent().clear();
    synthetic_files().clear();
    g_fail_copy = false;
    reset_tables();
}

void EngineRun::TearDown() {
    if (e) finish();
    FileSelect::FreeRecords();
    title::Engine::ResetHooks();
    game_heap::uninstall();
    SaveTest::TearDown();
}

void EngineRun::start(u32 resume) {
    file_select_summary().resume = resume;
    ASSERT_EQ(on_low_stack([] { return title::TitleEngine::Init(&services(), &file_select_summary().resume); }), 1);
    e = title::title_engine();
    ASSERT_NE(e, nullptr);
    frames_run = 0;
}

u32 EngineRun::finish() {
    const u32 word = title::TitleEngine::Teardown();
    file_select_summary().resume = word;
    e = nullptr;
    return word;
}

u32 EngineRun::frame(u16 keys, bool down, s32 x, s32 y) {
    const u32 result = title::TitleEngine::Step(x, y, down ? 1u : 0u, 0, keys);
    title::TitleEngine::Render();
    title::TitleEngine::DrawHook();
    ++frames_run;
    return result;
}

u32 EngineRun::tap_item(u32 k) {
    const title::Billboard* b = e->items[k]->billboard;
    const s32 x = b->x >> 12, y = b->y >> 12;
    const u32 r = frame(0, true, x, y);
    return r ? r : frame();
}

bool EngineRun::run_until(const std::function<bool()>& done, u32 limit) {
    for (u32 i = 0; i < limit; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

s32 EngineRun::screen() const { return e && e->screen ? e->screen->current : -1; }
s32 EngineRun::top() const { return e && e->top ? e->top->current : -1; }
s32 EngineRun::page() const { return e && e->page ? e->page->current : -1; }

bool EngineRun::item_ready(u32 k) const {
    const title::TouchItem* item = e->items[k];
    return item && title::TouchItem::Pressable(item) && !title::Engine::GetFlag(0);
}

void EngineRun::write_file(u32 f) {
    LowBuffer r(kFileRecordBytes);
    SaveData::Reset(r.data());
    r.data()[20] = 3;
    r.data()[4] |= 1;
    ASSERT_EQ(on_low_stack([&] { return save_block_write(r.data(), kFileRecordBytes, f); }), kSaveBlockOk);
    on_low_stack([] { return FileSelect::SystemCommand(20); });
}

}  // namespace engine_fixture

// The test program's cartridge tables.
const title::TouchItemTables* title::title_touch_item_tables() { return &engine_fixture::tables().view; }
const title::MessageWindowTables* title::title_message_window_tables() { return &engine_fixture::tables().window; }
const u8* title::title_copy_commands() { return engine_fixture::kCopy; }
