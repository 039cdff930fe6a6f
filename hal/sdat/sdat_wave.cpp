// Waves of the wave archives decoded once to 16-bit samples and kept by the
// address of their header, and the decibel table.
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/ima_adpcm.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/playback/mixer.h"

namespace {

// `wave.samples` points into `samples`, so the vector must not change once `wave` is filled. An
// entry with `usable` false records a failure, so the same header is not decoded or reported
// again.
struct CachedWave {
    std::vector<s16> samples;
    SdatWave wave;
    bool usable;
};

std::unordered_map<const u8*, std::unique_ptr<CachedWave>>& cache() {
    static std::unordered_map<const u8*, std::unique_ptr<CachedWave>> waves;
    return waves;
}

// The first 4 bytes hold the starting predictor and step index; each later byte gives two samples,
// low nibble first. The caller must pass more than 4 bytes, as the reserve subtracts 4 unsigned.
void decode_adpcm(const u8* data, u32 bytes, std::vector<s16>& out) {
    int predictor = static_cast<s16>(sdat_rd16(data, 0));
    int index = data[2] & 0x7F;
    if (index > 88) index = 88;
    out.reserve((bytes - 4) * 2);
    for (u32 i = 4; i < bytes; ++i) {
        for (int half = 0; half < 2; ++half) {
            const int nibble = half ? data[i] >> 4 : data[i] & 0xF;
            out.push_back(static_cast<s16>(ima_decode_nibble(nibble, predictor, index)));
        }
    }
}

// Decodes into the entry; false when the wave gives no samples.
bool decode(const u8* header, u32 room, CachedWave& entry) {
    const u8 format = header[0];
    const u32 loop_words = sdat_rd16(header, 6);
    // Both lengths count 32-bit words. The sum is taken in 64 bits so that a huge length fails the
    // fit test instead of wrapping to a small one.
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
        // The signed 8-bit sample becomes the high byte: 0x80 turns into -32768.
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
        // The loop words include the 4-byte ADPCM header, which yields no samples, and each other
        // word yields 8. Five loop words start the loop at sample 32.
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
    // A loop start at or past the end would leave nothing to repeat, so the whole wave loops
    // instead.
    if (loop_start >= count) loop_start = 0;
    const u32 rate = sdat_rd16(header, 2);
    entry.wave = SdatWave{entry.samples.data(), count, header[1] != 0, loop_start, rate ? rate : 32768};
    return count > 0;
}

}  // namespace

const SdatWave* sdat_swav_decode(const u8* header) {
    auto& waves = cache();
    // The lookup goes by address alone, so a change of the bytes behind a header is not noticed
    // until the cache is cleared.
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
    // Checked here because an offset past this archive could land in another file of the buffer,
    // where sdat_swav_decode would accept it.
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
    // This frees the samples behind each SdatWave handed out so far, including the copies made by
    // sdat_wave.
    cache().clear();
}

int sdat_decibel(int value) {
    static const auto table = [] {
        std::vector<int> t(128);
        t[0] = -723;
        t[1] = -722;
        // This is 40 * log10(value / 127) in tenths: 127 gives 0 and 64 gives -119. Zero has no
        // logarithm, so 0 and 1 are set by hand just below the -721 of 2.
        for (int i = 2; i < 128; ++i) t[i] = static_cast<int>(std::floor(400.0 * std::log10(i / 127.0) + 0.5));
        return t;
    }();
    if (value < 0) value = 0;
    if (value > 127) value = 127;
    return table[value];
}
