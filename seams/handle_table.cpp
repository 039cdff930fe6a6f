// Stand-ins for the handle table's game data until the game's own data is
// hosted: no asset paths (every handle stays 0) and a host static tick record.
#include "hal/boot/boot_os.h"
#include "hal/cartridge/handle_table.h"

__attribute__((weak)) const char* ov0_asset_path(u32) { return nullptr; }
__attribute__((weak)) void* ov0_build_tick_record() {
    static u32 record[24] = {};
    return record;
}
__attribute__((weak)) TickRecord* ov0_build_tick_record_start() {
    static TickRecord start = {};
    return &start;
}
