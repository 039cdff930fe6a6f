// The pause menu and the star-save dialog on the program's own road: linked as
// the program links them, with the built services real (the sound entry
// points, the text boxes, the save queries, the scene requests, the top
// picture's dialog composition and keys) and only the services not built yet
// answered here (the 2D side's text layers, the message bank; the game's row
// tables are bound under their keys); the local player's input is written
// where the game reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/level/level_services.h"
#include "hal/threads/boot2_thread.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "host/frame/frame_loop_services.h"
#include "render/twod/star_save_dialog.h"
#include "render/twod/twod_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/pause/pause.h"
#include "src/pause/pause_services.h"
#include "src/game_services.h"
#include "src/framework/soft_reset.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "qvo/backup/save_blocks.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/src/pause/level_frame.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/text_font_fixture.h"
#include "tests/support/text_layers.h"
#include "src/stage/stage_words.h"

namespace {

// The local player's input, written where the game reads it: its touch record
// of the console layer and the stick and pressed buttons of its controller
// record.
void set_input(const LocalInputView& in) {
    const int local = GetLocalPlayerIndex();
    u8* t = PadState_InputRecords() + kInputRecordBytes * static_cast<u32>(local);
    t[0] = in.touching;
    t[1] = in.touched;
    t[2] = in.x;
    t[3] = in.y;
    u8* r = PlayerTable_GameRecord(local);
    ControllerRecord c;
    std::memcpy(&c, r, sizeof c);
    c.stickX = in.stickX;
    c.stickY = in.stickY;
    c.pressed = in.pressed;
    std::memcpy(r, &c, sizeof c);
}
const LayerBytes g_chars[4] = {layer_chars(0), layer_chars(1), layer_chars(2), layer_chars(3)};
const LayerBytes g_screens[4] = {layer_screen(0), layer_screen(1), layer_screen(2), layer_screen(3)};
std::vector<u8> g_bank, g_font(0x10000);
u8 g_courses[52];
const u16 g_rows[4] = {128, 288, 448, 608};

// message n: the glyph n % 200 + 1 four times.
void build_bank(int messages) {
    g_bank.assign(16 + 8 * static_cast<size_t>(messages), 0);
    g_bank[8] = static_cast<u8>(messages);
    g_bank[9] = static_cast<u8>(messages >> 8);
    const size_t start = (g_bank.size() + 3) & ~size_t(3);
    const u32 base = static_cast<u32>(start - 40);
    std::memcpy(&g_bank[4], &base, 4);
    g_bank.resize(start);
    for (int i = 0; i < messages; ++i) {
        const u32 off = static_cast<u32>(g_bank.size() - start);
        std::memcpy(&g_bank[16 + 8 * i], &off, 4);
        g_bank[16 + 8 * i + 4] = 32;
        g_bank[16 + 8 * i + 6] = 1;
        for (int k = 0; k < 4; ++k) g_bank.push_back(static_cast<u8>(i % 200 + 1));
        g_bank.push_back(kTextEndOfMessage);
    }
    publish_message_bank(g_bank);
}

// One level frame on a low stack, as the game's code runs (the save's card
// calls keep addresses of locals in 32-bit fields).
void frame() {
    on_low_stack([] {
        pause_level_frame();
        return 0;
    });
    PadState_InputRecords()[kInputRecordBytes * static_cast<u32>(GetLocalPlayerIndex()) + 1] = 0;  // the touch is not new
}

class PauseRoad : public ::testing::Test {
protected:
    // Every page's rows where the castle page lays them out.
    TestGameData data_;
    TempDir dir_;
    void SetUp() override {
        ASSERT_TRUE(io_init());
        map_shared_block();
        env_set("VORNAX_SAVE_PATH", dir_.file("save/vornax.sav").c_str());
        backup_reset_for_tests();
        for (DataKeyFor<void> key : {DataKeyFor<void>("pause.rows.castle"), DataKeyFor<void>("pause.rows.course"),
                                     DataKeyFor<void>("pause.rows.versus"), DataKeyFor<void>("pause.rows.control"),
                                     DataKeyFor<void>("pause.rows.sound"), DataKeyFor<void>("pause.rows.castle_quit"),
                                     DataKeyFor<void>("pause.rows.star_save")})
            data_.bind(key, g_rows);
        text_layers_place();
        for (int l = 0; l < 4; ++l) {
            g_chars[l].assign(0x10000, 0);
            g_screens[l].assign(2048, 0);
        }
        std::fill(g_font.begin(), g_font.end(), 0x11);
        place_text_font(g_font.data(), kTextFontBytes);
        build_bank(700);
        std::memset(g_courses, 0xFF, sizeof g_courses);
        for (int l : {1, 2, 4, 5, 50}) g_courses[l] = 29;
        for (int c = 0; c < 30; ++c) g_courses[10 + c] = static_cast<u8>(c);
        data_.bind("level.courses", g_courses);
        set_input({});
        game_display_layer_mask_set(0, 0);
        game_display_layer_mask_set(1, 0);
        pause_words() = PauseWords{};
        stage_pause_state() = 0;
        stage_input_wait() = 0;
        stage_pause_cooldown() = 0;
        stage_star_save_flag() = stage_star_save_step() = 0;
        game_frame_divider() = 2;
        std::memset(data_0209caa0(), 0, 68);
        scene_pending_id() = kNoScene;
        game_level_words().pending_level = -1;
        game_level_words().previous_level = -1;
        game_level_words().versus_mode = 0;
        Sound::ResetMusicVolume();
        // The local player in full health, as the Player's own health step
        // leaves it.
        Player_AddHealth(GetLocalPlayerIndex(), kPlayerFullHealth);
    }
    void open_in(int level) {
        game_level_words().current_level = static_cast<s8>(level);
        stage_pause_state() = 1;
        stage_pause_cooldown() = 15;
        Pause_Open();
        Pause_Step();
        for (int i = 0; i < 16; ++i) frame();
    }
    void TearDown() override {
        backup_reset_for_tests();
        env_unset("VORNAX_SAVE_PATH");
    }
};

}  // namespace


namespace {

TEST_F(PauseRoad, ACastleIndoorPauseHalvesTheMusicAndResumingRestoresIt) {
    open_in(2);
    const MusicState& m = sound_entry_state().music_;
    EXPECT_EQ(m.musicVolume, 64 << 12);
    EXPECT_EQ(m.musicVolumeTarget, 64);
    set_input({1, 1, 128, 40, 0, 0, 0});  // row 0: resume
    frame();
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_EQ(stage_pause_state(), 0);
    EXPECT_EQ(m.musicVolume, 127 << 12);
    EXPECT_EQ(m.musicVolumeTarget, 127);
}

TEST_F(PauseRoad, TheSoundPageSetsTheOutputModeOfTheSoundEntryPoints) {
    Sound::SetOutputMode(0);
    open_in(12);
    set_input({1, 1, 128, 110, 0, 0, 0});  // row 2: the sound page
    frame();
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_EQ(pause_words().page, 10);
    set_input({1, 1, 240, 56, 0, 0, 0});  // the right arrow
    frame();
    EXPECT_EQ(Sound::GetOutputMode(), 1u);
    set_input({});
    frame();
    set_input({1, 1, 120, 160, 0, 0, 0});  // OK
    frame();
    EXPECT_EQ(stage_pause_state(), 2);
    EXPECT_EQ(Sound::GetOutputMode(), 1u);
}

TEST_F(PauseRoad, TheSavingPagePrintsItsMessageThroughTheTextBoxes) {
    open_in(1);
    set_input({1, 1, 128, 160, 0, 0, 0});  // row 3: the castle quit menu
    frame();
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_EQ(pause_words().page, 13);
    set_input({1, 1, 128, 90, 0, 0, 0});  // save and quit
    frame();
    for (int i = 0; i < 9; ++i) frame();
    ASSERT_EQ(pause_words().page, 14);
    EXPECT_EQ(text_state().id, 661);
    u16 entry;
    std::memcpy(&entry, g_screens[3].data() + 2 * (265 + (112 / 8 - 4) / 2 + 2), 2);
    EXPECT_GE(entry, 512) << "the message's tiles in the sub BG0 map";
    bool inked = false;
    for (u32 i = 0x4000; i < 0x6000 && !inked; ++i) inked = g_chars[3][i] != 0;
    EXPECT_TRUE(inked) << "the glyphs in the sub BG0 characters";
    for (int i = 0; i < 70 && stage_pause_state() != 0; ++i) frame();
    EXPECT_EQ(scene_pending_id(), 1) << "the title";
    LowBuffer back(kSaveFileRecordSize);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveFileRecordSize, 0); }), kSaveBlockOk)
        << "the current file was saved";
    EXPECT_EQ(back.data()[4] & 1, 1) << "marked as written";
}

TEST_F(PauseRoad, TheStarSaveDialogIsWhatTheTopPictureComposesAndItsKeysMove) {
    game_level_words().current_level = 1;
    game_level_words().previous_level = 12;
    stage_star_save_flag() = 1;
    EXPECT_FALSE(clear_screen_up()) << "step 0";
    for (int i = 0; i < 100 && stage_star_save_step() != 3; ++i) StarSaveDialog_Step();
    ASSERT_EQ(stage_star_save_step(), 3);
    EXPECT_TRUE(clear_screen_up());
    const int slot = game_input_pad_slot();
    for (int press = 0; press < 3; ++press) {
        game_keys_pressed(slot) = 0x80;  // Down
        clear_buttons_keys();
    }
    EXPECT_EQ(pause_words().cursor, 2) << "the first press only lights, the next two move";
    u16 e;
    std::memcpy(&e, g_screens[1].data() + 2 * (g_rows[2] + 40), 2);
    EXPECT_EQ(e >> 12, 2) << "the row is lit";
}

}  // namespace
