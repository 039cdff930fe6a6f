/*
 * Sends models and simple shapes to the 3D engine and prepares the matrices and material words
 * they use. DrawShapes sets the base matrix and uniform scale, then for each visible material
 * sends its state and hands the matching display list to the joint or billboard path. Those paths
 * read that shared state, and the joint path also uses the texture mode and factors left by
 * SetMaterial, so the material has to come first. Bone and envelope matrices must be ready before
 * drawing. Strips, grids, toon colours, frame triangles and scene joints are handled separately
 * from that path.
 */
#include "src/g3d/model_draw.h"

#include <cstring>

#include "qvo/io/io.h"
#include "src/framework/actor_services.h"
#include "src/g3d/g3.h"
#include "src/models/bmd.h"
#include "src/models/model.h"

using namespace g3reg;

namespace {

constexpr Matrix4x3 kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
Matrix4x3 g_base = kIdentity;
fx32 g_uniform = 4096;
u32 g_tex_mode = 0;
s16 g_factor_s = 0, g_factor_t = 0;
u16 g_toon[32] = {};

void w32(u32 port, u32 value) { io_write(port, value, 4); }
// Rounds down instead of to nearest: 1 times 2048 gives 0, and -1 times 2048 gives -1.
inline s32 tmul(s32 a, s32 b) { return s32((s64(a) * b) >> 12); }
// The console's 32-bit arithmetic wraps; so does this.
inline s32 wadd(s32 a, s32 b) { return s32(u32(a) + u32(b)); }
inline s32 wsub(s32 a, s32 b) { return s32(u32(a) - u32(b)); }
inline s32 wmul(s32 a, s32 b) { return s32(u32(a) * u32(b)); }

Matrix3x3 rot33(const Matrix4x3& m) {
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[i][j];
    return r;
}

// Half the texture size for each 3-bit size code: code 3 stands for 64 texels and gives 32.
constexpr s16 kSizeFactors[8] = {4, 8, 16, 32, 64, 128, 256, 512};

const BmdTexture* texture_of(const ModelData* data, s32 index) {
    if (index < 0) return nullptr;
    const BmdHeader* h = bmd_header(data->file.get());
    if (u32(index) >= h->texture_count) return nullptr;
    return &bmd_ptr<const BmdTexture>(h->textures)[index];
}

}  // namespace

Matrix4x3& model_draw_base() { return g_base; }
fx32& model_draw_uniform_scale() { return g_uniform; }
u32 model_draw_tex_mode() { return g_tex_mode; }

namespace G3 {

void SetMaterial(ModelData* data, u32 index) {
    const MaterialRecord& m = data->materials[index];
    w32(POLYGON_ATTR, m.polygon_attr);
    w32(DIF_AMB, m.dif_amb);
    w32(SPE_EMI, m.spe_emi);
    w32(PLTT_BASE, m.pltt_base);
    w32(TEXIMAGE_PARAM, m.teximage_param);
    // The top two bits choose how texture coordinates are transformed. Mode 1 loads a matrix here;
    // mode 2 leaves its matrix to SetupJointMatrices, because it depends on the joint's rotation.
    g_tex_mode = m.teximage_param >> 30;
    if (g_tex_mode == 1) {
        const BmdTexture* t = texture_of(data, m.texture);
        // A texture of no size would divide by zero: such a material keeps
        // the texture matrix it finds.
        if (!t || t->width == 0 || t->height == 0) return;
        const s32 W = t->width, H = t->height;
        const u32 i = m.rotation & 0xFFF;
        const fx32 sn = SinCosTable()[i * 2], cs = SinCosTable()[i * 2 + 1];
        const fx32 S = m.scale_s, T = m.scale_t;
        Matrix4x3 x{};
        x.m[0][0] = tmul(S, cs);
        // The ratio of height to width, and its inverse below, keeps a rotation from skewing a
        // texture that is not square.
        x.m[0][1] = s32(-(s64(H) * tmul(T, sn) / W));
        x.m[1][0] = s32(s64(W) * tmul(S, sn) / H);
        x.m[1][1] = tmul(T, cs);
        // The terms multiplied by 8 keep scaling and rotation centred on the texture and cancel
        // when there is neither: with S = T = 4096 and no rotation, only -(translation_s >> 8) * W
        // is left here and (translation_t >> 8) * H below. A translation_s of 4096 at width 64
        // gives -16 * 64 = -1024.
        x.m[3][0] = wmul(wsub(wmul(wsub(wsub(S, x.m[0][0]), tmul(S, sn)), 8), tmul(S, m.translation_s) >> 8), W);
        x.m[3][1] = wmul(wadd(wadd(tmul(T, m.translation_t) >> 8, wmul(wsub(wsub(tmul(T, sn), T), x.m[1][1]), 8)),
                              0x10000),
                         H);
        w32(MTX_MODE, 3);
        LoadMtx43(&x);
    } else if (g_tex_mode == 2) {
        g_factor_s = kSizeFactors[(m.teximage_param >> 20) & 7];
        g_factor_t = s16(-kSizeFactors[(m.teximage_param >> 23) & 7]);
        // Mode 2 takes its translation from the texture coordinate, since the matrix built later
        // has none. Each half drops 8 bits, so 4096 is sent as 16.
        w32(TEXCOORD, (u32(m.translation_t >> 8) << 16) | (u32(m.translation_s >> 8) & 0xFFFF));
    }
}

// For each draw entry, fills matrix slot t from the entry's t-th transform, then sends the list
// that uses those slots. A vertex passes through the uniform scale, the joint matrix, the optional
// scale and the base matrix, the reverse of the order in which they are sent.
void SetupJointMatrices(ModelData* data, u32 group, const fx32* scale) {
    const BmdHeader* h = bmd_header(data->file.get());
    const BmdDisplayList& list = bmd_ptr<const BmdDisplayList>(h->display_lists)[group];
    const BmdDrawEntry* entries = bmd_ptr<const BmdDrawEntry>(list.headers);
    const Matrix3x3 base = rot33(g_base);
    for (s32 e = 0; e < list.count; ++e) {
        const BmdDrawEntry& entry = entries[e];
        const u8* joints = bmd_ptr<const u8>(entry.transforms);
        const Matrix4x3* last = nullptr;
        for (u32 t = 0; t < entry.transform_count; ++t) {
            const u8 j = joints[t];
            // 255 marks an unused slot; t still advances, so the later slots keep their numbers.
            if (j == 255) continue;
            const u32 k = bmd_transform_matrix(h, j);
            const Matrix4x3& M = data->matrices[k];
            last = &M;
            w32(MTX_MODE, 2);
            w32(MTX_IDENTITY, 0);
            MultMtx33(&base);
            Matrix4x3 normal = M;
            // Rows of a scaled bone are brought back to unit length so that scaling does not
            // change the lighting. Matrices from bone_count upwards are blended ones without a
            // bone record, so they are used as they are.
            if (k < h->bone_count && data->bones[k].scaled) Mtx43::NormalizeRows(&M, &normal);
            const Matrix3x3 n33 = rot33(normal);
            MultMtx33(&n33);
            // Mode 1 replaces the position matrix alone, so the vector matrix just built in mode 2
            // survives. The store then saves both in slot t.
            w32(MTX_MODE, 1);
            LoadMtx43(&g_base);
            if (scale) {
                w32(MTX_SCALE, u32(scale[0]));
                w32(MTX_SCALE, u32(scale[1]));
                w32(MTX_SCALE, u32(scale[2]));
            }
            MultMtx43(&M);
            w32(MTX_SCALE, u32(g_uniform));
            w32(MTX_SCALE, u32(g_uniform));
            w32(MTX_SCALE, u32(g_uniform));
            w32(MTX_STORE, t);
        }
        // An entry has one such texture matrix, made from the last joint it used. The columns are
        // scaled by half the texture size, with the second one's sign reversed.
        if (g_tex_mode == 2 && last) {
            const Matrix3x3 jr = rot33(*last);
            Matrix3x3 r;
            Mtx33::Multiply(&jr, &base, &r);
            fx32 words[16] = {};
            for (int i = 0; i < 3; ++i) {
                words[i * 4 + 0] = s32(s64(r.m[i][0]) * g_factor_s);
                words[i * 4 + 1] = s32(s64(r.m[i][1]) * g_factor_t);
            }
            LoadTexMtx(words);
            w32(MTX_STORE, 0);
        }
        SendDisplayList(3, bmd_ptr<const void>(entry.commands), entry.size);
    }
}

void SetupBillboardMatrices(ModelData* data, u32 group, const Matrix4x3* world, const fx32* scale) {
    const BmdHeader* h = bmd_header(data->file.get());
    const BmdDisplayList& list = bmd_ptr<const BmdDisplayList>(h->display_lists)[group];
    const BmdDrawEntry* entries = bmd_ptr<const BmdDrawEntry>(list.headers);
    const fx32 v = fx32(1u << (h->scale_shift + 12));
    for (s32 e = 0; e < list.count; ++e) {
        const BmdDrawEntry& entry = entries[e];
        const u8* joints = bmd_ptr<const u8>(entry.transforms);
        for (u32 t = 0; t < entry.transform_count; ++t) {
            const u8 j = joints[t];
            if (j == 255) continue;
            Matrix4x3 J = data->matrices[bmd_transform_matrix(h, j)];
            if (world) {
                Matrix4x3 out;
                Mtx43::Multiply(&J, world, &out);
                J = out;
            }
            Matrix4x3 cam;
            Mtx43::Multiply(&J, &g_base, &cam);
            fx32 x = cam.m[1][0], y = cam.m[1][1];
            // x and y are the joint's y axis as seen on screen. At a length of 128 (1/32) or less
            // it points almost along the view and gives no steady direction, so the joint's x axis
            // stands in.
            if (s64(x) * x + s64(y) * y < 16385) {
                x = cam.m[0][0];
                y = cam.m[0][1];
            }
            Vec3 r{4096, 0, 0};
            if (x || y) {
                const Vec3 in{x, y, 0};
                Vec3::Normalize(&in, &r);
            }
            const fx32 sx = scale ? scale[0] : 4096, sy = scale ? scale[1] : 4096;
            Matrix4x3 b = kIdentity;
            // The second row is the on-screen axis r and the first is r turned a quarter, so the
            // shape faces the viewer but keeps its roll. With r = (0, 4096) and no scale this is
            // the identity.
            b.m[0][0] = s32((s64(r.y) * sx + 0x800) >> 12);
            b.m[0][1] = s32((s64(-r.x) * sx + 0x800) >> 12);
            b.m[1][0] = s32((s64(r.x) * sy + 0x800) >> 12);
            b.m[1][1] = s32((s64(r.y) * sy + 0x800) >> 12);
            for (int c = 0; c < 3; ++c) b.m[3][c] = cam.m[3][c];
            const Matrix3x3 b33 = rot33(b);
            w32(MTX_MODE, 2);
            w32(MTX_IDENTITY, 0);
            MultMtx33(&b33);
            w32(MTX_MODE, 1);
            LoadMtx43(&b);
            w32(MTX_SCALE, u32(v));
            w32(MTX_SCALE, u32(v));
            w32(MTX_SCALE, u32(v));
            w32(MTX_STORE, t);
        }
        SendDisplayListAsync(3, bmd_ptr<const void>(entry.commands), entry.size, nullptr, 0);
        GX::WaitDma(3);
    }
}

// alpha is not masked and must be 0 to 31; 31 gives 0x061F00C0, which draws both faces.
void SetFlatMaterial(u32 color, u32 alpha) {
    w32(TEXIMAGE_PARAM, 0);
    w32(COLOR, color);
    w32(POLYGON_ATTR, (alpha << 16) | 0x060000C0u);
}

// Draws a ribbon of half width w along the points as a quad strip, or a square of half side w for
// a single point. Points go through the matrix and only offsets through the 16-bit vertex words,
// so w must stay below 8.0. The caller has to leave a position mode current.
void DrawStrip(u32 count, const Vec3* points, fx32 w, fx32 tail) {
    w32(BEGIN_VTXS, 3);
    auto vtx16 = [](fx32 x, fx32 y, fx32 z) {
        w32(VTX_16, (u32(u16(y)) << 16) | u16(x));
        w32(VTX_16, u16(z));
    };
    auto vtxxy = [](fx32 x, fx32 y) { w32(VTX_XY, (u32(u16(y)) << 16) | u16(x)); };
    if (count == 1) {
        w32(MTX_PUSH, 0);
        w32(MTX_TRANS, u32(points[0].x));
        w32(MTX_TRANS, u32(points[0].y));
        w32(MTX_TRANS, u32(points[0].z));
        vtx16(-w, w, 0);
        vtxxy(-w, -w);
        vtx16(w, w, 0);
        vtxxy(w, -w);
        w32(MTX_POP, 1);
    } else if (count >= 2) {
        s32 prev_angle = 0;
        for (u32 i = 0; i < count; ++i) {
            w32(MTX_PUSH, 0);
            s32 angle;
            if (i + 1 < count) {
                angle = Atan2Coarse(points[i + 1].y - points[i].y, points[i + 1].x - points[i].x);
            } else {
                angle = prev_angle;
            }
            s32 used = angle;
            // Turns an inner joint halfway between the two segments. The 16-bit signed difference
            // takes the short way round: from 0xFF00 to 0x0100 is 512, half is 256, and the result
            // wraps to 0.
            if (i > 0) used = prev_angle + s16(u16(angle - prev_angle)) / 2;
            prev_angle = angle;
            Vec3 p = points[i];
            // tail shortens the last segment: 1024 ends it a quarter of the way from q to p, and 0
            // or less puts the end on q.
            if (i + 1 == count && i > 0 && tail != 4096) {
                const Vec3& q = points[i - 1];
                if (tail <= 0) {
                    p = q;
                } else if (tail < 4096) {
                    p.x = s32((s64(q.x) * (4096 - tail) + s64(p.x) * tail) >> 12);
                    p.y = s32((s64(q.y) * (4096 - tail) + s64(p.y) * tail) >> 12);
                    p.z = s32((s64(q.z) * (4096 - tail) + s64(p.z) * tail) >> 12);
                }
            }
            const fx32 s = sin_of(u16(used)), c = cos_of(u16(used));
            const Matrix3x3 rz = {{{c, s, 0}, {-s, c, 0}, {0, 0, 4096}}};
            MultMtx33Trans(&rz, &p);
            vtx16(0, w, 0);
            vtxxy(0, -w);
            w32(MTX_POP, 1);
        }
    }
    w32(END_VTXS, 0);
}

void SetPaletteBase(const void* texture, u32 palette_address) {
    if (!texture) {
        w32(PLTT_BASE, 0);
        return;
    }
    const auto* t = static_cast<const BmdTexture*>(texture);
    const u32 format = (t->teximage_param >> 26) & 7;
    // Format 2 counts palette addresses in units of 8 bytes, other formats in 16: address 0x100
    // gives 0x20 or 0x10.
    w32(PLTT_BASE, palette_address >> (format == 2 ? 3 : 4));
}

namespace {
// Gives the smallest code whose size, 8 << code, holds the texture: 64 gives 3 and 100 gives 4.
// Sizes over 1024 stay at 7.
u32 size_code(u32 size) {
    u32 code = 0;
    while (code < 7 && (8u << code) < size) ++code;
    return code;
}
}  // namespace

void SetTexImageParam(const void* texture, u32 transform, u32 repeat, u32 flip, u32 color0_transparent) {
    if (!texture) {
        w32(TEXIMAGE_PARAM, 0x40000000u);
        return;
    }
    const auto* t = static_cast<const BmdTexture*>(texture);
    const u32 address = (t->teximage_param & 0xFFFF) << 3;
    const u32 format = (t->teximage_param >> 26) & 7;
    // Address, sizes and format come from the texture, the rest from the arguments. Address field
    // 0x0100, 64 by 32, format 3 and repeat 3 give 0x0D330100 when the other arguments are 0.
    w32(TEXIMAGE_PARAM, ((address >> 3) & 0xFFFF) | (repeat & 3) << 16 | (flip & 3) << 18 |
                            size_code(t->width) << 20 | size_code(t->height) << 23 | format << 26 |
                            (color0_transparent & 1) << 29 | transform << 30);
}

void SetLight(const LightRecord* l) {
    if (!l->enabled) return;
    // Drops three fraction bits to fit signed 10-bit fields. A component must stay below 4096:
    // 4095 gives 511, but 4096 would wrap to -512. The engine turns the direction by the vector
    // matrix current at this moment.
    w32(LIGHT_VECTOR, (u32(l->x >> 3) & 0x3FF) | (u32(l->y >> 3) & 0x3FF) << 10 | (u32(l->z >> 3) & 0x3FF) << 20 |
                          l->number << 30);
    w32(LIGHT_COLOR, l->colour | l->number << 30);
}

void DrawTexturedGrid(const TexturedGrid* grid) {
    w32(MTX_PUSH, 0);
    Matrix4x3 m;
    Mtx43::Multiply(grid->matrix.get(), reinterpret_cast<const Matrix4x3*>(game_camera_matrix()), &m);
    w32(MTX_MODE, 2);
    G3::LoadMtx43(&m);
    w32(MTX_MODE, 1);
    G3::LoadMtx43(&m);
    // Sent after the matrix loads because the engine transforms a light's direction as it arrives.
    // This replaces light 3, the one the polygon attributes below switch on.
    w32(LIGHT_VECTOR, 0xE0000000u);
    w32(LIGHT_COLOR, 0xC0007FFFu);
    w32(DIF_AMB, grid->dif_amb);
    w32(SPE_EMI, grid->spe_emi);
    w32(TEXIMAGE_PARAM, (grid->image_address >> 3) | (grid->format_word & 0x3FF00000u));
    const u32 format = (grid->format_word >> 26) & 7;
    w32(PLTT_BASE, grid->palette_address >> (format == 2 ? 3 : 4));
    w32(POLYGON_ATTR, 0x011F0088u);
    // Vertices lose 7 bits to fit 16-bit words and this scale of 16 gives 4 back, so the grid is
    // drawn at an eighth of its stored units: 4096 becomes 32, then 512.
    for (int i = 0; i < 3; ++i) w32(MTX_SCALE, 0x10000);
    const GridVertex* v = grid->vertices.get();
    const u32 columns = grid->columns;
    auto send = [&](const GridVertex& p) {
        w32(TEXCOORD, p.texcoord);
        w32(NORMAL, p.normal);
        w32(VTX_16, (u32(p.y >> 7) << 16) | (u32(p.x >> 7) & 0xFFFF));
        w32(VTX_16, u32(p.z >> 7) & 0xFFFF);
    };
    // One strip per pair of neighbouring columns, walking up the rows: each
    // point, then the one beside it. A grid laid out rows upward and columns
    // rightward so winds counter-clockwise, its front towards a viewer on the
    // side its normals point to.
    for (u32 c = 0; c + 1 < columns; ++c) {
        w32(BEGIN_VTXS, 2);
        for (u32 r = 0; r < grid->rows; ++r) {
            send(v[r * columns + c]);
            send(v[r * columns + c + 1]);
        }
        w32(END_VTXS, 0);
    }
    w32(MTX_POP, 1);
}

}  // namespace G3

// ---- ModelBase::DrawShapes ----

void ModelBase::DrawShapes(ModelData* data, const Matrix4x3* matrix, const fx32* scale) {
    if (!data || !data->file) return;
    const BmdHeader* h = bmd_header(data->file.get());
    // Undoes the shift the model's vertices were stored with: a scale_shift of 2 gives 16384, or
    // 4.0.
    g_uniform = fx32(1u << (h->scale_shift + 12));
    g_base = matrix ? *matrix : kIdentity;
    const BmdBone* bones = bmd_ptr<const BmdBone>(h->bones);
    for (u32 b = 0; b < h->bone_count; ++b) {
        const u8* materials = bmd_ptr<const u8>(bones[b].material_list);
        const u8* lists = bmd_ptr<const u8>(bones[b].display_list_list);
        for (u32 k = 0; k < bones[b].pair_count; ++k) {
            const u8 m = materials[k];
            // Bit 31 hides a material, and the display list paired with it is skipped too.
            if (data->materials[m].polygon_attr & 0x80000000u) continue;
            G3::SetMaterial(data, m);
            if (bones[b].flags & 1) G3::SetupBillboardMatrices(data, lists[k], nullptr, scale);
            else G3::SetupJointMatrices(data, lists[k], scale);
        }
    }
}

// ---- Envelopes, ambient, texture words ----

void Model::EvalEnvelopes(ModelData* data) {
    const BmdHeader* h = bmd_header(data->file.get());
    if (!h->extra_count) return;
    const u32* block = bmd_ptr<const u32>(h->extra_block);
    const auto* records = bmd_ptr<const BmdWeightedMatrix>(block[0]);
    const u16* bone_index = bmd_ptr<const u16>(block[1]);
    const u8* weights = bmd_ptr<const u8>(block[2]);
    const Matrix4x3* binds = bmd_ptr<const Matrix4x3>(block[3]);
    for (u32 k = 0; k < h->extra_count; ++k) {
        // Blended matrices follow the bones' own, so the bone matrices must be evaluated before
        // this runs. A record with no weights leaves a zero matrix.
        Matrix4x3& out = data->matrices[h->bone_count + k];
        std::memset(&out, 0, sizeof out);
        for (u32 i = 0; i < records[k].count; ++i) {
            const u32 at = records[k].first + i;
            const u16 b = bone_index[at];
            // Weights are in 256ths: 128 becomes 2048, and weights that add up to 256 give 1.0.
            Mtx43::AccumulateWeighted(&data->matrices[b], &binds[b], &out, fx32(weights[at]) << 4);
        }
    }
}

void Model::SetAmbient(ModelData* data, u32 color) {
    const u32 n = bmd_header(data->file.get())->material_count;
    for (u32 i = 0; i < n; ++i) data->materials[i].dif_amb = (data->materials[i].dif_amb & 0xFFFF) | color << 16;
}

// Nothing is saved here, so the words must be copied first if RestoreTexImageParams is to bring
// them back, one for each material in order.
void Model::ClearTexImageParams() {
    const u32 n = bmd_header(data.file.get())->material_count;
    for (u32 i = 0; i < n; ++i) data.materials[i].teximage_param = 0;
}

void Model::RestoreTexImageParams(const u32* saved) {
    const u32 n = bmd_header(data.file.get())->material_count;
    for (u32 i = 0; i < n; ++i) data.materials[i].teximage_param = saved[i];
}

// ---- Toon cycle ----

namespace ToonCycle {
u16* table() { return g_toon; }

// Moves every colour down two places and the first two to the end, so sixteen calls restore the
// table.
void Rotate() {
    const u16 a = g_toon[0], b = g_toon[1];
    std::memmove(g_toon, g_toon + 2, 30 * sizeof(u16));
    g_toon[30] = a;
    g_toon[31] = b;
}

// Reads the first 32 entries of the record and leaves the cycle table itself unchanged.
void BlendAndLoad(const u16 record[64], fx32 t) {
    u16 out[32];
    for (int i = 0; i < 32; ++i) out[i] = ColorBlend555(nullptr, record[i], g_toon[i], t);
    G3::LoadToonTable(out);
}
}  // namespace ToonCycle

// ---- The frame's triangle list as the model traces read it ----

#include "render/gx/frame_triangle.h"

u32 frame_triangle_count() {
    int count = 0;
    raster_frame_triangles(&count);
    return u32(count);
}

// An index past the last triangle gives all-zero coordinates.
FrameTriangleScreen frame_triangle_screen(u32 index) {
    int count = 0;
    const FrameTriangle* t = raster_frame_triangles(&count);
    FrameTriangleScreen s{};
    if (!t || index >= u32(count)) return s;
    for (int k = 0; k < 3; ++k) {
        s.x[k] = t[index].v[k].x;
        s.y[k] = t[index].v[k].y;
    }
    return s;
}

// ---- The 3D minigame's extra models ----

#include "src/models/animation.h"

Matrix4x3& shared_model_matrix() {
    static Matrix4x3 m = kIdentity;
    return m;
}

void EspExtraModels_Render(EspExtraModelSet* set) {
    Matrix4x3& shared = shared_model_matrix();
    // Rewritten on each call to (140.0, 128.0, 64.0), so a change made to the shared matrix
    // elsewhere does not last.
    Mtx43::LoadTranslation(&shared, 0x8C000, 0x80000, 0x40000);
    for (int i = 0; i < 3; ++i) {
        if (!set->show[i]) continue;
        set->models[i].transform = shared;
        set->changers[i].Apply(&set->models[i].data);
        slot_call<model_slot::Render>(&set->models[i], static_cast<const fx32*>(nullptr));
    }
}

// ---- Scene-model joints ----

#include <cstdio>

// Walks the joint tree, then replaces each joint's matrix by its inverse. Every record is checked
// before anything is written, so a false result leaves the matrices untouched; a cleared flag or a
// count of 0 succeeds without doing anything.
bool Model::EvalJoints(const JointNode* nodes, u32 count, Matrix4x3* matrices, u32 matrix_count, bool joint_flag) {
    if (!joint_flag || count == 0) return true;
    for (u32 i = 0; i < count; ++i) {
        const JointNode& n = nodes[i];
        const s64 parent = s64(n.joint) + n.parent;
        const bool ok = n.joint < matrix_count && parent >= 0 && parent < s64(matrix_count) && n.child >= 0 &&
                        n.sibling >= 0 && (!n.child || i + u32(n.child) < count) &&
                        (!n.sibling || i + u32(n.sibling) < count);
        if (!ok) {
            std::fprintf(stderr, "[model] joint record %u of %u leaves the hierarchy; the joints are not evaluated\n", i,
                         count);
            return false;
        }
    }
    // A root record with joint 0 and parent offset 0 multiplies by this slot before overwriting
    // it, so it has to start as the identity.
    matrices[0] = kIdentity;
    u32 stack[64];
    u32 depth = 0, visits = 0, at = 0;
    for (;;) {
        const JointNode& n = nodes[at];
        // Turns angles of 4096 steps a turn into 16-bit ones: 1024 becomes 16384, a quarter turn.
        const u16 rotation[3] = {u16(n.rotation[0] * 16), u16(n.rotation[1] * 16), u16(n.rotation[2] * 16)};
        Matrix4x3 local, out;
        Mtx43::FromScaleRotTrans(&local, n.scale, rotation, n.translation);
        Mtx43::Multiply(&local, &matrices[s32(n.joint) + n.parent], &out);
        matrices[n.joint] = out;
        if (++visits >= count) break;
        if (n.child) {
            // Children come before siblings, so a parent's matrix is ready when its children need
            // it. At most 64 siblings can wait; links are offsets from the current record.
            if (n.sibling && depth < 64) stack[depth++] = at + u32(n.sibling);
            at += u32(n.child);
        } else if (n.sibling) {
            at += u32(n.sibling);
        } else if (depth) {
            at = stack[--depth];
        } else {
            break;
        }
    }
    // Inverting has to wait for the whole walk, because children multiply by their parent's plain
    // matrix. A matrix without an inverse is kept, and a joint named by two records would be
    // inverted twice.
    for (u32 i = 0; i < count; ++i) {
        Matrix4x3 inverse;
        if (Mtx43::Inverse(&matrices[nodes[i].joint], &inverse) == 0) matrices[nodes[i].joint] = inverse;
    }
    return true;
}
