// Stand-ins for the composed level-clear (star-save) picture until it is built:
// it is never drawn, so no point lies on its plates.

#include "render/input/input_services.h"
#include "seams/weak.h"

WEAK bool clear_compose_drawn() { return false; }
WEAK void clear_compose_point_to_touch(int, int, int* tx, int* ty, int* on_plates) {
    *tx = 0;
    *ty = 0;
    *on_plates = 0;
}
