// Models in the console's model format read into host records, and the
// derived model of the minigame character swap: the minigame's wall kept, the
// body of another character rescaled and re-indexed so that the minigame's
// own animations still fit it. Everything read is outside input: a model that
// exceeds the capacities below or whose offsets leave the file is not parsed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hosting/types.h"

inline constexpr int kModelMaxBones = 20;
inline constexpr int kModelMaxLists = 18;
inline constexpr int kModelMaxTextures = 12;
inline constexpr int kModelMaxPalettes = 12;
inline constexpr int kModelMaxMaterials = 12;
inline constexpr int kModelMaxTransforms = 24;
inline constexpr int kModelMaxPairs = 6;
inline constexpr std::size_t kDerivedModelMaxBytes = std::size_t(16) << 20;
inline constexpr int kTexture4x4MaxTexels = 16384;

struct ParsedBone {
    u8 record[64] = {};
    std::string name;
    std::vector<u8> materials;  // one per pair
    std::vector<u8> lists;
};
struct ParsedList {
    std::vector<u8> transforms;  // transform ids
    std::vector<u8> commands;
};
struct ParsedTexture {
    std::string name;
    u8 record[20] = {};
    std::vector<u8> data;  // a 4x4-compressed texture: texels then its palette-index block
};
struct ParsedPalette {
    std::string name;
    u8 record[16] = {};
    std::vector<u8> data;
};
struct ParsedMaterial {
    std::string name;
    u8 record[48] = {};
};
struct ParsedModel {
    u32 scale = 0;
    std::vector<ParsedBone> bones;
    std::vector<ParsedList> lists;
    std::vector<ParsedTexture> textures;
    std::vector<ParsedPalette> palettes;
    std::vector<ParsedMaterial> materials;
    std::vector<u16> transform_map;  // transform id -> bone
};

// Null when the bytes are not a model within the capacities.
ParsedModel* model_parse(const u8* bytes, std::size_t size);
void model_free(ParsedModel* model);
// The new model file of the wall with the body (and head) put in, in `out`;
// null when built, else the reason.
const char* derived_model_compose(const ParsedModel& wall, const ParsedModel& body, const ParsedModel* head,
                                  std::vector<u8>& out);
// Divides the vertices of a command stream by 2^shift in place; false when a
// command cannot be kept (the stream is then left part way).
bool model_rescale_commands(u8* commands, std::size_t size, int shift);
// Converts a 4x4-compressed texture of the model to 8-bit paletted, with
// `palette` (an index into the model's colour tables) rebuilt for it.
bool texture_4x4_to_8bit(ParsedModel& model, std::size_t texture, std::size_t palette);
// Serialises a parsed model.
bool model_write(const ParsedModel& model, std::vector<u8>& out);
