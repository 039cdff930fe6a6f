// Writes the dump-side seeds of the fuzz corpus under the folder given on the
// command line: the tests' default cartridge dump (compressed and plain) for
// the extraction, and back-to-front streams for its decoder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dump_builder.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out;

void seed(const char* harness, const std::string& name, const std::vector<u8>& bytes) {
    fs::create_directories(g_out / harness);
    std::ofstream f(g_out / harness / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        std::fprintf(stderr, "dump_seeds: could not write %s/%s\n", harness, name.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_seeds <folder>\n");
        return 1;
    }
    g_out = argv[1];

    // The extraction: the default dump, and one with plain (uncompressed) images.
    seed("extract", "default.qvr", build_dump(default_dump_spec()).rom);
    {
        DumpSpec plain = default_dump_spec();
        plain.arm9_compressed = false;
        for (auto& o : plain.overlays) o.compressed = false;
        seed("extract", "plain.qvr", build_dump(plain).rom);
    }

    // Back-to-front streams with and without a plain prefix.
    std::vector<u8> text(600);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = u8(i * 7 % 23 + (i / 50));
    seed("blz", "no-prefix", blz_encode(text));
    seed("blz", "prefix-64", blz_encode(text, 64));
    return 0;
}
