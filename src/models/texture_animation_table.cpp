// The texture-transform animations that lie in the game's data rather than in
// a cartridge file: their bound size stands for the file's extent.
#include "src/files/shared_file.h"
#include "src/models/animation.h"

void* texture_animation_in(u8* bytes, u32 size) {
    if (!bytes || size == 0) return nullptr;
    file_extent_note(bytes, size);
    return bytes;
}
