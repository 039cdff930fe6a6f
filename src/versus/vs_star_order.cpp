// The versus star order: the byte list of star numbers the level boot chose
// for the match (one of the six orders, or the king target's buffer), its
// length and the index of the next star, in an image band so that a savestate
// carries the match's progress. A star, a star marker and a reward compare
// their star number with the entry at the index; each versus star collected
// moves the index on.
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "src/actors/common/star_services.h"
#include "src/versus/vs_star_order.h"

namespace {
struct StarOrder {
    P32<const u8> list;
    u16 count;
    u8 index;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(StarOrder, vx_vs_star_order, 16);

void star_order_set(const u8* order, u32 count) {
    vx_vs_star_order.list = order;
    vx_vs_star_order.count = static_cast<u16>(order ? (count > 0xFFFF ? 0xFFFF : count) : 0);
    vx_vs_star_order.index = 0;
}

u8 vs_star_order_current() {
    const StarOrder& o = vx_vs_star_order;
    return o.list.get() && o.index < o.count ? o.list.get()[o.index] : 0xFF;
}

void vs_star_order_advance() {
    StarOrder& o = vx_vs_star_order;
    if (o.index < o.count && o.index < 0xFF) ++o.index;
}
