// The title engine as the title scene runs it: the front end's real service
// table over a save memory of the test's own (the save path in a temporary
// folder), the engine made by its init and stepped, rendered and hooked once
// a frame, on a game heap in low memory, over the synthetic tables of
// engine_tables.h.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "src/title/touch_items.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/src/title/engine/engine_tables.h"

namespace engine_fixture {

struct EngineRun : SaveTest {
    title::TitleEngineRecord* e = nullptr;
    u32 frames_run = 0;

    void SetUp() override;
    void TearDown() override;
    // Makes the engine (the scene's init): the resume word is the summary's.
    void start(u32 resume = 0);
    // Ends it and gives the resume word back.
    u32 finish();
    // One frame: the step (its result), then the render and the draw hook.
    u32 frame(u16 keys = 0, bool down = false, s32 x = 0, s32 y = 0);
    // A tap on item k: one frame down on it, then one up.
    u32 tap_item(u32 k);
    // Frames without input until `done` holds (false after `limit` frames).
    bool run_until(const std::function<bool()>& done, u32 limit = 600);
    s32 screen() const;
    s32 top() const;
    s32 page() const;
    bool item_ready(u32 k) const;
    // Writes file f on the save memory (written bit and a star in course 0)
    // and has the summary read again.
    void write_file(u32 f);
};

// The files of the test's game data, by file id: the front end's loader hands
// out a copy in the default heap on each load, and nothing for another id.
std::map<u32, std::vector<u8>>& synthetic_files();

// Copy and erase commands sent (the system commands of 8-16).
std::vector<u8>& commands_sent();
// Makes the next copy's write fail.
void fail_next_copy();

}  // namespace engine_fixture
