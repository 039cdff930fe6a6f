// The lineup's picture surface: a 20 x 20 grid of points that ripples out
// from where a runner splashes into it, drawn as lit, textured strips. Its
// three member functions (layout, step, draw) are reached through the
// surface's table, as the game calls them.
#include <cstring>

#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/g3d/model_draw.h"
#include "src/models/bmd.h"
#include "src/versus/vs_entry_lineup_calls.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_files.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr u32 kPointBytes = kSurfacePoints * sizeof(VsSurfacePoint);
constexpr fx32 kHalfSide = 1024000;
// Twenty points span 19 gaps. The division drops its remainder, so VsSurfaceLayout sets the last
// row and column to the full side itself.
constexpr fx32 kStepXY = kSurfaceSide / 19;
constexpr fx32 kStepST = 0x80000 / 19;
// This is the packed form of a normal straight along z: 511 in bits 20-29, the same word
// pack_normal gives for a unit z.
constexpr u32 kFlatNormal = 0x1FF00000;
// Fifteen steps add 65535, one unit short of a full turn of the 16-bit angle.
constexpr u16 kPhaseStep = 4369;
constexpr u16 kRippleStart = 100;
// The grid's material: white diffuse and ambient, nothing specular.
constexpr u32 kDifAmb = 0x7FFF7FFF, kSpeEmi = 0;

// The draw's vertices (host scratch: rebuilt from the points at each draw).
GridVertex g_vertices[kSurfacePoints];

// Goes from 12 fraction bits to 9. A component of 4096 would become 512, one past the largest
// signed ten-bit value, so it is held at 511.
fx32 clamp_normal(fx32 v) {
    const fx32 n = v >> 3;
    return n > 511 ? 511 : (n < -512 ? -512 : n);
}
// The masks cut off the sign bits of negative components, which would otherwise spill into the
// fields above.
u32 pack_normal(const Vec3& n) {
    return (u32(clamp_normal(n.x)) & 0x3FF) | ((u32(clamp_normal(n.y)) & 0x3FF) << 10) |
           ((u32(clamp_normal(n.z)) & 0x3FF) << 20);
}

// The exact comparison works because VsSurfaceLayout stores exactly 0 and kSurfaceSide on the
// edges.
bool on_border(const VsSurfacePoint& p) {
    return p.x == 0 || p.y == 0 || p.x == kSurfaceSide || p.y == kSurfaceSide;
}

// Takes each normal from the cross product of the slopes between a point's neighbours. At an edge
// the point stands in for the neighbour it lacks. All heights must be in place first, since
// neighbours on both sides are read.
void rebuild_normals(VsSurface* s) {
    VsSurfacePoint* pts = s->points.get();
    const int cols = s->columns, rows = s->rows;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const VsSurfacePoint& l = pts[i * cols + (j > 0 ? j - 1 : j)];
            const VsSurfacePoint& r = pts[i * cols + (j + 1 < cols ? j + 1 : j)];
            const VsSurfacePoint& d = pts[(i > 0 ? i - 1 : i) * cols + j];
            const VsSurfacePoint& u = pts[(i + 1 < rows ? i + 1 : i) * cols + j];
            const Vec3 along_x{r.x - l.x, r.y - l.y, r.z - l.z};
            const Vec3 along_y{u.x - d.x, u.y - d.y, u.z - d.z};
            Vec3 n{};
            Vec3::Cross(&along_x, &along_y, &n);
            // Halving z tilts the normals further than the real slope does, which makes the
            // ripples stand out more in the lighting.
            n.z /= 2;
            Vec3 unit{0, 0, kOne};
            // A zero vector has no direction to normalize; such a point keeps the straight z
            // normal.
            if (n.x || n.y || n.z) Vec3::Normalize(&n, &unit);
            pts[i * cols + j].normal = pack_normal(unit);
        }
    }
}

// The step's entries as the versus entry's seating asks them counted, for its
// exit report: the number of calls and the first receiver.
bool g_step_counting;
u32 g_step_calls;
void* g_step_first;

// Counts just the steps that arrive through the table entry; a direct call of VsSurfaceStep is not
// counted.
void step_entry_body(VsSurface* s) {
    if (g_step_counting && g_step_calls++ == 0) g_step_first = s;
    VsSurfaceStep(s);
}

template <void (*F)(VsSurface*)> s32 method(void* self) {
    F(static_cast<VsSurface*>(self));
    return 1;
}
// The order is the table's row order, which vs_surface_call indexes: 0 layout, 1 step, 2 draw.
StateEntry* const kMethods[3] = {&method<VsSurfaceLayout>, &method<step_entry_body>, &method<VsSurfaceDraw>};

}  // namespace

StateEntry* vs_surface_method_entry(u32 index) { return index < 3 ? kMethods[index] : nullptr; }

void* vs_lineup_surface_seat(bool step_takes_receiver) {
    g_step_counting = step_takes_receiver;
    return step_takes_receiver ? reinterpret_cast<void*>(kMethods[1]) : nullptr;
}

bool vs_lineup_surface_step_figures(u32* calls, void** first_receiver) {
    // With no step counted, both outputs are left unwritten.
    if (g_step_calls == 0) return false;
    *calls = g_step_calls;
    *first_receiver = g_step_first;
    return true;
}

void vs_surface_call(VsSurface* s, u32 index) {
    if (index >= 3) return;
    const StateMemberFn* rows = s->methods.get();
    // A surface with no bound table, or with an empty row, falls back to the host function of the
    // same index.
    if (rows && rows[index].function) {
        state_call(s, rows[index]);
        return;
    }
    kMethods[index](s);
}

s32 VsSurfaceInit(VsSurface* s, const Vec3* position, u16 angle) {
    s->pointCount = kSurfacePoints;
    s->columns = kSurfaceColumns;
    s->rows = kSurfaceRows;
    void* block = Memory::AllocFromHeap(kPointBytes, 4, nullptr);
    // Failure here returns 0 with only the three grid sizes written; a missing or bad picture file
    // below does not fail the call.
    if (!block) return 0;
    std::memset(block, 0, kPointBytes);
    s->points = static_cast<VsSurfacePoint*>(block);
    // The picture: its texture and palette go to texture memory, the file is
    // given back at once.
    if (SharedFilePtr* ref = vs_lineup_file(kVsSurfaceFile)) {
        void* file = SharedFilePtr::Load(ref);
        // The header's offsets are used only after this check succeeds. The parameters are copied
        // into the surface before the release, as the header lies inside the file.
        if (file && bmd_relocate_checked(file, file_extent(file), "the lineup's picture (file id 0x8418)")) {
            bmd_upload_textures(file);
            const BmdHeader* h = bmd_header(file);
            if (h->texture_count) s->texImageParam = bmd_ptr<const BmdTexture>(h->textures)[0].teximage_param;
            if (h->palette_count) s->paletteBase = bmd_ptr<const BmdPalette>(h->palettes)[0].vram_offset;
        }
        if (file) SharedFilePtr::Release(ref);
    }
    s->methods = vs_surface_method_rows();
    // The layout needs the points, the sizes and the method table, so it runs once these are set.
    vs_surface_call(s, 0);
    s->position = *position;
    s->angles[0] = 0;
    s->angles[1] = angle;
    s->angle3 = 0;
    Mtx43::LoadTranslation(&s->matrix, (position->x - kHalfSide) / 8, (position->y - kHalfSide) / 8,
                           position->z / 8);
    Mtx43::RotateY(&s->matrix, angle);
    // The inverse is taken last so that it undoes the rotation as well as the translation.
    Mtx43::Inverse(&s->matrix, &s->inverse);
    return 1;
}

void VsSurfaceFree(VsSurface* s) {
    if (void* block = s->points.get()) Memory::FreeToHeap(block, nullptr);
    // Clearing the pointer makes a second free do nothing, and layout, step and draw leave a
    // surface without points alone.
    s->points = nullptr;
}

void VsSurfaceLayout(VsSurface* s) {
    VsSurfacePoint* pts = s->points.get();
    if (!pts) return;
    for (u32 i = 0; i < s->rows; ++i) {
        for (u32 j = 0; j < s->columns; ++j) {
            VsSurfacePoint& p = pts[i * s->columns + j];
            p.x = j + 1 == s->columns ? kSurfaceSide : fx32(j) * kStepXY;
            p.y = i + 1 == s->rows ? kSurfaceSide : fx32(i) * kStepXY;
            p.z = 0;
            p.normal = kFlatNormal;
            const u32 st_s = u32(fx32(j) * kStepST) >> 8;
            // The second coordinate runs against the rows: row 0 gets 0x80000 >> 8 = 2048 and row
            // 19 gets 0, while the first grows with the column.
            const u32 st_t = u32(0x80000 - fx32(i) * kStepST) >> 8;
            p.texcoord = (st_t << 16) | (st_s & 0xFFFF);
        }
    }
}

fx32 vs_surface_wave_height(fx32 d, u32 c, u16 phase) {
    // The ripple's front moves out 99396 units, about 24.3, for each count used up: at c = 99
    // points farther than that are still flat. At c = 0 the whole surface is flat.
    if (c == 0 || s64(d) > 9939600 - 99396 * s64(c)) return 0;
    // The height fades with time and distance: the base falls from 235193 at c = 99 to 2443 at c =
    // 1, and the next line brings it to zero at distance 900.
    s64 a = 0x3A000 - 2375 * (100 - s64(c));
    a = a - a * d / (900 * kOne);
    if (a < 0) a = 0;
    // One wave is 1456 long. Subtracting the growing phase moves the crests outwards.
    const u16 angle = u16(s64(d) * 0xFFFF / (1456 * kOne) - phase);
    return fx32((a * sin_of(angle)) >> 12);
}

void VsSurfaceStep(VsSurface* s) {
    const u16 before = s->counter;
    if (s->counter) --s->counter;
    // The test uses the count from before the decrement, so the step from 1 to 0 still runs; it
    // sets all heights to 0 and the normals straight, leaving the grid flat.
    if (before == 0 || !s->points) return;
    VsSurfacePoint* pts = s->points.get();
    for (u32 k = 0; k < s->pointCount && k < kSurfacePoints; ++k)
        pts[k].z = on_border(pts[k]) ? 0 : vs_surface_wave_height(pts[k].distance, s->counter, s->phase);
    rebuild_normals(s);
    s->phase = u16(s->phase + kPhaseStep);
}

void VsSurfaceRippleAt(VsSurface* s, const Vec3* point) {
    // The splash point is mapped to grid coordinates at an eighth of its scale, with x mirrored: x
    // = 0, y = 350 gives the centre 250, 250.
    s->centreX = (0 - point->x) / 8 + 250 * kOne;
    s->centreY = (350 * kOne - point->y) / 8 + 250 * kOne;
    VsSurfacePoint* pts = s->points.get();
    for (u32 k = 0; pts && k < s->pointCount && k < kSurfacePoints; ++k) {
        const s64 dx = s64(pts[k].x) - s->centreX, dy = s64(pts[k].y) - s->centreY;
        // Steps move points only in z, so one distance per ripple is enough. The squares need 64
        // bits, and the root of a squared fixed-point value is back in the same scale.
        pts[k].distance = fx32(Sqrt64(u64(dx * dx + dy * dy)));
    }
    // A new splash restarts the count even while an earlier ripple is running.
    s->counter = kRippleStart;
}

void VsSurfaceDraw(VsSurface* s) {
    const VsSurfacePoint* pts = s->points.get();
    if (!pts) return;
    const u32 n = s->pointCount < kSurfacePoints ? s->pointCount : kSurfacePoints;
    for (u32 k = 0; k < n; ++k) g_vertices[k] = {pts[k].x, pts[k].y, pts[k].z, pts[k].normal, pts[k].texcoord};
    TexturedGrid grid{};
    grid.matrix = &s->matrix;
    grid.dif_amb = kDifAmb;
    grid.spe_emi = kSpeEmi;
    // The low 16 bits of the texture word hold the address in units of 8 bytes.
    grid.image_address = (s->texImageParam & 0xFFFF) << 3;
    grid.format_word = s->texImageParam;
    grid.palette_address = s->paletteBase;
    grid.rows = s->rows;
    grid.columns = s->columns;
    grid.vertices = g_vertices;
    // The grid is not drawn if its sizes ask for more vertices than were just copied.
    if (u32(grid.rows) * grid.columns > n) return;
    G3::DrawTexturedGrid(&grid);
}
