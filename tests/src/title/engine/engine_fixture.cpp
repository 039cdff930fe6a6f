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
#include "tests/src/title/engine/engine_tables.h"
#include "tests/support/game_heap.h"

namespace engine_fixture {

namespace {

// Runs the title engine for tests on the front end's allocator, with files and command results the
// tests control. The service table given to the engine's init sends file loads to copies of the
// synthetic files, and commands through a filter that logs some of them and can fail one. SetUp
// clears the state that outlives an engine; a test then writes save files, calls start, steps with
// frame or its helpers, and may finish and start again. TearDown ends a running engine before its
// heap goes.
bool g_fail_copy = false;

u8 system_command(u8 command) {
    // Logged before the failure check, so a copy made to fail still shows up in commands_sent.
    if (command >= 8 && command <= 16) commands_sent().push_back(command);
    // One shot: the first command from 11 to 16 uses the flag up and never reaches the file
    // select. Commands 8 to 10 are logged but leave it armed.
    if (command >= 11 && command <= 16 && g_fail_copy) {
        g_fail_copy = false;
        return 1;
    }
    // The save work passes its locals' addresses to the card driver: a low stack.
    return static_cast<u8>(on_low_stack([command] { return FileSelect::SystemCommand(command); }));
}

// The blocks load_file handed out and free_file has not yet taken back; this is how free_file
// tells them from others.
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
    // A copy, so writes by the engine to its block leave the test's file intact for the next load.
    std::memcpy(block, it->second.data(), it->second.size());
    file_extent_note(block, static_cast<u32>(it->second.size()));
    synthetic_blocks().push_back(block);
    return block;
}
void free_file(void* block) {
    auto& v = synthetic_blocks();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it != block) continue;
        // Erasing invalidates the iterator, so the function must return from here and not go on
        // with the loop.
        v.erase(it);
        file_extent_forget(block);
        FrontEndFree(block);
        return;
    }
    FreeFileStub(block);
}

title::TitleServiceTable& services() {
    static title::TitleServiceTable s;
    // Static storage keeps the table's address valid after this returns, for as long as an engine
    // uses it.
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
    ASSERT_NE(game_heap::install(game_heap::region<kEngineHeapBytes>(), kEngineHeapBytes), nullptr);
    title::Engine::ResetHooks();
    for (s32 i = 0; i < title::Engine::kFlagCount; ++i) title::Engine::ClearFlag(i);
    // One run of bytes from the current file record through the shared record and one byte more,
    // so it relies on their lying back to back.
    std::memset(FileSelect::CurrentRecord(), 0, kFileRecordBytes + kSharedRecordBytes + 1);
    file_select_summary() = {};
    file_select_pending_music() = {-1, 0};
    power_option_byte() = 0;
    commands_sent().clear();
    synthetic_files().clear();
    g_fail_copy = false;
    reset_engine_tables();
}

// The engine and the records give their blocks back while the game heap is still installed, so
// uninstalling it comes after both.
void EngineRun::TearDown() {
    if (e) finish();
    FileSelect::FreeRecords();
    title::Engine::ResetHooks();
    game_heap::uninstall();
    SaveTest::TearDown();
}

void EngineRun::start(u32 resume) {
    // Init gets a pointer to the summary's word, so the word must be in place first.
    file_select_summary().resume = resume;
    ASSERT_EQ(on_low_stack([] { return title::TitleEngine::Init(&services(), &file_select_summary().resume); }), 1);
    e = title::title_engine();
    ASSERT_NE(e, nullptr);
    frames_run = 0;
}

u32 EngineRun::finish() {
    const u32 word = title::TitleEngine::Teardown();
    // The next start overwrites this with its argument, so a test that carries the word on must
    // pass the returned value.
    file_select_summary().resume = word;
    e = nullptr;
    return word;
}

u32 EngineRun::frame(u16 keys, bool down, s32 x, s32 y) {
    const u32 result = title::TitleEngine::Step(x, y, down ? 1u : 0u, 0, keys);
    // Rendered and hooked even when the step reports an exit code, so the frame is complete before
    // the caller sees it.
    title::TitleEngine::Render();
    title::TitleEngine::DrawHook();
    ++frames_run;
    return result;
}

u32 EngineRun::tap_item(u32 k) {
    const title::Billboard* b = e->items[k]->billboard;
    // Positions are 20.12 fixed point: 100 << 12 becomes pixel 100.
    const s32 x = b->x >> 12, y = b->y >> 12;
    const u32 r = frame(0, true, x, y);
    // If the touch already ends the scene, its code is returned and no release frame runs.
    return r ? r : frame();
}

// Tests before each frame, so a condition that already holds costs none, and once more after the
// last. Step results are dropped here; a test that needs the exit code calls frame itself.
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

// Needs a started engine, since e is not checked; an empty item slot counts as not ready.
bool EngineRun::item_ready(u32 k) const {
    const title::TouchItem* item = e->items[k];
    return item && item->Pressable() && !title::Engine::GetFlag(0);
}

void EngineRun::write_file(u32 f) {
    LowBuffer r(kFileRecordBytes);
    SaveData::Reset(r.data());
    r.data()[20] = 3;
    r.data()[4] |= 1;
    ASSERT_EQ(on_low_stack([&] { return save_block_write(r.data(), kFileRecordBytes, f); }), kSaveBlockOk);
    // Without this the summary would still describe the file as it was before the write.
    on_low_stack([] { return FileSelect::SystemCommand(20); });
}

}  // namespace engine_fixture

