/*
 * Answers two small lookups from data that the framework services hold.
 */
#include "hosting/framework/framework_entries.h"

#include "hosting/framework/framework_services.h"
#include "hosting/models/model_seats.h"

u32 CLPS_GetFlag20(const void* checker) {
    const u32* info = bg_checker_polygon_info(checker);
    // A set bit comes back as 0x20, not 1.
    return info ? info[0] & 0x20u : 0;
}

// Offsets are in bytes: entry 3 starts 18 bytes in.
u32* PathRef_FromIndex(u32* ref, u32 n) {
    *ref = p32_narrow(level_path_table() + 6 * n);
    return ref;
}
