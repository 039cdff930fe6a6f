// A whole level change on the demo cartridge: the exit fade waits for a fader
// that never reaches its end (68 frames), then the level is torn down and the
// next one boots in the same Stage (level 1 again, at another entrance: the
// synthetic set carries the one overlay of level 1). The Stage gives back
// what the level held and boots the new one through its own steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_services.h"
#include "hal/memory/memory_helper_services.h"
#include "src/framework/framework.h"
#include "src/framework/heap.h"
#include "src/stage/stage_services.h"
#include "tests/hal/level/demo_boot/demo_boot.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(LevelChange, AFaderThatNeverEndsHoldsTheChange68FramesThenTheNextLevelBoots) {
    for (int interp : {-1, 1000}) {
        SCOPED_TRACE(interp);
        static int fade;
        fade = interp;
        Record r;
        BootHooks hooks;
        // Before the change's boot: the teardown and the level state's reset are done.
        hooks.before = [](int boot, Record& rec) {
            if (boot != 2) return;
            const TextureUploadWindows& t = texture_upload_windows();
            rec.values[7] = (u64{t.a_begin} << 32) | t.a_end;
            rec.values[8] = (u64{t.b_begin} << 32) | t.b_end;
            rec.values[9] = (u64{t.cleared[0]} << 32) | t.cleared[1];
            rec.values[10] = t.third;
        };
        hooks.after = [](int boot, Record& rec) {
            if (boot == 1) {
                rec.values[2] = static_cast<u64>(level_live_actor_count());
                rec.values[5] = game_heap_free();
                rec.values[13] = reinterpret_cast<std::uintptr_t>(stage_current());
                // The game asks for level 1 at entrance 1 under a fader that
                // never reaches its end (or under none).
                demo_fader_set(fade);
                LevelWords& w = game_level_words();
                w.pending_level = 1;
                w.pending_entrance = 1;
                texture_upload_windows() = {0x100, 0x200, 0x300, 0x400, {5, 6}, 0x700};  // the old level's marks
                return;
            }
            if (boot != 2) return;
            rec.values[1] = static_cast<u64>(level_current());
            rec.values[11] = static_cast<u64>(level_live_actor_count());
            rec.values[3] = static_cast<u64>(game_level_words().pending_level + 100);
            rec.values[4] = reinterpret_cast<std::uintptr_t>(stage_current()) == rec.values[13];
            rec.values[12] = game_heap_free();
            rec.values[6] = static_cast<u64>(demo_loaded_entrance());
            rec.values[0] = 1;
        };
        ChildRun run = play_demo_boots({}, r, 120, hooks);
        ASSERT_TRUE(r.ok) << run.err;
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[63], 0u) << "the run ends on its frame budget";
        EXPECT_EQ(r.values[0], 1u) << "the level was booted again";
        EXPECT_EQ(r.values[1], 1u);
        EXPECT_GT(r.values[2], 0u) << "the first boot stood its actors up";
        EXPECT_EQ(r.values[11], r.values[2]) << "the old level's actors went, the new level's came";
        EXPECT_EQ(r.values[3], 99u) << "no level pending";
        EXPECT_EQ(r.values[4], 1u) << "the same Stage";
        EXPECT_EQ(r.values[12], r.values[5]) << "the old level's storage went back to the heap";
        EXPECT_EQ(r.values[6], 1u) << "the new level loads at the pending entrance";
        // Before the new level's boot the seven texture-window words start over: A 0..0x20000, B 0x20000..0x40000, the palette top 0x18000.
        EXPECT_EQ(r.values[7], 0x20000u);
        EXPECT_EQ(r.values[8], (u64{0x20000} << 32) | 0x40000);
        EXPECT_EQ(r.values[9], 0u);
        EXPECT_EQ(r.values[10], 0x18000u);
        EXPECT_THAT(run.err, HasSubstr("[lvl] change: level 1 -> 1, entrance 1, reason 0\n"));
        EXPECT_THAT(run.err, HasSubstr("[lvl] level 1 up. heap free: "));
        EXPECT_THAT(run.err, HasSubstr("[lvl-perf] teardown="));
        if (interp < 0) {
            EXPECT_THAT(run.err, Not(HasSubstr("exit fade")));
        } else {
            EXPECT_THAT(run.err, HasSubstr("  [lvl] exit fade: level 1 requested; waiting for the installed fader"));
            EXPECT_THAT(run.err, HasSubstr("  [lvl] exit fade: level 1 answered after 68 frame(s) (BACKSTOP: the fader "
                                           "never reached its end)\n"));
        }
    }
}

}  // namespace
