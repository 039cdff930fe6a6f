// Stand-ins for the minigame framework's bodies behind its seated tables and
// pairs until its flow, messages and effects are built: a seated entry counts
// and then runs nothing.

#include "hosting/states/state_services.h"
#include "seams/weak.h"

WEAK s32 mg_effect_update(void*, u32) { return 0; }
WEAK s32 mg_effect_draw(void*, u32) { return 0; }
WEAK s32 mg_message_style_init(void*, u32) { return 0; }
WEAK s32 mg_message_style_update(void*, u32) { return 0; }
WEAK s32 mg_message_style_draw(void*, u32) { return 0; }
WEAK s32 mg_message_helper(void*, u32) { return 0; }
WEAK s32 mg_flow_enter(void*, u32) { return 0; }
WEAK s32 mg_flow_body(void*, u32) { return 0; }

// The 3D minigame bases' own table checks: no rows yet.
WEAK void mg_single3d_base_table_check() {}
WEAK void mg_dual3d_base_table_check() {}
