// What SmoothMotion's presentation uses of the frame loop: its clock, the
// tick's start and length (the pacer's counter units, handed over in
// milliseconds), the five interpolation pictures, the picture hand-off and the
// master brightness.
#include "hal/boot/cartridge_main.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pump.h"
#include "host/frame/pacer.h"
#include "host/frame/world/world_render.h"
#include "host/frame/world/world_render_services.h"
#include "render/raster/raster.h"
#include "render/smoothmotion/smoothmotion.h"
#include "render/window/dual_screen_layout.h"

namespace {

double counter_ms(u64 counter) {
    const u64 frequency = process_pacer().clock().frequency();
    return frequency ? static_cast<double>(counter) * 1000.0 / static_cast<double>(frequency) : 0.0;
}

}  // namespace

// ---- Default services of the presentation ----

double SmoothPresentServices::now_ms() { return counter_ms(process_pacer().clock().counter()); }
double SmoothPresentServices::tick_start_ms() { return counter_ms(interp_clock().tick_start); }
double SmoothPresentServices::tick_length_ms() { return counter_ms(interp_clock().tick_length); }
int SmoothPresentServices::presentation_rate() { return pace_divider() * frame_rate_target(); }
bool SmoothPresentServices::main_picture_presented() { return dual_screen_layout() == 0; }
double SmoothPresentServices::tick_work_ms() { return interp_tick_cost_ms(); }
unsigned SmoothPresentServices::tick_number() { return static_cast<unsigned>(host_frame_count()); }
void SmoothPresentServices::hand_off(u32* picture) {
    if (!picture) {
        ::picture_hand_off();
        return;
    }
    void* previous = picture_alternate_set(picture);
    ::picture_hand_off();
    picture_alternate_set(previous);
}
void SmoothPresentServices::render(u32* picture) {
    raster_clear_and_render_frame(picture);
}
bool SmoothPresentServices::master_brightness(int* factor, int* direction) {
    return ReadMasterBrightness(factor, direction) != 0;
}
u32* SmoothPresentServices::picture(int index) { return interp_buffer(index); }

// The world render's hand-off of the tick's own picture to SmoothMotion. The pump's slots pass
// their deadline; a slot that comes here had no room for a blend. The frame loop's own hand-off
// passes 0.
void smoothmotion_present_end(int* presented, u64 deadline) {
    if (deadline != 0) smoothmotion_note_no_room();
    smoothmotion_present_plain(presented);
}
