// The title overlay's two trapped slots of the colour fader's cartridge table:
// its backward and forward times run on a host colour fader standing for the
// receiver. Alone in its unit, so that the harness's other routines do not
// bring the faders along.
#include <cstdint>

#include "hal/level/harness_probes.h"
#include "hosting/p32.h"
#include "hosting/seats/fader_seats.h"
#include "hosting/seats/seat.h"
#include "src/fader/fader.h"

namespace {

// The title overlay reaches the colour fader's backward and forward times
// through byte offsets 0x0c and 0x10 of its cartridge table, words 3 and 4:
// the same two slots the table's own seat fills with SetBackwardTime and
// SetForwardTime (word 2 is AdvanceFade, words 5 to 9 the shared predicates
// and setters). The traps therefore run those two bodies, the host class's
// own, in that order.
template <class S> u32 colour_fader_slot(void* self, u32 frames, const char* wrong_receiver) {
    const auto address = reinterpret_cast<std::uintptr_t>(self);
    const u32 table = p32_narrow(image_fader_table(FaderTable::Color));
    if (address < 0x10000 || (address & 3) != 0 || *static_cast<const u32*>(self) != table)
        return u32(unmatched_title_body(wrong_receiver));
    Fader* real = static_cast<Fader*>(self);
    // A host colour fader on the stack stands for the receiver. Both its value
    // and its speed go back: the time setters answer from the value and what
    // they change is the speed, which would be lost with the value alone.
    FaderColor host{};
    FaderColor_Construct(&host);
    host.value = real->value;
    host.speed = real->speed;
    host.fadeKind = real->fadeKind;
    const u32 answer = fader_color_seat().get<S>()(&host, frames);
    real->value = host.value;
    real->speed = host.speed;
    return answer;
}

}  // namespace

u32 data_0208eb2c_slot_0c(void* self, u32 frames) {
    return colour_fader_slot<fader_slot::SetBackwardTime>(self, frames, "data_0208eb2c vtable slot 0x0c, WRONG RECEIVER");
}
u32 data_0208eb2c_slot_10(void* self, u32 frames) {
    return colour_fader_slot<fader_slot::SetForwardTime>(self, frames, "data_0208eb2c vtable slot 0x10, WRONG RECEIVER");
}

