// The drawing toy's step, motion and wobble states and its idle test, as the
// engine's screens and the toy's tests read them.
#include "src/title/drawing_toy.h"
#include "src/title/engine.h"

namespace title {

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
bool DrawingToy::Idle() {
    const DrawingToyRecord* t = Get();
    return t && t->idle_frames >= kToyIdleFrames;
}

}  // namespace title
