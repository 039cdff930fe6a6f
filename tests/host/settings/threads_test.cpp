// The pad polling thread copies learned layouts while the main thread learns
// new ones: every copy it gets is one whole layout.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/support/run_vornax.h"

namespace {

// A second thread keeps copying layouts out by index while this thread learns eight pads over four
// rounds. Each layout's name repeats its own vendor_id and a, so a copy can be checked against
// itself without a lock in the test.
TEST(SettingsThreads, PadThreadCopiesWholeLayoutsWhileTheMainThreadLearns) {
    TempDir program, cwd;
    std::string home = current_dir();
    ASSERT_TRUE(set_current_dir(cwd.path()));
    env_unset("VORNAX_ASSET_ROOT");
    settings_reset_for_test(program.path().c_str());
    ::testing::internal::CaptureStderr();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, copies{0};
    std::thread pad([&] {
        while (!done.load()) {
            int count = settings_pad_layout_count();
            for (int i = 0; i < count; ++i) {
                PadLayout l;
                if (!settings_pad_layout(i, &l)) continue;
                char want[64];
                // A copy holding a = 2 with the name "pad 3 gen 1" mixes two rounds and counts as
                // torn.
                std::snprintf(want, sizeof want, "pad %d gen %d", l.vendor_id, l.a);
                if (std::strcmp(want, l.name) != 0) ++torn;
                ++copies;
            }
        }
    });
    for (int round = 0; round < 4; ++round) {
        // Later rounds reuse the same ids, so 32 learns must leave 8 layouts, not 32.
        for (int vid = 1; vid <= 8; ++vid) {
            PadLayout l;
            settings_pad_layout_defaults(&l);
            l.vendor_id = vid;
            l.product_id = 1;
            l.a = round;
            std::snprintf(l.name, sizeof l.name, "pad %d gen %d", vid, round);
            EXPECT_EQ(settings_learn_pad_layout(l), 1);
        }
    }
    done = true;
    // The thread uses this function's locals by reference, so it must end before they do.
    pad.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(settings_pad_layout_count(), 8);

    ASSERT_TRUE(set_current_dir(home));
    settings_reset_for_test(nullptr);
}

}  // namespace
