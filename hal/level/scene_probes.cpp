// The per-frame probes and automation of a scene frame after the game's tick,
// in their fixed order: the title trace, the title automation, the game's frame
// clock, the timer-0 step, the minigame results probes, the attract probe, the
// save probe, the doodle probe and the hardware watch. Each probe reads its own
// switch and does nothing while it is unset.
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/level/t3watch.h"
#include "hal/level/title_probes.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/camera_seat.h"
#include "render/gx/frame_triangle.h"

void scene_frame_probes(int frame) {
    title_trace(frame);
    boot_file_autopress(frame);
    game_frame_clock_step();
    scene_timer0_step();
    mg_results_probe(frame);
    mg_results_watch(frame);
    attract_probe(frame, "tick");
    save_probe(frame);
    doodle_probe(frame, "tick");
    t3watch_tick(frame, "tick");
}

// The scene step's clipper probe: the camera seat's widen report of the frame (under its own
// switch) with the triangles the 3D frame holds at that point, so the "pre " and "post" lines show
// what the render added.
void clipper_probe(int frame, const char* label) {
    int count = 0;
    raster_frame_triangles(&count);
    clipper_widen_report(frame, label, count > 0 ? static_cast<unsigned long>(count) : 0ul);
}
