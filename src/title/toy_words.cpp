// The drawing toy's globals: the controller pointer, the billboards with their
// open amount and the attract tracker.
#include "hosting/image_band.h"
#include "src/title/drawing_toy.h"
#include "src/title/toy_internal.h"

namespace title {

namespace {
// Kept in the image so that a savestate carries them.
struct ToyWords {
    P32<DrawingToyRecord> toy;
    ToyBillboards billboards;
    s16 attract;
    u16 pad;
};
VX_IMAGE_BAND_OBJECT(ToyWords, vornax_band_drawing_toy, 32);
VX_IMAGE_BAND_START(drawing_toy_band_start) { vornax_band_drawing_toy.attract = -1; }
}  // namespace

DrawingToyRecord* DrawingToy::Get() { return vornax_band_drawing_toy.toy; }
void toy_set(DrawingToyRecord* toy) { vornax_band_drawing_toy.toy = toy; }
ToyBillboards& DrawingToy::Billboards() { return vornax_band_drawing_toy.billboards; }
s16& DrawingToy::AttractTracker() { return vornax_band_drawing_toy.attract; }

}  // namespace title
