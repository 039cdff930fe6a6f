// The bullet (`Bullet`, "BULLET", actor 233): the shot of the cave course's
// masked flying shooter, a main-module class, and its hosting row. Calls the
// enemy base, the framework and the hosting toolkit below it.
//
// The bullet's bodies and state routine belong to the class's own build;
// until it lands, its row is marked unbuilt and idles.
//
// Start: the row's seat builder first runs, once, the check of the bullet's
// two state cells (the enter and the tick of its one row) against the
// cartridge's words ("FATAL: BULLET state %u: the sinit left ..." and abort
// on a wrong one; else each gets its host entry), then the shared enemy
// death-state check. Stop: nothing. State: the check's latch in a band of
// the console memory image. Game thread only.
#pragma once

#include "hosting/units/unit_cells.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u16 kProfileBullet = 233;
inline constexpr u32 kBulletStateCells = 2;

struct Bullet : dEnemyBase_c {
    Model model;  // the shot
};

// The check of the bullet's two cells (bullet.states against
// bullet.state_words); once.
void Bullet_CheckStates();
extern const UnitCellCheck kBulletCells;

struct Bullet_row : UnitRow {
    using cls = Bullet;
    static constexpr UnitId ids[] = {{kProfileBullet, "BULLET", true}};
    using base = EnemyRoot;
    using members = Members<&Bullet::model>;
    static constexpr char probe_name[] = "BULLET";
    static constexpr auto probe_model = &Bullet::model;
    using states = StateSeats<StateSeat<&Bullet_CheckStates>, EnemyDeathStates>;
    static constexpr Unbuilt unbuilt{"Bullet", "[enemies] the bullet is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>>;
};
