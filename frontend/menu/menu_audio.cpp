// The menu's sound step: the master volume, the music started again when the
// choice changed or the song ended (a start that leaves it silent is told once
// and not tried again until the choice changes), the menu sounds for cursor moves,
// selections and backs (entries of the sound archive's second sequence
// archive), and the start of a built-in track.
#include "frontend/menu/menu_audio.h"

#include <cstdio>
#include <cstring>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "hal/sdat/playback/audio_out.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sseq.h"

namespace {

constexpr int kMusicPlayer = 15;
constexpr int kSoundPlayer = 14;
constexpr u32 kSoundArchive = 2;

// The sound-archive sequence of each built-in track.
const u16 kBuiltinSequences[33] = {58, 73, 57, 59, 60, 61, 62, 63, 64, 65, 55, 56, 68, 69, 71, 72, 5,
                                   6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 76, 77};

u32 rd32(const u8* p) { return u32{p[0]} | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24); }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

bool archive_open() {
    MenuMusicPlayer* player = menu_music_player();
    if (player && player->archive_open) return true;
    if (!sdat_open()) return false;
    if (player) player->archive_open = true;
    return true;
}

// The song has ended or never started: a custom song's decoder has closed, a
// built-in track's player is silent.
bool music_silent(const MenuMusicPlayer& player) {
    if (player.custom_playing) return !player.decoder || song_decoder_is_closed(player.decoder);
    return !snd_voice_is_active(kMusicPlayer);
}

// Starts the music of the menu's choice. A start that leaves the music silent
// is not tried again until the choice changes, and is told once; without the
// sound archive (no game data yet) there is no built-in music to be had, and
// nothing is told.
void start_music(MenuMusicPlayer& player, MenuState& state) {
    menu_music_play_choice(player, state);
    player.start_failed = state.music != -2 && music_silent(player);
    if (!player.start_failed || !player.archive_open) return;
    std::fprintf(stderr, "[menu-music] the music did not start (choice %d); it stays off until the music choice changes\n",
                 state.music);
    std::fflush(stderr);
}

}  // namespace

bool menu_music_play_builtin(int row) {
    if (row < 0 || row > 32 || !archive_open()) return false;
    const u8* entry = sdat_info_entry(kSdatListSeq, kBuiltinSequences[row]);
    if (!entry) return false;
    u32 file = rd16(entry);
    const u8* data = sdat_file_data(file);
    u32 size = sdat_file_size(file);
    if (!data || size <= 27 || std::memcmp(data, "SSEQ", 4) != 0) return false;
    u32 offset = rd32(data + 24);
    if (offset >= size) return false;
    return menu_music_play_sequence(kMusicPlayer, data + offset, size - offset, rd16(entry + 4), entry[6]);
}

bool menu_sfx_play(int entry) {
    if (entry < 0 || !archive_open()) return false;
    const u8* record = sdat_info_entry(kSdatListSeqArc, kSoundArchive);
    if (!record) return false;
    u32 file = rd16(record);
    const u8* data = sdat_file_data(file);
    u32 size = sdat_file_size(file);
    if (!data || size <= 31 || std::memcmp(data, "SSAR", 4) != 0) return false;
    u32 count = rd32(data + 28);
    if (static_cast<u32>(entry) >= count || size < 44u + 12u * static_cast<u32>(entry)) return false;
    u32 block = rd32(data + 24);
    if (block >= size) return false;
    const u8* rec = data + 32 + 12 * entry;
    u32 offset = rd32(rec);
    int bank = rd16(rec + 4);
    if (offset >= size - block) return false;
    if (!snd_sequence_start(kSoundPlayer, data + block + offset, size - block - offset, bank)) return false;
    snd_player_set_volume(kSoundPlayer, rec[6]);
    return true;
}

void menu_audio_step(MenuState& state, int sound) { menu_audio_step(menu_music_player(), state, sound); }

void menu_audio_step(MenuMusicPlayer* player, MenuState& state, int sound) {
    if (player) player->volume = state.volume;
    audio_set_master_volume(state.volume);
    if (player) {
        if (player->last_choice != state.music) {
            player->last_choice = state.music;
            snd_player_stop(kMusicPlayer);
            state.now_playing[0] = '\0';
            start_music(*player, state);
        } else if (state.music != -2) {
            // Music that sounds again was started elsewhere (the next song):
            // its end starts the choice again as usual.
            if (!music_silent(*player)) player->start_failed = false;
            else if (!player->start_failed) start_music(*player, state);
        }
    }
    if (sound >= 0 && state.menu_sounds) menu_sfx_play(sound);
    snd_engine_step();
}
