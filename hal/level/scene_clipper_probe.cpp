// The scene step's clipper probe: the camera seat's widen report of the frame
// (under its own switch) with the triangles the 3D frame holds at that point,
// so the "pre " and "post" lines show what the render added.
#include "hal/level/level_services.h"
#include "hosting/seats/camera_seat.h"
#include "render/gx/frame_triangle.h"

void clipper_probe(int frame, const char* label) {
    int count = 0;
    raster_frame_triangles(&count);
    clipper_widen_report(frame, label, count > 0 ? static_cast<unsigned long>(count) : 0ul);
}
