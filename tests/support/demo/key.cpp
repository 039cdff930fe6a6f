// The key and the last star (282, 283): their profile records; the key
// module's eight files at the handles its static initialiser names (the four
// models, the four key animations, the third a long pick-up animation); the
// variants' model tables and the pose table, common rows whose words point
// at file records; the star model and the spin animation of the main
// module; the cylinder offsets; and the routine records, the routine table
// (the eight cells and the two tail cells, zero) and the cartridge's word of
// each cell.
#include <string>
#include <vector>

#include "tests/support/demo_set.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr u32 kWhole = 0x1000;
constexpr int kPickupFrames = 150;

DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

// A file record of the game's data: the file's id, no reference, no data.
DemoBytes record(const std::string& path) { return DemoBytes().file_id(path).u8v(0).u8v(0).u32v(0); }

}  // namespace

void demo_tables_key(DemoSet& set) {
    set.common("g_profile_KEY", actor_record(282, 0x60, 50 * kWhole, 100 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_LAST_STAR", actor_record(283, 0x60, 100 * kWhole, 200 * kWhole, 0x1000 * kWhole));

    // The module's files: models 1101, 1180-1182; animations 1102-1105.
    const int models[4] = {1101, 1180, 1181, 1182};
    std::vector<std::string> model_paths;
    for (int h : models) {
        const std::string path = "demo/key/model" + std::to_string(h) + ".bmd";
        set.file(path, synthetic_model::bmd(), h);
        model_paths.push_back(path);
    }
    std::vector<std::string> anim_paths;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "demo/key/anim" + std::to_string(1102 + i) + ".bca";
        set.file(path, synthetic_model::bca(i == 2 ? kPickupFrames : 12, 0x200, 0, 0x40), 1102 + i);
        anim_paths.push_back(path);
    }

    // The variants' models: keys 0-6 take the first model, variant 2 also
    // the second as its extra part; the star (7) has none of the module's.
    DemoBytes tables;
    for (int v = 0; v < 8; ++v) {
        if (v == 7) tables.u32v(0);
        else tables.ptr(set.common(record(model_paths[v == 1 ? 2 : 0])));
    }
    for (int v = 0; v < 8; ++v) {
        if (v == 2) tables.ptr(set.common(record(model_paths[1])));
        else tables.u32v(0);
    }
    set.common_table("files.key_variant_models", tables);
    // The pose table: entry 0 unused, poses 1-4 the four key animations.
    DemoBytes poses;
    poses.u32v(0);
    for (const std::string& a : anim_paths) poses.ptr(set.common(record(a)));
    set.common_table("key.pose_files", poses);

    // The main module's star model and the collectibles' spin animation.
    const std::string star = "demo/key/star.bmd", spin = "demo/key/spin.bca";
    set.file(star, synthetic_model::bmd());
    set.file(spin, synthetic_model::bca(32, 0x800, 0, 0));
    set.table("key.star_model_file", record(star));
    set.table("key.spin_anim_file", record(spin));
    set.table("key.cylinder_offset", DemoBytes().u32v(0).u32v(0).u32v(0));
    set.table("key.star_cylinder_offset", DemoBytes().u32v(0).u32v(0).u32v(0));

    // The routine records and table, and the cartridge's word of each cell.
    DemoBytes records, words;
    for (u32 v = 0; v < 8; ++v) {
        records.u32v(0x02132100 + 0x40 * v).u32v(0);
        words.u32v(0x02132100 + 0x40 * v);
    }
    set.table("key.state_records", records);
    set.table("key.routines", DemoBytes().zeros(10 * 8));
    set.table("key.routine_words", words);
}
