// The shared event mask: 32 bits by number that keys, switches and boss
// events set and clear and TestGlobalFlagBit reads. It lives in a band of the
// console image, so a savestate carries it.
#include "hosting/image_band.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/save/save_data_services.h"

namespace {
struct EventMask {
    u32 bits;
};
}  // namespace
VX_IMAGE_BAND_OBJECT(EventMask, vornax_band_event_mask, 16);

u32 game_global_flag_word() { return vornax_band_event_mask.bits; }

void SetEventBit(int n) {
    if (n >= 0 && n < 32) vornax_band_event_mask.bits |= 1u << n;
}
void ClearEventBit(int n) {
    if (n >= 0 && n < 32) vornax_band_event_mask.bits &= ~(1u << n);
}
