// The process framework's words travel with the world: the process serial
// counter, the failed-link count, the scene random generator and the game's
// frame clock come back as they were at F8 after F9, from the slot and, in a
// later process, from the disk state.
#include <gtest/gtest.h>

#include <filesystem>

#include "hal/savestate/savestate.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/startup/startup.h"
#include "host/startup/startup_state.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "render/input/host_key.h"
#include "src/framework/fbase.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_list.h"
#include "tests/hal/savestate/world.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr int kSaveKey = 0x77, kLoadKey = 0x78;

void press(FramePass& pass, int vk) {
    host_key_event(keycode_vk_to_scancode(vk), true);
    hotkeys_step(pass);
    host_key_event(keycode_vk_to_scancode(vk), false);
    hotkeys_step(pass);
}

struct FrameworkWords {
    u32 serial, failed_links, random, frame;
    bool operator==(const FrameworkWords&) const = default;
};
FrameworkWords framework_words() {
    return {process_serial_counter(), process_failed_links(), scene_random_state(), game_frame_counter()};
}
// The world moves on: processes are numbered, a link fails, the scene draws
// random numbers and the frame clock ticks.
void play_on(int frames) {
    for (int i = 0; i < frames; ++i) {
        process_serial_counter() += 3;
        SceneRandom();
        GameFrameClockTick();
    }
    ++process_failed_links();
}

void moved_words_places() {
    env_set("VORNAX_HOST_ARENA_MB", "1");
    env_set("VORNAX_INPUT_NOFOCUSGATE", "1");
    env_set("VORNAX_PAD_BACKEND", "none");
    ss_use_places(env_get("VORNAX_SS_MOVED_FOLDER"), env_get("VORNAX_SS_MOVED_INSTANCE"));
}

TEST(SavestateMovedWords, TheProcessSerialCounterAndItsNeighboursComeBackAfterF9) {
    if (!env_get("VORNAX_SS_MOVED_FOLDER")) {
        env_set("VORNAX_SS_MOVED_FOLDER", ("/tmp/vornax-ss-moved-" + std::to_string(::getpid())).c_str());
        env_set("VORNAX_SS_MOVED_INSTANCE", ("moved" + std::to_string(::getpid())).c_str());
    }
    const std::string folder = env_get("VORNAX_SS_MOVED_FOLDER");
    std::filesystem::create_directories(folder);
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        moved_words_places();
        ss_build_world(81, 1);
        StartupState state;
        state.player = reinterpret_cast<void*>(std::uintptr_t{vx_test_savestate_world.players[0]});
        startup_register_savestates(state);
        FramePass pass(state);
        play_on(5);
        const FrameworkWords saved = framework_words();
        press(pass, kSaveKey);
        c.expect(savestate_exists(), "F8 filled the slot");

        play_on(7);
        c.expect(!(framework_words() == saved), "the words moved on after the save");
        press(pass, kLoadKey);
        c.eq(std::string(savestate_status_text()), std::string("state loaded"), "F9 status");
        c.eq(process_serial_counter(), saved.serial, "the process serial counter");
        c.eq(process_failed_links(), saved.failed_links, "the failed-link count");
        c.eq(scene_random_state(), saved.random, "the scene random generator");
        c.eq(game_frame_counter(), saved.frame, "the game's frame clock");

        // The same numbers come out of the generator again.
        const u32 first = SceneRandom();
        press(pass, kLoadKey);
        c.eq(SceneRandom(), first, "the random sequence repeats from the restored state");
    });
    // A later process starts with other words and takes the saved ones back
    // from the disk state.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        moved_words_places();
        ss_build_world(82, 1);
        StartupState state;
        state.player = reinterpret_cast<void*>(std::uintptr_t{vx_test_savestate_world.players[0]});
        startup_register_savestates(state);
        FramePass pass(state);
        c.eq(process_serial_counter(), 0u, "a fresh process numbers from zero");
        play_on(5);  // what the first process did before its F8, from the same start
        const FrameworkWords expected = framework_words();
        play_on(2);
        press(pass, kLoadKey);
        c.eq(std::string(savestate_status_text()), std::string("state loaded from disk"), "F9 status");
        c.eq(process_serial_counter(), expected.serial, "the serial counter from the disk state");
        c.eq(process_failed_links(), expected.failed_links, "the failed-link count from the disk state");
        c.eq(scene_random_state(), expected.random, "the random generator from the disk state");
        c.eq(game_frame_counter(), expected.frame, "the frame clock from the disk state");
        std::remove(ss_disk_path().c_str());
    });
    std::filesystem::remove_all(folder);
    env_unset("VORNAX_SS_MOVED_FOLDER");
    env_unset("VORNAX_SS_MOVED_INSTANCE");
}

}  // namespace
