// The game's default 2D engine registers, written before the sub screen's
// level set-up: on both engines the four background scroll offsets at 0, the
// affine backgrounds 2 and 3 at the identity matrix with their reference
// point at the origin, and no mosaic. These are the values the display reset
// of the boot leaves, so a level never starts on the scroll or the rotation a
// scene before it left behind. The blend and window registers stay with the
// faders and the window wipe that own them.
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"

namespace {

constexpr u32 kEngineBases[2] = {0x04000000, 0x04001000};
constexpr u32 kScrollOffsets = 0x10;  // BG0HOFS .. BG3VOFS, eight halfwords
constexpr u32 kAffineBackgrounds[2] = {0x20, 0x30};
constexpr u32 kMosaic = 0x4C;

void identity_affine(u32 at) {
    io_write(at + 0, 0x100, 2);
    io_write(at + 2, 0, 2);
    io_write(at + 4, 0, 2);
    io_write(at + 6, 0x100, 2);
    io_write(at + 8, 0, 4);
    io_write(at + 12, 0, 4);
}

}  // namespace

void game_2d_engine_defaults() {
    for (u32 base : kEngineBases) {
        for (u32 half = 0; half < 8; ++half) io_write(base + kScrollOffsets + 2 * half, 0, 2);
        for (u32 affine : kAffineBackgrounds) identity_affine(base + affine);
        io_write(base + kMosaic, 0, 2);
    }
}
