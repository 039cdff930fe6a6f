// Stand-ins for the render methods of the classes the render C entries reach,
// until those classes are built: each draws nothing and answers 1 (done), as
// dActor_c's render does.

#include "hosting/seats/render_entries.h"
#include "seams/weak.h"

WEAK s32 Crawlix_Render(Crawlix*) { return 1; }
WEAK s32 daGabuga_c_Render(daGabuga_c*) { return 1; }
WEAK s32 BabyPenguin_Render(BabyPenguin*) { return 1; }
WEAK s32 FizZotBuddy_Render(FizZotBuddy*) { return 1; }
WEAK s32 TarrakTheQuick_Render(TarrakTheQuick*) { return 1; }
WEAK s32 daPropeller_Nomim_c_Render(daPropeller_Nomim_c*) { return 1; }
WEAK s32 daObjGabugaShutter_c_Render(daObjGabugaShutter_c*) { return 1; }
WEAK s32 Smorv_Render(Smorv*) { return 1; }
WEAK s32 daZvq_c_Render(daZvq_c*) { return 1; }
WEAK s32 daOts_c_Render(daOts_c*) { return 1; }
WEAK s32 daTrs_c_Render(daTrs_c*) { return 1; }
WEAK s32 daGmch_c_Render(daGmch_c*) { return 1; }
WEAK s32 Twirlet_Render(Twirlet*) { return 1; }
WEAK s32 ClkMovingCube_Render(ClkMovingCube*) { return 1; }
