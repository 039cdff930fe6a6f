// Stand-in for the sound mixer's replay hold until it is built: the mixer
// plays on while the rollback ring replays.

#include "hal/rollback/rollback_services.h"
#include "seams/weak.h"

WEAK void snd_replay_mute(int) {}
