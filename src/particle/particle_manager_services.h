// What the particle manager uses of services beside it: the level's particle
// archive image, the texture VRAM allocator's marks and its top-down
// allocation, the water height, and the
// current level number. Their owners provide the bodies; until then the
// stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

// The particle archive image the level loaded (null when none) and its size.
const u8* particle_archive_image(u32* size);
// The texture VRAM allocator's marks: area A's low mark, the palette low and
// high marks.
struct TexVramMarks {
    u32 areaALow;
    u32 paletteLow;
    u32 paletteHigh;
};
TexVramMarks tex_vram_marks();
// Writes the marks back after the particle textures were loaded: area A's low
// mark, the palette marks, and area B's low mark grown by `area_b_growth`.
void tex_vram_marks_write_back(const TexVramMarks& marks, u32 area_b_growth);
namespace TexVram {
// Top-down allocation of `size` bytes of texture memory (stops the game when exhausted).
u32 AllocTop(u32 size);
}  // namespace TexVram
// The water height the water objects set each frame (0x80000000: no water).
s32& water_height();
// The stage's current level number.
s8 game_current_level();
// The camera's view matrix and its inverse.
s32* game_camera_matrix();
s32* game_camera_matrix_inverse();
