/*
 * Drives the console's 3D engine through register and command-port writes: state resets,
 * projection and camera matrices, matrix loads, display-list transfers, and the frustum that
 * spheres are tested against. Numbers are fixed point with 12 fraction bits, so 4096 is 1.0.
 * Matrix commands act on the mode written last, so helpers that set no mode work in the one their
 * caller left. A projection loaded by Perspective is also recorded, so that
 * g3_load_projection_setup can send it again.
 */
#include "src/g3d/g3.h"

#include <cstdint>
#include <cstring>

#include "hal/boot/boot_services.h"
#include "hal/boot/crash.h"
#include "hal/display/display_services.h"
#include "qvo/io/io.h"
#include "render/gx/gx_intake.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

using namespace g3reg;

namespace {

Frustum g_frustum{};
bool g_swap_pending = false;

void w32(u32 port, u32 value) { io_write(port, value, 4); }
u32 r32(u32 port) { return u32(io_read(port, 4)); }
// Bits 12 and 13 are error flags that a written 1 acknowledges, so the mask keeps an ordinary mode
// change from clearing them. ResetGeometry and ResetState write them on purpose.
void disp3d_rmw(u32 clear, u32 set) {
    const u32 v = (u32(io_read(DISP3DCNT, 2)) & 0xCFFF & ~clear) | set;
    io_write(DISP3DCNT, v, 2);
}
void wait_idle() {
    while (r32(GXSTAT) & (1u << 27)) {
    }
}
void fifo(u32 word) { w32(GXFIFO, word); }
inline s32 rmul(s32 a, s32 b) { return s32((s64(a) * b + 0x800) >> 12); }

}  // namespace

Frustum& global_frustum() { return g_frustum; }

namespace G3 {

bool& swap_pending() { return g_swap_pending; }

// A zero word is a no-operation, but it also serves as a parameter for a command left half sent.
// The longest command takes 32 words and a packed word names up to four commands, so 4 * 32 = 128
// zeros complete it.
u32 FlushFifoAndWait() {
    for (int i = 0; i < 128; ++i) fifo(0);
    wait_idle();
    return r32(GXSTAT);
}

// While bit 14 reports a busy stack this returns -1 and leaves out untouched, so the call is
// repeated until it gives 0. A status of 0x0300 means level 3.
s32 GetPosStackLevel(u32* out) {
    const u32 s = r32(GXSTAT);
    if (s & (1u << 14)) return -1;
    *out = (s >> 8) & 0x1F;
    return 0;
}

s32 GetProjStackLevel(u32* out) {
    const u32 s = r32(GXSTAT);
    if (s & (1u << 14)) return -1;
    *out = (s >> 13) & 1;
    return 0;
}

// Pops each stack by the depth just read, which brings it back to level 0. The engine is left in
// mode 2 with identity position and vector matrices; the projection gets no identity, so one has
// to be loaded afterwards.
void ResetMatrixStacks() {
    w32(GXSTAT, r32(GXSTAT) | 0x8000);
    u32 pos = 0, proj = 0;
    while (GetPosStackLevel(&pos) != 0) {
    }
    while (GetProjStackLevel(&proj) != 0) {
    }
    w32(MTX_MODE, 3);
    w32(MTX_IDENTITY, 0);
    w32(MTX_MODE, 0);
    if (proj) w32(MTX_POP, proj);
    w32(MTX_MODE, 2);
    w32(MTX_POP, pos);
    w32(MTX_IDENTITY, 0);
}

void ResetGeometry() {
    FlushFifoAndWait();
    w32(END_VTXS, 0);
    wait_idle();
    io_write(DISP3DCNT, 0, 2);
    w32(GXSTAT, 0);
    w32(0x04000010, 0);
    io_write(DISP3DCNT, u32(io_read(DISP3DCNT, 2)) | 0x2000, 2);
    io_write(DISP3DCNT, u32(io_read(DISP3DCNT, 2)) | 0x1000, 2);
    disp3d_rmw(0x2, 0);   // toon shading
    disp3d_rmw(0, 0x10);  // anti-aliasing
    disp3d_rmw(0x4, 0);   // no alpha test
    ResetMatrixStacks();
}

// The edge-colour and fog tables are cleared by a DMA fill on the game's
// configured channel, or by the CPU when it is -1.
void ClearEdgeFogTables() {
    const s32 channel = game_default_dma_channel();
    if (channel >= 0) {
        const u32 n = u32(channel) & 3, control = 0x040000B8 + 12 * n, fill = 0x040000E0 + 4 * n;
        const u32 tables[2][2] = {{EDGE_TABLE, 16}, {FOG_TABLE, 80}};
        for (const auto& t : tables) {
            while (r32(control) & 0x80000000u) {
            }
            w32(fill, 0);
            // The control word starts a 32-bit transfer with a fixed source, so the one zero word
            // is repeated; 16 bytes make 4 words and 80 make 20.
            DmaRequest(n, fill, t[0], (t[1] >> 2) | 0x85000000u);
            while (r32(control) & 0x80000000u) {
            }
        }
    } else {
        for (u32 a = EDGE_TABLE; a < EDGE_TABLE + 16; a += 4) w32(a, 0);
        // These 80 bytes run from 0x04000360 up to 0x040003B0 and so also cover the first 24
        // colours of TOON_TABLE; toon colours have to be loaded after this.
        for (u32 a = FOG_TABLE; a < FOG_TABLE + 80; a += 4) w32(a, 0);
    }
    for (int i = 0; i < 32; ++i) w32(SHININESS, 0);
}

}  // namespace G3

// The 3D start's table fill: the 32 colours of the toon table take the value
// (both halves of each word), by a DMA fill on the game's channel, or by the
// CPU when it is -1.
void g3_clear_tables(u32 value) {
    const u32 word = (value & 0xFFFF) | (value & 0xFFFF) << 16;
    const s32 channel = game_default_dma_channel();
    if (channel >= 0) {
        const u32 n = u32(channel) & 3, control = 0x040000B8 + 12 * n, fill = 0x040000E0 + 4 * n;
        while (r32(control) & 0x80000000u) {
        }
        w32(fill, word);
        DmaRequest(n, fill, TOON_TABLE, (64 >> 2) | 0x85000000u);
        while (r32(control) & 0x80000000u) {
        }
    } else {
        for (u32 a = TOON_TABLE; a < TOON_TABLE + 64; a += 4) w32(a, word);
    }
}

// The 3D start's two readiness words: the power bits of the 3D rendering
// engine (word 0) and of the 3D geometry engine (word 1) in POWCNT1; 0 while
// that engine is off.
u32 g3_readiness_word(int which) {
    constexpr u32 kPowcnt1 = 0x04000304, kRendering = 1u << 2, kGeometry = 1u << 3;
    const u32 power = u32(io_read(kPowcnt1, 2));
    if (which == 0) return power & kRendering;
    if (which == 1) return power & kGeometry;
    return 0;
}

namespace G3 {

// Nothing is masked: rgb must fit 15 bits, alpha 5 and poly_id 6, or they spill into neighbouring
// fields. Alpha 31 with id 63 gives 0x3F1F0000.
void SetClearColor(u32 rgb, u32 alpha, u32 depth, u32 poly_id, bool fog) {
    w32(CLEAR_COLOR, ((alpha | poly_id << 8) << 16) | rgb | (fog ? 0x8000u : 0u));
    w32(CLEAR_DEPTH, depth);
}

void InitDefaultState(u32 clear_alpha) {
    ResetGeometry();
    ClearEdgeFogTables();
    disp3d_rmw(0x2, 0);
    disp3d_rmw(0, 0x10);
    disp3d_rmw(0, 0x8);
    disp3d_rmw(0x20, 0);
    SetClearColor(0, clear_alpha, 0x7FFF, 63, false);
    w32(VIEWPORT, 0xBFFF0000u);
    // 1401 and 3849 are the sine and cosine of 20 degrees: a 40 degree view, 4:3, from 1.0 to
    // 1000.0. Projection mode stays set, so the store below saves this matrix.
    Perspective(1401, 3849, 5461, 4096, 4096000, 4096, true, nullptr);
    w32(MTX_STORE, 0);
    w32(SWAP_BUFFERS, 3);
}

}  // namespace G3

// The game boot's 3D defaults: the default state with a transparent clear.
void g3_default_state() { G3::InitDefaultState(0); }

namespace G3 {

void ResetState() {
    wait_idle();
    w32(GXSTAT, r32(GXSTAT) | 0x8000);
    io_write(DISP3DCNT, u32(io_read(DISP3DCNT, 2)) | 0x2000, 2);
    io_write(DISP3DCNT, u32(io_read(DISP3DCNT, 2)) | 0x1000, 2);
    ResetMatrixStacks();
    w32(POLYGON_ATTR, 0x001F0080);
    w32(TEXIMAGE_PARAM, 0);
    w32(PLTT_BASE, 0);
}

void SetupScene3D() {
    disp3d_rmw(0, 0x10);
    disp3d_rmw(0, 0x8);
    disp3d_rmw(0x2, 0);
    w32(SWAP_BUFFERS, 2);
    SetClearColor(0, 0, 0x7FFF, 63, false);
}

void SetDisplayControl(bool anti_alias, bool alpha_blend, bool toon, u32 swap_mode) {
    disp3d_rmw(0x1A, (anti_alias ? 0x10u : 0u) | (alpha_blend ? 0x8u : 0u) | (toon ? 0u : 0x2u));
    w32(SWAP_BUFFERS, swap_mode & 3);
}

void SwapBuffersIfPending() {
    if (!g_swap_pending) return;
    w32(SWAP_BUFFERS, 3);
    g_swap_pending = false;
}

// s and c are the sine and cosine of half the vertical angle, and n and f must differ because n -
// f is a divisor. In the default view g is about 11253 (3849 / 1401) and h, after the aspect,
// about 8440.
void Perspective(fx32 s, fx32 c, fx32 aspect, fx32 n, fx32 f, fx32 scale_w, bool load, fx32* out) {
    fx32 g = FxDiv(c, s);
    if (scale_w != 4096) g = s32(s64(scale_w) * g / 4096);
    // This division is only started here and collected by FxDivResult below, so no other division
    // may be started in between.
    FxDivStart(g, aspect);
    if (load) w32(MTX_MODE, 0);
    if (out) {
        for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) out[i] = 0;
        out[11] = -scale_w;
    }
    const fx32 h = FxDivResult();
    // q is 1 / (n - f), negative for near before far, with 32 extra fraction bits that the rounded
    // shifts below remove. A range of 1.0 to 1000.0 gives m22 = -4104 and m32 = -8200.
    s64 q = FxDiv64(4096, n - f);
    if (load) {
        const u32 head[10] = {u32(h), 0, 0, 0, 0, u32(g), 0, 0, 0, 0};
        for (u32 w : head) w32(MTX_LOAD_4x4, w);
    }
    if (out) {
        out[0] = h;
        out[5] = g;
    }
    if (scale_w != 4096) q = q * scale_w / 4096;
    const s32 m22 = s32((s64(n + f) * q + (s64(1) << 31)) >> 32);
    const s32 nf = s32((s64(2) * n * f + 2048) >> 12);
    const s32 m32 = s32((s64(nf) * q + (s64(1) << 31)) >> 32);
    if (load) {
        // The 4x4 load completes on its sixteenth word. Ten went out above and six follow, so no
        // other geometry command may come between.
        const u32 tail[6] = {u32(m22), u32(-scale_w), 0, 0, u32(m32), 0};
        for (u32 w : tail) w32(MTX_LOAD_4x4, w);
        const u32 words[16] = {u32(h), 0, 0, 0, 0, u32(g), 0, 0, 0, 0, u32(m22), u32(-scale_w), 0, 0, u32(m32), 0};
        g3_current_projection_set(words);
    }
    if (out) {
        out[10] = m22;
        out[14] = m32;
    }
}

void LoadMtx43(const Matrix4x3* m) {
    fifo(0x17);
    const fx32* w = &m->m[0][0];
    for (int i = 0; i < 12; ++i) fifo(u32(w[i]));
}

void MultMtx43(const Matrix4x3* m) {
    fifo(0x19);
    const fx32* w = &m->m[0][0];
    for (int i = 0; i < 12; ++i) fifo(u32(w[i]));
}

void MultMtx33Trans(const Matrix3x3* m, const Vec3* t) {
    fifo(0x19);
    const fx32* w = &m->m[0][0];
    for (int i = 0; i < 9; ++i) fifo(u32(w[i]));
    fifo(u32(t->x));
    fifo(u32(t->y));
    fifo(u32(t->z));
}

void MultMtx33(const Matrix3x3* m) {
    fifo(0x1A);
    const fx32* w = &m->m[0][0];
    for (int i = 0; i < 9; ++i) fifo(u32(w[i]));
}

void LoadTexMtx(const fx32 words[16]) {
    w32(MTX_MODE, 3);
    // The first three rows gain four fraction bits, so 4096 goes out as 65536; the last row is
    // sent as given.
    for (int i = 0; i < 12; ++i) w32(MTX_LOAD_4x4, u32(words[i]) << 4);
    for (int i = 12; i < 16; ++i) w32(MTX_LOAD_4x4, u32(words[i]));
}

// The list goes out in pieces of at most 472 bytes: 1000 becomes 472, 472 and 56. Lengths are sent
// in words, so bytes has to be a multiple of 4.
void SendDisplayList(u32 channel, const void* list, u32 bytes) {
    if (bytes == 0) return;
    GX::WaitDma(channel);
    const u8* p = static_cast<const u8*>(list);
    void* port = reinterpret_cast<void*>(std::uintptr_t{GXFIFO});
    while (bytes) {
        const u32 chunk = bytes < 472 ? bytes : 472;
        gx_dma_copy(channel, p, port, (chunk / 4) | 0x84400000u);
        p += chunk;
        bytes -= chunk;
    }
    GX::WaitDma(channel);
}

// The transfer is worked off at once (the 3D engine takes every word as it
// comes); the FIFO interrupt mode the send sets is put back as it was found.
void SendDisplayListAsync(u32 channel, const void* list, u32 bytes, void (*callback)(u32), u32 user) {
    if (bytes == 0) {
        if (callback) callback(user);
        return;
    }
    while (!(r32(GXSTAT) & (1u << 25))) {
    }
    GX::WaitDma(channel);
    const u32 saved_mode = r32(GXSTAT) & 0xC0000000u;
    w32(GXSTAT, (r32(GXSTAT) & 0x3FFFFFFFu) | 0x40000000u);
    const u8* p = static_cast<const u8*>(list);
    void* port = reinterpret_cast<void*>(std::uintptr_t{GXFIFO});
    while (bytes) {
        const u32 chunk = bytes < 472 ? bytes : 472;
        bytes -= chunk;
        // bytes is lowered before the copy so that the last piece can be told apart; it alone asks
        // for an interrupt at its end. 500 bytes go out as 0x76 words with 0x84400000, then 7 with
        // 0xC4400000.
        gx_dma_copy(channel, p, port, (chunk / 4) | (bytes ? 0x84400000u : 0xC4400000u));
        p += chunk;
    }
    w32(GXSTAT, (r32(GXSTAT) & 0x3FFFFFFFu) | saved_mode);
    if (callback) callback(user);
}

void LoadToonTable(const u16 table[32]) {
    for (int i = 0; i < 32; ++i) io_write(TOON_TABLE + u32(i) * 2, table[i], 2);
}

}  // namespace G3

void g3_swap_buffers_if_pending() { G3::SwapBuffersIfPending(); }

namespace GX {
void WaitDma(u32 channel) {
    const u32 control = 0x040000B8 + 12 * (channel & 3);
    while (r32(control) & 0x80000000u) {
    }
}
}  // namespace GX

namespace Mtx43 {
// z points from the target back to the eye, so the view looks down negative z. The axes fill the
// columns and the last row moves the eye to the origin: an eye at (0, 0, 5) facing the origin
// gives (0, 0, -5). up must not be parallel to the view line, where the cross product vanishes.
void LookAt(const Vec3* eye, const Vec3* up, const Vec3* target, bool load, Matrix4x3* out) {
    Vec3 z, x, y, d;
    Vec3::Sub(&d, eye, target);
    Vec3::Normalize(&d, &z);
    Vec3 c;
    Vec3::Cross(up, &z, &c);
    Vec3::Normalize(&c, &x);
    Vec3::Cross(&z, &x, &y);
    const fx32 tx = -Vec3_Dot(eye, &x), ty = -Vec3_Dot(eye, &y), tz = -Vec3_Dot(eye, &z);
    const fx32 words[12] = {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z, tx, ty, tz};
    if (load) {
        w32(MTX_MODE, 2);
        for (fx32 w : words) w32(MTX_LOAD_4x3, u32(w));
    }
    if (out) std::memcpy(out, words, sizeof words);
}
}  // namespace Mtx43

namespace Clipper {
void SetPerspective(Frustum* f, fx32 aspect, u16 angle, fx32 near, fx32 far) {
    f->aspect = aspect;
    f->angle = angle;
    f->near = near;
    f->far = far;
    UpdatePlanes(f);
}

// A to D are the near rectangle's corners, counter-clockwise from the bottom left, with half
// height b and half width d. The side planes pass through the eye, so a normal without an offset
// describes each, and the factor order turns it outwards. Run this again whenever the aspect or
// angle changes.
void UpdatePlanes(Frustum* f) {
    const fx32 s = sin_of(f->angle), c = cos_of(f->angle);
    const fx32 t = FxDiv(s, c);
    const fx32 b = rmul(t, f->near);
    const fx32 d = rmul(b, f->aspect);
    const Vec3 A{-d, -b, -f->near}, B{d, -b, -f->near}, C{d, b, -f->near}, D{-d, b, -f->near};
    Vec3 v;
    Vec3::Cross(&D, &A, &v);
    Vec3::Normalize(&v, &f->left);
    Vec3::Cross(&C, &D, &v);
    Vec3::Normalize(&v, &f->top);
    Vec3::Cross(&B, &C, &v);
    Vec3::Normalize(&v, &f->right);
    Vec3::Cross(&A, &B, &v);
    Vec3::Normalize(&v, &f->bottom);
}

s32 ViewDepth(const Frustum* clipper, const Matrix4x3* matrix, const Vec3* point, fx32 radius, Vec3* out) {
    Vec3::MulMtx43(point, matrix, out);
    return Clipper_TestSphere(clipper, out, radius, nullptr);
}

s32 ViewDepth(const Matrix4x3* matrix, const Vec3* point, fx32 radius) {
    Vec3 out;
    return ViewDepth(&g_frustum, matrix, point, radius, &out);
}
}  // namespace Clipper

s32 Clipper_TestSphere(const Frustum* c, const Vec3* p, fx32 radius, u8* memory) {
    const s32 depth = -p->z;
    if (depth < c->near - radius || depth > c->far + radius) return 0x7FFFFFFF;
    const Vec3* planes[4] = {&c->left, &c->top, &c->right, &c->bottom};
    // The plane that last rejected a sphere is tried first: a memory of 2 gives the order 2, 3, 0,
    // 1. A sphere that passes, or that fails on depth, leaves the memory unchanged.
    const u32 start = memory ? (*memory & 3) : 0;
    for (u32 k = 0; k < 4; ++k) {
        const u32 i = (start + k) & 3;
        const Vec3& n = *planes[i];
        const s64 dot = s64(n.x) * p->x + s64(n.y) * p->y + s64(n.z) * p->z;
        if (s32((dot + 0x800) >> 12) > radius) {
            if (memory && k != 0) *memory = u8(i);
            return 0x7FFFFFFF;
        }
    }
    return depth;
}

namespace G3 {

void SetupSceneView(SceneView* scene) {
    const u8* v = scene->viewport;  // x1, x2, y1, y2
    // The register takes x1, y1, x2, y2, so the record's middle two bytes change places: 0, 255,
    // 0, 191 gives 0xBFFF0000.
    w32(VIEWPORT, u32(v[0]) | u32(v[2]) << 8 | u32(v[1]) << 16 | u32(v[3]) << 24);
    const fx32 aspect = s32(scene->aspect >> 20);
    Perspective(sin_of(scene->half_angle), cos_of(scene->half_angle), aspect, scene->near, scene->far, 4096, true,
                scene->projection);
    w32(MTX_STORE, 0);
}

void ProjectToScreen(const Camera* camera, const Vec3* p, s32* out_x, s32* out_y) {
    Vec3 v;
    Vec3::MulMtx43(p, camera_view_matrix(camera), &v);
    const u16 angle = camera_view_angle(camera);
    const fx32 sn = sin_of(angle), cs = cos_of(angle);
    // k * x and k * y are scaled by half the 192-line height: 4096 lands on x 224 or y 0. The sign
    // of the depth is dropped, so a point behind the camera also gets a position; a depth of 0
    // would make the divisor 0.
    const fx32 k = FxDiv(cs, rmul(sn, v.z < 0 ? -v.z : v.z));
    *out_x = ((rmul(k, v.x) * 96) >> 12) + 128;
    *out_y = ((rmul(k, v.y) * -96) >> 12) + 96;
}

// The 3D display set-up of the one 2D scene that shows 3D: alpha test and
// blending on, a clear with polygon id 0, and texture memory required.
void SetupSceneDisplay3D() {
    io_write(DISP3DCNT, (u32(io_read(DISP3DCNT, 2)) & 0xCFFF) | 0x4, 2);
    io_write(ALPHA_TEST_REF, 0, 4);
    io_write(DISP3DCNT, (u32(io_read(DISP3DCNT, 2)) & 0xCFFF) | 0x8, 2);
    SetClearColor(0, 0, 0x7FFF, 0, false);
    if (GX::GetTexImageBanks() == 0 || GX::GetTexPlttBanks() == 0) Crash();
}

}  // namespace G3
