// The legacy boot's stand-alone collision: its mesh (legacy_collision_mesh.cpp)
// set up from collision file 0x795 (a handle of the file table) through a
// shared file reference and entered in the collision world, owned by the
// player when the boot fakes the player's snap to it. The reference is the
// world's, so it lives in the image.
#include "hal/cartridge/load_file.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hosting/image_band.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/game_services.h"

namespace {

constexpr u32 kLegacyCollisionFile = 0x795;

struct LegacyCollisionFile {
    SharedFilePtr file;
};
VX_IMAGE_BAND_OBJECT(LegacyCollisionFile, vx_legacy_collision_file, 16);

}  // namespace

bool legacy_collision_load(void* player, bool fake_snap) {
    auto* mesh = static_cast<dBgW_Kc*>(legacy_collision_mesh());
    if (!mesh) return false;
    if (dBgW::IsRegistered(mesh)) dBgW::Unregister(mesh);
    SharedFilePtr& file = vx_legacy_collision_file.file;
    // A second load gives back the first one's reference.
    if (file.data) SharedFilePtr::Release(&file);
    SharedFilePtr::Construct(&file, kLegacyCollisionFile);
    void* data = SharedFilePtr::LoadKCL(&file);
    if (!data) return false;
    // The file carries no attribute table: every polygon keeps the default.
    dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(data), nullptr);
    dBgW::Register(mesh, fake_snap ? static_cast<dActor_c*>(player) : nullptr);
    return true;
}

// The collision file image the level's collider holds: the collider the level boot remembers is the
// Stage's static collision mesh, whose file is the level's collision image (null before one is
// set).
void* collider_kcl_file(void* collider) {
    if (!collider) return nullptr;
    return const_cast<KclFile*>(static_cast<const dBgW_Kc*>(collider)->GetFileData());
}
