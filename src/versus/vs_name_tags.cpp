// The name a slot's tag shows (render/twod): its parsed name, empty when it
// has none. The star count beside it is vs_tag_stars.cpp's.
#include "src/versus/vs_rules.h"

const char* player_name(int slot) {
    const char* name = VsRules_PlayerName(slot);
    return name ? name : "";
}
