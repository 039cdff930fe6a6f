// Stand-ins for what the host, the self-test and the frame probes ask of the
// player that nothing built gives yet: the camera preparation of a legacy
// boot does nothing, the swing has no versus release flag, the ambient-sound
// lines read nothing and the course harness has no sound probe. (Whether a
// remote player is present is online play's.)

#include "host/frame/selftest/selftest_services.h"
#include "host/frame/selftest/probe_services.h"
#include "seams/weak.h"
#include "src/game_services.h"
#include "render/twod/twod_services.h"

WEAK void player_camera_prepare(void*) {}

WEAK bool game_player_present(int) { return false; }

// The self-test's ambient-sound lines read nothing.
WEAK int ambient_sound_views(AmbientSoundView*, int) { return 0; }

// No release flag is kept and no sound is probed.
WEAK void player_versus_release_set(void*) {}
WEAK void course_sound_probe() {}
