/*
 * Spawns particle 178 above a point, optionally snapped to the ground first.
 */
#include "src/collision/bg_check.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/particle/particle_manager.h"

// With snap, a missed ground query leaves y as given.
void dEnemyBase_c::EffectAtGround(Vec3* point, bool snap) {
    if (snap) {
        dBgCh_Gnd checker;
        const Vec3 from{point->x, point->y + 204800, point->z};
        dBgCh_Gnd::SetPos(&checker, &from, nullptr);
        if (dBgCh_Gnd::Check(&checker)) point->y = checker.height;
    }
    // The caller's own point stays raised by 40 units (0x28000 / 4096).
    point->y += 0x28000;
    dPa_c::Spawn(178, point->x, point->y, point->z);
}
