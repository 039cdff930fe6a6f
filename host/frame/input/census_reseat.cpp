// After a restore: the census of the restored world and the re-seat of the
// frame loop's references on the world's own player, camera and Stage.
#include "hal/savestate/savestate.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/settings/env_switch.h"

void census_and_reseat(FramePass& p, const char* label) {
    static const bool census = switch_present("VORNAX_SS_CENSUS");
    static const bool no_reseat = switch_present("VORNAX_SS_NO_RESEAT");
    if (census) savestate_census(label, p.state.player, p.state.camera);
    if (!no_reseat) savestate_reseat(label);
}
