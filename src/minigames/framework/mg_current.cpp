// The minigame framework's current minigame as the host reads it: the
// framework's current-minigame pointer (data_ov004_020beb68, the console
// address of the running dScMgBase_c scene, 0 when none) and the game's gap G
// between the two screens, the word right after it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hosting/init/init_services.h"
#include "hosting/modules/module_data.h"
#include "src/framework/fbase.h"
#include "src/minigames/framework/mg_current.h"

namespace {

constexpr int kFrameworkModule = 4;
constexpr u32 kCurrentMinigame = 0x020beb68;
constexpr u32 kGapRows = kCurrentMinigame + 4;
constexpr int kProfileIds = 512;

// The framework's word at a cartridge address; 0 when this build's tables do
// not hold it.
u32 framework_word(u32 address) {
    const u8* home = module_address_home(kFrameworkModule, address, 4);
    if (!home) return 0;
    u32 word;
    std::memcpy(&word, home, 4);
    return word;
}

}  // namespace

// A pointer whose scene header does not lie in held memory (a word the
// cartridge's data left there, say) is no scene.
u32 mg_current_scene() {
    const u32 scene = framework_word(kCurrentMinigame);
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

s32 mg_framework_gap() { return static_cast<s32>(framework_word(kGapRows)); }
