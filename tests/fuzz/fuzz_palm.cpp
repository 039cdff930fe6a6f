// Palette patch files: the input is a patch file. A file the parse accepts
// has records within their declared limits, and each record is applied to a
// fixed synthetic model; the input is also taken as a model, to which a fixed
// record and the sixteen-row growth of Dinnet's table are applied.
#include <cstdint>
#include <cstring>
#include <vector>

#include "mods/served/palette_patch.h"
#include "mods/served/vs_colours.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/bmd_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kPalmMaxBytes + 1) return 0;
    static const std::vector<std::uint8_t> model = [] {
        bmd_fixture::Model m;
        m.bones = {{"skl_root", {}}};
        m.palettes = {{"pello_body_pl", std::vector<std::uint16_t>(16, 3)},
                      {"dinnet_all_16p_pl", std::vector<std::uint16_t>(64, 5)}};
        return bmd_fixture::build(m);
    }();
    // Copies of exactly the input's size, so a read past either end is caught.
    std::vector<std::uint8_t> input(data, data + size);
    std::vector<PalettePatch> records;
    if (palette_patch_parse(input.data(), input.size(), records)) {
        if (records.empty() || records.size() > std::size_t(kPalmMaxRecords)) fuzz_finding("record count out of range");
        for (const PalettePatch& r : records) {
            if (r.path.empty() || r.path.size() > 127 || r.table.empty() || r.table.size() > 63)
                fuzz_finding("a record's names are out of range");
            if (r.colours.empty() || r.colours.size() > std::size_t(kPalmMaxColours)) fuzz_finding("colour count out of range");
            std::vector<std::uint8_t> copy = model;
            palette_patch_apply(r, copy.data(), copy.size());
        }
    }
    PalettePatch fixed;
    fixed.table = "pello_body_pl";
    fixed.colours.assign(16, 0x7FFF);
    palette_patch_apply(fixed, input.data(), input.size());
    u32 offset = 0, length = 0;
    if (model_palette_find(input.data(), input.size(), "dinnet_all_16p_pl", &offset, &length) &&
        (offset > size || length > size - offset))
        fuzz_finding("a found colour table leaves the file");
    FileBytes grown;
    if (!vs_dinnet_rows_grow(input.data(), input.size(), grown) && grown.size != ((size + 3) & ~std::size_t(3)) + 512)
        fuzz_finding("the grown file is not the padded file and the sixteen rows");
    return 0;
}
