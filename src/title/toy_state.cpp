// The drawing toy's state as the engine's screens, items and draw pass read it
// (the step, display, motion and wobble states, the lock and the idle test).
#include "src/title/drawing_toy.h"
#include "src/title/engine.h"

namespace title {

u32 DrawingToy::DisplayState() {
    const DrawingToyRecord* t = Get();
    return t && t->display ? static_cast<u32>(t->display->current) : 0;
}
s32 DrawingToy::StepState() {
    const DrawingToyRecord* t = Get();
    return t && t->step ? t->step->current : -1;
}
s32 DrawingToy::MotionState() {
    const DrawingToyRecord* t = Get();
    return t && t->motion ? t->motion->current : -1;
}
s32 DrawingToy::WobbleState() {
    const DrawingToyRecord* t = Get();
    return t && t->wobble ? t->wobble->current : -1;
}
bool DrawingToy::Locked() {
    const DrawingToyRecord* t = Get();
    return !t || t->locked;
}
bool DrawingToy::Idle() {
    const DrawingToyRecord* t = Get();
    return t && t->idle_frames >= kToyIdleFrames;
}

}  // namespace title
