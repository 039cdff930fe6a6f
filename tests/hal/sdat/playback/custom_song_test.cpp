// Custom songs in each format, written with libsndfile.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hal/sdat/playback/custom_song.h"
#include "tests/hal/sdat/sound_fixture.h"
#include "tests/support/song_fixture.h"

namespace {

struct Decoded {
    int opened = 0;
    std::vector<s16> pcm;
    int last_read = -1, after_end = -1;
    bool tail_silent = true;
};

Decoded decode(const std::string& path) {
    Decoded d;
    CustomSongPlayer player{custom_song_create()};
    d.opened = custom_song_open(&player, path.c_str());
    std::vector<s16> buf(4096 * 2);
    for (int guard = 0; d.opened && guard < 10000; ++guard) {
        std::fill(buf.begin(), buf.end(), s16{1});
        const int got = custom_song_read(&player, buf.data(), 4096);
        d.pcm.insert(d.pcm.end(), buf.begin(), buf.begin() + 2 * got);
        if (got < 4096) {
            d.last_read = got;
            for (int i = 2 * got; i < 8192; ++i) d.tail_silent = d.tail_silent && buf[i] == 0;
            d.after_end = custom_song_read(&player, buf.data(), 4096);
            break;
        }
    }
    custom_song_destroy(player.decoder);
    return d;
}

}  // namespace

TEST(CustomSong, EachFormatDecodesToStereoAt32768Hz) {
    struct Case {
        const char* file;
        int format, rate, channels;
        bool exact;  // lossless at the mixer's rate: the samples come back as written
        bool invert;  // channel 1 mirrors channel 0 (else it equals it)
    };
    const Case cases[] = {
        {"song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, true, true},
        {"song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32768, 1, true, true},
        {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, false, true},
        {"SONG.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false, false},
        {"slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16384, 2, false, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        const int frames = c.rate * 3 / 2;  // 1.5 s
        ASSERT_TRUE(write_song(path, c.format, c.rate, c.channels, frames, c.invert));
        const Decoded d = decode(path);
        ASSERT_EQ(d.opened, 1);
        const double expected = 1.5 * 32768;
        const std::size_t got = d.pcm.size() / 2;
        EXPECT_NEAR(static_cast<double>(got), expected, c.exact ? 0.0 : expected * 0.05);
        EXPECT_TRUE(d.tail_silent);
        EXPECT_EQ(d.after_end, 0);
        // The tone: 440 Hz (880 zero crossings a second) in both channels, channel
        // 1 mirroring channel 0 where the file had it so.
        double energy = 0, mirror = 0;
        int crossings = 0;
        for (std::size_t i = 0; i < got; ++i) {
            const double l = d.pcm[2 * i], r = d.pcm[2 * i + 1];
            energy += l * l;
            mirror += c.invert && c.channels > 1 ? std::abs(l + r) : std::abs(l - r);
            if (i > 0 && (d.pcm[2 * i] >= 0) != (d.pcm[2 * i - 2] >= 0)) ++crossings;
        }
        EXPECT_NEAR(crossings, 880 * 1.5, 880 * 1.5 * 0.03);
        if (c.exact) {
            EXPECT_NEAR(std::sqrt(energy / got), 8000 / std::sqrt(2.0), 50);
            EXPECT_LT(mirror / got, 0.5);
        } else if (!(c.format & SF_FORMAT_MPEG)) {
            // (MP3's joint stereo does not keep the channels' relation sample for sample.)
            EXPECT_LT(mirror / got, 400);
        }
        if (c.exact) {
            for (int i : {0, 17, 1000, 30000})
                EXPECT_EQ(d.pcm[2 * i], static_cast<s16>(8000 * std::sin(2 * M_PI * 440 * i / 32768.0))) << i;
        }
    }
}

TEST(CustomSong, RefusalsAndReadsWithoutASong) {
    TempDir dir;
    CustomSongPlayer none{nullptr};
    EXPECT_EQ(custom_song_open(&none, dir.file("x.wav").c_str()), 0);
    CustomSongPlayer player{custom_song_create()};
    EXPECT_EQ(custom_song_open(&player, ""), 0);
    EXPECT_EQ(custom_song_open(&player, nullptr), 0);
    EXPECT_EQ(custom_song_open(&player, dir.file("missing.wav").c_str()), 0);
    dir.write("junk.mp3", "not audio at all");
    EXPECT_EQ(custom_song_open(&player, dir.file("junk.mp3").c_str()), 0);
    const std::string bad_name = dir.file("bad\xC3(.wav");
    ASSERT_TRUE(write_song(bad_name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 100));
    EXPECT_EQ(custom_song_open(&player, bad_name.c_str()), 0);  // not valid UTF-8
    s16 buf[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(custom_song_read(&player, buf, 4), 0);
    for (s16 s : buf) EXPECT_EQ(s, 0);
    EXPECT_EQ(custom_song_read(&player, nullptr, 2), 0);
    custom_song_destroy(player.decoder);
}

// A WAV header may claim any rate: outside what the resampler is given, the
// file is refused with one line (the cartridge's music stays), inside it plays.
TEST(CustomSong, SampleRatesOutsideTheResamplersRangeAreRefusedWithOneLine) {
    struct Case {
        u32 rate;
        bool plays;
    };
    const Case cases[] = {{1886224384u, false}, {0x7FFFFFFFu, false}, {384001, false}, {999, false},
                          {384000, true},       {1000, true},         {32768, true}};
    TempDir dir;
    const std::string path = dir.file("rate.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_TRUE(write_song(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 2000));
        // The fmt chunk of a plain WAV: the rate at 24, the byte rate at 28.
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const u32 byte_rate = c.rate * 4;
        std::fseek(f, 24, SEEK_SET);
        std::fwrite(&c.rate, 4, 1, f);
        std::fwrite(&byte_rate, 4, 1, f);
        std::fclose(f);
        CustomSongPlayer player{custom_song_create()};
        testing::internal::CaptureStderr();
        const int opened = custom_song_open(&player, path.c_str());
        std::vector<s16> buf(1024 * 2);
        const int got = custom_song_read(&player, buf.data(), 1024);
        const std::string err = testing::internal::GetCapturedStderr();
        custom_song_destroy(player.decoder);
        EXPECT_EQ(opened, c.plays ? 1 : 0);
        if (c.plays) {
            EXPECT_GT(got, 0);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(got, 0);
            const std::string line = "[custom-song] " + path + ": a sample rate of " +
                                     std::to_string(static_cast<int>(c.rate)) +
                                     " Hz is outside 1000..384000 Hz -- not played\n";
            EXPECT_EQ(err, line);
        }
    }
}

namespace {

// The tone's frequency in the left channel of mixer output, from its zero
// crossings away from the song's two ends (where the resampler's filter meets
// the silence around the song): 440 Hz when the song came out at the mixer's
// rate.
double tone_hz(const std::vector<s16>& pcm) {
    const std::size_t frames = pcm.size() / 2;
    std::size_t first = 0, last = 0;
    int crossings = 0;
    for (std::size_t i = 1000; i + 1000 < frames; ++i)
        if ((pcm[2 * i] >= 0) != (pcm[2 * i - 2] >= 0)) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) / 2.0 * 32768.0 / static_cast<double>(last - first) : 0;
}

// The root mean square of the left channel over frames [from, to).
double rms(const std::vector<s16>& pcm, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(pcm[2 * i]) * pcm[2 * i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

}  // namespace

// Songs at rates below, at and above the mixer's, in each format: a song lasts
// as long at 32768 Hz as it did at its own rate, to the frame, its end is the
// song itself (not silence standing in for it), and its tone keeps its pitch.
// (The encoders here write gapless files, which the decoder trims exactly;
// MPEG audio has no 32768 Hz.)
TEST(CustomSong, EachFormatAtRatesAroundTheMixersKeepsItsLengthAndPitch) {
    struct Case {
        const char* file;
        int format, rate, channels;
    };
    const Case cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2},  {"b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32000, 1},
        {"c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2},  {"d.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"e.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},  {"f.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16384, 2},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 1},  {"b.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32000, 2},
        {"c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32768, 2},  {"d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
        {"e.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2},  {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1},
        {"b.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 32000, 2},
        {"d.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2},
        {"e.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.rate) + " Hz");
        const std::string path = dir.file(c.file);
        const int frames = c.rate * 2 + 333;  // 2 s and a part of a chunk
        ASSERT_TRUE(write_song(path, c.format, c.rate, c.channels, frames));
        const Decoded d = decode(path);
        ASSERT_EQ(d.opened, 1);
        const std::size_t got = d.pcm.size() / 2;
        const double expected = frames * 32768.0 / c.rate;
        EXPECT_NEAR(static_cast<double>(got), expected, 1.0);
        EXPECT_NEAR(tone_hz(d.pcm), 440, 440 * 0.002);
        // The last 10 ms carry the tone as loudly as the middle does.
        ASSERT_GT(got, 2000u);
        const double middle = rms(d.pcm, got / 2 - 328, got / 2);
        EXPECT_NEAR(rms(d.pcm, got - 350, got - 22), middle, middle * 0.1);
        EXPECT_NEAR(middle, 8000 / std::sqrt(2.0), 8000 * 0.05);
        EXPECT_TRUE(d.tail_silent);
        EXPECT_EQ(d.after_end, 0);
    }
}

// The song's file name is UTF-8 and may be anything a player names a file:
// accents, other scripts, in a folder named so too, with the extension in any
// case.
TEST(CustomSong, SongsNamedOutsideAsciiOpenAndPlay) {
    struct Case {
        const char* folder;  // "" = the test's folder itself
        const char* file;
        int format, rate;
    };
    const Case cases[] = {
        {"", "chanson d\u2019\u00e9t\u00e9.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768},
        {"", "\u97f3\u697d\u30c6\u30fc\u30de.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"M\u00fcsik \u2014 \u03a9", "\u041f\u0435\u0441\u043d\u044f.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
         44100},
        {"\U0001F3B5", "\U0001F3B6 \u00f1.Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string folder = dir.path();
        if (*c.folder) {
            folder += std::string("/") + c.folder;
            std::filesystem::create_directories(folder);
            ASSERT_TRUE(std::filesystem::is_directory(folder));
        }
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(write_song(path, c.format, c.rate, 2, c.rate));  // 1 s
        const Decoded d = decode(path);
        ASSERT_EQ(d.opened, 1);
        EXPECT_NEAR(static_cast<double>(d.pcm.size() / 2), 32768.0, 1.0);
        EXPECT_NEAR(tone_hz(d.pcm), 440, 440 * 0.002);
    }
}
