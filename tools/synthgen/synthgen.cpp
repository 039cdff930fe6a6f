// vornax_synthgen [--set bindings] <output folder>
//
// Writes the build tables of the tests' synthetic set (tests/support/
// synthetic_set.h, with the demo's tables of tests/support/demo/), or of the
// small set of the bindings' tests (tests/support/binding_set.h): its
// manifest, recipe and named bindings, and the synthetic.txt that marks the
// folder as made up for the tests. vornax_synthetic and the programs of the
// tests that link a set are built from its folder (cmake/BuildTables.cmake).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/binding_set.h"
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

}  // namespace

int main(int argc, char** argv) {
    const bool bindings = argc == 4 && std::string(argv[1]) == "--set" && std::string(argv[2]) == "bindings";
    if (argc != 2 && !bindings) {
        std::fprintf(stderr, "usage: vornax_synthgen [--set bindings] <output folder>\n");
        return 2;
    }
    const std::string out = argv[argc - 1];
    const SyntheticSet& set = bindings ? binding_set() : synthetic_set();
    const bool ok = write(out + "/romdata.manifest", set.manifest) && write(out + "/romdata.recipe.tsv", set.recipe) &&
                    write(out + "/data_bindings.tsv", set.bindings) &&
                    write(out + "/synthetic.txt",
                          "A set made up for the tests: its tables describe no cartridge, so the build holds\r\n"
                          "them to the format rules alone, not to what the game's data holds.\r\n");
    return ok ? 0 : 1;
}
