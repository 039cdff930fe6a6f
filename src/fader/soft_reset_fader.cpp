// The soft reset's brightness fader as the scene base's soft-reset entries
// reach it.
#include "hosting/entries/entries_services.h"
#include "src/fader/fader.h"

void* soft_reset_brightness_fader() { return reset_fader(); }
void fader_brightness_set_forward_time(void* fader, u32 frames) {
    FaderBrightnessSlots::SetForwardTime(static_cast<Fader*>(fader), frames);
}
u32 fader_brightness_is_at_end(void* fader) { return FaderBrightnessSlots::IsAtEnd(static_cast<Fader*>(fader)); }
