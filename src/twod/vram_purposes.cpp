// The bank sets the display reset takes back, as the game's VRAM roles hold them.
#include "hal/memory/memory_helper_services.h"
#include "src/twod/twod_game.h"

u16& vram_purpose_banks(VramPurpose purpose) {
    static constexpr VramRole kRoles[kVramPurposeCount] = {kRoleBg,          kRoleObj,          kRoleSubBg,       kRoleSubObj,
                                                           kRoleBgExtPltt,   kRoleObjExtPltt,   kRoleSubBgExtPltt};
    const int i = static_cast<int>(purpose);
    return twod_game_state().roles.mask[kRoles[i >= 0 && i < kVramPurposeCount ? i : 0]];
}
