// The global line checker: the one the moving meshes share to run a line or
// ground query in their own space. The cartridge's static initialiser
// constructs it in the image and enters its destructor on the game's
// global-object chain; a query that runs before that (a program without the
// constructor walk) constructs it at its first use. It is the moving-collider
// scratch block (moving_collider_scratch, below).
#include <new>

#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "src/collision/bg_check.h"
#include "src/files/shared_file.h"
#include "hosting/framework/framework_services.h"

namespace {

struct SharedLineChecker {
    alignas(4) u8 bytes[sizeof(dBgCh_Lin)];
    GlobalDestructorNode exit;
    u32 constructed;
};
VX_IMAGE_BAND_OBJECT(SharedLineChecker, vx_shared_line_checker, 144);

dBgCh_Lin* checker() { return reinterpret_cast<dBgCh_Lin*>(vx_shared_line_checker.bytes); }

dBgCh_Lin& construct() {
    dBgCh_Lin* c = new (vx_shared_line_checker.bytes) dBgCh_Lin();
    vx_shared_line_checker.constructed = 1;
    return *c;
}

// Its destructor leaves the checker as the next construction finds it.
void destroy(void*) { vx_shared_line_checker.constructed = 0; }

}  // namespace

dBgCh_Lin& shared_line_checker() { return vx_shared_line_checker.constructed ? *checker() : construct(); }

void __sinit_0207501c() {
    construct();
    RegisterGlobalDestructor(checker(), &destroy, &vx_shared_line_checker.exit);
}

// The moving-collider scratch block whose layout the moving mesh's seat checks is the shared line
// checker: its polygon information at +16, its hit point at +84.
MovingColliderScratch moving_collider_scratch() {
    const dBgCh_Lin& c = shared_line_checker();
    return {&c, &c.info, &c.hitPoint};
}
