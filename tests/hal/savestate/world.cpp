/*
 * Puts a repeatable synthetic state into the test process's live memory and lets tests change,
 * copy, hash and compare it. ss_build_world spreads seeded patterns over the ranges first and then
 * plants the objects and the words that point at them, which gives ss_scribble a known state to
 * alter. ss_ranges copies the same memory into vectors, so a test can compare one moment with
 * another. The remaining functions set the data folder and instance through environment variables
 * and move whole files to and from disk.
 */
#include "tests/hal/savestate/world.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "hal/memory/host_arena.h"
#include "hal/savestate/savestate.h"
#include "hal/savestate/savestate_services.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_consumer.h"
#include "hal/sdat/sseq.h"
#include "hosting/image_band.h"
#include "platform/env.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/camera/camera.h"
#include "src/player/player.h"

VX_IMAGE_BAND_OBJECT(SsWorldWords, vx_test_savestate_world, 4096);

extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

// The player table, the level's camera word and the current level byte are the
// game's own.
u8* ss_save_block() { return reinterpret_cast<u8*>(data_0209caa0()); }

namespace {

// Planted words are 32 bits wide, so the address survives the trip only when it lies below 4 GiB.
u32 low_address(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }

// Unsigned arithmetic wraps, so one seed gives the same bytes on each run. Bits 16 to 23 are taken
// because the low bits of such a generator repeat quickly. Seed 0 starts at x = 1, steps to
// 0x41C67EA6 and stores 0xC6 first.
void fill(u8* at, std::size_t size, unsigned seed) {
    u32 x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        at[i] = static_cast<u8>(x >> 16);
    }
}

// 64-bit FNV-1a, which depends on byte order as well as content; an empty range hashes to the
// start value.
u64 fnv(const std::vector<u8>& bytes) {
    u64 h = 0xcbf29ce484222325ull;
    for (u8 b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

}  // namespace

u8* ss_arena_base() { return reinterpret_cast<u8*>(std::uintptr_t{host_arena_base()}); }
std::size_t ss_arena_size() { return host_arena_high() - host_arena_base(); }
u8* ss_image() { return vornax_qvstate_begin; }
std::size_t ss_image_size() { return static_cast<std::size_t>(vornax_qvstate_end - vornax_qvstate_begin); }

void ss_build_world(unsigned seed, int character, bool camera, bool other) {
    io_init();
    u8* arena = ss_arena_base();
    fill(arena, ss_arena_size(), seed);
    SsWorldWords& w = vx_test_savestate_world;
    fill(w.scratch, sizeof w.scratch, seed + 7);
    fill(ss_save_block(), kSsSaveBlockBytes, seed + 9);
    const u32 vtable = low_address(&w);  // an address inside the program's image
    u8* player = arena + (other ? kSsOtherPlayerAt : kSsPlayerAt);
    u8* cam = arena + (other ? kSsOtherCameraAt : kSsCameraAt);
    // Written after the fill, which covers both pairs of object places and would wipe these words.
    std::memcpy(player, &vtable, 4);
    reinterpret_cast<Player*>(player)->mCharacter = static_cast<u8>(character);
    std::memcpy(cam, &vtable, 4);
    reinterpret_cast<Camera*>(cam)->mMode.raw = low_address(&w.scratch);
    reinterpret_cast<Camera*>(cam)->mState.raw = low_address(&w.scratch[16]);
    data_0209f394()[0] = low_address(player);
    *data_0209f318() = camera ? low_address(cam) : 0;
    *data_0209f2f8() = 0xFF;  // no level: a restore starts no course music
    // The stores are written at fixed addresses, so the step is skipped when there is no hardware
    // image.
    if (io_hw_image_size()) {
        fill(reinterpret_cast<u8*>(std::uintptr_t{0x05000000}), 0x800, seed + 1);
        fill(reinterpret_cast<u8*>(std::uintptr_t{0x06000000}), 0x10000, seed + 2);
        fill(reinterpret_cast<u8*>(std::uintptr_t{0x07000000}), 0x800, seed + 3);
    }
    // The low mark follows the seed's low byte: seed 3 gives base + 0x10030, and seeds 256 apart
    // give the same mark.
    host_arena_set_low(host_arena_base() + 0x10000 + (seed & 0xff) * 16);
    // The sound driver at rest, as a restore leaves it.
    snd_chan_trace_reset();
    snd_pitch_dump_reset();
    snd_queue_reset();
    sdat_clear_wave_cache();
    sdat_reseat_after_restore();
}

void ss_scribble(unsigned seed) {
    u8* arena = ss_arena_base();
    fill(arena + 0x20000, 0x1000, seed);
    // The arena's last bytes change too, so a copy that stops short of the end shows up in a
    // comparison.
    fill(arena + ss_arena_size() - 64, 64, seed + 1);
    fill(vx_test_savestate_world.scratch, 512, seed + 2);
    // Flips bit 6 of one of the bytes 5 to 11, so a second scribble with the same seed flips it
    // back.
    ss_save_block()[5 + seed % 7] ^= 0x40;  // a star collected
    if (io_hw_image_size()) {
        fill(reinterpret_cast<u8*>(std::uintptr_t{0x06000000}) + 0x8000, 0x1000, seed + 3);
        fill(reinterpret_cast<u8*>(std::uintptr_t{0x05000000}), 16, seed + 4);
    }
    host_arena_set_low(host_arena_base() + 0x30000);
}

SsRanges ss_ranges() {
    SsRanges r;
    r.arena.assign(ss_arena_base(), ss_arena_base() + ss_arena_size());
    r.image.assign(ss_image(), ss_image() + ss_image_size());
    r.hw.resize(io_hw_image_size());
    if (!r.hw.empty()) io_hw_image_save(r.hw.data());
    return r;
}

std::string ss_hashes() {
    const SsRanges r = ss_ranges();
    char text[80];
    std::snprintf(text, sizeof text, "%016llx %016llx %016llx", static_cast<unsigned long long>(fnv(r.arena)),
                  static_cast<unsigned long long>(fnv(r.image)), static_cast<unsigned long long>(fnv(r.hw)));
    return text;
}

void ss_use_places(const std::string& data_home, const std::string& instance) {
    env_set("XDG_DATA_HOME", data_home.c_str());
    env_set("VORNAX_INSTANCE", instance.c_str());
}

std::string ss_disk_path() {
    char path[512];
    return savestate_disk_path(path, sizeof path) ? std::string(path) : std::string();
}

// A missing file, a failed read and an empty file all come back as an empty vector.
std::vector<u8> ss_read(const std::string& path) {
    // In one read of the file's size: a file is some 10 MiB, and a byte at a
    // time through a stream iterator takes seconds in the unoptimised tests.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // The stream was opened at its end, so the position is the file's size.
    std::vector<u8> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
    return bytes;
}

void ss_write(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// {1,2,3,4} against {1,9,3,8} gives "first at +0x1 (02, 09), last at +0x3"; unequal sizes are
// reported without looking at the bytes.
std::string ss_first_difference(const std::vector<u8>& a, const std::vector<u8>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            std::size_t last = i;
            for (std::size_t k = i; k < a.size(); ++k)
                if (a[k] != b[k]) last = k;
            char text[96];
            std::snprintf(text, sizeof text, "first at +0x%zx (%02x, %02x), last at +0x%zx", i, a[i], b[i], last);
            return text;
        }
    return "same";
}
