// The menu's sound step and its music: a song that cannot start is told once
// and not tried again until the music choice changes; a song that plays and
// ends is started again. The music starts are the custom media's own, counted
// on their way; they play from a synthetic sound archive whose built-in tracks
// are all one song that never ends, or from one that holds none of them.
#include <gtest/gtest.h>

#include <string>

#include "frontend/menu/menu_audio.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_menu_entries.h"
#include "hal/sdat/sseq.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_sdat.h"
#include "test_wraps.h"

namespace {

constexpr int kMusicPlayerNumber = 15;

// One track that waits 0x0fffffff ticks: it sounds for as long as a test runs.
const u8 kEndlessSongSequence[] = {0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};

int g_music_starts = 0;

void play_endless_song() {
    sseq_start_player_sized(kMusicPlayerNumber, kEndlessSongSequence, sizeof kEndlessSongSequence, 0, nullptr);
}

// The sound archive a case plays from. Without tracks it is the standard
// synthetic archive, which holds none of the built-in tracks' sequences: the
// archive opens, and every built-in start stays silent. With tracks, every
// sequence record up to the highest a built-in track uses names one file, the
// endless song. Returns the endless song's file id (or 0).
enum class Archive { kNone, kWithoutTracks, kWithTracks };
u32 open_archive(Checks& c, const TempDir& dir, Archive archive) {
    const std::string path = dir.file("sound_data.sdat");
    env_set("VORNAX_SDAT", path.c_str());
    if (archive == Archive::kNone) return 0;
    SdatBuilder b = standard_sdat_builder();
    u32 song = 0;
    if (archive == Archive::kWithTracks) {
        song = b.add_file(make_sseq(Bytes(std::begin(kEndlessSongSequence), std::end(kEndlessSongSequence))));
        for (u32 seq = 0; seq < 80; ++seq) b.set_record(kSdatListSeq, seq, seq_record(song, 0, 127, 64, 64, 0));
    }
    c.expect(write_bytes(path, b.build()), "the archive is written");
    c.expect(sdat_open() == 1, "the archive opens");
    return song;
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

// Each start of the music's choice is counted on its way to its own body.
extern "C" {
void REAL_menu_music_play_choice(MenuMusicPlayer& player, MenuState& menu);
void WRAP_menu_music_play_choice(MenuMusicPlayer& player, MenuState& menu) {
    ++g_music_starts;
    REAL_menu_music_play_choice(player, menu);
}
}

namespace {

struct FailedStartCase {
    const char* name;
    Archive archive;  // none: no game data, no built-in music, nothing told
    int lines_per_start;
};

class MenuMusicFailedStart : public ::testing::TestWithParam<FailedStartCase> {};

TEST_P(MenuMusicFailedStart, IsToldOnceIn300FramesAndTriedAgainWhenTheChoiceChanges) {
    const FailedStartCase k = GetParam();
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        TempDir dir;
        open_archive(c, dir, k.archive);
        MenuMusicPlayer player;
        player.archive_open = k.archive != Archive::kNone;
        MenuState st = menu_with_music(5);
        StreamCapture err;
        run_menu_frames(player, st, 300);
        std::string text = err.text();
        c.eq(g_music_starts, 1, "starts in 300 frames");
        c.expect(snd_voice_is_active(kMusicPlayerNumber) == 0, "nothing sounds");
        c.eq(told_lines_of(text, kMusicToldLine), k.lines_per_start, "lines in 300 frames:\n" + text);
        if (k.lines_per_start)
            c.contains(text, "[menu-music] the music did not start (choice 5); it stays off until the music choice changes\n",
                       "the line");

        st.music = 7;
        run_menu_frames(player, st, 300);
        text = err.text();
        c.eq(g_music_starts, 2, "starts after the choice changed");
        c.eq(told_lines_of(text, kMusicToldLine), 2 * k.lines_per_start, "lines after the choice changed:\n" + text);

        st.music = 5;
        run_menu_frames(player, st, 1);
        c.eq(g_music_starts, 3, "back on the first choice it is tried again");
    });
}

INSTANTIATE_TEST_SUITE_P(Archive, MenuMusicFailedStart,
                         ::testing::Values(FailedStartCase{"WithTheSoundArchive", Archive::kWithoutTracks, 1},
                                           FailedStartCase{"WithoutGameData", Archive::kNone, 0}),
                         [](const ::testing::TestParamInfo<FailedStartCase>& i) { return std::string(i.param.name); });

// A song that plays is left alone; when it ends the choice starts again, and a
// start then that leaves it silent (the song's file has gone bad) is told once
// and not repeated.
TEST(MenuMusic, ASongThatEndsIsStartedAgainButAFailedRestartIsNotRepeated) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        TempDir dir;
        const u32 song = open_archive(c, dir, Archive::kWithTracks);
        MenuMusicPlayer player;
        player.archive_open = true;
        MenuState st = menu_with_music(-1);
        StreamCapture err;
        run_menu_frames(player, st, 50);
        c.eq(g_music_starts, 1, "a song that sounds is not started again");
        c.expect(snd_voice_is_active(kMusicPlayerNumber) != 0, "the song sounds");
        c.eq(player.start_failed, false, "the start did not fail");

        snd_player_stop(kMusicPlayerNumber);  // the song has ended
        run_menu_frames(player, st, 50);
        c.eq(g_music_starts, 2, "the ended song is followed by a new start");
        c.expect(snd_voice_is_active(kMusicPlayerNumber) != 0, "the new song sounds");

        u8* file = sdat_file_data(song);
        c.expect(file != nullptr, "the song's file is in the archive");
        if (file) file[0] = 'X';  // no longer a sequence: every built-in track refuses it
        snd_player_stop(kMusicPlayerNumber);
        run_menu_frames(player, st, 300);
        const std::string text = err.text();
        c.eq(g_music_starts, 3, "a restart that fails is not repeated");
        c.expect(snd_voice_is_active(kMusicPlayerNumber) == 0, "nothing sounds");
        c.eq(told_lines_of(text, kMusicToldLine), 1, "lines:\n" + text);
        c.contains(text, "[menu-music] the music did not start (choice -1);", "the line names the choice");
    });
}

// After a failed start the next song may be started outside the step (the
// menu's NEXT SONG): once it sounds, its end starts the choice again.
TEST(MenuMusic, MusicStartedOutsideTheStepAfterAFailedStartIsFollowedWhenItEnds) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        TempDir dir;
        open_archive(c, dir, Archive::kWithoutTracks);
        MenuMusicPlayer player;
        player.archive_open = true;
        MenuState st = menu_with_music(-1);
        StreamCapture err;
        run_menu_frames(player, st, 10);
        c.eq(g_music_starts, 1, "the failed start");

        play_endless_song();
        run_menu_frames(player, st, 10);
        c.eq(g_music_starts, 1, "the song that sounds is left alone");
        snd_player_stop(kMusicPlayerNumber);
        run_menu_frames(player, st, 1);
        c.eq(g_music_starts, 2, "its end starts the choice again");
    });
}

// OFF starts nothing after the choice's own start and tells nothing.
TEST(MenuMusic, OffIsNotAFailedStart) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_AUDIO", "1");
        TempDir dir;
        open_archive(c, dir, Archive::kWithTracks);
        MenuMusicPlayer player;
        player.archive_open = true;
        MenuState st = menu_with_music(-2);
        StreamCapture err;
        run_menu_frames(player, st, 300);
        const std::string text = err.text();
        c.eq(g_music_starts, 1, "the choice's one start");
        c.expect(snd_voice_is_active(kMusicPlayerNumber) == 0, "nothing sounds");
        c.eq(told_lines_of(text, kMusicToldLine), 0, "lines:\n" + text);
    });
}

}  // namespace
