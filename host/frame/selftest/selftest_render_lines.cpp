// The world render's lines of self-test runs and its triangle probes: the
// frame-0 measures of the player's model, the level and the floor under the
// player, the camera line of every pass, the projection and a hand-fed
// triangle under the older camera, the player's screen box, the triangle
// statistics of the actor, shadow and effect buckets, the character switch at
// frame 90 and the motion-interpolation tick line.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/selftest/probe_services.h"
#include "host/frame/world/world_render_services.h"
#include "host/settings/env_switch.h"
#include "host/startup/startup_state.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "src/game_services.h"
#include "src/player/player_host_views.h"

namespace {

// World values are fixed point with 12 fraction bits, so 4096 is one unit.
constexpr double kFx = 4096.0;
double units(s32 fx) { return fx / kFx; }

// The member initialisers do the reading, so constructing the object takes in every switch at
// once.
struct RenderSwitches {
    bool actor_tris = switch_present("VORNAX_TRACE_ACTOR_TRIS");
    bool shadow_tris = switch_present("VORNAX_SHADOW_TRIS");
    bool fx_trace = switch_present("VORNAX_FX_TRACE");
    // Presence is kept apart from the number because 0 is itself a character that can be asked
    // for.
    bool switch_set = switch_present("VORNAX_SWITCH");
    long switch_to = switch_number("VORNAX_SWITCH");
    // At least 1, because interp_tick_line divides by it to find its remainder.
    long interp_every = std::max(1L, switch_number("VORNAX_INTERP_TRACE"));
};
// Built on the first call; later changes to the environment are not seen.
const RenderSwitches& sw() {
    static const RenderSwitches s;
    return s;
}

// The bounds of triangles [first, count) of the frame's list.
struct Bounds {
    std::size_t triangles = 0;
    // Every range starts inverted, so the first vertex replaces both of its ends.
    float x0 = FLT_MAX, x1 = -FLT_MAX, y0 = FLT_MAX, y1 = -FLT_MAX, z0 = FLT_MAX, z1 = -FLT_MAX;  // screen, depth
    float ex0 = FLT_MAX, ex1 = -FLT_MAX, ey0 = FLT_MAX, ey1 = -FLT_MAX, ez0 = FLT_MAX, ez1 = -FLT_MAX;  // scene
};
// Walks the list from `first` to its end. A negative `first` counts as 0, and one at or past the
// end gives an empty result.
Bounds bounds_of(int first) {
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    Bounds b;
    for (int i = std::max(first, 0); t && i < n; ++i) {
        ++b.triangles;
        for (const FrameVertex& v : t[i].v) {
            b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
            b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
            b.z0 = std::min(b.z0, v.depth), b.z1 = std::max(b.z1, v.depth);
            b.ex0 = std::min(b.ex0, v.ex), b.ex1 = std::max(b.ex1, v.ex);
            b.ey0 = std::min(b.ey0, v.ey), b.ey1 = std::max(b.ey1, v.ey);
            b.ez0 = std::min(b.ez0, v.ez), b.ez1 = std::max(b.ez1, v.ez);
        }
    }
    // Nothing was measured, so the inverted FLT_MAX ranges are replaced by zeros; otherwise the
    // probe lines would print enormous numbers.
    if (b.triangles == 0) b = Bounds{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return b;
}

// The bucket's line: the actors' in its own words, the shadow and effect
// buckets under their tags.
void bucket_lines(const char* tag, const char* bucket, int first, bool each) {
    // Everything from `first` on is taken to be the bucket's, so the probe must run before
    // anything else is added to the list.
    const Bounds b = bounds_of(first);
    if (std::strcmp(tag, "actors") == 0)
        std::fprintf(stderr, "[actors] render bucket: %zu triangles, screen x[%.0f..%.0f] y[%.0f..%.0f] z[%.3f..%.3f]\n",
                     b.triangles, b.x0, b.x1, b.y0, b.y1, b.z0, b.z1);
    else
        std::fprintf(stderr, "[%s] %s bucket: %zu triangles, screen x[%.0f..%.0f] y[%.0f..%.0f] z[%.3f..%.3f]\n", tag, bucket,
                     b.triangles, b.x0, b.x1, b.y0, b.y1, b.z0, b.z1);
    if (!each) return;
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    // Numbers are relative to the bucket: with `first` at 100 and 103 triangles in the list, the
    // lines read #0 to #2.
    for (int i = std::max(first, 0); t && i < n; ++i)
        std::fprintf(stderr, "[%s]   #%d (%.0f,%.0f,%.3f) (%.0f,%.0f,%.3f) (%.0f,%.0f,%.3f) alpha %u poly %u\n", tag, i - first,
                     t[i].v[0].x, t[i].v[0].y, t[i].v[0].depth, t[i].v[1].x, t[i].v[1].y, t[i].v[1].depth, t[i].v[2].x,
                     t[i].v[2].y, t[i].v[2].depth, t[i].alpha, t[i].poly_id);
}

// The register write, light and enable follow gx_frame_begin so that they apply to the frame just
// begun. hand_fed_triangle uses this to start over after its test.
void begin_frame(const FramePass& p) {
    gx_frame_begin();
    if (p.state.old_camera) io_write(0x04000580, 0xBFFF0000, 4);
    gx_default_light(0, -0.4f, -0.6f, -0.7f, 0x7FFF);
    gx_enable(1);
}

// The height of the highest triangle of the list over the scene column (x, z),
// in scene units; false when none lies over it.
bool visual_floor(float x, float z, float below, float* height) {
    // Tests each triangle as seen from straight above, on x and z only, and interpolates its
    // height where the column passes through. `height` is not written when nothing is found.
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    bool found = false;
    for (int i = 0; t && i < n; ++i) {
        const FrameVertex& a = t[i].v[0];
        const FrameVertex& b = t[i].v[1];
        const FrameVertex& c = t[i].v[2];
        // Twice the signed area of the triangle in the x-z plane. The weights are divided by it,
        // so the sign cancels and either winding works.
        const float d = (b.ez - c.ez) * (a.ex - c.ex) + (c.ex - b.ex) * (a.ez - c.ez);
        // A vertical wall has no area seen from above; skipping it avoids a division by nearly
        // zero.
        if (std::fabs(d) < 1e-9f) continue;
        const float l0 = ((b.ez - c.ez) * (x - c.ex) + (c.ex - b.ex) * (z - c.ez)) / d;
        const float l1 = ((c.ez - a.ez) * (x - c.ex) + (a.ex - c.ex) * (z - c.ez)) / d;
        // The three weights sum to 1. Weights of 0.5, 0.25 and 0.25 on corner heights 0, 4 and 8
        // give a height of 3.
        const float l2 = 1.0f - l0 - l1;
        // A negative weight puts the column outside the triangle; a column exactly on an edge
        // still counts.
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;
        const float y = l0 * a.ey + l1 * b.ey + l2 * c.ey;
        // Surfaces above the limit, such as a ceiling, must not be taken for the floor.
        if (y > below) continue;
        if (!found || y > *height) *height = y;
        found = true;
    }
    return found;
}

// Draws the player alone and then the level alone, each in a frame of its own, and measures what
// landed in the triangle list. The floor comparison comes last because it needs the level's
// triangles still in that list.
void model_probes(FramePass& p) {
    void* player = p.state.player;
    // A negative shift is clamped to 0, since shifting by a negative count is undefined. Without a
    // player the scale is 1.
    const int shift = player ? std::max(0, player_scale_shift(player)) : 0;
    // World units times this are scene units: a shift of 3 gives 0.125, so 800 world units are 100
    // in the scene, and dividing goes back.
    const double to_scene = 1.0 / double(1 << shift);
    s32 px = 0, py = 0, pz = 0;
    if (player) player_position_get(player, &px, &py, &pz);

    // A new frame before each model is what lets bounds_of(0) measure that model and nothing else.
    gx_frame_begin();
    if (player) player_render_host(player);
    const Bounds m = bounds_of(0);
    std::fprintf(stdout, "probe: %zu tris, x[%.1f..%.1f] y[%.1f..%.1f] z[%.1f..%.1f]\n", m.triangles, m.ex0, m.ex1, m.ey0,
                 m.ey1, m.ez0, m.ez1);
    std::fprintf(stdout, "probe: pello scene y[%.2f..%.2f] height %.2f scene (%.1f world)\n", m.ey0, m.ey1, m.ey1 - m.ey0,
                 (m.ey1 - m.ey0) / to_scene);
    std::fprintf(stdout, "probe: pello fx pos (%d, %d, %d) -> world (%.1f, %.1f, %.1f) scene (%.1f, %.1f, %.1f)\n", px, py, pz,
                 units(px), units(py), units(pz), units(px) * to_scene, units(py) * to_scene, units(pz) * to_scene);
    s32 scale[3] = {0, 0, 0};
    if (player) player_scale_vector(player, scale);
    std::fprintf(stdout, "probe: player scale vec c+0x80 = (%d, %d, %d) fx\n", scale[0], scale[1], scale[2]);

    gx_frame_begin();
    // Without a loaded stage the older level model is measured instead.
    if (p.state.stage)
        stage_render_first(p.state.stage);
    else
        legacy_level_model_draw();
    const Bounds l = bounds_of(0);
    std::fprintf(stdout, "probe: level %zu tris, x[%.0f..%.0f] y[%.0f..%.0f] z[%.0f..%.0f]\n", l.triangles, l.ex0, l.ex1, l.ey0,
                 l.ey1, l.ez0, l.ez1);
    std::fprintf(stdout, "probe: model SCENE x[%.1f..%.1f] y[%.1f..%.1f] (world x[%.1f..%.1f] y[%.1f..%.1f])\n", l.ex0, l.ex1,
                 l.ey0, l.ey1, l.ex0 / to_scene, l.ex1 / to_scene, l.ey0 / to_scene, l.ey1 / to_scene);

    // The drawn floor under the player against the collision floor.
    const float sx = float(units(px) * to_scene), sz = float(units(pz) * to_scene);
    float visual = 0;
    // The limit lies 100 scene units above the player, so the floor is still found when the player
    // stands slightly below it, while surfaces far overhead are left out.
    const bool drawn = visual_floor(sx, sz, float(units(py) * to_scene) + 100.0f, &visual);
    // Stays 0 on a miss; `hit` decides whether the value is used.
    s32 ground = 0;
    const bool hit = p.collision_mesh &&
                     kcl_query_ground_below(p.collision_mesh, px, py + 100 * 4096, pz, 5220 * 4096, &ground);
    // The collision height comes back as world fixed point and is brought to scene units to match
    // the drawn one.
    const double kcl = units(ground) * to_scene;
    // The delta means something only when both floors were found. It is forced to 0 otherwise, so
    // a 0.00 next to MISS is no sign of agreement.
    const double delta = drawn && hit ? visual - kcl : 0.0;
    std::fprintf(stdout, "probe: FLOOR at scene col (%.1f,%.1f): visual=%.2f kcl=%s%.2f delta=%.2f scene (%.1f world)\n", sx, sz,
                 drawn ? visual : 0.0, hit ? "" : "MISS ", hit ? kcl : 0.0, delta, delta / to_scene);
    // stdout may be buffered while the other self-test lines go to stderr; flushing here keeps the
    // two streams close to the order of events.
    std::fflush(stdout);
}

// Projects a point of the game's world through the engine's current matrices
// to host-picture pixels; false when it lies behind the eye.
bool project(const float world[3], float* x, float* y) {
    float position[16], projection[16];
    // Uses whatever matrices are loaded at the moment of the call, so the camera must already be
    // set up. They are laid out for row vectors, with the translation in elements 12 to 14.
    gx_get_matrices(nullptr, position, projection);
    float eye[4], clip[4];
    for (int c = 0; c < 4; ++c)
        eye[c] = world[0] * position[c] + world[1] * position[4 + c] + world[2] * position[8 + c] + position[12 + c];
    for (int c = 0; c < 4; ++c)
        clip[c] = eye[0] * projection[c] + eye[1] * projection[4 + c] + eye[2] * projection[8 + c] + eye[3] * projection[12 + c];
    // Also guards the divisions by w below.
    if (clip[3] <= 1e-6f) return false;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    // Maps -1..1 onto the viewport with y turned over, because picture rows count downwards. With
    // a left edge of 0 and a width of 256, an x/w of 0.5 lands at 192. Points outside the viewport
    // are still returned.
    gx_get_viewport(&vx, &vy, &vw, &vh, nullptr);
    *x = vx + (clip[0] / clip[3] + 1.0f) * 0.5f * float(vw);
    *y = vy + (1.0f - clip[1] / clip[3]) * 0.5f * float(vh);
    return true;
}

// Sends one known triangle through the command ports to show whether the current projection lets
// anything reach the screen, then begins the frame afresh so that the test does not count as part
// of the picture.
void hand_fed_triangle(const FramePass& p) {
    float proj[16];
    gx_get_projection(proj);
    std::fprintf(stderr, "[w] g.proj rows:\n");
    for (int r = 0; r < 4; ++r)
        std::fprintf(stderr, "  %8.3f %8.3f %8.3f %8.3f\n", proj[r * 4], proj[r * 4 + 1], proj[r * 4 + 2], proj[r * 4 + 3]);
    // The list's length before the test is also the index at which the new triangle will appear.
    int before = 0;
    raster_frame_triangles(&before);
    // One triangle in front of the eye through the geometry command ports:
    // BEGIN_VTXS (triangles), three VTX_16 vertices, END_VTXS.
    io_write(0x04000500, 0, 4);
    // Fixed point with 12 fraction bits: corners at plus and minus 0.25, at a depth of -2.0 in
    // front of the eye.
    const s16 vertices[3][3] = {{-0x400, -0x400, -0x2000}, {0x400, -0x400, -0x2000}, {0, 0x400, -0x2000}};
    for (const auto& v : vertices) {
        // Two writes per vertex: x in the low half and y in the high half, then z. Going through
        // u16 first stops the sign of a negative x from spilling into y: -0x400 is packed as
        // 0xFC00.
        io_write(0x0400048C, u32(u16(v[0])) | (u32(u16(v[1])) << 16), 4);
        io_write(0x0400048C, u32(u16(v[2])), 4);
    }
    io_write(0x04000504, 0, 4);
    int after = 0;
    const FrameTriangle* t = raster_frame_triangles(&after);
    // A longer list means that at least part of the triangle survived clipping.
    if (t && after > before)
        std::fprintf(stderr, "[w] handfed tri screen (%.0f,%.0f) (%.0f,%.0f) (%.0f,%.0f)\n", t[before].v[0].x, t[before].v[0].y,
                     t[before].v[1].x, t[before].v[1].y, t[before].v[2].x, t[before].v[2].y);
    else
        std::fprintf(stderr, "[w] handfed tri CLIPPED/none\n");
    begin_frame(p);
}

}  // namespace

// Called twice in a pass, before and after the camera is set. The model measures begin frames of
// their own, so they belong before any drawing the pass wants to keep; the projection test needs
// the camera's matrices.
void selftest_render_probes(FramePass& p, bool after_camera) {
    if (!after_camera) {
        model_probes(p);
        return;
    }
    std::fprintf(stderr, "[w] render\n");
    if (p.state.old_camera) hand_fed_triangle(p);
}

// Prints nothing when no camera view is available. Positions and distance are converted to world
// units; the angles stay raw hexadecimal.
void selftest_camera_line(FramePass& p) {
    CameraProbeView c{};
    if (!camera_probe_view(&c)) return;
    std::fprintf(stderr, "[cam] f%03d eye(%.1f,%.1f,%.1f) at(%.1f,%.1f,%.1f) head=%04x pitch=%04x fov=%d angle=%04x dist=%.0f\n",
                 int(p.state.frame), units(c.eye[0]), units(c.eye[1]), units(c.eye[2]), units(c.at[0]), units(c.at[1]),
                 units(c.at[2]), c.head, c.pitch, c.fov, c.angle, units(c.distance));
}

// The player's column from its feet to 160 units above them, projected.
static void screen_box(void* player) {
    s32 x = 0, y = 0, z = 0;
    player_position_get(player, &x, &y, &z);
    const int shift = std::max(0, player_scale_shift(player));
    // The engine draws in scene units, so both the position and the 160-unit height are scaled
    // down before projecting.
    const float s = 1.0f / float(1 << shift);
    const float feet[3] = {float(units(x)) * s, float(units(y)) * s, float(units(z)) * s};
    const float head[3] = {feet[0], feet[1] + 160.0f * s, feet[2]};
    float fx = 0, fy = 0, hx = 0, hy = 0;
    const bool a = project(feet, &fx, &fy), b = project(head, &hx, &hy);
    CameraProbeView c{};
    camera_probe_view(&c);
    // With either end behind the eye there is no usable box, and the line is left out.
    if (a && b) {
        // The column has no width, so 8 pixels are added on each side: feet and head both at x 128
        // give 120 to 136. The vertical ends get no margin.
        const float x0 = std::min(fx, hx) - 8, x1 = std::max(fx, hx) + 8, y0 = std::min(fy, hy), y1 = std::max(fy, hy);
        std::fprintf(stderr,
                     "[w] pello screen box x[%.0f..%.0f] y[%.0f..%.0f] (center %d,%d) eye(%.1f,%.1f,%.1f) at(%.1f,%.1f,%.1f)\n",
                     x0, x1, y0, y1, int(std::lround((x0 + x1) / 2)), int(std::lround((y0 + y1) / 2)), units(c.eye[0]),
                     units(c.eye[1]), units(c.eye[2]), units(c.at[0]), units(c.at[1]), units(c.at[2]));
    }
}

// Must run while the camera's matrices and viewport are still loaded, because screen_box projects
// through the engine's current state.
void selftest_screen_box_line(FramePass& p) {
    if (p.state.player) screen_box(p.state.player);
    if (p.state.frame == 0) std::fprintf(stderr, "[w] rendered\n");
}

// Frame 0 gets the summary line even without the switch; the line per triangle needs the switch.
void actor_bucket_probe(FramePass& p, int first) {
    if (p.state.frame == 0 || sw().actor_tris) bucket_lines("actors", "render", first, sw().actor_tris);
}

void shadow_tris_probe(int first) {
    if (sw().shadow_tris) bucket_lines("shadow", "shadow", first, false);  // "[shadow]"
}

void fx_trace_probe(int first) {
    if (sw().fx_trace) bucket_lines("fx", "effect", first, false);
}

// Swaps the player's character once, on frame 90. `done` keeps further calls during that frame
// from swapping again.
void switch_probe(FramePass& p) {
    static bool done = false;
    const RenderSwitches& w = sw();
    if (done || !w.switch_set || w.switch_to < 0 || p.state.frame != 90 || !p.state.player) return;
    done = true;
    // Only the low two bits count, so 6 selects character 2. Negative numbers were turned away
    // above.
    const int character = int(w.switch_to & 3);
    std::fprintf(stderr, "[char] VORNAX_SWITCH becoming %s\n", character_name(character));
    player_swap_character(p.state.player, character);
    // Keeps the recorded local character in step with the player that was just changed.
    p.state.local_character = character;
}

// The number after "f" counts calls of this function, not game frames. With an interval of 10,
// calls 0, 10 and 20 are printed.
void interp_tick_line(const SmoothViewRecord& r, const InterpClock&) {
    static long ticks = 0;
    const long tick = ticks++;
    if (tick % sw().interp_every != 0) return;
    std::fprintf(stderr, "[interp] tick f%d groups %d matched %d unmatched %d teleport %d shape %d snap %d eye_step %.3f turn %.2f moved %.3f\n",
                 int(tick), r.groups, r.matched, r.unmatched, r.teleport, r.shape, r.snap, r.eye_step, r.turn, r.moved);
}
