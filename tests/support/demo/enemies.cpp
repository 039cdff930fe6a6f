// The enemy bases' small tables: the coin burst's actor ids, the rewards'
// coin values and actor ids, the death states' value of each player
// character, and the shared death-state tables with the routine words they
// hold before the start-up seat proves them.
#include <string>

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
    // The eight death states' enter and tick routines: each table cell and
    // its static source hold the routine's word, adjustment 0.
    for (const char* half : {"enter", "tick"}) {
        const u32 base = half[0] == 'e' ? 0x020B3000 : 0x020B3100;
        DemoBytes words, pairs;
        for (u32 s = 0; s < 8; ++s) {
            words.u32v(base + 0x20 * s);
            pairs.u32v(base + 0x20 * s).u32v(0);
        }
        const std::string key = std::string("enemy.death.") + half;
        set.table(key + "_routines", words);
        set.table(key + "_table", pairs);
        set.table(key + "_sources", pairs);
    }
}
