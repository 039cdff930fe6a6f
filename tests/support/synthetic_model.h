// A small synthetic BMD model and two BCA bone animations for it, built from
// their documented layouts, with what a test needs to know about them.
//
// The model: three bones (root 0 with child 1, whose sibling is bone 2), two
// materials, and one 8 x 8 picture stored as two textures: direct colour
// (material 0) and 16 colours with a palette (material 1). Bone 0 draws a
// square with material 0 from x -2 to -0.5, bone 1 a square with material 1
// from x 0.5 to 2 (model units, z = 0, y -0.75 to 0.75). Bone 1 is moved by
// (kBone1X, 0, 0) and bone 2 has no shapes.
#pragma once

#include <cstdint>
#include <vector>

namespace synthetic_model {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kBones = 3;
inline constexpr std::int32_t kBone1X = 0x400;  // 0.25
// The byte offset in the file of the root bone's y scale word (1.0): bone
// records follow the 0x3C-byte header, the scale words at +0x10 of a record.
inline constexpr std::uint32_t kRootScaleY = 0x3C + 0x14;
// The picture: texel (x, y) is red when (x + y) is even, else blue (RGB555).
inline constexpr std::uint16_t kRed = 0x801F, kBlue = 0xFC00;
std::uint16_t texel(int x, int y);

Bytes bmd();
// The model with `n` more textures (copies of its 16-colour one) and `n`
// palettes (copies of its palette) in new tables at its end, in place of its
// own: a panel file of n entries.
Bytes bmd_with_textures(std::uint32_t n);
// An animation of the three bones over `frames` frames: bone 1's y rotation
// goes from 0 by `turn_step` (file units, 4096 a turn) per frame, stored one
// value per frame; bone 1 translates along x by `x_step` per frame from
// `x_start`; every other channel is constant (scale 1, rotation 0, the bind
// translation).
Bytes bca(int frames, std::uint16_t turn_step, std::int32_t x_start, std::int32_t x_step);

// A texture sequence (BTP) of 4 frames for the model: material "direct" shows
// "pic_pal16" from frame 0 and "pic_direct" from frame 2, with the palette
// "pic_pal16_pl".
Bytes btp();
// A texture sequence of `frames` frames for the model whose one material
// record, "direct", changes at each change's frame to its picture (0
// "pic_pal16", 1 "pic_direct"), always with the palette "pic_pal16_pl".
struct BtpChange {
    std::uint16_t frame;
    std::uint16_t picture;
};
Bytes btp_changes(std::uint16_t frames, const std::vector<BtpChange>& changes);
// A texture transform (BTA) of `frames` frames with one material record naming
// `material`: scale s 1.0 and scale t 0.5, the rest 0, one value each.
Bytes bta(std::uint16_t frames, const char* material);
// A material-colour animation (BMA) with one record for material 1: every
// channel constant (channel k takes value k) but alpha, which takes one value
// per frame from value 3; values 0..15 are their own index.
Bytes bma();

}  // namespace synthetic_model
