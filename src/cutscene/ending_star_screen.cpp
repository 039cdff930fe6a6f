// The ending's star screen (cast 46): the controller made by command 20 from
// the game heap, stepped by command 21 and once a frame by the cast, and freed
// with its tile buffer by the cast's CleanupResources.
#include "src/cutscene/ending_star_screen.h"

#include <cstring>

#include "src/cutscene/cutscene_object.h"
#include "src/framework/heap.h"

bool ending_screen_start(CutsceneObject* o, u8 screen) {
    // A second start frees the controller the first one made.
    ending_screen_free(o);
    void* block = Memory::operator_new(kEndingControllerBytes);
    if (!block) return false;
    auto* c = static_cast<EndingController*>(block);
    std::memset(c, 0, sizeof *c);
    o->ending = c;
    ending_controller_start(c, screen);
    return true;
}

void ending_screen_step(CutsceneObject* o, u8 step) {
    // Without a controller (command 20 found no room) the screen is skipped.
    if (EndingController* c = o->ending.get()) ending_controller_step(c, step);
}

void ending_screen_frame(CutsceneObject* o) {
    if (EndingController* c = o->ending.get()) {
        ending_controller_frame(c);
        ending_controller_draw(c);
    }
}

void ending_screen_free(CutsceneObject* o) {
    EndingController* c = o->ending.get();
    if (!c) return;
    ending_controller_release(c);
    Memory::operator_delete(c);
    o->ending = nullptr;
}
