// The start of the menu music's choice: off, a built-in track (fixed, random
// or shuffled with the custom songs) or a custom song, with the fall-back to a
// built-in track when a custom song does not play.
#include <cstdio>

#include "frontend/media/custom_media.h"
#include "frontend/media/menu_music.h"
#include "frontend/menu/menu_audio.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "hal/sdat/snd_menu_entries.h"

namespace {

// The menu's status line (cut to fit).
void set_status(MenuState& menu, const char* text) { std::snprintf(menu.status, sizeof menu.status, "%s", text); }

// The same player that menu_audio_step watches to learn that a built-in track has ended.
constexpr int kMusicPlayer = 15;
// Indexes 0 to 32 are built-in tracks and 33 upward are custom songs, so index 35 is songs[2].
constexpr int kBuiltinTracks = 33;
constexpr int kChoiceOff = -2, kChoiceRandomBuiltin = -1, kChoiceShuffleCustom = -3, kChoiceShuffleAll = -4;

// The name is shown only when the track did start; otherwise now_playing stays as the caller
// cleared it.
void start_builtin(MenuState& menu, int index) {
    if (menu_music_play_builtin(index))
        std::snprintf(menu.now_playing, sizeof menu.now_playing, "%.47s", kMenuBuiltinSongNames[index]);
}

}  // namespace

void menu_music_play_choice(MenuMusicPlayer& player, MenuState& menu) {
    // Recorded before any return, so the next menu_audio_step does not take this choice for a new
    // one.
    player.last_choice = menu.music;
    snd_player_stop(kMusicPlayer);
    song_decoder_close(player.decoder);
    player.custom_playing = false;
    menu.now_playing[0] = '\0';
    const int choice = menu.music;
    if (choice == kChoiceOff) return;

    const std::vector<MediaEntry>& songs = custom_media_list(true);
    const int custom = static_cast<int>(songs.size());
    // Picks among custom songs alone run from 0, so the base moves them past the built-in tracks
    // and moves last_played back for the comparison.
    const int base = choice == kChoiceShuffleCustom ? kBuiltinTracks : 0;
    int index;
    if (choice == kChoiceRandomBuiltin) {
        // A last_played outside the range, such as custom index 40 here, excludes nothing.
        index = menu_random_pick(&player.seed, kBuiltinTracks, player.last_played - base) + base;
    } else {
        const int n = choice == kChoiceShuffleCustom ? custom : custom + kBuiltinTracks;
        // Reached only by the custom shuffle with an empty list; last_played keeps its value.
        if (n <= 0) {
            set_status(menu, "Add custom songs first.");
            return;
        }
        if (choice == kChoiceShuffleAll || choice == kChoiceShuffleCustom)
            index = menu_random_pick(&player.seed, n, player.last_played - base) + base;
        else
            index = choice;
    }
    player.last_played = index;

    if (index >= kBuiltinTracks) {
        const int song = index - kBuiltinTracks;
        // A fixed choice can point past the end of a list that has since shrunk, and a song whose
        // name is not UTF-8 has no path to open; both take the fall-back below.
        if (song < custom && !songs[static_cast<std::size_t>(song)].path_utf8.empty() &&
            song_decoder_open(player.decoder, songs[static_cast<std::size_t>(song)].path_utf8.c_str())) {
            player.custom_playing = true;
            std::snprintf(menu.now_playing, sizeof menu.now_playing, "%.47s",
                          songs[static_cast<std::size_t>(song)].display.c_str());
            return;
        }
        set_status(menu, "Cannot play custom song. Using QV music.");
        // The menu's choice itself changes, so the failed song is not tried again at the next
        // start. last_choice changes with it, or menu_audio_step would see a new choice and
        // restart the music.
        menu.music = kChoiceRandomBuiltin;
        player.last_choice = kChoiceRandomBuiltin;
        u32 x = player.seed ? player.seed : 0x6d2b79f5u;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        player.seed = x;
        // Any of the 33 tracks may come up, with no exclusion.
        index = static_cast<int>(x % kBuiltinTracks);
        player.last_played = index;
    }
    start_builtin(menu, index);
}
