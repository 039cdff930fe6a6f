/*
 * When SCRATCH_DIR is set, writes the standard cartridge fixture and the synthetic game data to a
 * temporary folder and copies them into that directory; otherwise the test does nothing.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "tests/support/cartridge_fixture.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"
TEST(ZzScratch, Dump) {
    const char* at = std::getenv("SCRATCH_DIR");
    if (!at) return;
    std::string cmd = std::string("mkdir -p ") + at;
    std::system(cmd.c_str());
    TempDir dir;
    const SyntheticSet& set = synthetic_set();
    standard_cart().write(dir);
    dir.write("extracted/qvd/files/data/sound_data.sdat", "SDAT");
    dir.write("build/assets/romdata.bin", std::string(set.blob.begin(), set.blob.end()));
    dir.write("build/assets/romdata.manifest", set.manifest);
    // The trailing "/." copies the folder's contents and not the folder itself.
    cmd = "cp -r " + dir.path() + "/. " + at;
    std::system(cmd.c_str());
}
