// The sub engine's affine background 3: its four matrix halfwords and its
// reference point from a 2x2 matrix, a rotation centre and a scroll offset.
#include "qvo/io/io.h"
#include "src/twod/twod_game.h"

namespace {

constexpr u32 kSubBg3Affine = 0x04001030;

// 20.12 -> the register's 8.8, kept to 16 bits.
u32 matrix_half(fx32 v) { return static_cast<u32>(static_cast<u16>(v >> 4)); }

}  // namespace

void g2_set_bg_affine(u32 registers, const BgAffineRecord& r) {
    // A screen pixel s shows the background point M (s + offset - centre) + centre;
    // the reference point is where the screen's pixel (0, 0) lands, in 20.8.
    const s64 dx = s64{r.offsetX} - r.centreX, dy = s64{r.offsetY} - r.centreY;
    const s64 x = ((s64{r.matrix[0]} * dx + s64{r.matrix[1]} * dy) >> 4) + (s64{r.centreX} << 8);
    const s64 y = ((s64{r.matrix[2]} * dx + s64{r.matrix[3]} * dy) >> 4) + (s64{r.centreY} << 8);
    io_write(registers + 0, matrix_half(r.matrix[0]), 2);
    io_write(registers + 2, matrix_half(r.matrix[1]), 2);
    io_write(registers + 4, matrix_half(r.matrix[2]), 2);
    io_write(registers + 6, matrix_half(r.matrix[3]), 2);
    io_write(registers + 8, static_cast<u32>(x), 4);
    io_write(registers + 12, static_cast<u32>(y), 4);
}

namespace G2S {

u32 SetBG3Affine(const BgAffineRecord* record) {
    g2_set_bg_affine(kSubBg3Affine, *record);
    return 1;
}

}  // namespace G2S
