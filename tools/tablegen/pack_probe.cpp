// vornax_pack_probe: runs every layout check of the table set it is linked with,
// in module order, and exits 0. The tests build it from a set whose packs were
// misplaced on purpose and compare what the checks print.
#include <cstdio>

#include "hosting/modules/module_data.h"

int main() {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].check) set.modules[i].check();
    std::fflush(stderr);
    return 0;
}
