/*
 * Holds a custom song's decoder, mixes its samples into the sound output, starts a sequence from
 * the sound archive and makes the shuffle picks. Opening a song closes the one before it; each mix
 * call then pulls the next samples through song_decoder_read, whose first short read closes the
 * holder. The player's playing flag stays set after that, so the song's end shows in
 * song_decoder_is_closed.
 */
#include "frontend/media/menu_music.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "frontend/menu/menu_services.h"
#include "hal/sdat/playback/custom_song.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_menu_entries.h"

// The two flags are set together as opposites; a new holder starts closed.
struct SongDecoder {
    CustomSongPlayer player;
    std::atomic<bool> open;
    std::atomic<bool> closed;
};

namespace {

constexpr int kMixChunk = 1024;
constexpr u32 kXorshiftSeed = 0x6d2b79f5u;

u32 xorshift_step(u32* state) {
    // The shifts turn zero into zero for ever, so a zero state is replaced; a nonzero state never
    // steps to zero.
    u32 x = *state ? *state : kXorshiftSeed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

}  // namespace

int menu_random_pick(u32* state, int n, int excluded) {
    if (n <= 1) return 0;
    const u32 x = xorshift_step(state);
    if (excluded < 0 || excluded >= n) return static_cast<int>(x % static_cast<u32>(n));
    // Draws from one value fewer and steps over the excluded one: with n 33 and excluded 5, r runs
    // 0 to 31, 4 stays 4, 5 becomes 6 and 31 becomes 32.
    const int r = static_cast<int>(x % static_cast<u32>(n - 1));
    return r >= excluded ? r + 1 : r;
}

bool menu_music_play_sequence(int player, const u8* sequence, u32 length, int bank, int volume) {
    const u8* entry = sdat_info_entry(kSdatListBank, static_cast<u32>(bank));
    if (!entry) return false;
    const u32 file = u32{entry[0]} | u32{entry[1]} << 8;
    const u8* data = sdat_file_data(file);
    if (!data || sdat_file_size(file) < 4 || std::memcmp(data, "SBNK", 4) != 0) return false;
    // Stops only after the bank has passed its checks, so a bad bank leaves the player's current
    // sequence alone.
    snd_player_stop(player);
    if (!snd_sequence_start(player, sequence, length, bank)) return false;
    snd_player_set_volume(player, volume);
    return true;
}

SongDecoder* song_decoder_create() {
    SongDecoder* d = new SongDecoder{};
    d->player.decoder = custom_song_create();
    d->open = false;
    d->closed = true;
    return d;
}

void song_decoder_close(SongDecoder* decoder) {
    if (!decoder) return;
    if (decoder->open) custom_song_close(&decoder->player);
    decoder->open = false;
    decoder->closed = true;
}

void song_decoder_destroy(SongDecoder* decoder) {
    if (!decoder) return;
    song_decoder_close(decoder);
    custom_song_destroy(decoder->player.decoder);
    delete decoder;
}

bool song_decoder_is_closed(const SongDecoder* decoder) { return !decoder || decoder->closed; }

bool song_decoder_open(SongDecoder* decoder, const char* path) {
    if (!decoder) return false;
    song_decoder_close(decoder);
    if (!custom_song_open(&decoder->player, path)) return false;
    decoder->open = true;
    decoder->closed = false;
    return true;
}

int song_decoder_read(SongDecoder* decoder, s16* samples, int frames) {
    if (!samples || frames <= 0) return 0;
    if (!decoder || !decoder->open) {
        // A stereo 16-bit frame takes 4 bytes.
        std::memset(samples, 0, static_cast<std::size_t>(frames) * 4);
        return 0;
    }
    const int got = custom_song_read(&decoder->player, samples, frames);
    if (got < frames) song_decoder_close(decoder);
    return got;
}

void custom_song_mix(s16* samples, int frames) {
    MenuMusicPlayer* player = menu_music_player();
    if (!player || !player->custom_playing || !samples || frames <= 0) return;
    SongDecoder* decoder = player->decoder;
    const int volume = std::clamp(player->volume, 0, 100);
    s16 chunk[kMixChunk * 2];
    for (int done = 0; done < frames;) {
        const int n = std::min(kMixChunk, frames - done);
        song_decoder_read(decoder, chunk, n);
        s16* out = samples + 2 * done;
        for (int i = 0; i < 2 * n; ++i) {
            // Volume scales the song alone: 20000 + 30000 * 50 / 100 is 35000, which clamps to
            // 32767 instead of wrapping.
            const int v = out[i] + chunk[i] * volume / 100;
            out[i] = static_cast<s16>(std::clamp(v, -32768, 32767));
        }
        done += n;
    }
}
