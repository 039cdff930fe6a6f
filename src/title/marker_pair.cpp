// An item's marker pair: the item's billboard follows its motion record. While
// the motion shows the item, the billboard takes the motion's x and y, is
// projected again for the camera only when they moved, and is drawn.
#include "src/title/camera.h"
#include "src/title/title_display_services.h"
#include "src/title/touch_items.h"

namespace title::MarkerPair {

void Draw(u32 item, const TitleCamera* camera) {
    TouchItem* pair = engine_item(item);
    if (!pair || !pair->motion || !pair->billboard) return;
    const ItemMotion* source = pair->motion;
    if (!source->visible) return;
    Billboard* b = pair->billboard;
    if (b->x != source->x || b->y != source->y) {
        b->x = source->x;
        b->y = source->y;
        if (camera) b->Project(camera);
    }
    Billboard::Draw(b);
}

}  // namespace title::MarkerPair
