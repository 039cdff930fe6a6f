// The methods of the object module's classes (Heftrog, Pilfro, Tarrak) and of
// the course-1 object set's second unit (the two fang blooms, Crunda) that
// their seats point at, by their C entries (object first), and the state
// adapters their seated cells hold. The classes are not built yet; their own
// code will provide these bodies (stand-ins in seams/course_units.cpp until
// then).
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/types.h"

struct Player;

#define COURSE_UNIT_MAIN_ENTRIES(Class)                \
    struct Class;                                      \
    s32 cshim_##Class##_InitResources(Class* self);    \
    s32 cshim_##Class##_CleanupResources(Class* self); \
    s32 cshim_##Class##_Behavior(Class* self);         \
    s32 cshim_##Class##_Render(Class* self);

COURSE_UNIT_MAIN_ENTRIES(Heftrog)                    // HEFTROG
COURSE_UNIT_MAIN_ENTRIES(Pilfro)                     // PILFRO
COURSE_UNIT_MAIN_ENTRIES(Tarrak)                     // TARRAK, TARRAK_SMALL
COURSE_UNIT_MAIN_ENTRIES(FireFangbloomBig)           // FIRE_FANG_BLOOM, _BIG, _SMALL
COURSE_UNIT_MAIN_ENTRIES(daHjx_c)                    // FANG_BLOOM
COURSE_UNIT_MAIN_ENTRIES(daGqsBase_c)                // CRUNDA

#undef COURSE_UNIT_MAIN_ENTRIES

// The further slots the classes host.
s32 cshim_Tarrak_OnDinnetTryEat(Tarrak* self, Player* player);
s32 cshim_Tarrak_OnTurnIntoEgg(Tarrak* self, Player* player);
fx32 cshim_Tarrak_OnAimedAtWithEgg(Tarrak* self);
s32 cshim_FireFangbloomBig_OnDinnetTryEat(FireFangbloomBig* self, Player* player);
s32 cshim_FireFangbloomBig_OnTurnIntoEgg(FireFangbloomBig* self, Player* player);
fx32 cshim_FireFangbloomBig_OnAimedAtWithEgg(FireFangbloomBig* self);
s32 cshim_daGqsBase_c_OnHitByMegaChar(daGqsBase_c* self, Player* player);

// The state routines behind the seated cells, by cell number in the check's
// order: Heftrog's 20 state sources, Pilfro's 10 template cells, the fang
// bloom's 9 rows and the knock-down plank's 14 cells. Each answers the
// routine's result.
struct KnockDownPlank;
s32 cshim_Heftrog_StateSource(Heftrog* self, u32 cell);
s32 cshim_Pilfro_StateTemplate(Pilfro* self, u32 cell);
s32 cshim_daHjx_c_State(daHjx_c* self, u32 row);
s32 cshim_KnockDownPlank_State(KnockDownPlank* self, u32 cell);
