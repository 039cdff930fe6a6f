// The game's current projection set-up: the sixteen words of the projection
// the game last loaded into the geometry engine, in the console image so that a
// savestate carries them. A draw that loads its own position matrix puts this
// projection back first and leaves the engine in position mode.
#include "hosting/image_band.h"
#include "hosting/seats/course_cast_entries.h"
#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"

namespace {
struct CurrentProjection {
    u32 words[16];
    u32 loaded;  // non-zero once a projection was loaded
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CurrentProjection, vx_current_projection, 68);

void g3_current_projection_set(const u32 words[16]) {
    for (int i = 0; i < 16; ++i) vx_current_projection.words[i] = words[i];
    vx_current_projection.loaded = 1;
}

void g3_load_projection_setup() {
    using namespace g3reg;
    if (vx_current_projection.loaded) {
        io_write(MTX_MODE, 0, 4);
        for (u32 w : vx_current_projection.words) io_write(MTX_LOAD_4x4, w, 4);
    }
    io_write(MTX_MODE, 1, 4);
}

// The game's current 4x3 fixed-point matrix (twelve words): a word of the game's state, in the
// console image so that a savestate carries it.
namespace {
struct CurrentMatrix {
    s32 words[12];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CurrentMatrix, vx_current_matrix, 48);

s32* game_current_matrix() { return vx_current_matrix.words; }
