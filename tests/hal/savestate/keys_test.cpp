// F8 and F9 through the frame loop's hotkeys, with the savestate context that
// start-up registers: the save reaches the slot and the disk, the load puts the
// world back and re-seats the loop's references, and a later process loads the
// disk state on its first F9.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "hal/savestate/savestate.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/startup/startup.h"
#include "host/startup/startup_state.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "render/input/host_key.h"
#include "tests/hal/savestate/world.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr int kF8 = 0x77, kF9 = 0x78;

// One press and release of a key, each seen by a pass of the hotkeys.
void tap(FramePass& pass, int vk) {
    host_key_event(keycode_vk_to_scancode(vk), true);
    hotkeys_step(pass);
    host_key_event(keycode_vk_to_scancode(vk), false);
    hotkeys_step(pass);
}

void* world_player() { return reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]}); }

void keys_places() {
    env_set("VORNAX_HOST_ARENA_MB", "1");
    env_set("VORNAX_INPUT_NOFOCUSGATE", "1");
    env_set("VORNAX_PAD_BACKEND", "none");
    ss_use_places(env_get("VORNAX_SS_TEST_FOLDER"), env_get("VORNAX_SS_TEST_INSTANCE"));
}

TEST(SavestateKeys, F8SavesToTheSlotAndDiskAndF9RestoresThroughTheFrameLoop) {
    // The children run this body again: the parent's places hold for all.
    if (!env_get("VORNAX_SS_TEST_FOLDER")) {
        env_set("VORNAX_SS_TEST_FOLDER", ("/tmp/vornax-ss-keys-" + std::to_string(::getpid())).c_str());
        env_set("VORNAX_SS_TEST_INSTANCE", ("keys" + std::to_string(::getpid())).c_str());
    }
    const std::string folder = env_get("VORNAX_SS_TEST_FOLDER");
    std::filesystem::create_directories(folder);
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        keys_places();
        ss_build_world(71, 2, true, true);
        StartupState state;
        state.player = world_player();
        state.camera = reinterpret_cast<void*>(std::uintptr_t{*data_0209f318()});
        startup_register_savestates(state);
        FramePass pass(state);
        tap(pass, kF8);
        c.eq(std::string(savestate_status_text()), std::string("state saved to disk (F9 loads it)"), "F8 status");
        c.expect(savestate_exists(), "the slot is full");
        c.expect(!ss_disk_path().empty() && std::filesystem::exists(ss_disk_path()), "the disk file is written");
        const SsRanges saved = ss_ranges();

        // Another level: the loop's references point at its objects.
        ss_build_world(72, 0);
        state.player = world_player();
        StderrCapture err;
        tap(pass, kF9);
        const std::string log = err.text();
        c.eq(std::string(savestate_status_text()), std::string("state loaded"), "F9 status");
        c.contains(log, "[ss-reseat] after an F9 restore: player", "the reseat ran with the key's label");
        c.expect(state.player == world_player(), "the loop's Player is the restored one");
        c.eq(state.local_character, 2, "the character cycle follows it");
        SsRanges now = ss_ranges();
        const std::size_t at = ss_save_block() - ss_image();
        std::memcpy(now.image.data() + at, saved.image.data() + at, kSsSaveBlockBytes);
        c.expect(now.arena == saved.arena && now.image == saved.image && now.hw == saved.hw,
                 "the saved world, the open save file aside");
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        keys_places();
        ss_build_world(73, 1);
        StartupState state;
        state.player = world_player();
        startup_register_savestates(state);
        FramePass pass(state);
        const std::vector<u8> block(ss_save_block(),
                                    ss_save_block() + kSsSaveBlockBytes);
        StderrCapture err;
        tap(pass, kF9);
        c.contains(err.text(), "the slot was empty, so the disk state was read instead", "the fallback line");
        c.eq(std::string(savestate_status_text()), std::string("state loaded from disk"), "F9 status");
        c.expect(std::memcmp(block.data(), ss_save_block(), block.size()) == 0,
                 "the open save file is kept");
        c.eq(state.local_character, 2, "the loop follows the loaded Player");
        std::remove(ss_disk_path().c_str());
    });
    std::filesystem::remove_all(folder);
    env_unset("VORNAX_SS_TEST_FOLDER");
    env_unset("VORNAX_SS_TEST_INSTANCE");
}

}  // namespace
