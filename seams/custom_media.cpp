// Stand-ins for the custom media and the menu music until they are built:
// there are no custom songs or pictures, adding one says so on the status
// line, no music starts and nothing is mixed.

#include <cstdio>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "seams/weak.h"

struct SongDecoder {
    bool closed = true;
};

WEAK void custom_media_refresh(MenuState& menu) {
    menu.custom_song_count = 0;
    menu.custom_background_count = 0;
}
WEAK void custom_media_remember_selection(MenuState&) {}
WEAK bool custom_media_add(bool, void*, MenuState&) {
    menu_set_status("Adding custom files is not available in this build.");
    return false;
}
WEAK void menu_music_play_choice(MenuMusicPlayer&, MenuState&) {}
WEAK bool menu_music_play_sequence(int, const u8*, u32, int, int) { return false; }
WEAK void custom_song_mix(s16*, int) {}
WEAK SongDecoder* song_decoder_create() { return new SongDecoder; }
WEAK void song_decoder_destroy(SongDecoder* decoder) { delete decoder; }
WEAK void song_decoder_close(SongDecoder* decoder) {
    if (decoder) decoder->closed = true;
}
WEAK bool song_decoder_is_closed(const SongDecoder* decoder) { return !decoder || decoder->closed; }
