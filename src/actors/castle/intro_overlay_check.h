// The intro overlay's data check: its shared file record against the game's
// construction word (intro_overlay_check.cpp).
#pragma once

#include "hosting/types.h"

// An empty record is constructed from the word; one holding the word's file is
// left; one holding another file is fatal. True when this call constructed
// it; the record's file id before and after. Game data without the record
// checks nothing (0 and 0); without the word, one line and no check.
bool intro_overlay_check(u32* before, u32* after);
