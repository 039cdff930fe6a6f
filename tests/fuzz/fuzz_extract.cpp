// The extraction: the input is the player's cartridge dump, extracted into a
// fresh folder beside the kit's recipe and manifest (those of the tests' own
// default dump, so that a dump close to it gets far into the steps).
#include <cstdint>
#include <cstdio>
#include <string>

#include "frontend/first_run/extract.h"
#include "tests/support/dump_builder.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const BuiltDump kit = build_dump(default_dump_spec());
    static std::FILE* quiet = std::fopen("/dev/null", "w");
    const std::string destination = fuzz_scratch() + "/kit";
    fuzz_remove_all(destination);
    fuzz_write(destination + "/romdata.recipe.tsv", kit.recipe);
    fuzz_write(destination + "/romdata.manifest", kit.manifest);
    fuzz_write(destination + "/game.qvr", data, size);
    ExtractRequest request;
    request.rom = destination + "/game.qvr";
    request.destination = destination;
    request.out = quiet ? quiet : stdout;
    extract_run(request);
    return 0;
}
