// The drawing toy's display state and lock as the engine's items and draw
// pass read them (a unit of its own: the title's older tests give their own).
#include "src/title/drawing_toy.h"
#include "src/title/engine.h"

namespace title {

u32 DrawingToy::DisplayState() {
    const DrawingToyRecord* t = Get();
    return t && t->display ? static_cast<u32>(t->display->current) : 0;
}
bool DrawingToy::Locked() {
    const DrawingToyRecord* t = Get();
    return !t || t->locked;
}

}  // namespace title
