// Waves of the wave archives decoded once to 16-bit samples and kept by the
// address of their header, and the decibel table.
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/playback/mixer.h"

namespace {

struct CachedWave {
    std::vector<s16> samples;
    SdatWave wave;
    bool usable;
};

std::unordered_map<const u8*, std::unique_ptr<CachedWave>>& cache() {
    static std::unordered_map<const u8*, std::unique_ptr<CachedWave>> waves;
    return waves;
}

constexpr s16 kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

void decode_adpcm(const u8* data, u32 bytes, std::vector<s16>& out) {
    int predictor = static_cast<s16>(sdat_rd16(data, 0));
    int index = data[2] & 0x7F;
    if (index > 88) index = 88;
    out.reserve((bytes - 4) * 2);
    for (u32 i = 4; i < bytes; ++i) {
        for (int half = 0; half < 2; ++half) {
            const int nibble = half ? data[i] >> 4 : data[i] & 0xF;
            const int step = kImaSteps[index];
            int difference = step >> 3;
            if (nibble & 1) difference += step >> 2;
            if (nibble & 2) difference += step >> 1;
            if (nibble & 4) difference += step;
            predictor += (nibble & 8) ? -difference : difference;
            if (predictor > 32767) predictor = 32767;
            if (predictor < -32768) predictor = -32768;
            index += kImaIndexMoves[nibble & 7];
            if (index < 0) index = 0;
            if (index > 88) index = 88;
            out.push_back(static_cast<s16>(predictor));
        }
    }
}

// Decodes into the entry; false when the wave gives no samples.
bool decode(const u8* header, u32 room, CachedWave& entry) {
    const u8 format = header[0];
    const u32 loop_words = sdat_rd16(header, 6);
    const u64 bytes = (u64(loop_words) + sdat_rd32(header, 8)) * 4;
    if (!sdat_fits(12, bytes, room)) {
        sdat_report_damage("wave (its data reaches past its wave archive)", sdat_buffer() ? static_cast<u32>(header - sdat_buffer()) : 0);
        return false;
    }
    const u8* data = header + 12;
    const u32 n = static_cast<u32>(bytes);
    u32 loop_start = 0;
    switch (format) {
    case 0:
        entry.samples.resize(n);
        for (u32 i = 0; i < n; ++i) entry.samples[i] = static_cast<s16>(static_cast<u16>(data[i]) << 8);
        loop_start = loop_words * 4;
        break;
    case 1:
        entry.samples.resize(n / 2);
        for (u32 i = 0; i < n / 2; ++i) entry.samples[i] = static_cast<s16>(sdat_rd16(data, 2 * i));
        loop_start = loop_words * 2;
        break;
    case 2:
        if (n <= 4) return false;
        decode_adpcm(data, n, entry.samples);
        loop_start = loop_words ? (loop_words - 1) * 8 : 0;
        break;
    default: {
        static bool said = false;
        if (!said) {
            said = true;
            std::fprintf(stderr, "[sdat] unknown SWAV format %d\n", format);
        }
        return false;
    }
    }
    const u32 count = static_cast<u32>(entry.samples.size());
    if (loop_start >= count) loop_start = 0;
    const u32 rate = sdat_rd16(header, 2);
    entry.wave = SdatWave{entry.samples.data(), count, header[1] != 0, loop_start, rate ? rate : 32768};
    return count > 0;
}

}  // namespace

const SdatWave* sdat_swav_decode(const u8* header) {
    auto& waves = cache();
    if (auto found = waves.find(header); found != waves.end())
        return found->second->usable ? &found->second->wave : nullptr;
    const u8* file = nullptr;
    u32 size = 0;
    if (!header || !sdat_file_span(header, &file, &size)) return nullptr;
    const u32 at = static_cast<u32>(header - file);
    auto entry = std::make_unique<CachedWave>();
    if (!sdat_fits(at, 12, size)) {
        sdat_report_damage("wave header (past its wave archive's end)", at);
        entry->usable = false;
    } else {
        entry->usable = decode(header, size - at, *entry);
    }
    const bool usable = entry->usable;
    CachedWave* kept = entry.get();
    waves.emplace(header, std::move(entry));
    return usable ? &kept->wave : nullptr;
}

int sdat_wave(const u8* swar, u32 index, SdatWave* out) {
    const s32 id = swar ? sdat_file_id_of(swar) : -1;
    if (id < 0 || sdat_file_data(static_cast<u32>(id)) != swar) return 0;
    const u32 size = sdat_file_size(static_cast<u32>(id));
    if (size < 60 || !sdat_magic(swar, "SWAR")) return 0;
    if (index >= sdat_rd32(swar, 56)) return 0;
    if (!sdat_fits(60 + u64(index) * 4, 4, size)) {
        sdat_report_damage("wave archive table", static_cast<u32>(id));
        return 0;
    }
    const u32 offset = sdat_rd32(swar, 60 + 4 * index);
    if (offset == 0) return 0;
    if (offset >= size) {
        sdat_report_damage("wave offset (past its wave archive's end)", static_cast<u32>(id));
        return 0;
    }
    const SdatWave* wave = sdat_swav_decode(swar + offset);
    if (!wave || wave->count == 0) return 0;
    *out = *wave;
    return 1;
}

// The mixer's channels point into the decoded waves: they end first.
void sdat_clear_wave_cache() {
    mixer_end_all("wavecache");
    cache().clear();
}

int sdat_decibel(int value) {
    static const auto table = [] {
        std::vector<int> t(128);
        t[0] = -723;
        t[1] = -722;
        for (int i = 2; i < 128; ++i) t[i] = static_cast<int>(std::floor(400.0 * std::log10(i / 127.0) + 0.5));
        return t;
    }();
    if (value < 0) value = 0;
    if (value > 127) value = 127;
    return table[value];
}
