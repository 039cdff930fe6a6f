// The archive's buffer, its blocks and file table, the lookups by file id,
// address and INFO record, and the residency seat.
#include "hal/sdat/sdat_archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hosting/romdata/romdata.h"
#include "platform/env.h"
#include "platform/low_arena.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr const char* kRelativePath = "extracted/qvd/files/data/sound_data.sdat";
constexpr u32 kMinimumFile = 64;
// The buffer lies in the 32-bit window the game's words can reach; a file
// larger than any sound archive is refused rather than allowed to use it up.
constexpr u64 kLargestFile = 256ull << 20;
constexpr u32 kInfoHeader = 40;  // magic, size, eight list offsets
constexpr u32 kFatHeader = 12;
constexpr u32 kFatEntry = 16;

struct Reader {
    u8* buffer;
    u32 size;
    u8* info;
    u32 info_size;
    u8* fat;
    u32 fat_size;
    u8* file_block;
    u32 file_count;
    SdatArchive record;
    bool seated;
};
Reader g = {};

std::set<std::pair<std::string, u32>>& damage_seen() {
    static std::set<std::pair<std::string, u32>> seen;
    return seen;
}

// A block of the table: kept when its offset is non-zero and its magic lies
// inside the file; its extent ends at the file's end at the latest.
struct Block {
    u8* start;
    u32 size;
};

Block block_at(u32 offset, u32 size) {
    if (offset == 0 || !sdat_fits(offset, 4, g.size)) return {nullptr, 0};
    const u32 room = g.size - offset;
    return {g.buffer + offset, size < room ? size : room};
}

bool lists_fit(const Block& info) {
    for (u32 list = 0; list < 8; ++list) {
        const u32 at = sdat_rd32(info.start, 8 + 4 * list);
        if (at == 0) continue;
        if (!sdat_fits(at, 4, info.size)) return false;
        const u32 count = sdat_rd32(info.start, at);
        if (!sdat_fits(u64(at) + 4, u64(count) * 4, info.size)) return false;
    }
    return true;
}

u32 list_count(u32 list) {
    if (!g.info || list >= 8) return 0;
    const u32 at = sdat_rd32(g.info, 8 + 4 * list);
    return at ? sdat_rd32(g.info, at) : 0;
}

// The buffer comes from the low arena, which AddressSanitizer does not watch;
// under it the buffer carries a poisoned tail, so that a read past the end of
// the archive is reported instead of landing in the arena's next block.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kGuardBytes = 64u << 10;
#endif

u8* buffer_alloc(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    u8* p = static_cast<u8*>(low_alloc(size + kGuardBytes, 16));
    ASAN_POISON_MEMORY_REGION(p + size, kGuardBytes);
    return p;
#else
    return static_cast<u8*>(low_alloc(size, 16));
#endif
}

void buffer_free(u8* buffer, std::size_t size) {
    if (!buffer) return;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(buffer + size, kGuardBytes);
#else
    (void)size;
#endif
    low_free(buffer);
}

void release_buffer() {
    buffer_free(g.buffer, g.size);
    g.buffer = nullptr;
    g.size = 0;
    g.info = g.fat = g.file_block = nullptr;
    g.info_size = g.fat_size = 0;
    g.file_count = 0;
    g.record = SdatArchive{};
}

// The link words of every bank and wave archive are reserved words of their
// headers, 0 in a well-formed file; the linking code follows them as pointers,
// so whatever a damaged file left there is cleared before anything reads them.
void clear_link_words() {
    // Likewise the memory-address word of every FAT entry: non-zero would make
    // the game take the file as resident at whatever address the file names.
    for (u32 id = 0; id < g.file_count; ++id) sdat_wr32(g.fat, kFatHeader + kFatEntry * id + 8, 0);
    for (u32 id = 0; id < g.file_count; ++id) {
        u8* data = sdat_file_data(id);
        const u32 size = sdat_file_size(id);
        if (!data || size < 60) continue;
        if (sdat_magic(data, "SBNK")) std::memset(data + 24, 0, 32);
        else if (sdat_magic(data, "SWAR")) std::memset(data + 24, 0, 4);
    }
}

bool parse(const char* path) {
    if (!sdat_magic(g.buffer, "SDAT")) {
        std::fprintf(stderr, "[sdat] %s is not an SDAT\n", path);
        return false;
    }
    const u32 blocks = sdat_rd16(g.buffer, 14);
    Block info{nullptr, 0}, fat{nullptr, 0}, file{nullptr, 0};
    for (u32 i = 0; i < 8 && i < blocks; ++i) {
        const Block b = block_at(sdat_rd32(g.buffer, 16 + 8 * i), sdat_rd32(g.buffer, 20 + 8 * i));
        if (!b.start) continue;
        if (sdat_magic(b.start, "INFO")) info = b;
        else if (sdat_magic(b.start, "FAT ")) fat = b;
        else if (sdat_magic(b.start, "FILE")) file = b;
    }
    if (!info.start || !fat.start) {
        std::fprintf(stderr, "[sdat] missing INFO or FAT block\n");
        return false;
    }
    if (info.size < kInfoHeader || !lists_fit(info)) {
        std::fprintf(stderr, "[sdat] %s: its INFO block's record lists do not fit the block -- sound stays silent\n",
                     path);
        return false;
    }
    const u32 count = fat.size >= kFatHeader ? sdat_rd32(fat.start, 8) : 0xFFFFFFFFu;
    if (!sdat_fits(kFatHeader, u64(count) * kFatEntry, fat.size)) {
        std::fprintf(stderr, "[sdat] %s: its FAT block does not hold the files it counts -- sound stays silent\n",
                     path);
        return false;
    }
    g.info = info.start;
    g.info_size = info.size;
    g.fat = fat.start;
    g.fat_size = fat.size;
    g.file_block = file.start;
    g.file_count = count;
    return true;
}

}  // namespace

void sdat_report_damage(const char* what, u32 where) {
    auto& seen = damage_seen();
    if (seen.size() >= 64 || !seen.insert({what, where}).second) return;
    std::fprintf(stderr, "[sdat] damaged %s (0x%x) in the sound archive -- refused\n", what, where);
    if (seen.size() == 64) std::fprintf(stderr, "[sdat] further damage in the sound archive is not reported\n");
}

int sdat_open() {
    if (g.buffer) return 1;
    char path[512];
    const char* chosen = env_get("VORNAX_SDAT");
    int length;
    if (chosen) {
        length = std::snprintf(path, sizeof path, "%s", chosen);
    } else {
        const char* root = env_get("VORNAX_ASSET_ROOT");
        if (!root) asset_root_fatal(kRelativePath);
        length = std::snprintf(path, sizeof path, "%s/extracted/qvd/files/data/sound_data.sdat", root);
    }
    if (length < 0 || length >= static_cast<int>(sizeof path)) {
        std::fprintf(stderr, "[sdat] the sound archive's path does not fit %zu characters -- sound stays silent\n",
                     sizeof path);
        return 0;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "[sdat] cannot open %s -- sound stays silent\n", path);
        return 0;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < static_cast<long>(kMinimumFile)) {
        std::fclose(f);
        return 0;
    }
    if (static_cast<u64>(size) > kLargestFile) {
        std::fclose(f);
        std::fprintf(stderr, "[sdat] %s is %ld bytes, more than any sound archive (%llu MiB) -- sound stays silent\n",
                     path, size, static_cast<unsigned long long>(kLargestFile >> 20));
        return 0;
    }
    g.buffer = buffer_alloc(static_cast<std::size_t>(size));
    g.size = static_cast<u32>(size);
    const std::size_t got = std::fread(g.buffer, 1, g.size, f);
    std::fclose(f);
    if (got != g.size) {
        std::fprintf(stderr, "[sdat] short read on %s\n", path);
        release_buffer();
        return 0;
    }
    if (!parse(path)) {
        release_buffer();
        return 0;
    }
    clear_link_words();
    g.record = SdatArchive{};
    std::memcpy(g.record.header, g.buffer, sizeof g.record.header);
    // The game's code bounds its INFO and FAT reads by the sizes in the record's
    // header; the ones the file states may reach past its end, so the record
    // carries the blocks as they were found and kept inside the buffer.
    sdat_wr32(g.record.header, kSdatHeaderInfoOffset, static_cast<u32>(g.info - g.buffer));
    sdat_wr32(g.record.header, kSdatHeaderInfoSize, g.info_size);
    sdat_wr32(g.record.header, kSdatHeaderFatOffset, static_cast<u32>(g.fat - g.buffer));
    sdat_wr32(g.record.header, kSdatHeaderFatSize, g.fat_size);
    g.record.fat = g.fat;
    g.record.file_block = g.file_block;
    g.record.info = g.info;
    std::fprintf(stderr,
                 "[sdat] %s: %ld bytes, %u files, seq=%u seqarc=%u bank=%u wavearc=%u group=%u; parsed, NOT seated -- "
                 "rung R4 hands the seat to the cartridge's own func_02050f34\n",
                 path, size, g.file_count, list_count(kSdatListSeq), list_count(kSdatListSeqArc),
                 list_count(kSdatListBank), list_count(kSdatListWaveArc), list_count(kSdatListGroup));
    return 1;
}

u8* sdat_buffer() { return g.buffer; }
u32 sdat_buffer_size() { return g.size; }
u32 sdat_file_count() { return g.file_count; }
const SdatArchive& sdat_archive_record() { return g.record; }

u8* sdat_file_data(u32 file_id) {
    if (!g.buffer || file_id >= g.file_count) return nullptr;
    const u32 offset = sdat_rd32(g.fat, kFatHeader + kFatEntry * file_id);
    const u32 size = sdat_rd32(g.fat, kFatHeader + kFatEntry * file_id + 4);
    if (offset >= g.size) return nullptr;
    if (!sdat_fits(offset, size, g.size)) {
        sdat_report_damage("FAT entry (file reaches past the archive's end)", file_id);
        return nullptr;
    }
    return g.buffer + offset;
}

u32 sdat_file_size(u32 file_id) {
    return sdat_file_data(file_id) ? sdat_rd32(g.fat, kFatHeader + kFatEntry * file_id + 4) : 0;
}

s32 sdat_file_id_of(const void* address) {
    const u8* a = static_cast<const u8*>(address);
    if (!g.buffer || a < g.buffer || a >= g.buffer + g.size) return -1;
    const u32 at = static_cast<u32>(a - g.buffer);
    for (u32 id = 0; id < g.file_count; ++id) {
        const u32 offset = sdat_rd32(g.fat, kFatHeader + kFatEntry * id);
        const u32 size = sdat_rd32(g.fat, kFatHeader + kFatEntry * id + 4);
        if (at >= offset && at - offset < size) return static_cast<s32>(id);
    }
    return -1;
}

bool sdat_file_span(const void* address, const u8** start, u32* size) {
    const s32 id = sdat_file_id_of(address);
    if (id < 0) return false;
    u8* data = sdat_file_data(static_cast<u32>(id));
    if (!data) return false;
    *start = data;
    *size = sdat_file_size(static_cast<u32>(id));
    return true;
}

const u8* sdat_info_entry(u32 list, u32 index) {
    if (!g.info || list >= 8) return nullptr;
    const u32 at = sdat_rd32(g.info, 8 + 4 * list);
    if (at == 0 || index >= sdat_rd32(g.info, at)) return nullptr;
    const u32 record = sdat_rd32(g.info, at + 4 + 4 * index);
    if (record == 0) return nullptr;
    // Every record begins with a word; the callers read at most 12 bytes.
    if (!sdat_fits(record, 12, g.info_size)) {
        sdat_report_damage("INFO record offset", record);
        return nullptr;
    }
    return g.info + record;
}

u32 sdat_info_count(u32 list) { return list_count(list); }

void sdat_seat_residency() {
    SdatArchive* rom = SndArc_GetCurrent();
    if (!rom || !rom->fat) {
        std::fprintf(stderr,
                     "[sdat] the ROM's root has no FAT block -- the archive open failed; sound stays silent\n");
        return;
    }
    u8* fat = rom->fat;
    const u32 fat_size = sdat_rd32(rom->header, kSdatHeaderFatSize);
    u32 rom_count = fat_size >= kFatHeader ? sdat_rd32(fat, 8) : 0;
    if (!sdat_fits(kFatHeader, u64(rom_count) * kFatEntry, fat_size)) {
        sdat_report_damage("FAT of the game's archive copy (more entries than its block holds)", rom_count);
        rom_count = fat_size >= kFatHeader ? (fat_size - kFatHeader) / kFatEntry : 0;
    }
    if (rom_count != g.file_count)
        std::fprintf(stderr,
                     "[sdat] WARNING: the ROM read a FAT of %u entries and this process parsed %u -- different archives\n",
                     rom_count, g.file_count);
    // Every entry of the game's table is written: its memory-address words come
    // from the file, and one left as the file has it would be taken as a
    // resident address. A file is seated only where the game's table gives it
    // the size the host's does, since the game bounds its reads by that size.
    for (u32 i = 0; i < rom_count; ++i) {
        u8* data = i < g.file_count ? sdat_file_data(i) : nullptr;
        if (data && sdat_rd32(fat, kFatHeader + kFatEntry * i + 4) != sdat_file_size(i)) data = nullptr;
        sdat_wr32(fat, kFatHeader + kFatEntry * i + 8, p32_narrow(data));
    }
    std::fprintf(stderr,
                 "[sdat] the ROM opened its own archive: root %p, FAT %p (%u files), INFO %p; residency seated into the ROM's own table\n",
                 static_cast<void*>(rom), static_cast<void*>(fat), rom_count, static_cast<void*>(rom->info.get()));
    g.seated = true;
}

void sdat_reseat_after_restore() {
    if (g.seated) sdat_seat_residency();
    else SndArc_SetCurrent(&g.record);
}

void sdat_reset_for_tests() {
    buffer_free(g.buffer, g.size);
    g = Reader{};
    damage_seen().clear();
    sdat_clear_wave_cache();
}
