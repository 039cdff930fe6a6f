// Stand-ins for the versus entry scene's neighbours until they exist: the
// versus globals are host bytes (no player joined, no link, stage 0), the
// scene's cartridge data is absent, the level preload does nothing, the
// texts no routine is known for print nothing and the lobby heap stays as it is.

#include "seams/weak.h"
#include "src/versus/vs_entry_services.h"

namespace {
struct HostVersusBytes {
    u8 joined[4];
    u8 playerCount;
    u8 ordinal[4] = {255, 255, 255, 255};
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
} g_bytes;
u8 g_preload_pending;
}  // namespace

WEAK VsGlobals& vs_globals() {
    HostVersusBytes& b = g_bytes;
    static VsGlobals view = {b.joined,         &b.playerCount,  b.ordinal,          b.wins,
                             b.stars,          b.points,       b.winners,          &b.selectedStage,
                             &b.linkState,     &b.playersLeft, &b.preloadedMap,    &b.leaving,
                             &b.versusLoaded,  &b.levelVersusByte, &b.controlMode, &b.onePlayerLink,
                             &b.connectedCount};
    return view;
}

WEAK bool vs_entry_scene_data(VsEntrySceneData*) { return false; }
WEAK void Level_PreloadOverlay(int) {}
WEAK u8& level_preload_pending() { return g_preload_pending; }
WEAK void VsTextOff() {}
WEAK void VsShowWinnerName(int) {}
WEAK void VsClearJoinRows() {}
WEAK void* vs_lobby_heap_enter() { return nullptr; }
WEAK void vs_lobby_heap_leave(void*) {}
