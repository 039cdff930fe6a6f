// After a restore: the census of the frame loop's references against the
// restored world, and the two pointer scans.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hal/level/level_diagnostics.h"
#include "hal/memory/host_arena.h"
#include "hal/savestate/savestate.h"
#include "hal/savestate/savestate_internal.h"
#include "hal/savestate/savestate_services.h"
#include "host/settings/env_switch.h"
#include "platform/program_image.h"
#include "src/camera/camera.h"

namespace {

// Bounds the region cache in savestate_scan_dead_words; regions met after it is full are still
// found through the complete list.
constexpr int kRegionCacheEntries = 256;

// A word of host storage read as the hardware sees it: the scan walks whole
// sections, the sanitizers' guard bytes between globals included.
__attribute__((no_sanitize("address", "thread"))) u32 raw_word(std::uintptr_t at) {
    return *reinterpret_cast<const volatile u32*>(at);
}

// Level 0 silences the census, 1 (the default when the switch is absent) prints the comparison,
// and 2 or more adds both pointer scans. The switch is read once per process.
int census_level() {
    static const int level = [] {
        if (!switch_present("VORNAX_SS_CENSUS")) return 1;
        return static_cast<int>(switch_number("VORNAX_SS_CENSUS", 1));
    }();
    return level;
}

const char* class_text(const void* address) {
    if (!address) return "null";
    static const char* const names[4] = {"NOT CAPTURED", ".qvstate", "arena", "both?!"};
    // The class works as two bits, 1 for the captured section and 2 for the arena, so 3 means
    // both; the mask keeps the index inside the table.
    return names[savestate_classify(address) & 3];
}

// One region of the address space and whether words pointing into it survive
// into another process.
struct Region {
    // The range is half open: end is the first address past the region.
    std::uintptr_t start = 0, end = 0;
    bool fine = true;
};

// The mapped regions, from /proc/self/maps.
std::vector<Region> read_regions() {
    // If the maps file cannot be opened the list stays empty, and the dead word scan then counts
    // nothing.
    std::vector<Region> regions;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return regions;
    const ProgramImageRange image = program_image_range();
    const SavestateArena arena = savestate_arena();
    const auto arena_base = reinterpret_cast<std::uintptr_t>(arena.base);
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long start = 0, end = 0, offset = 0, inode = 0;
        char perms[8] = "", device[16] = "";
        int name_at = 0;
        // %n is not counted by sscanf, so six conversions make a complete line, and name_at stays
        // 0 if parsing stops before the name.
        if (std::sscanf(line, "%llx-%llx %7s %llx %15s %llu %n", &start, &end, perms, &offset, device, &inode,
                        &name_at) < 6)
            continue;
        const char* name = name_at > 0 ? line + name_at : "";
        Region r{static_cast<std::uintptr_t>(start), static_cast<std::uintptr_t>(end), true};
        const bool mapped_file = inode != 0 && name[0] == '/';
        // The program's zero-initialised data can appear as anonymous memory with no inode, so it
        // is recognised by address and not by file name.
        const bool in_image = r.start >= image.base && r.end <= image.base + image.size;
        const bool private_memory = perms[3] == 'p' && !mapped_file && !in_image;
        const bool in_arena = arena.base && r.start >= arena_base && r.end <= arena_base + arena.size;
        // A region is marked bad only if it is private, not file backed, outside both the program
        // image and the arena, and starts at or above the arena's fixed base. Everything else,
        // shared mappings included, keeps the default of fine.
        if (private_memory && !in_arena && r.start >= kHostArenaFixedBase) r.fine = false;
        regions.push_back(r);
    }
    std::fclose(maps);
    return regions;
}

}  // namespace

// Only reports: it compares the frame loop's pointers with the restored world's and changes
// neither. Both host pointers may be null, but a non-null one that differs from the world's is
// still read through, so it must point to readable memory.
void savestate_census(const char* label, void* host_player, void* host_camera) {
    const int level = census_level();
    if (level == 0) return;
    void* player = savestate_world_player();
    auto* camera = static_cast<Camera*>(savestate_world_camera());
    std::fprintf(stderr, "[ss-census] %s\n", label);
    std::fprintf(stderr, "[ss-census]   player: host %p  world %p  -- %s\n", host_player, player,
                 host_player == player ? "agree" : "DIVERGED");
    std::fprintf(stderr, "[ss-census]   camera: host %p  world %p  -- %s  (world mode %p state %p)\n", host_camera,
                 static_cast<void*>(camera), host_camera == camera ? "agree" : "DIVERGED",
                 camera ? savestate_pointer(camera->mMode.raw) : nullptr, camera ? savestate_pointer(camera->mState.raw) : nullptr);
    if (host_camera && host_camera != camera) {
        const auto* host = static_cast<const Camera*>(host_camera);
        std::fprintf(stderr, "[ss-census]   camera: HOST cam mode %p state %p -- this is what Camera::Behavior would tick\n",
                     savestate_pointer(host->mMode.raw), savestate_pointer(host->mState.raw));
    }
    const int target = level_descriptor_level();
    const u8* level_byte = data_0209f2f8();
    // -1 stands for a missing level byte, which itself can only give 0 to 255.
    const int world_level = level_byte ? *level_byte : -1;
    std::fprintf(stderr, "[ss-census]   level:  host boot target %d  world data_0209f2f8 %d  -- %s\n", target,
                 world_level, target == world_level ? "agree" : "DIVERGED");
    const u8* paths = nullptr;
    int path_count = 0;
    level_path_table(&paths, &path_count);
    std::fprintf(stderr, "[ss-census]   paths:  table %p (%s) count %d", static_cast<const void*>(paths),
                 class_text(paths), path_count);
    if (player) std::fprintf(stderr, "  world player binding %u", player_binding_word(player));
    if (host_player && host_player != player)
        std::fprintf(stderr, "  HOST player binding %u", player_binding_word(host_player));
    std::fputc('\n', stderr);
    int entrance_count = 0;
    const u8* entrances = level_entrance_table(&entrance_count);
    std::fprintf(stderr, "[ss-census]   entrances: %p (%s) count %d\n", static_cast<const void*>(entrances),
                 class_text(entrances), entrance_count);
    // This host keeps no file table of its own: every file handle lives in the
    // game's records, which a restore rolls back.
    std::fprintf(stderr, "[ss-census]   host file table: %d row(s), %d pointing outside anything a restore rolls back\n",
                 0, 0);
    if (level >= 2) {
        savestate_scan_dead_words(label, 24);
        savestate_scan_host_refs(label, 24);
    }
    std::fflush(stderr);
}

// Treats each aligned 4-byte word of the captured image as a possible address and looks up the
// region it falls in. An ordinary number that happens to land in a bad region is counted too. The
// return value is the full count, even when fewer lines are printed.
int savestate_scan_dead_words(const char* label, int line_limit) {
    Region cache[kRegionCacheEntries];
    int cached = 0;
    const std::vector<Region> regions = read_regions();
    const u8* image = savestate_image();
    const std::size_t words = savestate_image_size() / 4;
    int count = 0;
    for (std::size_t i = 0; i < words; ++i) {
        u32 value;
        std::memcpy(&value, image + i * 4, 4);
        // Small values are taken as plain numbers: 300 is skipped, while 0x10000 is the first
        // value looked up.
        if (value < 0x10000) continue;
        const Region* region = nullptr;
        // Neighbouring words often point into the same few regions, so those already hit are tried
        // before the full list.
        for (int k = 0; k < cached && !region; ++k)
            if (value >= cache[k].start && value < cache[k].end) region = &cache[k];
        if (!region) {
            for (const Region& r : regions)
                if (value >= r.start && value < r.end) region = &r;
            // Misses are not cached, so each unmapped value costs a search of the whole list.
            if (!region) continue;  // nothing is mapped there
            if (cached < kRegionCacheEntries) cache[cached++] = *region;
        }
        if (region->fine) continue;
        if (count < line_limit)
            std::fprintf(stderr, "[ss-scan]   .qvstate+0x%06x = %08x -- host memory, DEAD in the next process\n",
                         static_cast<u32>(i * 4), value);
        ++count;
    }
    std::fprintf(stderr, "[ss-scan] %s: %d captured word(s) point at this process's own heap or stack%s\n", label,
                 count, count > line_limit ? " (list truncated)" : "");
    std::fflush(stderr);
    return count;
}

// The reverse of the dead word scan: it walks the program's writable sections for words that point
// into the arena. It returns -1 without an arena, which differs from 0 for none found.
int savestate_scan_host_refs(const char* label, int line_limit) {
    const SavestateArena arena = savestate_arena();
    if (!arena.base) return -1;
    const auto base = reinterpret_cast<std::uintptr_t>(arena.base);
    // The cursor is an absolute address and narrows the search to the used part of the arena. With
    // base 0x20000000 and size 0x1000000, a cursor of 0x20400000 becomes the end; a cursor of 0 is
    // out of range, so the end is 0x21000000.
    const std::uintptr_t end = arena.cursor > base && arena.cursor < base + arena.size ? arena.cursor : base + arena.size;
    const auto image = reinterpret_cast<std::uintptr_t>(savestate_image());
    const std::uintptr_t image_end = image + savestate_image_size();
    int count = 0;
    for (const ProgramSection& section : program_writable_sections()) {
        // Rounds up to a multiple of four, so a section at 0x1002 is read from 0x1004; the loop
        // condition keeps the last word wholly inside the section.
        const std::uintptr_t first = (section.address + 3) & ~std::uintptr_t{3};
        for (std::uintptr_t at = first; at + 4 <= section.address + section.size; at += 4) {
            // Words in the captured image are restored along with the arena, so their pointers
            // into it are expected and not counted.
            if (at >= image && at < image_end) continue;
            const u32 value = raw_word(at);
            if (value < base || value >= end) continue;
            if (count < line_limit)
                // The program is linked below 4 GiB (-no-pie): its addresses fit the word.
                std::fprintf(stderr, "[ss-rscan]   %.8s+0x%06x (%08x) = %08x -- host storage pointing INTO the world\n",
                             section.name.c_str(), static_cast<u32>(at - section.address), static_cast<u32>(at),
                             value);
            ++count;
        }
    }
    std::fprintf(stderr, "[ss-rscan] %s: %d host word(s) point into the arena a restore just replaced%s\n", label,
                 count, count > line_limit ? " (list truncated)" : "");
    std::fflush(stderr);
    return count;
}
