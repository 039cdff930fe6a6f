#include "tests/support/demo_cartridge.h"

#include "tests/support/demo_set.h"
#include "tests/support/save_image.h"
#include "tests/support/synthetic_set.h"

namespace {

// The cartridge's overlays: each source image of the set but the program's,
// at its load address, stored plain.
struct OverlaySpec {
    u32 id;
    u32 ram;
};
constexpr OverlaySpec kOverlays[] = {
    {0, DemoSet::kOverlay0Load}, {1, 0x020AB900}, {2, DemoSet::kCommonLoad}, {8, DemoSet::kLevelLoad},
    {9, DemoSet::kLevelLoad}, {10, DemoSet::kLevelLoad}, {24, DemoSet::kLevelLoad}, {30, DemoSet::kLevelLoad},
    {75, DemoSet::kVersusLoad},
};
static_assert(sizeof kOverlays / sizeof kOverlays[0] == DemoSet::kOverlayFiles);

}  // namespace

DumpSpec demo_cartridge_spec() {
    DumpSpec spec;
    for (const DemoFile& f : demo_set().files()) spec.files.push_back({f.path, std::string(f.bytes.begin(), f.bytes.end())});
    for (const OverlaySpec& o : kOverlays) {
        char name[8];
        std::snprintf(name, sizeof name, "ov%03u", o.id);
        spec.overlays.push_back({o.id, o.ram, synthetic_source(name), false});
    }
    // Stored plain: a footer of zeros says the program does not grow.
    spec.arm9 = synthetic_source("arm9");
    spec.arm9.resize(spec.arm9.size() + 8, 0);
    spec.arm9_compressed = false;
    // The extraction reads the recipe of the build, not one of the dump's.
    spec.recipe_body = "# none\n";
    return spec;
}

const BuiltDump& demo_cartridge() {
    static const BuiltDump dump = build_dump(demo_cartridge_spec());
    return dump;
}

std::vector<u8> demo_save_image() {
    std::vector<u8> chip = save_image::blank();
    std::vector<u8> record = save_image::new_file_record();
    record[4] |= 0x01;  // the file is written
    record[8] |= 0x80;  // its opening was seen
    save_image::write_block(chip, 0, record);
    return chip;
}
