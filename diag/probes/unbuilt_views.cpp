// What the talk and gnarl probes read and drive of classes not built yet: the
// FizZot buddy, the chain gnarl and its post (the stump). Each is an idle
// member of its class's unbuilt row: no actor is of the class, so there is no
// view (the probes print nothing) and nothing is driven. Building a class
// moves its part here into a view of its fields, as sign_view.cpp reads the
// sign post's.
#include "diag/probes/probe_services.h"

#include "src/actors/courses/chain_gnarl.h"
#include "src/actors/courses/fiz_zot_buddy.h"
#include "src/actors/courses/stump.h"

bool buddy_view(const fBase_c*, TalkPartnerView*) { return unbuilt_member<FizZotBuddy_row, "View">(false); }
void buddy_arm_talk(fBase_c*, u32) { unbuilt_member<FizZotBuddy_row, "ArmTalk">(); }
void buddy_state0_main(fBase_c*) { unbuilt_member<FizZotBuddy_row, "State0Main">(); }
void buddy_set_state(fBase_c*, s32) { unbuilt_member<FizZotBuddy_row, "SetState">(); }

bool gnarl_view(const fBase_c*, GnarlView*) { return unbuilt_member<daGabuga_c_row, "View">(false); }

s32 gnarl_post_pounded(const fBase_c*) { return unbuilt_member<Stump_row, "Pounded">(-1); }
void gnarl_post_pounded_clear(fBase_c*) { unbuilt_member<Stump_row, "PoundedClear">(); }
