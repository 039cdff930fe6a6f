// The versus countdown's arming, in a unit of its own: the course hooks and
// the course music arm it without linking the Stage's boot.
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

void vs_countdown_arm(int counts, int frames) {
    StageWords& s = stage_words();
    s.vsCountdownStep = static_cast<u8>(counts);
    s.vsCountdownFrames = static_cast<u16>(frames);
}
