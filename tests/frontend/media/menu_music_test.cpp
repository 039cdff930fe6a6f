// The menu music's picks and starts: the random pick never repeats the
// excluded track and reaches every other; the shuffle with no custom songs
// asks for some; a custom song that does not open falls back to a built-in
// track with its status message; a song that opens plays with its name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <unistd.h>

#include "frontend/media/custom_media.h"
#include "frontend/menu/menu_audio.h"
#include "frontend/media/menu_music.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/song_fixture.h"

namespace {

TEST(MenuRandomPick, NeverGivesTheExcludedIndexAndReachesEveryOther) {
    u32 state = 0;
    int last = -1;
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        const int pick = menu_random_pick(&state, 33, last);
        ASSERT_GE(pick, 0);
        ASSERT_LT(pick, 33);
        ASSERT_NE(pick, last) << "the same track twice in a row at pick " << i;
        seen.insert(pick);
        last = pick;
    }
    EXPECT_EQ(seen.size(), 33u);
    EXPECT_NE(state, 0u);
    // A state of 0 starts from 0x6d2b79f5: its first step by hand.
    u32 x = 0x6d2b79f5u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = 0;
    EXPECT_EQ(menu_random_pick(&state, 33, -1), static_cast<int>(x % 33));
    EXPECT_EQ(state, x);
    EXPECT_EQ(menu_random_pick(&state, 1, 0), 0);
    EXPECT_EQ(menu_random_pick(&state, 0, -1), 0);
}

struct PlayFixture {
    TempDir root;
    MenuMusicPlayer player;
    MenuState menu{};
    PlayFixture() {
        custom_media_root_override_for_test(root.path());
        env_set("VORNAX_ASSET_ROOT", root.path().c_str());  // no sound archive there
        player.decoder = song_decoder_create();
        menu.volume = 100;
    }
    ~PlayFixture() {
        song_decoder_destroy(player.decoder);
        custom_media_root_override_for_test("");
        env_unset("VORNAX_ASSET_ROOT");
    }
};

TEST(MenuMusicChoice, ShuffleWithoutCustomSongsAsksForThemAndStaysSilent) {
    PlayFixture f;
    custom_media_refresh(f.menu);
    f.menu.music = -3;
    menu_music_play_choice(f.player, f.menu);
    EXPECT_STREQ(f.menu.status, "Add custom songs first.");
    EXPECT_FALSE(f.player.custom_playing);
    EXPECT_STREQ(f.menu.now_playing, "");
}

TEST(MenuMusicChoice, ACustomSongPlaysWithItsNameAndOneThatDoesNotOpenFallsBack) {
    PlayFixture f;
    f.root.write("menu/music/.keep", "");
    ASSERT_TRUE(write_song(f.root.file("menu/music/good song.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 2000));
    f.root.write("menu/music/broken.wav", "RIFF and nothing else");
    custom_media_refresh(f.menu);
    ASSERT_EQ(f.menu.custom_song_count, 2);
    f.menu.music = 33 + 1;  // "good song.wav" sorts after "broken.wav"
    menu_music_play_choice(f.player, f.menu);
    EXPECT_TRUE(f.player.custom_playing);
    EXPECT_FALSE(song_decoder_is_closed(f.player.decoder));
    EXPECT_STREQ(f.menu.now_playing, "good song");
    EXPECT_EQ(f.player.last_played, 34);

    f.menu.music = 33;
    f.player.seed = 12345;
    menu_music_play_choice(f.player, f.menu);
    EXPECT_FALSE(f.player.custom_playing);
    EXPECT_STREQ(f.menu.status, "Cannot play custom song. Using QV music.");
    EXPECT_EQ(f.menu.music, -1);
    EXPECT_EQ(f.player.last_choice, -1) << "the player's choice follows";
    u32 x = 12345;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ(f.player.last_played, static_cast<int>(x % 33));
    EXPECT_TRUE(song_decoder_is_closed(f.player.decoder));
}

TEST(MenuMusicChoice, OffStopsTheSongAndClearsTheTitle) {
    PlayFixture f;
    f.root.write("menu/music/.keep", "");
    ASSERT_TRUE(write_song(f.root.file("menu/music/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 2000));
    custom_media_refresh(f.menu);
    f.menu.music = 33;
    menu_music_play_choice(f.player, f.menu);
    ASSERT_TRUE(f.player.custom_playing);
    f.menu.music = -2;
    menu_music_play_choice(f.player, f.menu);
    EXPECT_FALSE(f.player.custom_playing);
    EXPECT_TRUE(song_decoder_is_closed(f.player.decoder));
    EXPECT_STREQ(f.menu.now_playing, "");
}

}  // namespace

namespace {

// A song that stops mid-stream (here: its file is gone by the time the menu
// starts it again after its end) falls back to built-in music with the
// message, through the menu's own sound step.
TEST(MenuMusicChoice, ASongThatCannotGoOnFallsBackThroughTheMenusSoundStep) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        PlayFixture f;
        f.root.write("menu/music/.keep", "");
        c.expect(write_song(f.root.file("menu/music/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 3000),
                 "the song is written");
        custom_media_refresh(f.menu);
        f.menu.music = 33;
        menu_audio_step(&f.player, f.menu, -1);
        c.expect(f.player.custom_playing, "the song plays");
        c.eq(std::string(f.menu.now_playing), std::string("a"), "its title");
        unlink(f.root.file("menu/music/a.wav").c_str());
        s16 buffer[2048];
        int reads = 0;
        while (song_decoder_read(f.player.decoder, buffer, 1024) == 1024 && reads < 100) ++reads;
        c.expect(song_decoder_is_closed(f.player.decoder), "the song ended");
        menu_audio_step(&f.player, f.menu, -1);
        c.eq(std::string(f.menu.status), std::string("Cannot play custom song. Using QV music."), "the status");
        c.eq(f.menu.music, -1, "the choice");
        c.expect(!f.player.custom_playing, "no custom song plays");
    });
}

}  // namespace
