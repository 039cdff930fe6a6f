// The level frame's share of a paused frame, as the Stage's behaviour runs
// it: the pause cooldown, then the closing once the input wait is out, else
// the pause step while the pause is open or closing.
#pragma once

#include "src/pause/pause.h"
#include "src/pause/pause_services.h"
#include "src/stage/stage_words.h"

inline void pause_level_frame() {
    if (stage_pause_cooldown()) --stage_pause_cooldown();
    if (stage_pause_state() == 2 && stage_input_wait() == 0)
        Pause_Close();
    else if (stage_pause_state() != 0)
        Pause_Step();
}
