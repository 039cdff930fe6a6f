// Level-edits files applied to the demo course, as a player's VORNAX_STAGE_MOD
// with VORNAX_LEVEL=1 applies them: the course's level data (overlay 9's image
// as the demo lays it, ending at a guard page, so a read past it faults) is
// put back, the file is read, checked and applied at the level's mount, and
// the level's object tables are walked by the level boot, the replaced
// sub-tables read from the level-edit arena. No scene is current, so the
// spawns make nothing: the harness is about the edits and the walk. A file
// that loads leaves every replaced sub-table whole inside the level data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "mods/level_edits/level_edits.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/level/level_objects.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/demo_course_level.h"

namespace {

struct Course {
    std::uint8_t* at = nullptr;  // kLoad's host place
    std::vector<std::uint8_t> stock;
    LevelHeader* header = nullptr;
};

Course& course() {
    static Course c = [] {
        Course made;
        made.stock = demo_course::image();
        const std::uint32_t first_page = demo_course::kLoad & ~0xFFFu;
        const std::uint32_t end = (demo_course::kLoad + static_cast<std::uint32_t>(made.stock.size()) + 0xFFFu) & ~0xFFFu;
        std::uint8_t* page = fuzz_guarded_span(end, end - first_page);
        // The image's end meets the guard page: the bytes after the last
        // patch up to the page's end stay zero, as in the overlay's image.
        made.at = page + (demo_course::kLoad - first_page);
        std::memcpy(made.at, made.stock.data(), made.stock.size());
        fuzz_level_data_set(made.at, page + (end - first_page));
        made.header = reinterpret_cast<LevelHeader*>(made.at + (demo_course::kHeader - demo_course::kLoad));
        return made;
    }();
    return c;
}

// The object-id table of the course's cast (object numbers past it spawn nothing).
const u16 kObjectIds[16] = {191, 288, 289, 20, 206, 178, 29, 349, 334, 335, 100, 101, 102, 103, 104, 105};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    Course& c = course();
    static const bool ids = (fuzz_data_bind("level.object_ids", kObjectIds, sizeof kObjectIds), true);
    (void)ids;
    static const bool asset_root = setenv("VORNAX_ASSET_ROOT", fuzz_scratch().c_str(), 1) == 0;
    (void)asset_root;
    static const std::string path = fuzz_scratch() + "/course.lvlm";
    fuzz_write(path, data, size);
    static const bool env = setenv("VORNAX_STAGE_MOD", path.c_str(), 1) == 0 && setenv("VORNAX_STAGE_MOD_DUMP", "1", 1) == 0;
    (void)env;
    std::memcpy(c.at, c.stock.data(), c.stock.size());
    stage_mod_reset_for_tests();
    stage_mod_on_mount(static_cast<int>(demo_course::kLevel), c.header);
    if (level_edit_arena_used() > kLevelEditArenaBytes) fuzz_finding("the arena's fill mark passed the arena");
    if (stage_mod_outcome() == StageModOutcome::Loaded) {
        // Every sub-table of the main list lies whole inside the level data.
        const std::uint8_t* list = p32_widen<std::uint8_t>(c.header->mainList);
        const GameDataSpan in = level_data_span(list);
        if (!in.begin) fuzz_finding("the course's main list left the level data");
        std::uint16_t count;
        std::uint32_t descs;
        std::memcpy(&count, list, 2);
        std::memcpy(&descs, list + 4, 4);
        for (std::uint32_t k = 0; k < count; ++k) {
            ObjectTableEntry e;
            std::memcpy(&e, p32_widen<std::uint8_t>(descs) + 8 * k, sizeof e);
            const std::uint32_t type = e.kindByte & 31u, bytes = type == 5 ? 8 : type <= 1 ? 16 : 0;
            if (!bytes || !e.count) continue;
            const std::uint8_t* records = p32_widen<std::uint8_t>(e.records);
            const GameDataSpan span = level_data_span(records);
            if (!span.begin || static_cast<std::uint64_t>(span.end - records) < std::uint64_t{e.count} * bytes)
                fuzz_finding("a sub-table of the course runs past the level data after the edits");
        }
    }
    const std::uint32_t entrance = size ? data[size - 1] & 15u : 0;
    fuzz_run_low([&] {
        level_objects_reset_for_tests();
        tarko_reset_for_tests();
        level_object_loaders_install();
        LoadLevelObjects(c.header, entrance, nullptr);
    });
    return 0;
}
