// The front end's one backdrop controller, as the menu steps and draws it.
#include "frontend/backdrop/backdrop.h"
#include "frontend/menu/menu_services.h"

namespace {

// A function-local static is built on the first call, so every function here works on the same
// object.
BackdropController& controller() {
    static BackdropController c;
    return c;
}

}  // namespace

void backdrop_update(int choice) { backdrop_update(controller(), choice); }

const u32* backdrop_latest_picture() {
    const BackdropController& c = controller();
    // The pointer leads into the controller's own vector and is lost once backdrop_shutdown frees
    // it. The empty test covers a cleared vector whose flag is still set.
    return c.has_picture && !c.picture.empty() ? c.picture.data() : nullptr;
}

BackdropStatus backdrop_status() {
    const BackdropController& c = controller();
    BackdropStatus s;
    s.frame = c.last_frame;
    s.camera_samples = c.camera_samples;
    for (int i = 0; i < 3; ++i) s.camera[i] = c.camera[i];
    s.level = c.header_level;
    s.staff_shot = c.staff_shot;
    s.facing = c.facing;
    s.cutscene_changes = c.cutscene_changes;
    s.has_picture = c.has_picture;
    return s;
}

void backdrop_shutdown() {
    BackdropController& c = controller();
    backdrop_stop(c);
    c.choice = -999;
    c.picture.clear();
    // Clearing alone keeps the capacity; this asks for the memory back.
    c.picture.shrink_to_fit();
}
