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
    u64 source_frames;        // read from the file so far
    u64 song_frames;          // the song's length at the mixer's rate, once the file has ended
    u64 delivered;            // frames handed out at the mixer's rate
    bool open;
    bool ended;
    bool source_done;
};

namespace {

// The rates the resampler is given: a file's header may claim any 32-bit
// value, and one far outside these makes the stream's buffers overflow.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 384000;

// Source frames fed to the resampler at a time.
constexpr int kChunk = 4096;

// The stream keeps back the last source frames its filter looks ahead to (512
// frames at the slower of the two rates), and its flush does not push them
// out: a song would lose its last 512 frames at that rate, 16 ms and more.
// Silence fed past the song's end carries them through, and the output is cut
// at the song's own length. Twice the look-ahead, so a resampler that keeps
// back a little more loses nothing.
int tail_silence_frames(int rate) {
    const int slower_to_source = (rate + kMixerRate - 1) / kMixerRate;  // >= 1
    return 2 * 512 * slower_to_source;
}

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
        std::vector<s16> chunk(static_cast<std::size_t>(kChunk) * 2);
        while (delivered < frames) {
            int want = frames - delivered;
            if (d.source_done) {
                const u64 left = d.song_frames > d.delivered ? d.song_frames - d.delivered : 0;
                if (left == 0) break;
                if (left < static_cast<u64>(want)) want = static_cast<int>(left);
            }
            const int bytes = SDL_AudioStreamGet(d.stream, buffer + 2 * delivered, want * 4);
            if (bytes < 0) break;
            delivered += bytes / 4;
            d.delivered += static_cast<u64>(bytes / 4);
            if (delivered >= frames) break;
            if (d.source_done) {
                if (bytes == 0) break;
                continue;
            }
            const int got = read_source(d, chunk.data(), kChunk);
            d.source_frames += static_cast<u64>(got);
            bool fed = got == 0 || SDL_AudioStreamPut(d.stream, chunk.data(), got * 4) == 0;
            if (fed && got == kChunk) continue;
            d.source_done = true;
            // The song's length at the mixer's rate, to the nearest frame.
            const u64 rate = static_cast<u64>(d.rate);
            d.song_frames = (d.source_frames * static_cast<u64>(kMixerRate) + rate / 2) / rate;
            if (fed) {
                const std::vector<s16> silence(static_cast<std::size_t>(tail_silence_frames(d.rate)) * 2, 0);
                fed = SDL_AudioStreamPut(d.stream, silence.data(), static_cast<int>(silence.size()) * 2) == 0 &&
                      SDL_AudioStreamFlush(d.stream) == 0;
            }
            if (!fed) d.song_frames = d.delivered;  // the resampler failed: the song ends here
        }
    }
    if (delivered < frames) d.ended = true;
    return delivered;
}
