// Where the camera finds its tables: the .cammod mode records of the game's
// data, and the level's camera records as the level's kind-4 table published
// them, cut to the whole records the level data holds.
#include <cstdint>

#include "hosting/romdata/romdata_build.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"

const CameraMode* camera_mode(u32 n) {
    const RomdataBuild& b = romdata_build();
    if (!b.cammod || b.cammod_size != kCameraModes * sizeof(CameraMode) || n >= kCameraModes) return nullptr;
    return reinterpret_cast<const CameraMode*>(b.cammod) + n;
}

const u8* camera_point_table(u32* count) {
    *count = 0;
    const PublishedTable& t = level_object_table(4);
    // Records of 16-bit words: a table off a halfword is no table.
    if (!t.records || t.count == 0 || (reinterpret_cast<uintptr_t>(t.records) & 1)) return nullptr;
    const GameDataSpan span = game_data_span(t.records);
    if (!span.begin || t.records < span.begin || t.records >= span.end) return nullptr;
    const u64 whole = static_cast<u64>(span.end - t.records) / sizeof(CameraRecord);
    *count = whole < t.count ? static_cast<u32>(whole) : t.count;
    return *count ? t.records : nullptr;
}
