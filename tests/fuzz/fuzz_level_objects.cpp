// Level object tables: a level's header, its object lists and their record
// tables walked by the level boot, read only inside the level data that holds
// them. The data ends at a guard page of main memory (a read past it faults);
// its pointers are absolute, so the seeds are built for where their data lands
// (level_objects_layout.h). No scene is current, so the spawns the tables ask
// for make nothing: the harness is about the walk.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/level_objects_layout.h"

namespace {

using namespace level_objects_layout;


std::uint8_t* span() {
    static std::uint8_t* const s = fuzz_guarded_span(kEnd, kSpan);
    return s;
}

}  // namespace

namespace {
// A small object-id table, so that simple spawns reach the spawn.
const u16 kObjectIds[8] = {100, 101, 102, 191, 104, 105, 106, 107};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The level boot hands over a word-aligned header: the data is taken in
    // whole words (1 to 3 trailing bytes are left out), so that it starts on
    // a word and still ends at the guard page.
    size &= ~std::size_t{3};
    if (size < sizeof(LevelHeader) || size > kSpan) return 0;
    span();
    static const bool ids = (fuzz_data_bind("level.object_ids", kObjectIds, sizeof kObjectIds), true);
    (void)ids;
    // A follow-up script or a message the boot starts finds an empty asset folder.
    static const bool asset_root = setenv("VORNAX_ASSET_ROOT", fuzz_scratch().c_str(), 1) == 0;
    (void)asset_root;
    auto* at = reinterpret_cast<std::uint8_t*>(std::uintptr_t{base_for(std::uint32_t(size))});
    std::memcpy(at, data, size);
    fuzz_level_data_set(at, at + size);
    fuzz_run_low([&] {
        level_objects_reset_for_tests();
        tarko_reset_for_tests();
        level_object_loaders_install();
        LoadLevelObjects(reinterpret_cast<const LevelHeader*>(at), data[size - 1] & 3, nullptr);
    });
    return 0;
}
