// The words that live in the console image travel with the world: the process
// framework's (the process serial counter, the failed-link count, the scene
// random generator and the game's frame clock) come back as they were at F8
// after F9, from the slot and, in a later process, from the disk state; and so
// do the game's variables (save record, game mode, level byte, player words).
#include <gtest/gtest.h>

#include <filesystem>

#include "hal/level/level_services.h"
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
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_services.h"
#include "src/twod/twod_game_services.h"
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
        state.player = reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]});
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
        state.player = reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]});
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

// The game's variables that live in the console image, not in host statics:
// the current save record, the game mode, the current level byte, the player
// count, a player's health and coins, the versus star order. The slot carries
// them all; F9 puts back every one but the save record, since the keys keep
// the open save file as it was before the load.
struct SaveRecordBytes {
    u8 character, star_bytes, flags2;
    u32 flag_word;
    bool operator==(const SaveRecordBytes&) const = default;
};
struct GameVariables {
    SaveRecordBytes record;
    u8 game_mode;
    s8 level;
    u8 player_count;
    s16 health;
    s32 coins;
    u32 star_order;
    bool operator==(const GameVariables&) const = default;
};
GameVariables game_variables() {
    const SaveRecordView r = save_record_view();
    return {{*r.character, r.star_bytes[4], *r.flags2, *r.flag_word},
            GetGameMode(),
            pending_level().currentLevel,
            game_player_count(),
            *game_player_health(0),
            *player_coin_count(0),
            vs_star_order_word()};
}
void set_game_variables(unsigned seed) {
    const SaveRecordView r = save_record_view();
    *r.character = static_cast<u8>(seed % 3);
    r.star_bytes[4] = static_cast<u8>(seed * 7);
    *r.flags2 = static_cast<u8>(0x80 | seed);
    *r.flag_word = 0x200u * seed;
    game_mode_set(static_cast<int>(seed & 1));
    // The saved world (seed 5) is between levels, so that its restore starts
    // no course music (this world has no sound archive).
    pending_level().currentLevel = static_cast<s8>(seed == 5 ? -1 : seed);
    game_player_count_set(static_cast<u8>(1 + seed % 4));
    *game_player_health(0) = static_cast<s16>(seed << 8);
    *player_coin_count(0) = static_cast<s32>(seed * 11);
    vs_star_order_word() = seed * 13;
}

TEST(SavestateMovedWords, TheGameVariablesOfTheImageComeBackAfterF9) {
    const std::string folder = "/tmp/vornax-ss-vars-" + std::to_string(::getpid());
    env_set("VORNAX_SS_MOVED_FOLDER", folder.c_str());
    env_set("VORNAX_SS_MOVED_INSTANCE", ("vars" + std::to_string(::getpid())).c_str());
    std::filesystem::create_directories(folder);
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        moved_words_places();
        ss_build_world(83, 1);
        StartupState state;
        state.player = reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]});
        startup_register_savestates(state);
        FramePass pass(state);
        set_game_variables(5);
        const GameVariables saved = game_variables();
        press(pass, kSaveKey);
        c.expect(savestate_exists(), "F8 filled the slot");
        set_game_variables(6);
        c.expect(!(game_variables() == saved), "the variables moved on after the save");
        const SaveRecordBytes open_file = game_variables().record;
        press(pass, kLoadKey);
        c.eq(std::string(savestate_status_text()), std::string("state loaded"), "F9 status");
        const GameVariables back = game_variables();
        c.expect(back.record == open_file && !(back.record == saved.record),
                 "F9 keeps the open save file as it was before the load");
        c.eq(back.game_mode, saved.game_mode, "the game mode");
        c.eq(back.level, saved.level, "the current level byte");
        c.eq(back.player_count, saved.player_count, "the player count");
        c.eq(back.health, saved.health, "player 0's health");
        c.eq(back.coins, saved.coins, "player 0's coins");
        c.eq(back.star_order, saved.star_order, "the versus star order");

        // The slot itself carries the save record: a restore without the keys
        // puts it back.
        set_game_variables(5);
        c.expect(savestate_save_memory(), "the slot saved");
        set_game_variables(6);
        c.expect(savestate_load_memory(), "the slot restored");
        const SaveRecordBytes record = game_variables().record;
        c.eq(record.character, saved.record.character, "the save record's character");
        c.eq(record.star_bytes, saved.record.star_bytes, "the save record's stars of a course");
        c.eq(record.flags2, saved.record.flags2, "the save record's second flag byte");
        c.eq(record.flag_word, saved.record.flag_word, "the save record's flag word");
        std::remove(ss_disk_path().c_str());
    });
    std::filesystem::remove_all(folder);
    env_unset("VORNAX_SS_MOVED_FOLDER");
    env_unset("VORNAX_SS_MOVED_INSTANCE");
}

}  // namespace
