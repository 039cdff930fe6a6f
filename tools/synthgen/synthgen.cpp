// vornax_synthgen <tables folder> [<dump>]
// vornax_synthgen --set bindings <tables folder>
//
// Writes the build tables of the tests' synthetic set (tests/support/
// synthetic_set.h, with the demo's tables of tests/support/demo/): its
// manifest, recipe, named bindings, pointer words and level-overlay fix-ups,
// and the synthetic.txt that marks the folder as made up for the tests; and,
// when a path is given, the demo cartridge's dump (tests/support/
// demo_cartridge.h) that those tables describe, with its save image beside it
// (the same name, .sav). With --set bindings it
// writes the small set of the bindings' tests (tests/support/binding_set.h)
// instead. vornax_synthetic and the programs of the tests that link a set are
// built from its folder (cmake/BuildTables.cmake).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/binding_set.h"
#include "tests/support/demo_cartridge.h"
#include "tests/support/demo_set.h"
#include "tests/support/synthetic_set.h"

namespace {

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "vornax_synthgen: cannot write %s\n", path.c_str());
    return false;
}

std::string hex8(u32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}
std::string module(u32 n) {
    char text[16];
    std::snprintf(text, sizeof text, "ov%03u", static_cast<unsigned>(n));
    return text;
}

std::string pointers_table(const DemoSet& demo) {
    std::string t = "# module-pointers v1\r\n";
    for (const DemoPointerRow& r : demo.pointer_rows())
        t += module(r.module) + "\t" + hex8(r.word) + "\t" + hex8(r.value) + "\t" + module(r.target_module) + "\r\n";
    return t;
}

std::string fixups_table(const DemoSet& demo) {
    std::string t = "# overlay-fixups v1\r\n";
    for (const DemoFixupRow& r : demo.fixup_rows())
        t += module(r.overlay) + "\t" + std::to_string(r.field) + "\t" + std::to_string(r.target) + "\r\n";
    return t;
}

bool write_tables(const std::string& out, const SyntheticSet& set) {
    return write(out + "/romdata.manifest", set.manifest) && write(out + "/romdata.recipe.tsv", set.recipe) &&
           write(out + "/data_bindings.tsv", set.bindings) &&
           write(out + "/synthetic.txt",
                 "A set made up for the tests: its tables describe no cartridge, so the build holds\r\n"
                 "them to the format rules alone, not to what the game's data holds.\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bool bindings = argc == 4 && std::string(argv[1]) == "--set" && std::string(argv[2]) == "bindings";
    if (!bindings && argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vornax_synthgen <tables folder> [<dump>] | --set bindings <tables folder>\n");
        return 2;
    }
    if (bindings) return write_tables(argv[3], binding_set()) ? 0 : 1;
    const std::string out = argv[1];
    bool ok = write_tables(out, synthetic_set()) && write(out + "/pointers.tsv", pointers_table(demo_set())) &&
              write(out + "/fixups.tsv", fixups_table(demo_set()));
    if (ok && argc == 3) {
        const BuiltDump& dump = demo_cartridge();
        ok = write(argv[2], std::string(dump.rom.begin(), dump.rom.end()));
        // The save image beside it: the dump's name with .sav for .qvr.
        std::string save = argv[2];
        if (save.size() > 4 && save.compare(save.size() - 4, 4, ".qvr") == 0) save.resize(save.size() - 4);
        const std::vector<u8> image = demo_save_image();
        ok = ok && write(save + ".sav", std::string(image.begin(), image.end()));
    }
    return ok ? 0 : 1;
}
