// The minimap's plate artwork over any bytes: the input is VORNAXMapBase.png
// beside a fixed plaque picture; the panel is laid out and its back and plaque
// drawn into a picture, whatever the plate held.
#include <cstdint>
#include <string>
#include <vector>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/minimap_panel.h"
#include "render/twod/twod_services.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/minimap_art_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = fuzz_scratch() + "/minimap";
    static std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    static const bool once = [] {
        const std::vector<unsigned char> text = minimap_png_bytes(40, 10, std::vector<std::uint32_t>(400, 0xFF3060F0u));
        fuzz_write(dir + "/VORNAXMapText.png", text.data(), text.size());
        env_set("VORNAX_MINIMAP_DIR", dir.c_str());
        env_set("VORNAX_IMPROVED_MINIMAP", "1");
        env_set("VORNAX_MINIMAP_SCALE", "2");
        // A game folder without the sub screen's files: the panel keeps its
        // plain colours.
        env_set("VORNAX_ASSET_ROOT", (fuzz_scratch() + "/game").c_str());
        settings_reset_for_test((fuzz_scratch() + "/program").c_str());
        return true;
    }();
    (void)once;
    fuzz_write(dir + "/VORNAXMapBase.png", data, size);
    minimap_reset_for_tests();
    const MinimapPanel p = minimap_geometry(682, 384, 2);
    if (p.map_width <= 0 || p.map_height * 4 != p.map_width * 3) fuzz_finding("the map lost its shape");
    minimap_panel_draw_back(picture.data(), 682, 384);
    minimap_plaque_draw(picture.data(), 682, 384);
    return 0;
}
