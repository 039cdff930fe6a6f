// The desert course's whirlwind on the demo cartridge: its funnel's model and
// its animation at the handles its module names them by. The demo's level
// data carries no texture animation for it, so the funnel turns untextured.
#include "tests/support/demo_set.h"
#include "tests/support/synthetic_model.h"

void demo_tables_tornado(DemoSet& set) {
    set.file("demo/tornado/model.bmd", synthetic_model::bmd(), 1053);
    set.file("demo/tornado/spin.bca", synthetic_model::bca(16, 0x1000, 0, 0), 1052);
}
