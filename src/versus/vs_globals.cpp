// The versus globals in the console image, so that a savestate and the
// rollback ring carry them: who joined and their ordinals (255 absent), the
// match's results, the chosen stage, the link's state and the bytes the stage
// load and the control mode keep. vs_globals names each of them.
#include "hosting/image_band.h"
#include "src/versus/vs_entry_services.h"

namespace {

struct VsGlobalBytes {
    u8 joined[4];
    u8 playerCount;
    u8 ordinal[4];
    u8 wins[4];
    u8 stars[4];
    u16 points[4];
    u8 winners[4];
    u8 selectedStage;
    u8 linkState;
    u8 playersLeft;
    u32 preloadedMap;
    u8 leaving;
    u8 versusLoaded;
    u8 levelVersusByte;
    u8 controlMode;
    u8 onePlayerLink;
    u8 connectedCount;
};

}  // namespace

VX_IMAGE_BAND_OBJECT(VsGlobalBytes, vx_vs_globals, 48);
VX_IMAGE_BAND_START(vs_globals_start) {
    for (u8& o : vx_vs_globals.ordinal) o = 255;
}

VsGlobals& vs_globals() {
    VsGlobalBytes& b = vx_vs_globals;
    static VsGlobals view = {b.joined,        &b.playerCount,     b.ordinal,       b.wins,
                             b.stars,         b.points,           b.winners,       &b.selectedStage,
                             &b.linkState,    &b.playersLeft,     &b.preloadedMap, &b.leaving,
                             &b.versusLoaded, &b.levelVersusByte, &b.controlMode,  &b.onePlayerLink,
                             &b.connectedCount};
    return view;
}
