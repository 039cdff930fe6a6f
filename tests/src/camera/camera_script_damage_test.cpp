// Damaged cutscene scripts of the camera: 1,000 random copies of a script
// whose camera records use every command (paths among them), each run through
// the cutscene runner into the level camera for its frames. The script ends
// at a guard page and AddressSanitizer watches the rest: nothing is read
// outside the script's data, and a command past the table is never reached.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "src/camera/camera_script.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/scene.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;

struct ScriptBytes {
    std::vector<u8> b;
    ScriptBytes& put8(u8 v) { b.push_back(v); return *this; }
    ScriptBytes& put16(u16 v) { put8(u8(v)); return put8(u8(v >> 8)); }
    ScriptBytes& put32(u32 v) { put16(u16(v)); return put16(u16(v >> 16)); }
};

// A path record at `at` and its points right after it.
void path_into(ScriptBytes& s, u32 at, int points) {
    s.put8(u8(points)).put8(0).put8(0).put8(0).put32(at + 8);
    for (int i = 0; i < points; ++i) s.put8(0).put8(u8(3 + i)).put16(u16(100 * i)).put16(50).put16(u16(-30 * i));
}

// The script at `base`: one camera record per command over frames 0..12
// (command 6 naming the two paths after the end), the end, the paths; padded
// to whole words.
std::vector<u8> camera_script(u32 base) {
    constexpr u32 kParams = 12, kRecord = 6 + 1 + kParams;
    const u32 target_path = base + kCameraScriptCommands * kRecord + 1;
    ScriptBytes tail;
    path_into(tail, target_path, 6);
    const u32 eye_path = target_path + u32(tail.b.size());
    path_into(tail, eye_path, 5);
    ScriptBytes s;
    for (u32 id = 0; id < kCameraScriptCommands; ++id) {
        s.put8(u8(kRecord)).put8(4).put16(0).put16(12).put8(u8(id));
        ScriptBytes p;
        if (id == 6) p.put32(target_path).put32(eye_path);
        while (p.b.size() < kParams) p.put8(u8(0x10 + id + p.b.size()));
        s.b.insert(s.b.end(), p.b.begin(), p.b.end());
    }
    s.put8(0);
    s.b.insert(s.b.end(), tail.b.begin(), tail.b.end());
    while (s.b.size() % 4) s.put8(0);
    return s.b;
}

TEST_F(CameraWorld, DamagedCameraScriptsAreReadOnlyInsideTheirData) {
    std::mt19937 rng(66);
    const size_t size = camera_script(0).size();
    const size_t start = level_bytes() - size;
    for (int copy = 0; copy <= 1000; ++copy) {
        reset();
        tarko_reset_for_tests();
        pending_level().pendingLevel = -1;
        level_start_at(start);
        std::vector<u8> bytes = camera_script(u32(reinterpret_cast<uintptr_t>(level_begin())));
        ASSERT_EQ(bytes.size(), size);
        // Copy 0 is the clean script; the others have 1 to 12 bytes damaged.
        if (copy > 0)
            for (int i = 0, flips = 1 + int(rng() % 12); i < flips; ++i)
                bytes[rng() % bytes.size()] = rng() % 3 == 0 ? u8(0xFF) : u8(rng());
        const u8* script = level_place(bytes.data(), bytes.size());
        // The script's last byte is the last before the guard page.
        ASSERT_EQ(script + size, level_begin() + level_bytes() - start);
        Camera* c = make_camera();
        owner()->position = Vec3{100 * kUnit, 0, 0};
        ::testing::internal::CaptureStderr();
        StartTarkoScript(script);
        for (int f = 0; f < 40 && cutscene_running(); ++f) RunTarkoScript();
        const bool eye_path = c->mEyePath.get() != nullptr;
        EndTarkoScriptNow();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The clean script follows its paths and refuses nothing.
        if (copy == 0) {
            EXPECT_TRUE(eye_path);
            EXPECT_EQ(err.find("[cam]"), std::string::npos) << err;
        }
    }
}

}  // namespace
