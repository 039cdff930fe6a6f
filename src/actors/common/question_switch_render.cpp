// The question switch's drawing body, which the seat's probed Render entry
// calls (a unit of its own: the seat tests stand in for it).
#include "hosting/seats/render_entries.h"
#include "src/actors/common/question_switch.h"

s32 daObjHatenaSwitch_c_Render(daObjHatenaSwitch_c* self) { return daObjHatenaSwitch_c::Render(self); }
