// The minigame framework's current minigame as the host reads it: the
// framework's current-minigame pointer (data_ov004_020beb68, the console
// address of the running dScMgBase_c scene, 0 when none) and the game's gap G
// between the two screens, the word right after it (mg_current_pair: the
// image's pair while this build's tables hold no data of the module).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hosting/init/init_services.h"
#include "src/framework/fbase.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_current.h"

namespace {
constexpr int kProfileIds = 512;
}  // namespace

// A pointer whose scene header does not lie in held memory (a word the
// cartridge's data left there, say) is no scene.
u32 mg_current_scene() {
    const u32 scene = mg_current_pair().scene;
    return scene && io_span_is_backed(scene, sizeof(fBase_c)) ? scene : 0;
}

int mg_current_scene_id() {
    const u32 scene = mg_current_scene();
    constexpr u32 kProfile = offsetof(fBase_c, profileId);
    if (!scene) return -1;
    u16 id;
    std::memcpy(&id, reinterpret_cast<const void*>(std::uintptr_t{scene + kProfile}), 2);
    return id < kProfileIds ? id : -1;
}

s32 mg_framework_gap() { return mg_current_pair().gapRows; }
