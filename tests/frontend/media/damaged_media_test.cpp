// Damaged songs and pictures, 1,000 random copies of each kind: the add
// operation's test decode, the picture loaders and a song read to its end
// never read outside their input (AddressSanitizer watches) and refuse or
// decode each copy in its own time.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frontend/media/custom_media.h"
#include "frontend/media/menu_music.h"
#include "frontend/menu/menu_services.h"
#include "render/picture/picture_file.h"
#include "tests/support/run_vornax.h"
#include "tests/support/song_fixture.h"

namespace {

std::string read_all(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string out;
    if (!f) return out;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) out.append(b, n);
    std::fclose(f);
    return out;
}

// One random damage: bytes overwritten, a run zeroed or filled with 0xFF, the
// file cut short, or a 32-bit field of the header set to an extreme.
std::string damage(const std::string& good, std::mt19937& rng) {
    std::string d = good;
    const int kinds = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < kinds; ++k) {
        const std::size_t at = rng() % d.size();
        switch (rng() % 5) {
        case 0:
            for (int i = 0; i < 1 + static_cast<int>(rng() % 16); ++i) d[rng() % d.size()] = static_cast<char>(rng());
            break;
        case 1: d.replace(at, std::min<std::size_t>(d.size() - at, rng() % 256), rng() % 256, '\0'); break;
        case 2: d.replace(at, std::min<std::size_t>(d.size() - at, rng() % 64), rng() % 64, '\xff'); break;
        case 3: d.resize(std::max<std::size_t>(1, at)); break;
        default: {
            const std::size_t field = rng() % std::min<std::size_t>(d.size(), 64);
            const u32 value = rng() % 2 ? 0xFFFFFFFFu : 0x7FFFFFFFu;
            for (int i = 0; i < 4 && field + i < d.size(); ++i) d[field + i] = static_cast<char>(value >> (8 * i));
        }
        }
        if (d.empty()) d = "x";
    }
    return d;
}

struct Kind {
    const char* name;
    bool music;
};

TEST(DamagedMedia, AThousandDamagedCopiesOfEachKindAreReadSafely) {
    TempDir dir;
    ASSERT_TRUE(write_song(dir.file("good.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 3000));
    ASSERT_TRUE(write_song(dir.file("good.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32768, 1, 3000));
    ASSERT_TRUE(write_song(dir.file("good.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 6000));
    {
        std::vector<unsigned char> rgb(48 * 32 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
        ASSERT_TRUE(stbi_write_png(dir.file("good.png").c_str(), 48, 32, 3, rgb.data(), 48 * 3));
        ASSERT_TRUE(stbi_write_bmp(dir.file("good.bmp").c_str(), 48, 32, 3, rgb.data()));
        ASSERT_TRUE(stbi_write_jpg(dir.file("good.jpg").c_str(), 48, 32, 3, rgb.data(), 80));
    }
    std::mt19937 rng(20261216);
    SongDecoder* decoder = song_decoder_create();
    int songs_opened = 0, pictures_loaded = 0;
    for (const char* name : {"good.wav", "good.flac", "good.mp3", "good.png", "good.bmp", "good.jpg"}) {
        const std::string good = read_all(dir.file(name));
        ASSERT_FALSE(good.empty()) << name;
        const std::string ext = std::string(name).substr(4);
        const bool music = ext == ".wav" || ext == ".flac" || ext == ".mp3";
        const std::string copy = dir.file("copy" + ext);
        for (int i = 0; i < 1000; ++i) {
            dir.write("copy" + ext, damage(good, rng));
            ASSERT_TRUE(custom_media_file_ok(copy, music));
            if (music) {
                if (song_decoder_open(decoder, copy.c_str())) {
                    ++songs_opened;
                    s16 buffer[2048];
                    int reads = 0;
                    while (song_decoder_read(decoder, buffer, 1024) == 1024 && ++reads < 4000) {
                    }
                    EXPECT_LT(reads, 4000) << name << " copy " << i << " never ended";
                    EXPECT_TRUE(song_decoder_is_closed(decoder)) << "a short read closes the song";
                }
            } else {
                std::vector<u32> out;
                pictures_loaded += image_load_file(copy.c_str(), &out, 512, 384) ? 1 : 0;
                const std::string bytes = read_all(copy);
                int w = 0, h = 0;
                if (image_decode_memory(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), &out, &w, &h))
                    EXPECT_EQ(out.size(), static_cast<std::size_t>(w) * h);
            }
        }
    }
    song_decoder_destroy(decoder);
    // Some damage leaves a file that still decodes: the copies reach the
    // decoders' insides, not only the first checks.
    EXPECT_GT(songs_opened, 100);
    EXPECT_GT(pictures_loaded, 50);
}

}  // namespace

namespace {

// A JPEG Huffman table that claims more than 256 codes would overrun the
// decoder's arrays: it is refused before decoding, with why.
TEST(DamagedMedia, AJpegHuffmanTableOfMoreThan256CodesIsRefused) {
    TempDir dir;
    std::vector<unsigned char> rgb(32 * 32 * 3, 0x55);
    ASSERT_TRUE(stbi_write_jpg(dir.file("good.jpg").c_str(), 32, 32, 3, rgb.data(), 80));
    std::string jpg = read_all(dir.file("good.jpg"));
    std::vector<u32> out;
    ASSERT_TRUE(image_load_file(dir.file("good.jpg").c_str(), &out, 64, 48));
    const std::size_t dht = jpg.find("\xff\xc4");
    ASSERT_NE(dht, std::string::npos);
    for (int i = 0; i < 16; ++i) jpg[dht + 5 + i] = static_cast<char>(0xF0);  // 16 x 240 codes
    dir.write("bad.jpg", jpg);
    EXPECT_FALSE(image_load_file(dir.file("bad.jpg").c_str(), &out, 64, 48));
    std::string why;
    int w = 0, h = 0;
    EXPECT_FALSE(picture_check(reinterpret_cast<const u8*>(jpg.data()), jpg.size(), PictureLimits{}, &w, &h, &why));
    EXPECT_NE(why.find("Huffman table claims 3840 codes"), std::string::npos) << why;
}

}  // namespace
