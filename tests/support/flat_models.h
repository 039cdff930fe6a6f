// Flat synthetic 3D files whose pictures can be worked out by hand: a model
// of one bone with one untextured quad of one colour, a model that holds only
// a one-colour texture, a model with no shape, a bone animation holding the
// bind pose lifted by a height, and a texture sequence that changes nothing.
// The versus lineup's frame tests and the demo cartridge's lineup share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bmd_builder.h"

namespace flat_models {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t fx(double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 4096)); }

// A corner of a quad, in world units.
struct Corner {
    double x, y, z;
};

// One bone with one quad of colour `rgb` (opaque, both faces, the colour as
// the vertex colour); the file's positions are scaled by 2^shift.
inline Bytes quad_model(const char* name, std::uint16_t rgb, const Corner (&corners)[4], std::uint32_t shift) {
    bmd_fixture::Model m;
    m.scale = shift;
    bmd_fixture::List list;
    list.transforms = {0};
    const double unit = static_cast<double>(1u << shift);
    list.commands = {0x14, 0, 0x40, 1};
    for (const Corner& c : corners) {
        list.commands.push_back(0x23);
        list.commands.push_back((fx(c.x / unit) & 0xFFFF) | fx(c.y / unit) << 16);
        list.commands.push_back(fx(c.z / unit) & 0xFFFF);
    }
    list.commands.push_back(0x41);
    m.lists = {list};
    m.bones = {{"root", {{0, 0}}, {0, 0, 0}}};
    bmd_fixture::Material mat{std::string(name) + "_mat"};
    mat.polygon_attr = 0x001F00C0;  // alpha 31, front and back faces, no light
    mat.dif_amb = 0x8000u | rgb;    // the diffuse colour is the vertex colour
    m.materials = {mat};
    m.transform_map = {0};
    return bmd_fixture::build(m);
}

// An 8 x 8 texture of 16 colours whose every texel is colour 1, `rgb`, with
// its palette; no shape.
inline Bytes texture_model(const char* name, std::uint16_t rgb) {
    bmd_fixture::Model m;
    m.bones = {{"root", {}, {0, 0, 0}}};
    m.textures = {{name, 3u << 26, Bytes(32, 0x11)}};
    std::vector<std::uint16_t> colours(16, 0);
    colours[1] = rgb;
    m.palettes = {{std::string(name) + "_pl", colours}};
    m.materials = {{std::string(name) + "_mat", 0, 0}};
    m.transform_map = {0};
    return bmd_fixture::build(m);
}

// A model of one bone and no shape (the shared cylinder shadow's stand-in).
inline Bytes empty_model() {
    bmd_fixture::Model m;
    m.bones = {{"root", {}, {0, 0, 0}}};
    m.transform_map = {0};
    return bmd_fixture::build(m);
}

// A bone animation of one bone over `frames` frames holding the bind pose
// lifted by `lift` world units.
inline Bytes still_bca(std::uint16_t frames, double lift) {
    Bytes b(0x18, 0);
    auto put = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto scales = static_cast<std::uint32_t>(b.size());
    put(4096);
    const auto rotations = static_cast<std::uint32_t>(b.size());
    put(0);  // one rotation value (0) and its padding
    const auto translations = static_cast<std::uint32_t>(b.size());
    put(0);
    put(fx(lift));
    const auto channels = static_cast<std::uint32_t>(b.size());
    for (int c = 0; c < 9; ++c) put(c == 7 ? 1u << 16 : 0);  // translation y takes value 1
    bmd_fixture::put32(b, 0, 1u | static_cast<std::uint32_t>(frames) << 16);
    bmd_fixture::put32(b, 8, scales);
    bmd_fixture::put32(b, 12, rotations);
    bmd_fixture::put32(b, 16, translations);
    bmd_fixture::put32(b, 20, channels);
    return b;
}

// A texture sequence of 8 frames that changes nothing.
inline Bytes empty_btp() {
    Bytes b(0x24, 0);
    b[0] = 8;
    return b;
}

}  // namespace flat_models
