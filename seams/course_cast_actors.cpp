// Stand-ins for the course-cast and run-time spawn classes until
// they are built: their main slots answer 1 (done), their eat answers 0, their
// destructors do nothing, the rolling rock has no model; the casts' modules have
// no state records or static initialisers to run; no triangles are added to
// the frame.

#include "hosting/seats/course_cast_entries.h"
#include "seams/weak.h"

WEAK s32 cshim_ClkRotatingCube_InitResources(ClkRotatingCube*) { return 1; }
WEAK s32 cshim_ClkRotatingCube_CleanupResources(ClkRotatingCube*) { return 1; }
WEAK s32 cshim_ClkRotatingCube_Behavior(ClkRotatingCube*) { return 1; }
WEAK s32 cshim_ClkRotatingCube_Render(ClkRotatingCube*) { return 1; }
WEAK void cshim_ClkRotatingCube_Dtor(ClkRotatingCube*) {}
WEAK s32 cshim_daObjCtMecha03_c_InitResources(daObjCtMecha03_c*) { return 1; }
// Gives the same answer when called twice or without a set-up first, because no resource is
// tracked.
WEAK s32 cshim_daObjCtMecha03_c_CleanupResources(daObjCtMecha03_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha03_c_Behavior(daObjCtMecha03_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha03_c_Render(daObjCtMecha03_c*) { return 1; }
WEAK void cshim_daObjCtMecha03_c_Dtor(daObjCtMecha03_c*) {}
WEAK s32 cshim_daObjCtMecha04_c_InitResources(daObjCtMecha04_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha04_c_CleanupResources(daObjCtMecha04_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha04_c_Behavior(daObjCtMecha04_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha04_c_Render(daObjCtMecha04_c*) { return 1; }
WEAK void cshim_daObjCtMecha04_c_Dtor(daObjCtMecha04_c*) {}
WEAK s32 cshim_daObjCtMecha05_c_InitResources(daObjCtMecha05_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha05_c_CleanupResources(daObjCtMecha05_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha05_c_Behavior(daObjCtMecha05_c*) { return 1; }
WEAK s32 cshim_daObjCtMecha05_c_Render(daObjCtMecha05_c*) { return 1; }
WEAK void cshim_daObjCtMecha05_c_Dtor(daObjCtMecha05_c*) {}
WEAK s32 cshim_CLK_MovingBar_InitResources(CLK_MovingBar*) { return 1; }
WEAK s32 cshim_CLK_MovingBar_CleanupResources(CLK_MovingBar*) { return 1; }
WEAK s32 cshim_CLK_MovingBar_Behavior(CLK_MovingBar*) { return 1; }
WEAK s32 cshim_CLK_MovingBar_Render(CLK_MovingBar*) { return 1; }
WEAK void cshim_CLK_MovingBar_Dtor(CLK_MovingBar*) {}
// This class gets set-up, clean-up, behaviour and destructor here but no Render, so a reference to
// cshim_ClkMovingCube_Render has to be met by another definition.
WEAK s32 cshim_ClkMovingCube_InitResources(ClkMovingCube*) { return 1; }
WEAK s32 cshim_ClkMovingCube_CleanupResources(ClkMovingCube*) { return 1; }
WEAK s32 cshim_ClkMovingCube_Behavior(ClkMovingCube*) { return 1; }
WEAK void cshim_ClkMovingCube_Dtor(ClkMovingCube*) {}
WEAK s32 cshim_CLK_MovingBeam_InitResources(CLK_MovingBeam*) { return 1; }
WEAK s32 cshim_CLK_MovingBeam_CleanupResources(CLK_MovingBeam*) { return 1; }
WEAK s32 cshim_CLK_MovingBeam_Behavior(CLK_MovingBeam*) { return 1; }
WEAK s32 cshim_CLK_MovingBeam_Render(CLK_MovingBeam*) { return 1; }
WEAK void cshim_CLK_MovingBeam_Dtor(CLK_MovingBeam*) {}
WEAK s32 cshim_RollingRock_InitResources(RollingRock*) { return 1; }
WEAK s32 cshim_RollingRock_CleanupResources(RollingRock*) { return 1; }
// Sixty calls leave the rock exactly as one call does: no position, timer or state advances.
WEAK s32 cshim_RollingRock_Behavior(RollingRock*) { return 1; }
WEAK s32 cshim_RollingRock_Render(RollingRock*) { return 1; }
// Null here means there is no model, so a caller has to test the result before using it, even
// after set-up has answered 1.
WEAK Model* cshim_RollingRock_Model(RollingRock*) { return nullptr; }
WEAK void cshim_RollingRock_Dtor(RollingRock*) {}
WEAK s32 cshim_daObjCvShutter_c_InitResources(daObjCvShutter_c*) { return 1; }
WEAK s32 cshim_daObjCvShutter_c_CleanupResources(daObjCvShutter_c*) { return 1; }
WEAK s32 cshim_daObjCvShutter_c_Behavior(daObjCvShutter_c*) { return 1; }
WEAK s32 cshim_daObjCvShutter_c_Render(daObjCvShutter_c*) { return 1; }
WEAK void cshim_daObjCvShutter_c_Dtor(daObjCvShutter_c*) {}
WEAK s32 cshim_WorkElevator_InitResources(WorkElevator*) { return 1; }
WEAK s32 cshim_WorkElevator_CleanupResources(WorkElevator*) { return 1; }
WEAK s32 cshim_WorkElevator_Behavior(WorkElevator*) { return 1; }
WEAK s32 cshim_WorkElevator_Render(WorkElevator*) { return 1; }
WEAK void cshim_WorkElevator_Dtor(WorkElevator*) {}
WEAK s32 cshim_GorrakShockwaves_InitResources(GorrakShockwaves*) { return 1; }
WEAK s32 cshim_GorrakShockwaves_CleanupResources(GorrakShockwaves*) { return 1; }
WEAK s32 cshim_GorrakShockwaves_Behavior(GorrakShockwaves*) { return 1; }
WEAK s32 cshim_GorrakShockwaves_Render(GorrakShockwaves*) { return 1; }
WEAK void cshim_GorrakShockwaves_Dtor(GorrakShockwaves*) {}
// Takes the object as void* where the slots above take their own class, and answers 0 without
// looking at it or the player, so neither is changed by the call.
WEAK s32 cshim_Ripplet_OnTurnIntoEgg(void*, Player*) { return 0; }

