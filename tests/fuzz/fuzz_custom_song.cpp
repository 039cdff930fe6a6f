// Custom songs: the first byte picks the file's extension (.wav, .flac, .mp3 or
// .ogg, by its value modulo 4), the rest is the file; it is opened as a custom
// song and up to two seconds are read in the mixer's format. A read delivers
// at most what was asked and leaves the rest of the buffer silent.
#include <cstdint>
#include <string>
#include <vector>

#include "hal/sdat/playback/custom_song.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static const char* const kExtensions[4] = {"wav", "flac", "mp3", "ogg"};
    const std::string path = fuzz_scratch() + "/song." + kExtensions[data[0] % 4];
    fuzz_write(path, data + 1, size - 1);
    static CustomSongPlayer player{custom_song_create()};
    static std::vector<s16> buffer(2 * 4096);
    if (custom_song_open(&player, path.c_str())) {
        for (int chunk = 0; chunk < 16; ++chunk) {
            for (s16& s : buffer) s = 1;
            const int got = custom_song_read(&player, buffer.data(), 4096);
            if (got < 0 || got > 4096) fuzz_finding("a read delivered more frames than it was asked for");
            for (std::size_t i = 2 * static_cast<std::size_t>(got); i < buffer.size(); ++i)
                if (buffer[i] != 0) fuzz_finding("a short read left the rest of the buffer unsilenced");
            if (got < 4096) {
                if (custom_song_read(&player, buffer.data(), 4096) != 0) fuzz_finding("a song read on after its end");
                break;
            }
        }
    }
    custom_song_close(&player);
    return 0;
}
