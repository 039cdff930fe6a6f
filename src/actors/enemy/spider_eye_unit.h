// The enemy module ov071, loaded by the courses: the spider `Crawlix`
// ("CRAWLIX"), the giant eye `Oculon` ("OCULON" 262 and "BIG_OCULON" 263, one
// class) and the eye's shot `daEyBm_c` ("OCULON_PROJECTILE" 264), with the
// module's hosting rows. Calls the framework, the collision members and the
// hosting toolkit below it.
//
// The classes' bodies and state routines belong to their own build; until it
// lands, its row is marked unbuilt and idles.
//
// Start: the module's once block (ov071_unit_init), run as the module's
// set-up in the actor overlays' mount and first by the eye's and the shot's
// seat builders: the source checks of the spider's 18 and the eye's 6 state
// cells ("FATAL: Crawlix source %u: the mount holds ..." / "FATAL: Oculon
// source %u: ..." and abort on a wrong cell; else each gets its host entry),
// then the static initialisers' assembly of the two state tables from the
// seated cells (each row's enter and tick the cells of that state), then the
// spider's seat: this build knows no actor id of the spider, so no registry
// row seats its table and the module does. Stop: nothing. State: the
// module's once flag in the console memory image. Game thread only.
#pragma once

#include "hosting/units/unit_cells.h"
#include "src/actors/enemy/oculon.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct Player;

inline constexpr u16 kProfileOculonProjectile = 264;
inline constexpr u32 kCrawlixStateRows = 9;
inline constexpr u32 kOculonStateRows = 3;

struct Crawlix : dActor_c {
    ModelAnim model;
    ShadowModel shadow;
    dCcAc_c cylinder;
    dBgCh_Actr ground;
};

struct daEyBm_c : dActor_c {
    ShadowModel shadow;
    dCcAcPos_c cylinder;
    dBgCh_Actr ground;
};

// The module's once block (see the top); the overlay's set-up at its mount:
// the spider's and the giant eye's state cells and rows.
void ov071_state_seat();
inline constexpr auto ov071_unit_init = &Module<71, false, &ov071_state_seat>::set_up;
struct Ov071_module : ModuleSetUp<71, ov071_unit_init> {};
extern const UnitCellCheck kCrawlixSources;
extern const UnitCellCheck kOculonSources;

inline constexpr char kCrawlixProbe[] = "CRAWLIX";
inline constexpr char kOculonProbe[] = "OCULON";

// No registry row: the module's once block seats the spider's table.
struct Crawlix_row : UnitRow {
    using cls = Crawlix;
    using base = ActorRoot;
    using members = Members<&Crawlix::model, &Crawlix::shadow, &Crawlix::cylinder, &Crawlix::ground>;
    static constexpr const char* probe_name = kCrawlixProbe;
    static constexpr auto probe_model = &Crawlix::model;
    static constexpr Unbuilt unbuilt{"Crawlix", "[enemies] the spider is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>, Returns<slot::OnDinnetTryEat, 6>, Idle<slot::OnTurnIntoEgg>,
                         Returns<slot::OnAimedAtWithEgg, fx32(0x32000)>>;
};

struct Oculon_row : UnitRow {
    using cls = Oculon;
    static constexpr UnitId ids[] = {{kProfileOculon, "OCULON", true}, {kProfileBigOculon, "BIG_OCULON", false}};
    using base = ActorRoot;
    using members = Members<&Oculon::model, &Oculon::eyelids, &Oculon::shadow, &Oculon::body>;
    static constexpr const char* probe_name = kOculonProbe;
    static constexpr auto probe_model = &Oculon::model;
    using prelude = Calls<ov071_unit_init>;
    static constexpr Unbuilt unbuilt{"Oculon", "[enemies] the giant eye is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>>;
};

struct daEyBm_c_row : UnitRow {
    using cls = daEyBm_c;
    static constexpr UnitId ids[] = {{kProfileOculonProjectile, "OCULON_PROJECTILE", true}};
    using base = ActorRoot;
    using members = Members<&daEyBm_c::shadow, &daEyBm_c::cylinder, &daEyBm_c::ground>;
    using prelude = Calls<ov071_unit_init>;
    static constexpr Unbuilt unbuilt{"daEyBm_c", "[enemies] the giant eye's shot is not built: it stands still and is not drawn\n"};
};
