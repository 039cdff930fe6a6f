// Stand-ins for the classes of the object module (Heftrog, Pilfro, Tarrak)
// and of the course-1 object set's second unit until they are built: their
// main slots answer 1 (done: nothing is loaded, nothing moves, nothing is
// drawn), their eat and egg slots answer 0, a giant player's hit does
// nothing, and a state routine answers 1.

#include "hosting/seats/course_unit_entries.h"
#include "seams/weak.h"

#define COURSE_UNIT_MAIN_STAND_INS(Class)                            \
    WEAK s32 cshim_##Class##_InitResources(Class*) { return 1; }    \
    WEAK s32 cshim_##Class##_CleanupResources(Class*) { return 1; } \
    WEAK s32 cshim_##Class##_Behavior(Class*) { return 1; }         \
    WEAK s32 cshim_##Class##_Render(Class*) { return 1; }

COURSE_UNIT_MAIN_STAND_INS(Heftrog)
COURSE_UNIT_MAIN_STAND_INS(Pilfro)
COURSE_UNIT_MAIN_STAND_INS(Tarrak)
COURSE_UNIT_MAIN_STAND_INS(FireFangbloomBig)
COURSE_UNIT_MAIN_STAND_INS(daHjx_c)
COURSE_UNIT_MAIN_STAND_INS(daGqsBase_c)

WEAK s32 cshim_Tarrak_OnDinnetTryEat(Tarrak*, Player*) { return 0; }
WEAK s32 cshim_Tarrak_OnTurnIntoEgg(Tarrak*, Player*) { return 0; }
WEAK fx32 cshim_Tarrak_OnAimedAtWithEgg(Tarrak*) { return 0; }
WEAK s32 cshim_FireFangbloomBig_OnDinnetTryEat(FireFangbloomBig*, Player*) { return 0; }
WEAK s32 cshim_FireFangbloomBig_OnTurnIntoEgg(FireFangbloomBig*, Player*) { return 0; }
WEAK fx32 cshim_FireFangbloomBig_OnAimedAtWithEgg(FireFangbloomBig*) { return 0; }
WEAK s32 cshim_daGqsBase_c_OnHitByMegaChar(daGqsBase_c*, Player*) { return 0; }

WEAK s32 cshim_Heftrog_StateSource(Heftrog*, u32) { return 1; }
WEAK s32 cshim_Pilfro_StateTemplate(Pilfro*, u32) { return 1; }
WEAK s32 cshim_daHjx_c_State(daHjx_c*, u32) { return 1; }
WEAK s32 cshim_KnockDownPlank_State(KnockDownPlank*, u32) { return 1; }
