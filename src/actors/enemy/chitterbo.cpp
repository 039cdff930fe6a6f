// The monkey's methods that its built states call: idle members of its row
// while the class is not built (no state row changes, no contact step or
// animation runs).
#include "src/actors/enemy/chitterbo.h"

#include "src/actors/enemy/chitterbo_services.h"

void Chitterbo_ChangeState(daMky_c*, s32) { unbuilt_member<daMky_c_row, "ChangeState">(); }
void Chitterbo_ContactStep(daMky_c*) { unbuilt_member<daMky_c_row, "ContactStep">(); }
void Chitterbo_AnimStep(daMky_c*) { unbuilt_member<daMky_c_row, "AnimStep">(); }
void Chitterbo_AdvanceTexture(daMky_c*) { unbuilt_member<daMky_c_row, "AdvanceTexture">(); }
