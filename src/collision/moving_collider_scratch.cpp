// The moving-collider scratch block whose layout the moving mesh's seat checks
// is the shared line checker: its polygon information at +16, its hit point
// at +84.
#include "hosting/framework/framework_services.h"
#include "src/collision/bg_check.h"

MovingColliderScratch moving_collider_scratch() {
    const dBgCh_Lin& c = shared_line_checker();
    return {&c, &c.info, &c.hitPoint};
}
