#include "hal/sdat/playback/custom_song.h"

#include <SDL2/SDL.h>
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hal/sdat/playback/mixer.h"

struct CustomSongDecoder {
    SNDFILE* file;
    int channels;
    int rate;
    SDL_AudioStream* stream;  // resampler when the file's rate is not the mixer's
    bool open;
    bool ended;
    bool source_done;
};

namespace {

// The rates the resampler is given: a file's header may claim any 32-bit
// value, and one far outside these makes the stream's buffers overflow.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 384000;

bool valid_utf8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        int extra;
        u32 cp;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if ((*p & 0xE0) == 0xC0) extra = 1, cp = *p & 0x1F;
        else if ((*p & 0xF0) == 0xE0) extra = 2, cp = *p & 0x0F;
        else if ((*p & 0xF8) == 0xF0) extra = 3, cp = *p & 0x07;
        else return false;
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        static constexpr u32 kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

void close_decoder(CustomSongDecoder& d) {
    if (d.file) sf_close(d.file);
    if (d.stream) SDL_FreeAudioStream(d.stream);
    d = CustomSongDecoder{};
}

// Reads up to `frames` stereo frames at the file's rate; fewer at its end.
int read_source(CustomSongDecoder& d, s16* out, int frames) {
    std::vector<short> raw(static_cast<std::size_t>(frames) * static_cast<std::size_t>(d.channels));
    const sf_count_t got = sf_readf_short(d.file, raw.data(), frames);
    for (sf_count_t f = 0; f < got; ++f) {
        const short* in = &raw[static_cast<std::size_t>(f) * static_cast<std::size_t>(d.channels)];
        out[2 * f] = in[0];
        out[2 * f + 1] = d.channels > 1 ? in[1] : in[0];
    }
    return got > 0 ? static_cast<int>(got) : 0;
}

}  // namespace

CustomSongDecoder* custom_song_create() { return new CustomSongDecoder{}; }

void custom_song_destroy(CustomSongDecoder* decoder) {
    if (!decoder) return;
    close_decoder(*decoder);
    delete decoder;
}

void custom_song_close(CustomSongPlayer* player) {
    if (player && player->decoder) close_decoder(*player->decoder);
}

int custom_song_open(CustomSongPlayer* player, const char* path) {
    if (!player || !player->decoder) return 0;
    CustomSongDecoder& d = *player->decoder;
    close_decoder(d);
    d.ended = true;
    if (!path || !*path || !valid_utf8(path)) return 0;
    SF_INFO info{};
    d.file = sf_open(path, SFM_READ, &info);
    if (!d.file) return 0;
    if (info.channels < 1 || info.samplerate < 1) {
        close_decoder(d);
        d.ended = true;
        return 0;
    }
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate) {
        std::fprintf(stderr, "[custom-song] %s: a sample rate of %d Hz is outside %d..%d Hz -- not played\n", path,
                     info.samplerate, kLowestRate, kHighestRate);
        close_decoder(d);
        d.ended = true;
        return 0;
    }
    d.channels = info.channels;
    d.rate = info.samplerate;
    if (d.rate != kMixerRate) {
        d.stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, d.rate, AUDIO_S16SYS, 2, kMixerRate);
        if (!d.stream) {
            close_decoder(d);
            d.ended = true;
            return 0;
        }
    }
    d.open = true;
    d.ended = false;
    return 1;
}

int custom_song_read(CustomSongPlayer* player, s16* buffer, int frames) {
    if (!buffer || frames <= 0) return 0;
    std::memset(buffer, 0, static_cast<std::size_t>(frames) * 4);
    if (!player || !player->decoder) return 0;
    CustomSongDecoder& d = *player->decoder;
    if (!d.open || d.ended) return 0;
    int delivered = 0;
    if (!d.stream) {
        delivered = read_source(d, buffer, frames);
    } else {
        std::vector<s16> chunk(4096 * 2);
        while (delivered < frames) {
            const int bytes = SDL_AudioStreamGet(d.stream, buffer + 2 * delivered, (frames - delivered) * 4);
            if (bytes < 0) break;
            delivered += bytes / 4;
            if (delivered >= frames) break;
            if (d.source_done) {
                if (bytes == 0) break;
                continue;
            }
            const int got = read_source(d, chunk.data(), 4096);
            if (got > 0) SDL_AudioStreamPut(d.stream, chunk.data(), got * 4);
            if (got < 4096) {
                d.source_done = true;
                SDL_AudioStreamFlush(d.stream);
            }
        }
    }
    if (delivered < frames) d.ended = true;
    return delivered;
}
