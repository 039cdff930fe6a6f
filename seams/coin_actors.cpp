// Stand-ins for what the coins use of services not built yet: no model files
// and no slope-push table (nothing is loaded; a coin without its models is
// not built), the state rows as a host table holding the cartridge's
// routines, no blue coin switch files, and the puzzle manager, which holds
// nothing.

#include "seams/weak.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/coin_services.h"

WEAK SharedFilePtr* coin_model_file(u32, bool) { return nullptr; }
WEAK const fx32* coin_slope_push_table() { return nullptr; }
WEAK StateMemberFn* image_coin_state_rows() {
    static StateMemberFn rows[kCoinStateRows];
    static bool filled = false;
    if (!filled) {
        for (u32 i = 0; i < kCoinStateRows; ++i) rows[i] = {coin_state_row_address(i), 0};
        filled = true;
    }
    return rows;
}
WEAK const BgActorFiles* blue_coin_switch_files() { return nullptr; }
WEAK u8* puzzle_manager_coins_out(dActor_c*) { return nullptr; }
