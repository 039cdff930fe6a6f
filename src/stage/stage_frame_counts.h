// The host's counts of the Stage's frame slots (process lifetime).
#pragma once

#include "hosting/types.h"

// Reads VORNAX_STAGE_FRAME_COUNT once and, when set, registers the report.
void stage_frame_count_switch();
u32& stage_frame_behavior_counter();
u32& stage_frame_render_counter();
