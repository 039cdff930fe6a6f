// The castle grounds' shared file handles, one for each file its classes
// name, made on first use as the grounds' static initialiser makes them. The
// numbers are the game's own, below 0x8000: handles of the file table, which
// the construction turns into file ids. A unit of its own: a test program
// that gives its own handles does not also pull this one.
#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "src/actors/castle/grounds_services.h"

namespace {

constexpr u16 kIds[] = {1677, 1678, 1080, 1081, 1082, 1083, 1681, 1682, 1683, 1684};
constexpr int kCount = sizeof kIds / sizeof kIds[0];
struct CastleFiles {
    SharedFilePtr handles[kCount];
    u8 made[kCount];
};
VX_IMAGE_BAND_OBJECT(CastleFiles, vornax_band_castle_files, 96);

}  // namespace

SharedFilePtr* castle_file_handle(u16 file_id) {
    for (int i = 0; i < kCount; ++i) {
        if (kIds[i] != file_id) continue;
        SharedFilePtr* h = &vornax_band_castle_files.handles[i];
        if (!vornax_band_castle_files.made[i]) {
            SharedFilePtr::Construct(h, file_id);
            vornax_band_castle_files.made[i] = 1;
        }
        return h;
    }
    return nullptr;
}
