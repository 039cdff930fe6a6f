/*
 * Builds a synthetic set whose tables are slices of three in-memory images. sources makes the
 * images once, and binding_set names each slice by image, size and offset, so the offsets there
 * must follow the layout made here.
 */
#include "tests/support/binding_set.h"

#include <map>

namespace {

// The header takes 8 bytes, with the id at byte 4, and zeros pad it to size.
std::vector<u8> profile(u16 id, std::size_t size) {
    std::vector<u8> r = DemoBytes().u32v(0).u16v(id).u16v(0x40);
    r.resize(size, 0);
    return r;
}

const std::map<std::string, std::vector<u8>>& sources() {
    static const std::map<std::string, std::vector<u8>> images = [] {
        std::map<std::string, std::vector<u8>> m;
        m["ov000"] = std::vector<u8>(16, 0);
        std::vector<u8> common;
        // Sizes 28, 8, 8 and 4 put the records at offsets 0, 28, 36 and 44, as binding_set lists
        // them.
        for (const std::vector<u8>& r : {profile(5, 28), profile(7, 8), profile(5, 8), std::vector<u8>(4, 0)})
            common.insert(common.end(), r.begin(), r.end());
        m["ov002"] = common;
        std::vector<u8> arm9(0x300, 0);
        const std::vector<u8> maps = binding_set_key_maps();
        std::copy(maps.begin(), maps.end(), arm9.begin() + 0x100);
        for (int k = 0; k < 16; ++k) arm9[0x200 + k] = u8(0xA0 + k);
        m["arm9"] = arm9;
        return m;
    }();
    return images;
}

}  // namespace

std::vector<u8> binding_set_key_maps() {
    std::vector<u8> maps(96);
    // Values wrap at 256, so entry 85 is 0 and entry 95 is 30, yet all 96 bytes differ and a
    // shifted read shows.
    for (std::size_t k = 0; k < maps.size(); ++k) maps[k] = u8(3 * k + 1);
    return maps;
}

const SyntheticSet& binding_set() {
    static const SyntheticSet set = synthetic_set_of(
        {
            {"ov000_syms", "data_ov000_020b3000", 16, "ov000", 0},
            {"ov002", "g_profile_FIVE", 28, "ov002", 0},
            {"ov002", "g_profile_SEVEN", 8, "ov002", 28},
            {"ov002", "g_profile_OTHER_FIVE", 8, "ov002", 36},
            {"ov002", "g_profile_TINY", 4, "ov002", 44},
            {"romdata", kBindingSetKeyMaps, 96, "arm9", 0x100},
            {"romdata", kBindingSetAngles, 16, "arm9", 0x200},
        },
        [](const std::string& name) -> const std::vector<u8>& { return sources().at(name); },
        {{"controls.key_maps", kBindingSetKeyMaps, 0}, {"controls.dpad_angles", kBindingSetAngles, 0}});
    return set;
}
