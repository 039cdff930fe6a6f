// The level mount registry (52 levels, filled once from the descriptor table),
// the game's two level tables (the level headers and overlay numbers of the
// game data), the current level record and the debug level select's rows.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_mount.h"
#include "hal/level/level_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/overlays/overlay_mount.h"
#include "src/scenes/debug_level_select.h"

namespace {

LevelMountRegistry g_registry;
bool g_registry_filled = false;
// The level the game runs (-1: none yet), kept in the image so that a
// savestate carries it.
struct CurrentLevelWords {
    int level;
};
VX_IMAGE_BAND_OBJECT(CurrentLevelWords, vornax_band_current_level, 16);
VX_IMAGE_BAND_START(current_level_band_start) { vornax_band_current_level.level = -1; }

}  // namespace

LevelMountRegistry& level_mount_registry() { return g_registry; }

u32 rom_level_overlay_address(int level) {
    const DataTable<const u32> headers = data_table<const u32>("level.headers");
    if (level < 0 || level > kLastLevel || static_cast<u32>(level) >= headers.count) return 0;
    return headers[static_cast<u32>(level)];
}

int rom_level_overlay_number(int level) {
    const DataTable<const s32> numbers = data_table<const s32>("level.overlay_numbers");
    if (level < 0 || level > kLastLevel || static_cast<u32>(level) >= numbers.count) return -1;
    return numbers[static_cast<u32>(level)];
}

int port_level_mount_register(int level, LevelMountRoutine* routine) {
    if (level < 0 || level > kLastLevel || !routine) {
        std::fprintf(stderr, "  [lvl] REGISTER REFUSED: level %d is outside the ROM's 0..%d\n", level, kLastLevel);
        return 0;
    }
    g_registry.mount[level] = routine;
    return 1;
}

int level_is_mounted(int level) { return level >= 0 && level <= kLastLevel && g_registry.mount[level] ? 1 : 0; }

void* level_mount_call(int level, int) {
    if (!level_is_mounted(level)) return nullptr;
    return g_registry.mount[level]();
}

void level_mount_register_all() {
    if (g_registry_filled) return;
    g_registry_filled = true;
    const OverlayDescriptor* rows = overlay_descriptors();
    for (int k = 0; k < kOverlayDescriptorCount; ++k) {
        const OverlayDescriptor& row = rows[k];
        const u32 rom = rom_level_overlay_address(row.level);
        if (rom != row.level_data)
            std::fprintf(stderr, "  [lvl] LEVEL %d DISAGREES: the ROM's table says 0x%08x, this file mounts 0x%08x\n",
                         row.level, rom, row.level_data);
        port_level_mount_register(row.level, mount_level_overlay[k]);
    }
}

const char* level_name(int level) {
    const OverlayDescriptor* rows = overlay_descriptors();
    for (int k = 0; k < kOverlayDescriptorCount; ++k)
        if (rows[k].level == level) return rows[k].description.get();
    return nullptr;
}

void level_current_record(int level) { vornax_band_current_level.level = level; }
int level_current() { return vornax_band_current_level.level; }

int debug_row_count() { return kDebugRows; }

// The level select's own table, seen from its level bytes: each 8-byte row then
// begins with the level and the entrance.
const u8* game_debug_level_rows() {
    const u8* table = level_select_table();
    return table ? table + 4 : nullptr;
}

int debug_row(int row, int* level, int* entrance) {
    const u8* rows = game_debug_level_rows();
    if (row < 0 || row >= kDebugRows || !rows) {
        if (level) *level = -1;
        if (entrance) *entrance = 0;
        return 0;
    }
    const int l = static_cast<s8>(rows[row * 8]);
    if (level) *level = l;
    if (entrance) *entrance = rows[row * 8 + 1];
    return l >= 0 ? 1 : 0;
}

int debug_level_select_row_count() { return debug_row_count(); }

int debug_level_select_row(int row, int* entrance) {
    int level = -1;
    debug_row(row, &level, entrance);
    return level;
}

// The crossing frame routine that main installs: one frame of the game while the Stage is away.
void level_crossing_frame_install(int (*frame)(int)) { level_mount_registry().crossing_frame = frame; }
