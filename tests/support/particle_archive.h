// Synthetic particle archives for the tests and the fuzz seeds: effect records
// from a few fields with their optional blocks, and 8 x 8 direct-colour
// texture blocks.
#pragma once

#include <cstring>
#include <vector>

#include "hosting/types.h"

namespace particle_fixture {

template <class T> void put(std::vector<u8>& v, std::size_t at, T value) {
    if (v.size() < at + sizeof value) v.resize(at + sizeof value);
    std::memcpy(v.data() + at, &value, sizeof value);
}

struct EffectSpec {
    u32 flags = 0;             // volume, draw type, optional blocks, behaviours
    s32 rate = 0x1000;
    s32 radius = 0;
    s16 axis[3] = {0, 4096, 0};
    u16 colour = 0x7FFF;
    s32 speed_away = 0;
    s32 speed_along = 0;
    s32 scale = 512;
    s16 aspect = 4096;
    u16 emitter_life = 0;
    u16 particle_life = 4;
    u8 interval = 0;
    u8 alpha = 31;
    u8 air = 128;              // (128 + 384) / 512: velocity kept
    u8 texture = 0;
    u32 misc = 0;
    std::vector<u8> blocks;    // the optional blocks and behaviour data, in order
};

std::vector<u8> effect_bytes(const EffectSpec& e);
// One 8 x 8 direct-colour texture (format 7), no palette.
std::vector<u8> texture_block();
std::vector<u8> archive(const std::vector<EffectSpec>& effects, int textures = 1);
// An archive with one effect of every optional block and behaviour.
std::vector<u8> rich_archive();

}  // namespace particle_fixture
