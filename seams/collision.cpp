// Stand-ins for the game's collision until it is built: no mesh is loaded, and
// every query, probe and floor height misses.

#include "hal/level/level_boot.h"
#include "hal/memory/memory_helper_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"
#include "src/game_services.h"

WEAK bool kcl_query_ground_below(void*, s32, s32, s32, s32, s32*) { return false; }
WEAK bool kcl_query_line(void*, const s32*, const s32*, s32*) { return false; }

WEAK void cshim_dBgW_Destroy(dBgW*) {}
WEAK void cshim_dBgW_DestroyAndFree(dBgW*) {}
WEAK u32 cshim_dBgW_RunCallback(dBgW*, void*, void*, void*, u32, u32) { return 0; }
WEAK u32 cshim_dBgW_CarryPoint(dBgW*, const void*, void*) { return 0; }
WEAK void cshim_dBgW_GetMovement(dBgW*, void*) {}

WEAK bool legacy_collision_load(void*, bool) { return false; }
WEAK void* legacy_collision_mesh() { return nullptr; }
WEAK GroundProbeReport ground_probe_at(void*) { return {}; }
WEAK bool collision_floor_height(float, float, float, float, float*, bool*) { return false; }
WEAK void cshim_dBgW_KcMbg_Dtor(dBgW_KcMbg*) {}
