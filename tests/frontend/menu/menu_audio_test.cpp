// The menu's sound step and its music: a song that cannot start is told once
// and not tried again until the music choice changes; a song that plays and
// ends is started again. The music start stands in for the custom media's
// (which picks and starts the song): it counts the starts and, when told to,
// plays a sequence that never ends on the music player.
#include <gtest/gtest.h>

#include <string>

#include "frontend/menu/menu_audio.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/snd_menu_entries.h"
#include "hal/sdat/sseq.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr int kMusicPlayerNumber = 15;

// One track that waits 0x0fffffff ticks: it sounds for as long as a test runs.
const u8 kEndlessSongSequence[] = {0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};

struct MusicStartStandIn {
    bool armed = false;  // unarmed, the start does nothing, as the stand-in
    bool plays = false;  // a start plays the endless sequence; else nothing sounds
    int starts = 0;
};
MusicStartStandIn g_music_start;

void play_endless_song() {
    sseq_start_player_sized(kMusicPlayerNumber, kEndlessSongSequence, sizeof kEndlessSongSequence, 0, nullptr);
}

int told_lines_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const char* const kMusicToldLine = "[menu-music] the music did not start";

// A menu state at full volume with menu sounds off, the music on `choice`.
MenuState menu_with_music(int choice) {
    MenuState st{};
    st.volume = 80;
    st.music = choice;
    st.menu_sounds = 0;
    return st;
}

void run_menu_frames(MenuMusicPlayer& player, MenuState& st, int n) {
    for (int i = 0; i < n; ++i) menu_audio_step(&player, st, -1);
}

}  // namespace

void menu_music_play_choice(MenuMusicPlayer&, MenuState&) {
    if (!g_music_start.armed) return;
    ++g_music_start.starts;
    if (g_music_start.plays) play_endless_song();
}

namespace {

struct FailedStartCase {
    const char* name;
    bool archive_open;  // false: no game data, no built-in music, nothing told
    int lines_per_start;
};

class MenuMusicFailedStart : public ::testing::TestWithParam<FailedStartCase> {};

TEST_P(MenuMusicFailedStart, IsToldOnceIn300FramesAndTriedAgainWhenTheChoiceChanges) {
    const FailedStartCase k = GetParam();
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        g_music_start.armed = true;
        MenuMusicPlayer player;
        player.archive_open = k.archive_open;
        MenuState st = menu_with_music(5);
        StreamCapture err;
        run_menu_frames(player, st, 300);
        std::string text = err.text();
        c.eq(g_music_start.starts, 1, "starts in 300 frames");
        c.eq(told_lines_of(text, kMusicToldLine), k.lines_per_start, "lines in 300 frames:\n" + text);
        if (k.lines_per_start)
            c.contains(text, "[menu-music] the music did not start (choice 5); it stays off until the music choice changes\n",
                       "the line");

        st.music = 7;
        run_menu_frames(player, st, 300);
        text = err.text();
        c.eq(g_music_start.starts, 2, "starts after the choice changed");
        c.eq(told_lines_of(text, kMusicToldLine), 2 * k.lines_per_start, "lines after the choice changed:\n" + text);

        st.music = 5;
        run_menu_frames(player, st, 1);
        c.eq(g_music_start.starts, 3, "back on the first choice it is tried again");
    });
}

INSTANTIATE_TEST_SUITE_P(Archive, MenuMusicFailedStart,
                         ::testing::Values(FailedStartCase{"WithTheSoundArchive", true, 1},
                                           FailedStartCase{"WithoutGameData", false, 0}),
                         [](const ::testing::TestParamInfo<FailedStartCase>& i) { return std::string(i.param.name); });

// A song that plays is left alone; when it ends the choice starts again, and a
// start then that leaves it silent is told once and not repeated.
TEST(MenuMusic, ASongThatEndsIsStartedAgainButAFailedRestartIsNotRepeated) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        g_music_start.armed = true;
        g_music_start.plays = true;
        MenuMusicPlayer player;
        player.archive_open = true;
        MenuState st = menu_with_music(-1);
        StreamCapture err;
        run_menu_frames(player, st, 50);
        c.eq(g_music_start.starts, 1, "a song that sounds is not started again");
        c.expect(snd_voice_is_active(kMusicPlayerNumber) != 0, "the song sounds");

        snd_player_stop(kMusicPlayerNumber);  // the song has ended
        run_menu_frames(player, st, 50);
        c.eq(g_music_start.starts, 2, "the ended song is followed by a new start");

        g_music_start.plays = false;
        snd_player_stop(kMusicPlayerNumber);
        run_menu_frames(player, st, 300);
        const std::string text = err.text();
        c.eq(g_music_start.starts, 3, "a restart that fails is not repeated");
        c.eq(told_lines_of(text, kMusicToldLine), 1, "lines:\n" + text);
        c.contains(text, "[menu-music] the music did not start (choice -1);", "the line names the choice");
    });
}

// After a failed start the next song may be started outside the step (the
// menu's NEXT SONG): once it sounds, its end starts the choice again.
TEST(MenuMusic, MusicStartedOutsideTheStepAfterAFailedStartIsFollowedWhenItEnds) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        g_music_start.armed = true;
        MenuMusicPlayer player;
        player.archive_open = true;
        MenuState st = menu_with_music(-1);
        StreamCapture err;
        run_menu_frames(player, st, 10);
        c.eq(g_music_start.starts, 1, "the failed start");

        play_endless_song();
        run_menu_frames(player, st, 10);
        c.eq(g_music_start.starts, 1, "the song that sounds is left alone");
        snd_player_stop(kMusicPlayerNumber);
        run_menu_frames(player, st, 1);
        c.eq(g_music_start.starts, 2, "its end starts the choice again");
    });
}

// OFF starts nothing after the choice's own start and tells nothing.
TEST(MenuMusic, OffIsNotAFailedStart) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        g_music_start.armed = true;
        MenuMusicPlayer player;
        player.archive_open = true;
        MenuState st = menu_with_music(-2);
        StreamCapture err;
        run_menu_frames(player, st, 300);
        const std::string text = err.text();
        c.eq(g_music_start.starts, 1, "the choice's one start");
        c.eq(told_lines_of(text, kMusicToldLine), 0, "lines:\n" + text);
    });
}

}  // namespace
