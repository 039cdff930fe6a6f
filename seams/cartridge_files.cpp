// Stand-in for the cartridge file store's answer to the host's 2D code until
// it is built: no file can be read, so the minimap's panel keeps its plain
// colours.

#include "render/twod/twod_services.h"
#include "seams/weak.h"

WEAK const u8* cartridge_file_bytes(u32, u32* size) {
    if (size) *size = 0;
    return nullptr;
}
