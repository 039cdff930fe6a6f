// The sprite checks of the screen layout's first use: every sprite template
// the game's named template arrays point at must be a relinked pointer to a
// list that ends (an entry whose fourth halfword is 0xFFFF) within 64 entries;
// and, on request (VORNAX_OAM_WALK_PROBE), a probe of how the game's
// sprite-list walker behaves on a list with no end.
#pragma once

#include "hosting/types.h"

struct SpriteTemplateGroup {
    const char* name;
    int entries;
};
inline constexpr int kSpriteTemplateGroups = 15;
extern const SpriteTemplateGroup kSpriteTemplateGroupTable[kSpriteTemplateGroups];

// The bad entries, counted on the first call and returned from then on; lines
// unless VORNAX_NO_OAM_CHECK is set.
int sprite_template_check();
// The same check, run again.
int sprite_template_check_run();
// The number of unexpected outcomes of the walk probe.
int oam_walk_probe();
