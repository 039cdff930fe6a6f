// Small synthetic models in the console's model format, built from a
// description: bones with their names and (material, display list) pairs,
// display lists with their transform ids and commands, textures, named
// colour tables and materials, and the transform-to-bone map. The served-file
// tests and fuzz harnesses share it; it writes the layout from the format's
// description, not from the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bmd_fixture {

using Bytes = std::vector<std::uint8_t>;

struct Bone {
    std::string name;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;  // (material, display list)
    std::int32_t translation[3] = {0, 0, 0};
};
struct List {
    std::vector<std::uint8_t> transforms;
    std::vector<std::uint32_t> commands;  // words
};
struct Texture {
    std::string name;
    std::uint32_t params = 0;  // TEXIMAGE_PARAM (format in bits 26-28, sizes in 20-25)
    Bytes data;                // a 4x4-compressed texture: texels then its index block
    std::uint32_t size = 0;    // the record's data size (0: data.size())
};
struct Palette {
    std::string name;
    std::vector<std::uint16_t> colours;
};
struct Material {
    std::string name;
    std::int32_t texture = -1, palette = -1;
    // The material's GX words as the draw sends them (0: left clear).
    std::uint32_t polygon_attr = 0, dif_amb = 0, spe_emi = 0;
};
struct Model {
    std::uint32_t scale = 4;
    std::vector<Bone> bones;
    std::vector<List> lists;
    std::vector<Texture> textures;
    std::vector<Palette> palettes;
    std::vector<Material> materials;
    std::vector<std::uint16_t> transform_map;
};

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}
inline std::uint16_t get16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

inline Bytes build(const Model& m) {
    Bytes b(60, 0);
    auto grow = [&](std::size_t n) {
        while (b.size() % 4) b.push_back(0);
        const std::size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    };
    auto text = [&](const std::string& s) {
        const std::size_t at = b.size();
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return std::uint32_t(at);
    };
    const std::size_t bones = grow(64 * m.bones.size()), lists = grow(8 * m.lists.size()),
                      headers = grow(16 * m.lists.size()), textures = grow(20 * m.textures.size()),
                      palettes = grow(16 * m.palettes.size()), materials = grow(48 * m.materials.size());
    for (std::size_t i = 0; i < m.bones.size(); ++i) {
        const Bone& bone = m.bones[i];
        const std::size_t r = bones + 64 * i;
        put16(b, r, std::uint16_t(i));
        for (int k = 0; k < 3; ++k) put32(b, r + 0x10 + 4 * k, 4096);
        for (int k = 0; k < 3; ++k) put32(b, r + 0x24 + 4 * k, std::uint32_t(bone.translation[k]));
        put16(b, r + 0x08, std::uint16_t(i ? -1 : 0));
        put16(b, r + 0x0C, std::uint16_t(i + 1 < m.bones.size() ? 1 : 0));
        const std::uint32_t name = text(bone.name);
        put32(b, r + 4, name);
        put32(b, r + 0x30, std::uint32_t(bone.pairs.size()));
        if (!bone.pairs.empty()) {
            const std::uint32_t mats = std::uint32_t(b.size());
            for (auto& p : bone.pairs) b.push_back(p.first);
            const std::uint32_t dls = std::uint32_t(b.size());
            for (auto& p : bone.pairs) b.push_back(p.second);
            put32(b, r + 0x34, mats);
            put32(b, r + 0x38, dls);
        }
    }
    for (std::size_t i = 0; i < m.lists.size(); ++i) {
        const List& dl = m.lists[i];
        put32(b, lists + 8 * i, 1);
        put32(b, lists + 8 * i + 4, std::uint32_t(headers + 16 * i));
        const std::uint32_t transforms = std::uint32_t(b.size());
        b.insert(b.end(), dl.transforms.begin(), dl.transforms.end());
        const std::size_t commands = grow(4 * dl.commands.size());
        for (std::size_t k = 0; k < dl.commands.size(); ++k) put32(b, commands + 4 * k, dl.commands[k]);
        put32(b, headers + 16 * i, std::uint32_t(dl.transforms.size()));
        put32(b, headers + 16 * i + 4, transforms);
        put32(b, headers + 16 * i + 8, std::uint32_t(4 * dl.commands.size()));
        put32(b, headers + 16 * i + 12, std::uint32_t(commands));
    }
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const std::size_t r = materials + 48 * i;
        put32(b, r, text(m.materials[i].name));
        put32(b, r + 4, std::uint32_t(m.materials[i].texture));
        put32(b, r + 8, std::uint32_t(m.materials[i].palette));
        put32(b, r + 12, 4096);
        put32(b, r + 16, 4096);
        put32(b, r + 36, m.materials[i].polygon_attr);
        put32(b, r + 40, m.materials[i].dif_amb);
        put32(b, r + 44, m.materials[i].spe_emi);
    }
    const std::size_t map = m.transform_map.empty() ? 0 : grow(2 * m.transform_map.size());
    for (std::size_t t = 0; t < m.transform_map.size(); ++t) put16(b, map + 2 * t, m.transform_map[t]);
    for (std::size_t i = 0; i < m.textures.size(); ++i) {
        const Texture& t = m.textures[i];
        const std::size_t r = textures + 20 * i;
        put32(b, r, text(t.name));
        const std::size_t data = grow(t.data.size());
        std::memcpy(b.data() + data, t.data.data(), t.data.size());
        put32(b, r + 4, std::uint32_t(data));
        put32(b, r + 8, t.size ? t.size : std::uint32_t(t.data.size()));
        put16(b, r + 12, std::uint16_t(8u << ((t.params >> 20) & 7)));
        put16(b, r + 14, std::uint16_t(8u << ((t.params >> 23) & 7)));
        put32(b, r + 16, t.params);
    }
    for (std::size_t i = 0; i < m.palettes.size(); ++i) {
        const Palette& p = m.palettes[i];
        const std::size_t r = palettes + 16 * i;
        put32(b, r, text(p.name));
        const std::size_t data = grow(2 * p.colours.size());
        for (std::size_t k = 0; k < p.colours.size(); ++k) put16(b, data + 2 * k, p.colours[k]);
        put32(b, r + 4, std::uint32_t(data));
        put32(b, r + 8, std::uint32_t(2 * p.colours.size()));
    }
    while (b.size() % 4) b.push_back(0);
    put32(b, 0, m.scale);
    put32(b, 4, std::uint32_t(m.bones.size()));
    put32(b, 8, std::uint32_t(bones));
    put32(b, 12, std::uint32_t(m.lists.size()));
    put32(b, 16, std::uint32_t(lists));
    put32(b, 20, std::uint32_t(m.textures.size()));
    put32(b, 24, std::uint32_t(textures));
    put32(b, 28, std::uint32_t(m.palettes.size()));
    put32(b, 32, std::uint32_t(palettes));
    put32(b, 36, std::uint32_t(m.materials.size()));
    put32(b, 40, std::uint32_t(materials));
    put32(b, 44, std::uint32_t(map));
    return b;
}

// The colours of a named colour table, read from the format's own words.
inline std::vector<std::uint16_t> colours_of(const Bytes& b, const std::string& name) {
    const std::uint32_t count = get32(b, 28), table = get32(b, 32);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t r = table + 16 * i;
        if (std::string(reinterpret_cast<const char*>(b.data() + get32(b, r))) != name) continue;
        std::vector<std::uint16_t> out;
        for (std::uint32_t k = 0; k < get32(b, r + 8) / 2; ++k) out.push_back(get16(b, get32(b, r + 4) + 2 * k));
        return out;
    }
    return {};
}

// A display list's commands: one packed word of a 16-bit vertex (0x23) and
// three no-ops, then its two parameter words.
inline std::vector<std::uint32_t> vertex_commands(std::int16_t x, std::int16_t y, std::int16_t z) {
    return {0x23u, std::uint32_t(std::uint16_t(x)) | std::uint32_t(std::uint16_t(y)) << 16, std::uint32_t(std::uint16_t(z))};
}

// A palette patch file ("PALM" version 2) of (path, table, colours) records.
struct PatchRecord {
    std::string path, table;
    std::vector<std::uint16_t> colours;
};
inline Bytes palm(const std::vector<PatchRecord>& records, int declared = -1) {
    Bytes b = {'P', 'A', 'L', 'M', 2, 0, 0, 0};
    put16(b, 6, std::uint16_t(declared >= 0 ? declared : int(records.size())));
    for (const PatchRecord& r : records) {
        b.push_back(std::uint8_t(r.path.size()));
        b.push_back(std::uint8_t(r.table.size()));
        b.push_back(std::uint8_t(r.colours.size()));
        b.push_back(std::uint8_t(r.colours.size() >> 8));
        b.insert(b.end(), r.path.begin(), r.path.end());
        b.insert(b.end(), r.table.begin(), r.table.end());
        for (std::uint16_t c : r.colours) {
            b.push_back(std::uint8_t(c));
            b.push_back(std::uint8_t(c >> 8));
        }
    }
    return b;
}

// The minigame swap's sources. The body bones' names the swap requires:
inline const char* const kMinigameBody[15] = {"skl_root", "leg_l1",   "leg_l2", "ankle_l1", "leg_r1",
                                              "leg_r2",   "ankle_r1", "spin",   "arm_l1",   "arm_l2",
                                              "wrist_l1", "arm_r1",   "arm_r2", "wrist_r1", "face_1"};

// The minigame's model: a root, the wall bone and Dinnet's fifteen bones,
// three of each section for the wall and one more for Dinnet himself.
inline Bytes minigame_wall() {
    Model m;
    m.bones.push_back({"skl_root", {{3, 3}}});
    m.bones.push_back({"wall", {{0, 0}, {1, 1}, {2, 2}}});
    for (const char* name : kMinigameBody) m.bones.push_back({std::string("d_") + name, {}});
    for (int i = 0; i < 4; ++i) {
        m.lists.push_back({{std::uint8_t(i == 3 ? 0 : 1)}, vertex_commands(std::int16_t(100 * i), 2, 3)});
        m.textures.push_back({"wall_tex" + std::to_string(i), 4u << 26, Bytes(64, std::uint8_t(i))});
        m.palettes.push_back({"wall_pl" + std::to_string(i), std::vector<std::uint16_t>(16, std::uint16_t(i))});
        m.materials.push_back({"wall_mat" + std::to_string(i), i, i});
    }
    m.transform_map = {0, 1};
    return build(m);
}

// A body of sixteen bones stored at scale 3 (twice the wall's size): bone k
// draws display list k % 2 with material k % 2; texture 1 is 4x4-compressed.
inline Bytes minigame_body(const char* rename_bone = nullptr) {
    Model m;
    m.scale = 3;
    for (int b = 0; b < 16; ++b) {
        std::string name = b < 15 ? kMinigameBody[b] : "extra";
        if (rename_bone && b == 3) name = rename_bone;
        m.bones.push_back({name, {{std::uint8_t(b % 2), std::uint8_t(b % 2)}}});
    }
    m.lists.push_back({{0, 1}, vertex_commands(10, -10, 7)});
    m.lists.push_back({{2}, vertex_commands(-3, 5, 1)});
    m.transform_map = {0, 4, 15};
    m.textures.push_back({"body_tex", 4u << 26, Bytes(64, 1)});
    // An 8 x 8 4x4 texture: 4 blocks of texel words (16 bytes), then 4 index words.
    Bytes packed(16, 0);
    for (int b = 0; b < 4; ++b) put32(packed, 4 * b, 0xE4E4E4E4u);  // codes 0,1,2,3 along each row
    for (int b = 0; b < 4; ++b) {
        packed.push_back(0);
        packed.push_back(std::uint8_t(b << 6));  // block b uses mode b, colours from 0
    }
    m.textures.push_back({"body_face", (5u << 26), packed, 16});
    m.palettes.push_back({"body_pl", std::vector<std::uint16_t>(16, 0x1111)});
    m.palettes.push_back({"body_face_pl", {0x001F, 0x03E0, 0x7C00, 0x7FFF}});
    m.materials.push_back({"body_mat", 0, 0});
    m.materials.push_back({"face_mat", 1, 1});
    return build(m);
}

// A head of one bone whose material is "mat_head".
inline Bytes minigame_head() {
    Model m;
    m.scale = 4;
    m.bones.push_back({"head", {{0, 0}}});
    m.lists.push_back({{0}, vertex_commands(1, 1, 1)});
    m.transform_map = {0};
    m.materials.push_back({"mat_head", -1, -1});
    return build(m);
}

}  // namespace bmd_fixture
