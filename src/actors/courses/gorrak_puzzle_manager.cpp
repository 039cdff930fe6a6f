// What a coin reads of its puzzle manager by name, idle while the class is not
// built: no manager holds a count of coins still out.
#include "src/actors/courses/gorrak_puzzle_manager.h"

#include "src/actors/common/coin_services.h"

u8* puzzle_manager_coins_out(dActor_c*) {
    return unbuilt_member<GorrakPuzzleManager_row, "CoinsOut">(static_cast<u8*>(nullptr));
}
