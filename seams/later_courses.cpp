// Stand-ins for the later courses' actors until they are built: the water
// enemies' state change.

#include "hosting/entries/entries_services.h"
#include "hosting/overlays/overlay_services.h"
#include "seams/weak.h"
#include "src/actors/enemy/villain_services.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"

// No water enemy exists: a state change runs nothing and answers 1 (done).
WEAK u32 RippletFamily_SetStateAndEnter(void*, u32) { return 1; }

// A crushing SMORV is not told its crush hit.
WEAK void crusher_hit_set(dActor_c*) {}

// The fire-sea villain's own pieces: it never lands, changes no animation,
// has no fall-off reaction and keeps its matrices.
WEAK s32 Gorrak_LandingTest(Gorrak*) { return 0; }
WEAK void Gorrak_ChangeAnimation(Gorrak*, u32, u32) {}
WEAK void Gorrak_FallOff(Gorrak*) {}
WEAK void Gorrak_UpdateMatrices(Gorrak*) {}

// The monkey's class is not built: no state row changes, no contact step or
// animation runs.
#include "src/actors/enemy/chitterbo_services.h"
WEAK void Chitterbo_ChangeState(daMky_c*, s32) {}
WEAK void Chitterbo_ContactStep(daMky_c*) {}
WEAK void Chitterbo_AnimStep(daMky_c*) {}
WEAK void Chitterbo_AdvanceTexture(daMky_c*) {}
