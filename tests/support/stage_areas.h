// A level's areas published as the Stage publishes them: a level header of
// `count` areas (its area table inside an object of the level's data) taken as
// the current one, and the Stage's area array pointed at `areas` (records of
// the Stage's 12-byte area layout, in low memory, `count` of them). The game's
// area queries then read them. At most eight areas.
#pragma once

#include "hosting/types.h"

// `flags` is the header's byte 21 (which the camera reads as the level's
// header flags).
void publish_stage_areas(void* areas, u32 count, u8 flags = 0);
// No level: no header and no area array.
void forget_stage_areas();
