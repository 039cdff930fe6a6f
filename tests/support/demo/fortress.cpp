// The fortress course's object module: the profile records of the blowing
// cloud (231) and of the arrow path lift's two profiles (157, 144), and the
// two classes' state cells as the module leaves them, with the cartridge's
// own word of each cell, which the module's state seat proves them against.
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kWhole = 0x1000;

// The lift's waiting, forward and back routines; the cloud's enter and tick
// of its idle, blow and gust rows.
constexpr u32 kLiftWords[3] = {0x02134C38, 0x02134CD0, 0x02134DA4};
constexpr u32 kGustelWords[6] = {0x02133F10, 0x02133F54, 0x02134120, 0x02134164, 0x021344E8, 0x0213452C};

// An actor record: factory (the registry writes it), class id, render
// priority, actor flags, then the clip box (height offset, radius, far and
// near distances).
DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

}  // namespace

void demo_tables_fortress(DemoSet& set) {
    set.common("g_profile_GUSTEL", actor_record(231, 0x60, 40 * kWhole, 100 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_ARROW_PATH_LIFT", actor_record(157, 0x40, 0, 200 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_SQUARE_METAL_NET_LIFT", actor_record(144, 0x40, 0, 200 * kWhole, 0x1000 * kWhole));

    DemoBytes lift, gustel, words;
    for (u32 w : kLiftWords) lift.u32v(w).u32v(0);
    for (u32 w : kGustelWords) gustel.u32v(w).u32v(0);
    for (u32 w : kLiftWords) words.u32v(w);
    for (u32 w : kGustelWords) words.u32v(w);
    set.table("arrow_path_lift.states", lift);
    set.table("gustel.states", gustel);
    set.table("ov091.state_seat_words", words);
}
