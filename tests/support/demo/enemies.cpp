// The enemy bases' small tables: the coin burst's actor ids, the rewards'
// coin values and actor ids, and the death states' value of each player
// character.
#include "tests/support/demo_set.h"

void demo_tables_enemies(DemoSet& set) {
    // Coin kinds 1-3 at 6-8: the yellow, red and blue coin (288-290); the
    // entries before them name nothing.
    DemoBytes burst;
    for (u16 id : {0, 0, 0, 0, 0, 0, 288, 289, 290}) burst.u16v(id);
    set.table("enemy.coin_burst_actors", burst);
    // The three reward kinds: a coin's worth and the coin that shows it.
    set.table("enemy.reward_values", DemoBytes().u16v(1).u16v(2).u16v(5));
    set.table("enemy.reward_actors", DemoBytes().u16v(288).u16v(289).u16v(290));
    // One value per character: the higher, the farther a defeated enemy flies.
    set.table("enemy.player_speeds", DemoBytes().u16v(100).u16v(90).u16v(150).u16v(110));
}
