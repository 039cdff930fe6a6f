/*
 * Mounts a level's overlay: runs its fix-up, finds the host address of its level data and
 * remembers that address per row. A descriptor table, built on first use from the fixed row facts
 * and the overlay images this build carries, drives everything; the row number also indexes the
 * mount cache and the table of mount functions. overlay_mount gathers a row's descriptor, cache
 * word and the rock-collision word for overlay_mount_row, which does the work. The level choosers
 * turn a level into a row beforehand, and console_to_host uses the same descriptors to translate
 * addresses.
 */
#include "hosting/overlays/overlay_mount.h"

#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <array>

#include "host/settings/env_switch.h"
#include "hosting/io_ranges.h"
#include "hosting/modules/level_overlay.h"
#include "hosting/modules/module_data.h"
#include "hosting/overlays/cross_words.h"
#include "hosting/overlays/overlay_services.h"
#include "platform/env.h"
#include "platform/fatal.h"

// The mount cache, in the console memory image.
asm(R"(
    .pushsection ".qvstate$zz_mount_cache","aw",@nobits
    .balign 4
    .globl vornax_mount_cache
vornax_mount_cache:
    .skip 204
    .popsection
)");
// One word per row: the 204 bytes reserved above are 51 rows of 4 bytes, so the two must change
// together. The section is nobits, so the words start at zero, which means "not mounted yet".
extern "C" u32 vornax_mount_cache[kOverlayDescriptorCount];

namespace {

// What each row fixes: the level, the overlay, the level data's console address.
struct RowFacts {
    s32 level;
    int overlay;
    u32 level_data;
};
// The position in this list is the row number used by the descriptors, the cache and
// mount_level_overlay, and it is not the level: level 6 is row 1. Reordering changes what each
// mount function hosts. In each row the overlay is the level plus 8, and level 41 has no row.
constexpr RowFacts kRows[kOverlayDescriptorCount] = {
    {1, 9, 0x02112BDC},   {6, 14, 0x02113434},  {2, 10, 0x0211229C},  {7, 15, 0x02113518},  {3, 11, 0x021113AC},
    {9, 17, 0x02111A78},  {8, 16, 0x02113B90},  {4, 12, 0x02111C54},  {5, 13, 0x02111844},  {10, 18, 0x02112F2C},
    {11, 19, 0x02112C68}, {12, 20, 0x021138FC}, {14, 22, 0x02113228}, {15, 23, 0x02111B88}, {13, 21, 0x021138C4},
    {37, 45, 0x021124D4}, {38, 46, 0x02111560}, {36, 44, 0x021113B0}, {40, 48, 0x02111624}, {17, 25, 0x02112BEC},
    {18, 26, 0x02112F58}, {19, 27, 0x021130CC}, {20, 28, 0x021113D0}, {22, 30, 0x02114EA8}, {23, 31, 0x0211155C},
    {24, 32, 0x02112F7C}, {26, 34, 0x021140F8}, {35, 43, 0x02111B44}, {39, 47, 0x02111A58}, {44, 52, 0x02111CC8},
    {45, 53, 0x021124F8}, {47, 55, 0x02111994}, {48, 56, 0x02112C4C}, {49, 57, 0x02111520}, {50, 58, 0x02111768},
    {27, 35, 0x021120BC}, {16, 24, 0x021129B4}, {21, 29, 0x02112FD0}, {25, 33, 0x02111BE0}, {28, 36, 0x02112A6C},
    {33, 41, 0x0211192C}, {0, 8, 0x02111210},   {30, 38, 0x02111218}, {32, 40, 0x02111228}, {34, 42, 0x02111218},
    {46, 54, 0x021112B0}, {51, 59, 0x02111548}, {43, 51, 0x0211150C}, {29, 37, 0x021111EC}, {42, 50, 0x02111204},
    {31, 39, 0x02111438},
};

// The overlay names, "ov008" .. "ov059", as constant texts.
char g_names[kOverlayDescriptorCount][6];

// Null means this build carries no image of the module. The result points into the image table
// itself, not into the local copy of its header.
const LevelOverlayImage* image_of(int module) {
    const LevelOverlayImages images = level_overlay_images();
    for (u32 i = 0; i < images.count; ++i)
        if (images.rows[i].module == module) return &images.rows[i];
    return nullptr;
}

OverlayDescriptor g_descriptors[kOverlayDescriptorCount];
bool g_descriptors_built = false;

// Fills a descriptor for each row, even where the build has no image. Such a row keeps its level,
// name and data address but has null fixup and translate, which is how hosted_level_carried,
// hosted_level_list and overlay_mount_row recognise it. A name such as "ov016" fills its 6 bytes
// exactly, terminator included.
void build_descriptors() {
    for (int k = 0; k < kOverlayDescriptorCount; ++k) {
        const RowFacts& f = kRows[k];
        std::snprintf(g_names[k], sizeof g_names[k], "ov%03d", f.overlay);
        OverlayDescriptor& d = g_descriptors[k];
        d.level = f.level;
        // The levels' display texts are not carried by this build: each row
        // names its overlay instead.
        d.description = g_names[k];
        d.overlay = g_names[k];
        d.level_data = f.level_data;
        d.flag = k == 0 ? 1 : 0;
        if (const LevelOverlayImage* image = image_of(f.overlay)) {
            d.fixup = image->fixup;
            d.translate = image->translate;
            d.start_word = image->start_word;
            d.end_word = image->end_word;
        } else {
            d.fixup = nullptr;
            d.translate = nullptr;
            d.start_word = nullptr;
            d.end_word = nullptr;
        }
    }
    g_descriptors_built = true;
}

bool trace_mount() {
    static const bool on = switch_present("VORNAX_TRACE_MOUNT");
    return on;
}

// VORNAX_LEVEL, read once: the level to host while the game has none.
int level_switch() {
    static const int level = static_cast<int>(switch_number("VORNAX_LEVEL", 1));
    return level;
}

// The first word of the rock-collision parameter record of ov102, when this
// build carries that module's data.
u32* rock_collision_word() {
    // Null covers both a build without module 102 and one whose module lacks that symbol;
    // overlay_mount_row then skips the rock step.
    const ModuleDataSet set = module_data();
    for (u32 m = 0; m < set.count; ++m) {
        if (set.modules[m].module != 102) continue;
        for (u32 r = 0; r < set.modules[m].row_count; ++r)
            if (std::strcmp(set.modules[m].rows[r].name, "data_ov102_0214e190") == 0)
                return reinterpret_cast<u32*>(set.modules[m].rows[r].home);
    }
    return nullptr;
}

// Runs on a cache hit too: the contested words depend on the level, and another level may have
// rebound them since this one was mounted.
void seat_reports(int level) {
    clk_seat_bind(level);
    xl_seat_report(level);
}

// Bakes the row number into a function of its own, so that a caller can mount through a plain
// pointer without passing a row.
template <int K> u8* mount_row_thunk() { return overlay_mount(K); }
template <std::size_t... K> constexpr std::array<LevelOverlayMount*, sizeof...(K)> mount_table(std::index_sequence<K...>) {
    return {&mount_row_thunk<static_cast<int>(K)>...};
}

}  // namespace

const OverlayDescriptor* overlay_descriptors() {
    if (!g_descriptors_built) build_descriptors();
    return g_descriptors;
}

u32* overlay_mount_cache() { return vornax_mount_cache; }

namespace {
std::string level_list(const OverlayDescriptor* rows, int count) {
    std::string list;
    char item[160];
    for (int k = 0; k < count; ++k) {
        std::snprintf(item, sizeof item, " %d (%s)", rows[k].level, rows[k].description.get());
        list += item;
    }
    return list;
}
}  // namespace

// Returns the row number, not the level. An unknown level ends the program after listing the
// choices; the explicit flush is there because abort need not flush streams.
int hosted_level_choose_from(const OverlayDescriptor* rows, int count, int level) {
    for (int k = 0; k < count; ++k)
        if (rows[k].level == level) return k;
    std::fprintf(stderr, "FATAL: level %d is not a hosted level. Hosted:%s\n", level, level_list(rows, count).c_str());
    std::fflush(stderr);
    std::abort();
}

// A negative current level means the game has none yet; only then does VORNAX_LEVEL decide, with 1
// as its default.
int hosted_level_wanted() {
    const int current = level_current();
    return current >= 0 ? current : level_switch();
}

int hosted_level_row(int level) {
    const OverlayDescriptor* rows = overlay_descriptors();
    for (int k = 0; k < kOverlayDescriptorCount; ++k)
        if (rows[k].level == level) return k;
    return -1;
}

// The row is tested first, since -1 must not index the table.
bool hosted_level_carried(int level) {
    const int row = hosted_level_row(level);
    return row >= 0 && overlay_descriptors()[row].fixup && overlay_descriptors()[row].translate;
}

std::string hosted_level_list() {
    // Only the rows whose overlay this build carries can be booted.
    const OverlayDescriptor* rows = overlay_descriptors();
    std::string list;
    char item[160];
    for (int k = 0; k < kOverlayDescriptorCount; ++k) {
        if (!rows[k].fixup || !rows[k].translate) continue;
        std::snprintf(item, sizeof item, " %d (%s)", rows[k].level, rows[k].description.get());
        list += item;
    }
    return list;
}

int hosted_level_choose() {
    return hosted_level_choose_from(overlay_descriptors(), kOverlayDescriptorCount, hosted_level_wanted());
}

// Returns the host address of the row's level data. The first mount patches the overlay and fills
// cache_word; later ones return the cached address without repeating the fix-up or the level
// edits.
u8* overlay_mount_row(const OverlayDescriptor& row, u32& cache_word, u32* rock_word) {
    const char* name = row.overlay.get();
    if (cache_word != 0) {
        u8* cached = p32_widen<u8>(cache_word);
        if (trace_mount())
            std::fprintf(stderr, "[mount] level %d: CACHE HIT %p (the patch pass does not run)\n", row.level,
                         static_cast<void*>(cached));
        seat_reports(row.level);
        return cached;
    }
    if (trace_mount()) std::fprintf(stderr, "[mount] level %d: PATCHING (%s)\n", row.level, name);
    if (switch_zero_off("VORNAX_SQRT_SELFTEST")) sqrt_selftest();
    if (!row.fixup || !row.translate) fatal("%s mount: this build carries no image of the overlay", name);
    row.fixup();
    // Only ov016, the overlay of level 8, holds the record this word refers to. The word starts as
    // the console address 0x02113CCC and becomes the record's host address at the first mount.
    // Another value within 0x02000000..0x023FFFFF stops the mount; anything beyond that range is
    // left alone.
    if (rock_word && std::strcmp(name, "ov016") == 0) {
        constexpr u32 kRockRecordAddress = 0x02113CCC;
        const u32 held = *rock_word;
        if (held == kRockRecordAddress) {
            u8* record = row.translate(kRockRecordAddress);
            if (!record) fatal("%s mount: 0x%08x outside the overlay", name, kRockRecordAddress);
            *rock_word = p32_narrow(record);
        } else if (held >= 0x02000000 && held <= 0x023FFFFF) {
            fatal("FATAL: STATIC_ROCK CLPS seat: data_ov102_0214e190[0] holds %08x, ROM says 02113ccc -- WRONG BYTES\n", held);
        }
    }
    u8* data = row.translate(row.level_data);
    if (!data)
        fatal("FATAL: %s mount: 0x%08x outside the overlay [0x%08x, 0x%08x)\n", name, row.level_data,
              row.start_word ? *row.start_word.get() : 0u, row.end_word ? *row.end_word.get() : 0u);
    // Stored only once the translation has succeeded, because a nonzero word makes the next mount
    // skip all of the work above.
    cache_word = p32_narrow(data);
    level_edits_apply(row.level, data);
    seat_reports(row.level);
    return data;
}

// The row is checked before it indexes the descriptors and the cache. The cache word goes by
// reference, so the mount fills this row's own slot.
u8* overlay_mount(int row) {
    if (row < 0 || row >= kOverlayDescriptorCount) fatal("overlay mount of row %d: there are %d rows", row,
                                                         kOverlayDescriptorCount);
    return overlay_mount_row(overlay_descriptors()[row], overlay_mount_cache()[row], rock_collision_word());
}

// Entry k calls overlay_mount(k), so the table follows the order of kRows.
const std::array<LevelOverlayMount*, kOverlayDescriptorCount> mount_level_overlay =
    mount_table(std::make_index_sequence<kOverlayDescriptorCount>{});

// Translates a console address for the given row, or returns null when nothing covers it.
// Addresses in the overlay region depend on the row, because the levels' overlays share one
// address range; I/O addresses do not.
void* console_to_host(u32 address, int row) {
    u32 overlays_end = 0;
    // The region ends at the highest end among the overlay shapes, so an address past a short
    // overlay still goes to that row's translate and never falls through to the I/O ranges.
    for (const LevelOverlayShape& s : kLevelOverlayShapes) overlays_end = s.range_end > overlays_end ? s.range_end : overlays_end;
    if (address >= kLevelOverlayBase && address < overlays_end) {
        if (row < 0 || row >= kOverlayDescriptorCount) return nullptr;
        const OverlayDescriptor& d = overlay_descriptors()[row];
        return d.translate ? d.translate(address) : nullptr;
    }
    // Comparing the offset with the size avoids computing base + size, which could wrap. I/O
    // addresses keep their number: the host pointer is the console address widened.
    for (const IoRange& r : kIoRanges)
        if (address >= r.base && address - r.base < r.size) return p32_widen<void>(address);
    return nullptr;
}
