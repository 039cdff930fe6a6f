// Complete destructors and members of built classes that the game's code
// reaches by name but that no single C++ member gives: the class's own slot
// of its seat (the faders, the window wipe), a member destroyed by a routine
// of its own class ahead of the base part (the arrow sign), or the table word
// a destructor chain ends on (the collision meshes). A complete destructor
// leaves the memory where it is; the deleting forms free it afterwards.
#include <memory>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "src/collision/bgw.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/particle/particle_manager.h"

// ---- Collision meshes ----

// Both chains end with the mesh base's table in word 0 and leave the
// collision world's list alone (the owner unregisters first), as the moving
// mesh's does; a null mesh (a member that is not there) has nothing to destroy.
void cshim_dBgW_Dtor(dBgW* mesh) {
    if (mesh) seat_bind(mesh, dbgw_seat());
}
void cshim_dBgW_Kc_Dtor(dBgW_Kc* mesh) {
    if (mesh) seat_bind(static_cast<dBgW*>(mesh), dbgw_seat());
}

// ---- Faders ----

// Each class's complete destructor is slot 0 of its own seat, whatever seat
// the object holds at the time (a named destructor is not a virtual call).
// The base fader keeps only its value, speed and kind words: nothing to
// release.
void cshim_Fader_Dtor(Fader*) {}
void cshim_FaderBrightness_Dtor(FaderBrightness* fader) {
    fader_brightness_seat().get<fader_slot::Destroy>()(fader);
}
void cshim_FaderColor_Dtor(FaderColor* fader) { fader_color_seat().get<fader_slot::Destroy>()(fader); }
void cshim_dFdDummy_c_Dtor(dFdDummy_c* fader) { fader_dummy_seat().get<fader_slot::Destroy>()(fader); }
void cshim_FaderWipe_Dtor(FaderWipe* fader) { fader_wipe_seat().get<fader_slot::Destroy>()(fader); }

// The window wipe's own SetToStart (its seat's slot 9).
void cshim_dWipe_c_SetToStart(dWipe_c* wipe) { wipe_seat().get<fader_slot::SetToStart>()(wipe); }

// ---- Particle callbacks ----

// The plain particle callback's Apply: the first word of its class's table.
void cshim_dPa_c_level_c_simpleCallback_c_Apply(dPa_c::simpleCallback_c* callback, ParticleEmitter* emitter) {
    dPa_c::simple_table()->apply.get()(callback, emitter);
}
