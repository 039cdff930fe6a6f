// The host's collision probes over one mesh (the player safety net and the
// world render's picks), in whole 20.12 words. A unit of its own, so that a
// program that brings its own probes links without the rest of the meshes.
#include "src/collision/bgw.h"
#include "src/collision/collision_services.h"

bool kcl_query_ground_below(void* mesh, s32 x, s32 y, s32 z, s32 depth, s32* height) {
    return mesh && dBgW_Kc::QueryGroundBelow(static_cast<dBgW_Kc*>(mesh), x, y, z, depth, height);
}

bool kcl_query_line(void* mesh, const s32 from[3], const s32 to[3], s32 hit[3]) {
    if (!mesh) return false;
    const Vec3 a{from[0], from[1], from[2]}, b{to[0], to[1], to[2]};
    Vec3 h;
    if (!dBgW_Kc::QueryLine(static_cast<dBgW_Kc*>(mesh), &a, &b, &h)) return false;
    if (hit) {
        hit[0] = h.x;
        hit[1] = h.y;
        hit[2] = h.z;
    }
    return true;
}
