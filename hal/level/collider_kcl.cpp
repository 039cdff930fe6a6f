// The collision file image the level's collider holds: the collider the level
// boot remembers is the Stage's static collision mesh, whose file is the
// level's collision image (null before one is set).
#include "hal/level/level_services.h"
#include "src/collision/bgw.h"

void* collider_kcl_file(void* collider) {
    if (!collider) return nullptr;
    return const_cast<KclFile*>(static_cast<const dBgW_Kc*>(collider)->GetFileData());
}
