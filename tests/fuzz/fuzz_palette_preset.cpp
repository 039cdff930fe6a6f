// Colour preset files: the input is a preset's text. A text the reader takes
// must write out and read back as the same colours; the same bytes as a file
// in the player's preset folder are listed exactly when they are read.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/profile/player_colors.h"
#include "platform/env.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string home = fuzz_scratch() + "/data";
    static const bool once = [] {
        env_set("XDG_DATA_HOME", home.c_str());
        return true;
    }();
    (void)once;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string colours[kColourParts];
    const bool taken = palette_preset_parse(text, colours);
    if (taken != palette_preset_parse(text, nullptr)) fuzz_finding("validation and reading disagree");
    if (taken) {
        std::string again[kColourParts];
        if (!palette_preset_parse(palette_preset_format(colours, 0), again))
            fuzz_finding("a written preset does not read back");
        for (int part = 0; part < kColourParts; ++part)
            if (again[part] != colours[part]) fuzz_finding("a written preset reads back different");
    }
    fuzz_remove_all(home);
    fuzz_write(home + "/VORNAX-Rozu/palettes/fuzzed.ini", text);
    std::vector<PalettePreset> list;
    palette_preset_list_refresh(list);
    const bool listed = list.size() == 8;
    if (listed != (taken && size <= 16384)) fuzz_finding("a preset file is listed against what the reader says");
    return 0;
}
