// The villain's methods that its built leap calls: idle members of its row
// while the class is not built (it never lands, changes no animation, has no
// fall-off reaction and keeps its matrices).
#include "src/actors/enemy/gorrak.h"

#include "src/actors/enemy/villain_services.h"

s32 Gorrak_LandingTest(Gorrak*) { return unbuilt_member<Gorrak_row, "LandingTest">(0); }
void Gorrak_ChangeAnimation(Gorrak*, u32, u32) { unbuilt_member<Gorrak_row, "ChangeAnimation">(); }
void Gorrak_FallOff(Gorrak*) { unbuilt_member<Gorrak_row, "FallOff">(); }
void Gorrak_UpdateMatrices(Gorrak*) { unbuilt_member<Gorrak_row, "UpdateMatrices">(); }
