// Stand-ins until the units around the geometry side are built: motion
// recording, smoothing, HD textures, player colours and probes all off.
#include "render/gx/gx_services.h"

// Lets the geometry side link and run with its optional helpers switched off, each weak definition
// giving way to a strong one. Queries answer false or 0, and the logging, dumping and probe calls
// drop their arguments. The hdtex and gx_probe functions also have weak definitions in other
// files, so their answers must stay the same in both.
__attribute__((weak)) bool smoothmotion_recorder_on() { return false; }
__attribute__((weak)) bool smoothmotion_replaying() { return false; }
__attribute__((weak)) void smoothmotion_log_command(int, int, int, const u32*) {}
__attribute__((weak)) void smoothmotion_log_texture() {}
__attribute__((weak)) void smoothmotion_frame_start() {}

__attribute__((weak)) int smooth_get_mode() { return 0; }
__attribute__((weak)) void smooth_frame_step() {}
__attribute__((weak)) void smooth_epoch_update(GxEngineState&) {}
__attribute__((weak)) bool smooth_triangle(const GxVertex* const[3], const GxSmoothRecord* const[3]) {
    return false;
}
__attribute__((weak)) void smooth_note_assembled() {}
__attribute__((weak)) void smooth_note_emitted() {}

__attribute__((weak)) bool hdtex_active() { return false; }
__attribute__((weak)) u64 hdtex_texture_key(u32, u32) { return 0; }
__attribute__((weak)) void hdtex_dump(u64, int, int, const u32*) {}
// Answers 0 and leaves the vector as it was.
__attribute__((weak)) int hdtex_load(u64, int, int, std::vector<u32>*) { return 0; }

__attribute__((weak)) u64 player_color_style_for(u32, const char** name) {
    if (name) *name = nullptr;
    return 0;
}
// The slot becomes -1, since 0 could pass for a real slot; either pointer may be null.
__attribute__((weak)) void player_color_active(int* slot, int* character) {
    if (slot) *slot = -1;
    if (character) *character = 0;
}
__attribute__((weak)) void player_color_recolour_bound(u32*, int, int, const char*) {}

__attribute__((weak)) void gx_probe_command(u32, const u32*, int) {}
__attribute__((weak)) void gx_probe_vertex(const GxVertex&, s16, s16, s16) {}
__attribute__((weak)) void gx_probe_frame_reset() {}
