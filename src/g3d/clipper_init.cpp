// The cartridge's static initialiser of the one static Clipper, the game's
// view frustum: its table's complete destructor seated, the frustum made for a
// 4:3 view of half angle 3640 from 1.0 to 5000.0, and its destructor entered on
// the game's global-object chain. Nothing ever destroys it before exit, and its
// destructor gives nothing back.
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat.h"
#include "src/files/shared_file.h"
#include "src/g3d/g3.h"

namespace {

struct ClipperInitWords {
    GlobalDestructorNode exit;
};
VX_IMAGE_BAND_OBJECT(ClipperInitWords, vx_clipper_init_words, 16);

// The Clipper's table is a host seat in the image: its deleting destructor is
// seated before main, ahead of the game data image's fill, and its complete
// destructor by the initialiser below; no cartridge bytes reach it.
struct ClipperTableWords {
    u32 words[2];
};
VX_IMAGE_BAND_OBJECT(ClipperTableWords, vx_clipper_table_words, 16);

void clipper_destroy(void*) {}

}  // namespace

u32* clipper_image_table() { return vx_clipper_table_words.words; }

void __sinit_02074e84() {
    clipper_image_table()[0] = entry_word(&clipper_destroy);
    Clipper::SetPerspective(&global_frustum(), kStaticClipperAspect, kStaticClipperAngle, kStaticClipperNear,
                            kStaticClipperFar);
    RegisterGlobalDestructor(&global_frustum(), &clipper_destroy, &vx_clipper_init_words.exit);
}
