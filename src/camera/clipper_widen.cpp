#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"
#include "render/picture/picture_geometry.h"
#include "src/g3d/g3.h"

namespace {

bool widen_probe() {
    static const bool on = switch_nonzero_on("VORNAX_WIDEN_PROBE");
    return on;
}

unsigned long g_widen_calls;
unsigned long g_scene_declined;
s32 g_scene_last_term;
bool g_scene_zero_reported;

void widen_now() {
    s32& term = clipper_aspect_term();
    term = clipper_widened_term(term, picture_width, picture_height);
    clipper_update();
}

}  // namespace

// ---- The object clipper ----

// The object clipper is the game's global view frustum: its aspect term is the
// frustum's aspect, and its update rebuilds the four side planes from it.
s32& clipper_aspect_term() { return global_frustum().aspect; }
void clipper_update() { Clipper::UpdatePlanes(&global_frustum()); }

// ---- The clipper widening ----

s32 clipper_widened_term(s32 term, int width, int height) {
    const s64 denominator = static_cast<s64>(height) * 4;
    if (denominator == 0) return term;  // no picture yet: nothing to widen to
    return static_cast<s32>(static_cast<s64>(term) * (static_cast<s64>(width) * 3) / denominator);
}

void clipper_widen() {
    ++g_widen_calls;
    if (widen_probe() && (g_widen_calls == 1 || g_widen_calls % 64 == 0))
        std::fprintf(stderr, "[widen] call %lu m4c %d\n", g_widen_calls, clipper_aspect_term());
    widen_now();
}

// The loaded projection is left as the camera made it: the 3D engine already
// scales clip x by the picture's aspect on a perspective view, so multiplying
// the horizontal term here as well would cancel that and stretch the console's
// field sideways. Only the clipper, which knows nothing of the picture, is
// widened to the field the engine draws.
void projection_widen() { clipper_widen(); }

void scene_clipper_widen() {
    const s32 term = clipper_aspect_term();
    if (term == 0) {
        g_scene_last_term = 0;
        ++g_scene_declined;
        if (widen_probe() && !g_scene_zero_reported) {
            g_scene_zero_reported = true;
            std::fputs("[widen] scene DECLINED: the object Clipper has no aspect term (m4c 0), so no Render seeded it and there is no cull to widen\n",
                       stderr);
        }
        return;
    }
    if (term == g_scene_last_term) {
        ++g_widen_calls;
        return;
    }
    clipper_widen();
    g_scene_last_term = clipper_aspect_term();
}

void clipper_widen_report(int frame, const char* label, unsigned long triangles) {
    if (widen_probe())
        std::fprintf(stderr, "[widen] scene f%d %s m4c %d tris %lu\n", frame, label, clipper_aspect_term(), triangles);
}

void clipper_widen_counts(unsigned long* calls, unsigned long* declined) {
    if (calls) *calls = g_widen_calls;
    if (declined) *declined = g_scene_declined;
}
