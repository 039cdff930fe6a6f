// A breaking brick lets its red coin go: the coin is no longer inside a
// brick, so it casts its shadow, registers its cylinder and can be collected
// (a unit of its own: a program with a recording coin links without it).
#include "src/actors/common/coin.h"
#include "src/actors/common/spawn_services.h"

void red_coin_holder_clear(dActor_c* coin) {
    if (!coin || coin->profileId != kProfileRedCoinActor) return;
    static_cast<Coin*>(coin)->inBrick = 0;
}
