// The frame recording: with VORNAX_RASTER_RECORD naming a file, the frame
// driver writes the triangle lists of the frames it draws (up to
// VORNAX_RASTER_RECORD_FRAMES, 60 when unset), with the texels they sample, the
// picture geometry, the texture filter and the display registers the rasteriser
// reads, so that the same frames can be drawn again elsewhere: the raster
// benchmark times the program's own frames this way.
//
// File: "VXRASTER", u32 version 1; then per frame "FRME", the geometry and
// registers (see raster_record.cpp), the textures (width, height, words) and
// the triangles as 200-byte records whose `pixels` word holds the texture's
// number plus one (0: none). Little-endian throughout.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"

// The frame driver's call before it draws a frame (nothing unless the switch
// is set; the switches are read once).
void raster_record_frame(const FrameTriangle* triangles, int count);
// The file's opening and one frame (with the registers and geometry now in
// force) into `f`: what raster_record_frame writes.
void raster_record_write_header(std::FILE* f);
void raster_record_write_frame(std::FILE* f, const FrameTriangle* triangles, int count);

// One recorded frame; its triangles point at textures in low memory that the
// recording owns.
struct RasterRecordedFrame {
    int scale = 0;
    double aspect = 0;  // as render_set_scale_and_aspect takes it
    bool qv_aspect = false;
    int width = 0, height = 0;                         // the picture
    int rect_left = 0, rect_width = 0, rect_height = 0;  // the 3D rectangle
    int filter = 0;
    u32 dispcnt = 0, clear_color = 0;
    u16 disp3dcnt = 0, backdrop = 0;
    u16 toon[32] = {};
    std::vector<FrameTriangle> triangles;
};

class RasterRecording {
public:
    RasterRecording() = default;
    ~RasterRecording();
    RasterRecording(const RasterRecording&) = delete;
    RasterRecording& operator=(const RasterRecording&) = delete;
    std::vector<RasterRecordedFrame> frames;
    std::vector<u32*> textures;  // low memory, freed with the recording
};

// Reads a recording from bytes; false with *error naming the fault (the
// recording is then empty).
bool raster_recording_read(const u8* data, std::size_t size, RasterRecording& out, std::string* error);
bool raster_recording_load(const char* path, RasterRecording& out, std::string* error);

// Puts a recorded frame's picture geometry, texture filter and display
// registers in place (the register block must be mapped, io_init); false
// with *error when this build lays the picture out otherwise.
bool raster_recorded_frame_apply(const RasterRecordedFrame& frame, std::string* error);
