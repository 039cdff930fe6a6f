// The frame a part figure's animation stands at.
#include "src/title/engine.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/title_display_services.h"

namespace title {

s32 figure_anim_frame(const Figure* figure) {
    const FrameCursor* c = figure && figure->instance ? figure->instance->joint_cursor.get() : nullptr;
    return c && c->index >= 0 ? c->frame : -1;
}

}  // namespace title
