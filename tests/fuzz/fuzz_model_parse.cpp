// Models of the minigame character swap: the input is a model file. A model
// the parse accepts is written out again (which must parse), composed as the
// body into a fixed synthetic wall (a composed model must parse) and has its
// compressed textures transcoded; the input also goes through the stage
// geometry checks of a model and of a collision file, and through the LZ77
// unwrapping of the shared readers.
#include <cstdint>
#include <vector>

#include "mods/served/asset_files.h"
#include "mods/served/model_parse.h"
#include "mods/served/stage_geom.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/bmd_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static ParsedModel* const wall = [] {
        const std::vector<std::uint8_t> bytes = bmd_fixture::minigame_wall();
        return model_parse(bytes.data(), bytes.size());
    }();
    static ParsedModel* const head = [] {
        const std::vector<std::uint8_t> bytes = bmd_fixture::minigame_head();
        return model_parse(bytes.data(), bytes.size());
    }();
    if (!wall || !head) fuzz_finding("the fixed wall or head does not parse");
    const std::vector<std::uint8_t> input(data, data + size);
    stage_model_check(input.data(), input.size());
    stage_collision_check(input.data(), input.size());
    FileBytes unwrapped;
    asset_unwrap(input.data(), input.size(), unwrapped);
    ParsedModel* m = model_parse(input.data(), input.size());
    if (!m) return 0;
    std::vector<std::uint8_t> out;
    if (model_write(*m, out)) {
        ParsedModel* again = model_parse(out.data(), out.size());
        if (!again) fuzz_finding("a written model does not parse");
        model_free(again);
    }
    for (const ParsedModel* h : {static_cast<const ParsedModel*>(nullptr), static_cast<const ParsedModel*>(head)}) {
        if (derived_model_compose(*wall, *m, h, out) == nullptr) {
            ParsedModel* built = model_parse(out.data(), out.size());
            if (!built) fuzz_finding("a composed model does not parse");
            model_free(built);
        }
    }
    for (std::size_t t = 0; t < m->textures.size(); ++t)
        for (std::size_t p = 0; p < m->palettes.size(); ++p) texture_4x4_to_8bit(*m, t, p);
    model_free(m);
    return 0;
}
