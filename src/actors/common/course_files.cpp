// The shared file handles of the walking bomb's, the cannon's, the water
// bomb's and the crate's modules and of the castle's light beam and portrait, one for each
// file they name, made on first use as the modules' static initialisers
// make them. The numbers are the game's own, below 0x8000: handles of the
// file table, which the construction turns into file ids. A unit of its
// own: a test program that gives its own handles does not also pull this one.
#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "src/actors/common/course_files.h"

namespace {

constexpr u16 kIds[] = {kWalkingBombWalkFile, kWalkingBombHoldFile, kCannonModelFile, kWaterBombModelFile,
                        kLightBeamModelFile, kPortraitModelFile, kCrateModelFile, kCrateCollisionFile};
constexpr int kCount = sizeof kIds / sizeof kIds[0];
struct CourseFiles {
    SharedFilePtr handles[kCount];
    u8 made[kCount];
};
VX_IMAGE_BAND_OBJECT(CourseFiles, vornax_band_course_files, 80);

}  // namespace

SharedFilePtr* course_file_handle(u16 file_id) {
    for (int i = 0; i < kCount; ++i) {
        if (kIds[i] != file_id) continue;
        SharedFilePtr* h = &vornax_band_course_files.handles[i];
        if (!vornax_band_course_files.made[i]) {
            SharedFilePtr::Construct(h, file_id);
            vornax_band_course_files.made[i] = 1;
        }
        return h;
    }
    return nullptr;
}
