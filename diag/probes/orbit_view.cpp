// The orbit view's matrix upload: a look-at view and a fixed perspective,
// multiplied and loaded into the console's projection matrix through the
// geometry registers, with the position matrix left the identity.
#include <cmath>

#include "diag/probes/frame_foot.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"

namespace {

constexpr u32 kMtxMode = 0x04000440;
constexpr u32 kMtxIdentity = 0x04000454;
constexpr u32 kMtxLoad4x4 = 0x04000458;

struct V3 {
    float x, y, z;
};

V3 normalised(V3 v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 1e-6f) length = 1.0f;
    return {v.x / length, v.y / length, v.z / length};
}

float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

void orbit_view_upload(const float eye_in[3], const float target_in[3]) {
    const V3 eye{eye_in[0] / 8, eye_in[1] / 8, eye_in[2] / 8};
    const V3 target{target_in[0] / 8, target_in[1] / 8, target_in[2] / 8};
    const V3 f = normalised({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const V3 r = normalised({-f.z, 0, f.x});
    const V3 u = cross(r, f);

    // Row vectors times the matrix: the columns are r, u and -f.
    const float view[16] = {r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0,
                            -dot(r, eye), -dot(u, eye), dot(f, eye), 1};
    const float cot = 1.0f / std::tan(0.2871066927909851f);
    const int height = ppu_3d_height();
    const float aspect = height > 0 ? static_cast<float>(ppu_3d_width()) / static_cast<float>(height) : 4.0f / 3.0f;
    float projection[16] = {};
    projection[0] = cot / aspect;
    projection[5] = cot;
    projection[10] = -1.0002344f;
    projection[11] = -1.0f;
    projection[14] = -0.7500879f;

    io_write(kMtxMode, 0, 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += view[row * 4 + k] * projection[k * 4 + column];
            io_write(kMtxLoad4x4, static_cast<u32>(static_cast<s32>(sum * 4096.0f)), 4);
        }
    io_write(kMtxMode, 1, 4);
    io_write(kMtxIdentity, 0, 4);
}
