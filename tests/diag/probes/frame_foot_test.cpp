// The frame-foot reports (the once-a-process census, the default heap watch)
// and the orbit view's matrix upload through the geometry registers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "diag/probes/frame_foot.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "src/framework/heap.h"
#include "tests/support/fresh_process.h"

namespace {

// Checks the reports that perf_mark prints to stderr, and the matrices orbit_view_upload leaves in
// the geometry engine. Every test runs in a fresh process, because the census prints once per
// process and the heap watch remembers the last pointer it saw. The heap addresses are plain
// numbers made into pointers: the tests store them and look for them in the text, and never read
// through them.
Heap* fake_heap(std::uintptr_t address) { return reinterpret_cast<Heap*>(address); }

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(FrameFoot, TheCensusIsOnceAndTheHeapWatchFollowsThePointer) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_ROM_LOOP");  // the cartridge's own loop: the default
        // Starting from null pins the watch's first line, which is printed as (nil) -> (nil)
        // although nothing has changed yet.
        Memory::defaultHeapPtr() = nullptr;
        StderrCapture err;
        perf_mark("the frame foot");
        Memory::defaultHeapPtr() = fake_heap(0x02000100);
        perf_mark("the frame foot, after the ROM's sleep");
        perf_mark("the frame foot");
        Memory::defaultHeapPtr() = fake_heap(0x02000200);
        perf_mark("exit");
        const std::string text = err.text();
        c.eq(count_of(text, "[r3e] census at "), 1, "one census");
        c.contains(text, "[r3e] census at the frame foot, frame ", "census place");
        c.contains(text, "data_0209d4a8=(nil) vptr=(nil) vt[0..3]=00000000 00000000 00000000 00000000  data_0209d514=",
                   "no root object");
        c.contains(text, "[r3e] Memory::defaultHeapPtr (nil) -> (nil) at the frame foot, frame ", "first line");
        c.contains(text, "[r3e] Memory::defaultHeapPtr (nil) -> 0x2000100 at the frame foot, after the ROM's sleep, frame ",
                   "set");
        c.contains(text, "[r3e] Memory::defaultHeapPtr 0x2000100 -> 0x2000200 at exit, frame ", "moved");
        // Four marks give three lines: the first sighting, null to 0x2000100, and 0x2000100 to
        // 0x2000200. The third mark finds the same pointer and prints none.
        c.eq(count_of(text, "Memory::defaultHeapPtr"), 3, "no line while it stays");
    });
}

TEST(FrameFoot, TheHeapWatchIsQuietOnTheHostLoop) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ROM_LOOP", "0");
        StderrCapture err;
        perf_mark("the frame foot");
        // The pointer does change between the two marks, so the silence comes from the switch and
        // not from a lack of change.
        Memory::defaultHeapPtr() = fake_heap(0x02000100);
        perf_mark("the frame foot");
        const std::string text = err.text();
        c.eq(count_of(text, "Memory::defaultHeapPtr"), 0, "no heap lines");
        c.eq(count_of(text, "[r3e] census at "), 1, "the census still");
    });
}

// Looking down the z axis from 10 scaled units: the view is a translation, so
// the product is the projection with its last row moved.
TEST(OrbitView, TheProductReachesTheProjectionMatrix) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        // The eye's 80 becomes the 10 in the expected matrix, a scale of 1/8.
        const float eye[3] = {0, 0, 80}, target[3] = {0, 0, 0};
        orbit_view_upload(eye, target);
        int mode = -1;
        float position[16], projection[16];
        gx_get_matrices(&mode, position, projection);
        c.eq(mode, 1, "matrix mode left on the position matrix");
        // Indices 0, 5, 10 and 15 are the diagonal, so the position matrix must be the identity.
        for (int i = 0; i < 16; ++i) c.eq(position[i], i % 5 == 0 ? 1.0f : 0.0f, "position " + std::to_string(i));
        const double cot = 1.0 / std::tan(0.2871066927909851);
        const double aspect = static_cast<double>(ppu_3d_width()) / ppu_3d_height();
        // The cast cuts toward zero to steps of 1/4096: -1.0002344 * 4096 is about -4096.96,
        // becomes -4096 and so gives -1.0.
        auto fixed = [](double v) { return static_cast<float>(static_cast<int>(v * 4096.0)) / 4096.0f; };
        // The translation sits in the last row. Moving by -10 along z adds -10 * -1.0002344 to
        // element 14's own -0.7500879, about 9.2523, and -10 * -1 makes element 15 equal to 10.
        const float want[16] = {fixed(cot / aspect), 0, 0, 0, 0, fixed(cot), 0, 0, 0, 0, fixed(-1.0002344), -1,
                                0, 0, fixed(10 * 1.0002344 - 0.7500879), 10};
        for (int i = 0; i < 16; ++i)
            c.expect(std::fabs(projection[i] - want[i]) <= 1.0f / 4096.0f,
                     "projection " + std::to_string(i) + ": " + std::to_string(projection[i]) + " want " +
                         std::to_string(want[i]));
    });
}

}  // namespace
